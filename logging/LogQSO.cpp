/*
 * Fills in, confirms and writes one contact from a dialog that is hidden and reused between
 * contacts. openFor works out the times, grid and report for a station and passes them to
 * initLogQSO, which reloads the settings, fills the widgets and shows the window. accept turns the
 * widgets into an ADIF record and a comma-joined text line, gives both to writer_, reports
 * failures and then emits acceptQSO. Hiding the dialog stores the settings that the next
 * initLogQSO reads back. The optional rows live in additionalValueEditors_, where each value
 * editor carries its field name as a dynamic property.
 */
#include "LogQSO.h"

#include "ADIF.h"
#include "DriftingDateTime.h"
#include "LayoutState.h"
#include "Varicode.h"
#include "ZELMessageBox.h"
#include "ui_LogQSO.h"
#include "validators.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHideEvent>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QTextStream>

Q_LOGGING_CATEGORY(logqso_zel, "logqso.zel", QtWarningMsg)

namespace {
QString const kGroup = QStringLiteral("LogQSO");
// Dynamic property on a value editor that holds the field name chosen in the combo box beside it,
// so the list of value editors is enough to save and collect the rows.
char const kFieldKey[] = "fieldKey";
} // namespace

LogQSO::LogQSO(QString const &programTitle, QSettings *settings, Inputs inputs, QWidget *parent)
    : QDialog{parent,
              Qt::WindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowStaysOnTopHint)},
      ui_{new Ui_LogQSO}, settings_{settings}, inputs_{std::move(inputs)}
{
    // Later code calls inputs_.clock() without testing it, so an empty one is replaced first.
    if (!inputs_.clock)
        inputs_.clock = &DriftingDateTime::currentDateTimeUtc;
    ui_->setupUi(this);
    setWindowTitle(programTitle + QStringLiteral(" - Log QSO"));
    ui_->grid->setValidator(new Maidenhead::Validator<2, 3>{this});
    ui_->buttonBox->button(QDialogButtonBox::Save)->setText(QStringLiteral("Add to Log"));
    ui_->additionalFields->hide();
}

LogQSO::~LogQSO() = default;

// Integer division and remainder keep the result exact. For 14078500 the quotient is 14 and the
// remainder 78500, padded to 078500, which gives "14.078500"; without the padding it would read
// "14.78500".
QString LogQSO::frequencyText(Radio::Frequency dialFreq)
{
    return QStringLiteral("%1.%2").arg(dialFreq / 1000000).arg(dialFreq % 1000000, 6, 10, QChar(u'0'));
}

void LogQSO::loadSettings()
{
    settings_->beginGroup(kGroup);
    LayoutState::restoreGeometry(this, settings_->value(QStringLiteral("geometry")).toByteArray(), logqso_zel(),
                                 QStringLiteral("%1/geometry").arg(kGroup));
    ui_->cbComments->setChecked(settings_->value(QStringLiteral("SaveComments"), false).toBool());
    retainedComments_ = settings_->value(QStringLiteral("LogComments"), QString{}).toString();
    QStringList const keys = settings_->value(QStringLiteral("AdditionalFields"), QStringList{}).toStringList();
    settings_->endGroup();

    // Rows from the previous opening go first, otherwise the stored names would be added a second
    // time below them.
    resetAdditionalFields();
    QStringList created;
    for (auto const &key : keys) {
        if (key.isEmpty() || created.contains(key))
            continue;
        if (!ADIF::isValidFieldKey(key)) {
            qCWarning(logqso_zel) << "stored extra field with an unusable name dropped:" << key;
            continue;
        }
        createAdditionalField(key, {});
        created << key;
    }
}

// Saves the names of the extra rows but not their values, so the next opening offers the same
// fields empty. Rows with a blank name are left out.
void LogQSO::storeSettings() const
{
    QStringList keys;
    for (auto const *editor : additionalValueEditors_)
        if (QString const key = editor->property(kFieldKey).toString(); !key.isEmpty())
            keys << key;
    settings_->beginGroup(kGroup);
    settings_->setValue(QStringLiteral("geometry"), saveGeometry());
    settings_->setValue(QStringLiteral("SaveComments"), ui_->cbComments->isChecked());
    settings_->setValue(QStringLiteral("LogComments"), retainedComments_);
    settings_->setValue(QStringLiteral("AdditionalFields"), keys);
    settings_->endGroup();
}

// Builds one row, a name combo box with a value editor, and links it into the form, the tab order
// and the list. With both arguments empty, as from the add button, storeSettings and
// collectAdditionalFields skip the row until a name is entered.
void LogQSO::createAdditionalField(QString const &key, QString const &value)
{
    auto *valueEditor = new QLineEdit;
    if (!value.isEmpty())
        valueEditor->setText(value);
    auto *keyEditor = new QComboBox;
    keyEditor->setEditable(true);
    keyEditor->addItem(QString{});
    keyEditor->addItems(ADIF_FIELDS);
    keyEditor->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A field name is letters, digits and "_": anything else would break the record's tag.
    keyEditor->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9_]*")), keyEditor));
    // The value editor is the context object, so the connection ends when that editor is deleted.
    connect(keyEditor, &QComboBox::currentTextChanged, valueEditor,
            [valueEditor](QString const &text) { valueEditor->setProperty(kFieldKey, text); });
    keyEditor->setCurrentText(key);
    // An empty key leaves the combo text unchanged and raises no signal, so the property is also
    // set directly.
    valueEditor->setProperty(kFieldKey, keyEditor->currentText());
    // Both editors were created without a parent; adding the row hands them to the form's widget,
    // which then owns them.
    ui_->formLayout_2->addRow(keyEditor, valueEditor);
    keyEditor->show();
    valueEditor->show();
    // Must be read before valueEditor joins the list, or last() would be the new editor itself.
    // The first row follows the comments check box, a later one the value editor above it.
    QWidget *previous =
        additionalValueEditors_.isEmpty() ? static_cast<QWidget *>(ui_->cbComments) : additionalValueEditors_.last();
    setTabOrder(previous, keyEditor);
    setTabOrder(keyEditor, valueEditor);
    setTabOrder(valueEditor, ui_->add_new_field_button);
    keyEditor->setFocus();
    additionalValueEditors_.append(valueEditor);
    ui_->additionalFields->show();
    ui_->additionalFields->adjustSize();
    updateGeometry();
}

void LogQSO::resetAdditionalFields()
{
    ui_->additionalFields->hide();
    if (!additionalValueEditors_.isEmpty()) {
        // Row 0 is removed repeatedly because the remaining rows move up. removeRow also deletes
        // the row's widgets, so the pointers in additionalValueEditors_ must not be used again and
        // the list is cleared right after.
        while (ui_->formLayout_2->rowCount() > 0)
            ui_->formLayout_2->removeRow(0);
        additionalValueEditors_.clear();
    }
    setTabOrder(ui_->cbComments, ui_->add_new_field_button);
    updateGeometry();
}

// The map sorts by field name, and of two rows with the same name the later one wins: STATE "OR"
// followed by STATE "WA" gives "WA". A named row with an empty value is kept.
QVariantMap LogQSO::collectAdditionalFields() const
{
    QVariantMap fields;
    for (auto const *editor : additionalValueEditors_)
        if (QString const key = editor->property(kFieldKey).toString(); !key.isEmpty())
            fields[key] = editor->text();
    return fields;
}

QString LogQSO::currentCall() const { return ui_->call->text().trimmed(); }

bool LogQSO::acceptText(QString const &text)
{
    QWidget *w = focusWidget();
    // The class name must match exactly, so subclasses of QLineEdit are turned down too. The
    // static_cast below relies on this test.
    if (!w || qstrcmp(w->metaObject()->className(), "QLineEdit") != 0)
        return false;
    auto *edit = static_cast<QLineEdit *>(w);
    edit->setText(edit->text().isEmpty() ? text : QStringLiteral("%1 %2").arg(edit->text(), text));
    return true;
}

void LogQSO::initLogQSO(QString const &hisCall, QString const &hisGrid, QString mode, QString const &rptSent,
                        QString const &rptRcvd, QDateTime const &dateTimeOn, QDateTime const &dateTimeOff,
                        Radio::Frequency dialFreq, QString const &myCall, QString const &myGrid, QString const &opCall,
                        QString const &comments)
{
    // A second request while the dialog is open would otherwise overwrite what the operator is
    // typing.
    if (isVisible())
        return;
    loadSettings();
    ui_->call->setFocus();
    ui_->call->setText(hisCall);
    ui_->grid->setText(hisGrid);
    ui_->name->clear();
    ui_->comments->clear();
    // loadSettings has set both the check box and the retained comment by now. A comment passed in
    // by the caller is applied afterwards and replaces the retained one.
    if (ui_->cbComments->isChecked())
        ui_->comments->setText(retainedComments_);
    if (!comments.isEmpty())
        ui_->comments->setText(comments);
    ui_->mode->setText(mode);
    ui_->sent->setText(rptSent);
    ui_->rcvd->setText(rptRcvd);
    ui_->start_date_time->setDateTime(dateTimeOn);
    ui_->end_date_time->setDateTime(dateTimeOff);
    // These values have no widget to be read back from, so they are held here until accept builds
    // the record.
    dialFreq_ = dialFreq;
    myCall_ = myCall;
    myGrid_ = myGrid;
    ui_->band->setText(inputs_.bandName ? inputs_.bandName(dialFreq) : QString{});
    ui_->loggedOperator->setText(opCall);
    qCDebug(logqso_zel).noquote() << "initLogQSO rptSent (" + rptSent + ")";
    qCDebug(logqso_zel).noquote() << "initLogQSO rptRcvd (" + rptRcvd + ")";
    show();
}

void LogQSO::openFor(QString const &callsign, std::function<QDateTime(QString const &)> const &startTimeOf,
                     QDateTime &contactStart, QString &sentReport,
                     std::function<CallActivity(QString const &)> const &callActivity, Radio::Frequency dialPlusOffset,
                     QString const &myCall, QString const &myGrid, QString const &opCall, QString const &selectedText)
{
    QString call = callsign;
    // When the lookup finds nothing, contactStart keeps its earlier value, and the clock steps in
    // if that is invalid as well. The lookup runs before a group name is blanked, so it gets the
    // callsign as passed.
    if (QDateTime const start = startTimeOf ? startTimeOf(call) : QDateTime{}; start.isValid())
        contactStart = start;
    if (!contactStart.isValid())
        contactStart = inputs_.clock();
    QDateTime end = inputs_.clock();
    // A start of 12:00:05 against a clock reading of 12:00:03 gives an end of 12:00:05, so the
    // proposed duration is not negative.
    if (end < contactStart)
        end = contactStart;
    if (call.startsWith(u'@'))
        call.clear();
    CallActivity const activity = callActivity ? callActivity(call) : CallActivity{};
    QString const grid = activity.known ? activity.grid : QString{};
    // The call field survives a cancelled dialog, so reopening for the same station brings back
    // the earlier entries untouched. accept clears the field, which lets the next contact with
    // that station start fresh.
    if (!currentCall().isEmpty() && currentCall() == call.trimmed()) {
        show();
        return;
    }
    // The default snr of -99 fails this test and leaves sentReport as the caller had it; -49 is
    // the lowest value that replaces it.
    if (activity.known && activity.snr >= -49)
        sentReport = Varicode::formatSNR(activity.snr);
    initLogQSO(call.trimmed(), grid.trimmed(), QStringLiteral("ZEL"), sentReport, QString{}, contactStart, end,
               dialPlusOffset, myCall, myGrid, opCall, selectedText);
}

// setupUi connects the on_..._pressed slots by object name, so a slot and its button have to be
// renamed together.
void LogQSO::on_add_new_field_button_pressed() { createAdditionalField(); }

void LogQSO::on_start_now_button_pressed() { ui_->start_date_time->setDateTime(inputs_.clock()); }

void LogQSO::on_end_now_button_pressed() { ui_->end_date_time->setDateTime(inputs_.clock()); }

// Confirming and cancelling both hide the dialog and so both save. retainedComments_ is changed by
// accept, which means a cancelled dialog stores the comment it had loaded.
void LogQSO::hideEvent(QHideEvent *event)
{
    storeSettings();
    QDialog::hideEvent(event);
}

void LogQSO::reportFailures(QList<ContactLogWriter::Failure> failures)
{
    // Each pass shows one box for all current failures, and a retry replaces the list with what
    // still fails. A list that is empty from the start shows no box.
    while (!failures.isEmpty()) {
        QStringList informative, details;
        for (auto const &f : failures) {
            informative << (f.adif ? tr("Cannot open \"%1\"").arg(f.path)
                                   : tr("Cannot open \"%1\" for append").arg(f.path));
            details << tr("Error: %1").arg(f.error);
        }
        details << QString{}
                << tr("The contact is kept and written before the next one, on Retry, or when the "
                      "program closes.");
        auto const answer =
            ZELMessageBox::warning_message(this, tr("Log file error"), informative.join(u'\n'), details.join(u'\n'),
                                           QMessageBox::Retry | QMessageBox::Ok, QMessageBox::Ok);
        if (answer != QMessageBox::Retry)
            return;
        failures = writer_.retry();
    }
}

bool LogQSO::writeKeptContacts()
{
    if (!writer_.hasKept())
        return true;
    while (!writer_.retry().isEmpty()) {
        auto const answer = ZELMessageBox::warning_message(
            this, tr("Log file error"), tr("These logged contacts could not be written to the log files."),
            writer_.keptText(), QMessageBox::Retry | QMessageBox::Ok, QMessageBox::Ok);
        if (answer != QMessageBox::Retry)
            return false;
    }
    return true;
}

void LogQSO::accept()
{
    // A record without a call names no contact: other loggers and upload services refuse it, and
    // the operator could not tell which contact it was. Nothing is written or handed on.
    if (currentCall().isEmpty()) {
        ZELMessageBox::warning_message(this, tr("No callsign"),
                                       tr("Enter the contact's callsign: a contact without one cannot be logged."));
        ui_->call->setFocus();
        return;
    }
    QString const hisCall = ui_->call->text().toUpper();
    QString const hisGrid = ui_->grid->text().toUpper();
    QString mode = ui_->mode->text().toUpper();
    QString submode;
    // The ADIF record carries ZEL as a submode of MFSK, while the text line built below shows ZEL
    // again.
    if (mode == QLatin1String("ZEL")) {
        mode = QStringLiteral("MFSK");
        submode = QStringLiteral("ZEL");
    }
    QString const rptSent = ui_->sent->text();
    QString const rptRcvd = ui_->rcvd->text();
    QString const band = ui_->band->text();
    QString const name = ui_->name->text();
    QString const comments = ui_->comments->text();
    QString const operatorCall = ui_->loggedOperator->text();
    dateTimeOn_ = ui_->start_date_time->dateTime();
    dateTimeOff_ = ui_->end_date_time->dateTime();
    // Has to be set before QDialog::accept hides the dialog, because hideEvent then writes it to
    // the settings.
    retainedComments_ = comments;
    QString const freq = frequencyText(dialFreq_);

    QDir const dir = inputs_.dataDirectory ? inputs_.dataDirectory() : QDir{};
    QVariantMap const additionalFields = collectAdditionalFields();
    QByteArray const record =
        ADIF::QSOToADIF(hisCall, hisGrid, mode, submode, rptSent, rptRcvd, dateTimeOn_, dateTimeOff_, band, comments,
                        name, freq, myCall_, myGrid_, operatorCall, additionalFields);

    if (textLogPath_.isEmpty())
        textLogPath_ = dir.absoluteFilePath(QStringLiteral("quorvex.log"));
    QStringList columns{dateTimeOn_.date().toString(QStringLiteral("yyyy-MM-dd")),
                        dateTimeOn_.time().toString(QStringLiteral("hh:mm:ss")),
                        dateTimeOff_.date().toString(QStringLiteral("yyyy-MM-dd")),
                        dateTimeOff_.time().toString(QStringLiteral("hh:mm:ss")),
                        hisCall,
                        hisGrid,
                        freq,
                        mode == QLatin1String("MFSK") ? QStringLiteral("ZEL") : mode,
                        rptSent,
                        rptRcvd,
                        comments,
                        name};
    // The extra values follow the twelve fixed columns without their names, in the key order of
    // the map.
    for (auto const &value : additionalFields)
        columns << value.toString();

    // The failure box is answered before the signal below goes out, and the contact is handed on
    // whether or not the files could be written.
    reportFailures(writer_.log(dir.absoluteFilePath(QStringLiteral("quorvex_log.adi")), record, textLogPath_,
                               columns.join(u',').toUtf8()));

    emit acceptQSO(dateTimeOff_, hisCall, hisGrid, dialFreq_, mode, submode, rptSent, rptRcvd, comments, name,
                   dateTimeOn_, operatorCall, myCall_, myGrid_, record, additionalFields);
    ui_->call->clear();
    QDialog::accept();
}
