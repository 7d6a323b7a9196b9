// Contact logging and the text logs: the log-contact dialog, the logged-contact fan-out, the log
// book and the receive-log writers. The rules live in the logging library; these members hand it
// the window's state.
#include "ContactFanOut.h"
#include "KIVORMessageClient.h"
#include "KIVORMessageMapper.h"
#include "LogBook.h"
#include "LogQSO.h"
#include "StationConfig.h"
#include "TCPClient.h"
#include "TextLogs.h"
#include "UI_Constructor.h"
#include "Version.h"
#include "ZELMessageBox.h"
#include "ui_mainwindow.h"

#include <QTextCursor>

#include <algorithm>

// The order matters: the log book comes before the fan-out, which is built on it, and the dialog
// before setLogDialog. The slots and writers below use these objects, mostly without a null test,
// so this must run before them.
void UI_Constructor::createLogObjects()
{
    m_logQSO = OwnedBy<LogQSO>{new LogQSO(program_title(), m_settings, StationConfig::logQsoInputs(m_config.get())),
                               [](LogQSO *dialog) { delete dialog; }};
    m_logBook =
        OwnedBy<LogBook>{new LogBook(StationConfig::dataDirectory(m_config.get())), [](LogBook *book) { delete book; }};
    // The logger client is made with the network objects, after this: looked up at each send.
    auto n3fjpSender = [this](QString const &host, quint16 port, QByteArray const &message, bool crlf, int msecs) {
        // Without a client the send reports false, and the fan-out can be built before the network
        // objects exist.
        return m_tcpClient && m_tcpClient->sendNetworkMessage(host, port, message, crlf, msecs);
    };
    m_contactFanOut = OwnedBy<ContactFanOut>{new ContactFanOut(*m_logBook, n3fjpSender),
                                             [](ContactFanOut *fanOut) { delete fanOut; }};
    m_contactFanOut->setLogDialog(m_logQSO.get());
    installStationData();
    m_textLogs = OwnedBy<TextLogs>{
        new TextLogs(StationConfig::dataDirectory(m_config.get()), StationConfig::writeLogs(m_config.get())),
        [](TextLogs *logs) { delete logs; }};
    m_textLogs->showFailuresOn(this);
}

// Call after createLogObjects, since a connection to a null dialog is refused. The dialog is
// created without the window as its parent, so the second connection is what closes it along with
// the window.
void UI_Constructor::connectLogDialog()
{
    connect(m_logQSO.get(), &LogQSO::acceptQSO, this, &UI_Constructor::acceptQSO);
    connect(this, &UI_Constructor::finished, m_logQSO.get(), &QWidget::close);
}

void UI_Constructor::reloadLogBook()
{
    // A call before the log book exists does nothing.
    if (m_logBook)
        m_logBook->init();
}

// Gathers what the window knows and opens the dialog with it. The contact comes back through
// acceptQSO once the operator accepts.
void UI_Constructor::on_logQSOButton_clicked()
{
    // Paragraph ends of a selection across lines would reach the log as odd characters.
    QString comments = ui->textEditRX->textCursor().selectedText();
    comments.replace(QChar::ParagraphSeparator, QLatin1Char(' ')).replace(QChar::LineSeparator, QLatin1Char(' '));
    // The two lookups are passed as functions, so the dialog can ask about a callsign of its own
    // choosing. An unknown one gives a null time here.
    auto startTimeOf = [this](QString const &call) { return m_callsignSelectedTime.value(call); };
    auto callActivity = [this](QString const &call) {
        LogQSO::CallActivity a;
        // A find rather than the index operator, so that asking about a station never heard adds
        // no empty entry to the activity table.
        if (auto const it = m_callActivity.constFind(call); it != m_callActivity.constEnd()) {
            a.known = true;
            a.grid = it->grid;
            a.snr = it->snr;
        }
        return a;
    };
    QString const myCall = m_config->my_callsign();
    // The logged frequency is the dial plus the audio offset: 7078000 and 1500 give 7079500. A
    // negative offset counts as zero. Without an operator callsign, the station's own stands in.
    m_logQSO->openFor(callsignSelected(), startTimeOf, m_qsoStartTime, m_rptSent, callActivity,
                      dialFrequency() + Radio::Frequency(std::max(m_freq, 0)), myCall, m_config->my_grid(),
                      m_opCall.isEmpty() ? myCall : m_opCall, comments);
}

void UI_Constructor::on_actionAdd_Log_Entry_triggered() { on_logQSOButton_clicked(); }

// Offers the double-clicked word to the log dialog, with its sign when it has one.
void UI_Constructor::on_textEditRX_mouseDoubleClickEvent()
{
    QTextCursor cursor = ui->textEditRX->textCursor();
    QString text = cursor.selectedText();
    if (text.isEmpty())
        return;
    int const start = cursor.selectionStart();
    int const end = cursor.selectionEnd();
    // One character more in front: a report keeps its sign, which the word selection leaves out.
    cursor.clearSelection();
    // For "-05" at positions 2 to 5 the word selection is 3 to 5. The cursor goes to 3, back to 2,
    // then selects 5 - 3 + 1 = 3 characters, which takes in the sign.
    cursor.setPosition(start);
    cursor.movePosition(QTextCursor::PreviousCharacter);
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, end - start + 1);
    // The longer text counts only when it starts with a sign. Otherwise the word goes on as
    // selected, and the view stays as it was, because the cursor moved so far is a copy.
    if (QString const longer = cursor.selectedText();
        longer.startsWith(QLatin1Char('-')) || longer.startsWith(QLatin1Char('+'))) {
        text = longer;
        ui->textEditRX->setTextCursor(cursor);
    }
    if (m_logQSO)
        m_logQSO->acceptText(text);
}

// Receives the accepted contact from the dialog, passes it to the fan-out with this window's
// outlets, and then clears the state kept for that contact.
void UI_Constructor::acceptQSO(QDateTime const &QSO_date_off, QString const &call, QString const &grid,
                               Radio::Frequency dial_freq, QString const &mode, QString const &submode,
                               QString const &rpt_sent, QString const &rpt_received, QString const &comments,
                               QString const &name, QDateTime const &QSO_date_on, QString const &operator_call,
                               QString const &my_call, QString const &my_grid, QByteArray const &ADIF,
                               QVariantMap const &additionalFields)
{
    // Filled by position, so the order must match the members of LoggedContact. Several neighbours
    // share a type, and a swap among them would compile unnoticed.
    LoggedContact const contact{
        QSO_date_off, call, grid,        dial_freq,     mode,    submode, rpt_sent, rpt_received,
        comments,     name, QSO_date_on, operator_call, my_call, my_grid, ADIF,     additionalFields};
    qCDebug(mainwindow_zel) << "acceptQSO rptSent (" << m_rptSent << ")";
    qCDebug(mainwindow_zel) << "acceptQSO rptRcvd (" << m_rptRcvd << ")";

    FanOutOutlets outlets;
    outlets.bandName = StationConfig::bandName(m_config.get());
    outlets.sendNetworkMessage = [this](QString const &type, QString const &value, QVariantMap const &params) {
        sendNetworkMessage(type, value, params);
    };
    // This outlet and the ADIF one are set only when their object exists; otherwise they keep
    // their default.
    if (m_kivorMapper)
        outlets.kivoraQSOLogged = [this](LoggedContact const &c) {
            m_kivorMapper->sendQSOLogged(c.dateTimeOff, c.call, c.grid, c.dialFrequency, c.mode, c.rptSent,
                                         c.rptReceived, c.myCall, c.myGrid);
        };
    if (m_kivorClient)
        outlets.kivoraLoggedADIF = [this](QByteArray const &record) { m_kivorClient->logged_ADIF(record); };
    outlets.warning = [this](QString const &text, QString const &informative) {
        ZELMessageBox::warning_message(this, text, informative);
    };
    // The window's current dial frequency goes along separately from the one in the contact, which
    // came from the dialog.
    m_contactFanOut->accept(contact, dialFrequency(), StationConfig::fanOutSettings(*m_config), outlets);

    // The next contact starts afresh: no start time, no selection.
    m_callsignSelectedTime.remove(m_selectedCallsign);
    ui->tableWidgetCalls->clearSelection();
    ui->tableWidgetRXAll->clearSelection();
    displayCallActivity();
    // openFor is handed this time, so an old value would reach the next contact's dialog.
    m_qsoStartTime = QDateTime{};
}

// The text log keeps no track of the radio, so this and the writers below pass the current dial
// frequency with every entry.
void UI_Constructor::writeAllTxt(QStringView line) { m_textLogs->writeAllTxt(line, dialFrequency()); }

void UI_Constructor::writeMsgTxt(QStringView text, int snr, int offset)
{
    m_textLogs->writeMsgTxt(text, snr, offset, dialFrequency());
}

void UI_Constructor::write_transmit_entry(QString const &fileName)
{
    m_textLogs->writeTransmitEntry(fileName, dialFrequency(), m_TRperiod, m_txMessageText, m_txMessageBits, m_nSubMode);
}

void UI_Constructor::write_frequency_entry(QString const &fileName)
{
    m_textLogs->writeFrequencyEntry(fileName, dialFrequency());
}

// The question to the operator is handed over as a function, which leaves it to the text logs when
// to ask.
void UI_Constructor::on_actionErase_ALL_TXT_triggered() { m_textLogs->eraseAllTxt(TextLogs::confirmWithBox(this)); }

void UI_Constructor::on_actionErase_quorvex_log_adi_triggered()
{
    m_textLogs->eraseAdifLog(TextLogs::confirmWithBox(this), *m_logBook);
}
