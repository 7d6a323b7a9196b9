// Contact logging and the text logs: the log-contact dialog, the logged-contact fan-out and the
// receive-log writers.
#include "Bands.h"
#include "LogBook.h"
#include "LogQSO.h"
#include "TextLogs.h"
#include "UI_Constructor.h"
#include "Version.h"

void UI_Constructor::createLogObjects()
{
    LogQSO::Inputs inputs;
    inputs.dataDirectory = [this] { return m_config->writeable_data_dir(); };
    inputs.bandName = [this](Radio::Frequency f) { return m_config->bands()->find(f); };
    m_logQSO = OwnedBy<LogQSO>{new LogQSO(program_title(), m_settings, inputs), [](LogQSO *dialog) { delete dialog; }};
}

void UI_Constructor::connectLogDialog()
{
    connect(m_logQSO.get(), &LogQSO::acceptQSO, this, &UI_Constructor::acceptQSO);
    connect(this, &UI_Constructor::finished, m_logQSO.get(), &QWidget::close);
}

void UI_Constructor::acceptQSO(QDateTime const &, QString const &, QString const &, Radio::Frequency, QString const &,
                               QString const &, QString const &, QString const &, QString const &, QString const &,
                               QDateTime const &, QString const &, QString const &, QString const &, QByteArray const &,
                               QVariantMap const &)
{}

// The receive log, on the text logs of the logging library; the header line goes first while
// m_allTxtHeaderDue is set.
void UI_Constructor::writeAllTxt(QStringView line)
{
    if (!m_textLogs) {
        m_textLogs = OwnedBy<TextLogs>{
            new TextLogs([this] { return m_config->writeable_data_dir(); }, [this] { return m_config->write_logs(); }),
            [](TextLogs *logs) { delete logs; }};
        m_textLogs->showFailuresOn(this);
    }
    m_textLogs->setHeaderDue(m_allTxtHeaderDue);
    m_textLogs->writeAllTxt(line, dialFrequency());
    m_allTxtHeaderDue = m_textLogs->headerDue();
}

void UI_Constructor::writeMsgTxt(QStringView, int, int) {}

void UI_Constructor::write_frequency_entry(QString const &) {}

void UI_Constructor::on_logQSOButton_clicked() {}

void UI_Constructor::on_actionAdd_Log_Entry_triggered() { on_logQSOButton_clicked(); }

void UI_Constructor::on_actionErase_ALL_TXT_triggered() {}

void UI_Constructor::on_actionErase_quorvex_log_adi_triggered() {}
