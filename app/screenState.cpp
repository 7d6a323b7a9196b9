// The window's side of the activity state file: handing this configuration's state to the
// writer (in the background from the tick, synchronously on close), and restoring it once while
// the window is built.
#include "ActivityState.h"
#include "ActivityStateWriter.h"
#include "DriftingDateTime.h"
#include "MultiSettings.h"
#include "TransmitTextEdit.h"
#include "UI_Constructor.h"
#include "ZELMessageBox.h"
#include "qt_helpers.h"
#include "ui_mainwindow.h"

#include <QScrollBar>
#include <QSettings>

QString UI_Constructor::screenStatePath() const
{
    return m_config->writeable_data_dir().absoluteFilePath(QLatin1String(activity_state::kScreenStateFile));
}

void UI_Constructor::requestScreenStateSave() { m_screenStateSaveRequested = true; }

QString UI_Constructor::receiveTextHtml()
{
    // Serialising a long receive text costs milliseconds; it is redone only after a change.
    QFont const font = ui->textEditRX->document()->defaultFont();
    if (m_rxHtmlStale || font != m_rxHtmlFont) {
        m_rxHtml = ui->textEditRX->toHtml();
        m_rxHtmlFont = font;
        m_rxHtmlStale = false;
    }
    return m_rxHtml;
}

activity_state::Job UI_Constructor::screenStateJob()
{
    activity_state::Job job;
    auto &snapshot = job.snapshot;
    snapshot.bandActivityByBand = m_bandActivityByBand;
    snapshot.callActivityByBand = m_callActivityByBand;
    snapshot.rxTextByBand = m_rxTextByBand;
    snapshot.bandActivityByBand.insert(m_currentBand, m_bandActivity);
    snapshot.callActivityByBand.insert(m_currentBand, m_callActivity);
    snapshot.rxTextByBand.insert(m_currentBand, receiveTextHtml());
    snapshot.outgoingText = composedText(); // what the operator can send again, also of a message on its way
    snapshot.dialFreq = m_dialFrequencySetting;
    snapshot.offset = m_freq;
    snapshot.submode = m_nSubMode;
    snapshot.hb = ui->actionModeZELHB->isChecked();
    snapshot.hbAck = ui->actionHeartbeatAcknowledgements->isChecked();
    snapshot.multiDecode = ui->actionModeMultiDecoder->isChecked();
    job.root = m_screenState;
    job.configurationName = m_multiSettings->configuration_name();
    job.path = screenStatePath();
    job.nowMs = DriftingDateTime::currentMSecsSinceEpoch();
    return job;
}

void UI_Constructor::saveScreenState()
{
    m_screenStateSaveRequested = false;
    if (!m_screenStateLoaded)
        return;
    QString error;
    auto const outcome = m_screenStateWriter->writeNow(screenStateJob(), &error);
    screenStateSaved(outcome, error);
}

void UI_Constructor::saveScreenStateInBackground()
{
    m_screenStateSaveRequested = false;
    if (!m_screenStateLoaded)
        return;
    m_screenStateWriter->submit(screenStateJob());
}

void UI_Constructor::screenStateSaved(activity_state::Outcome outcome, QString const &error)
{
    if (outcome == activity_state::Outcome::Failed) {
        // Said once: the saves after it are tried again without a word until one works.
        qCWarning(mainwindow_zel) << "could not save" << screenStatePath() << error;
        ZELMessageBox::warning_message(this, tr("The activity state could not be saved"),
                                       tr("Writing \"%1\" failed: %2. The file as saved before is kept.")
                                           .arg(QDir::toNativeSeparators(screenStatePath()), error));
    } else if (outcome == activity_state::Outcome::Written) {
        writeSettings();
        m_settings->sync();
    }
}

void UI_Constructor::loadScreenState()
{
    m_screenStateLoaded = true;
    m_screenStateWriter = OwnedBy<activity_state::Writer>{new activity_state::Writer,
                                                          [](activity_state::Writer *writer) { delete writer; }};
    connect(m_screenStateWriter.get(), &activity_state::Writer::saved, this, &UI_Constructor::screenStateSaved);
    connect(ui->textEditRX->document(), &QTextDocument::contentsChanged, this, [this] { m_rxHtmlStale = true; });

    auto const read = activity_state::readDocument(screenStatePath());
    if (read.status == activity_state::ReadResult::NotOpened)
        return;
    if (read.status == activity_state::ReadResult::NotAnObject) {
        // kept aside as found: the next save writes a new file in its place
        qCWarning(mainwindow_zel) << "could not read" << screenStatePath() << "kept as" << moveAside(screenStatePath());
        return;
    }
    m_screenState = read.root;
    auto const entry = activity_state::entryOf(m_screenState, m_multiSettings->configuration_name());
    if (entry.isEmpty() || m_config->reset_activity())
        return;

    auto const restored = activity_state::restore(entry, DriftingDateTime::currentMSecsSinceEpoch());
    for (auto it = restored.bandActivityByBand.cbegin(); it != restored.bandActivityByBand.cend(); ++it)
        m_bandActivityByBand.insert(it.key(), it.value());
    for (auto it = restored.callActivityByBand.cbegin(); it != restored.callActivityByBand.cend(); ++it)
        m_callActivityByBand.insert(it.key(), it.value());
    for (auto it = restored.rxTextByBand.cbegin(); it != restored.rxTextByBand.cend(); ++it)
        m_rxTextByBand.insert(it.key(), it.value());

    m_bandActivity = m_bandActivityByBand.value(m_currentBand);
    m_callActivity = m_callActivityByBand.value(m_currentBand);
    ui->textEditRX->setHtml(m_rxTextByBand.value(m_currentBand));
    QTimer::singleShot(0, Qt::PreciseTimer, this, [this] {
        ui->textEditRX->verticalScrollBar()->setValue(ui->textEditRX->verticalScrollBar()->maximum());
    });

    m_restoredOutgoingText = restored.outgoingText;
    restoreOutgoingText();
    m_screenStateRestored = true;
}

void UI_Constructor::screenStateConfigurationRenamed(QString const &from, QString const &to)
{
    rewriteScreenState(activity_state::withEntryRenamed(m_screenState, from, to));
}

void UI_Constructor::screenStateConfigurationDeleted(QString const &name)
{
    rewriteScreenState(activity_state::withoutEntry(m_screenState, name));
}

void UI_Constructor::rewriteScreenState(QJsonObject root)
{
    if (!m_screenStateLoaded)
        return;
    // Written now, also when this configuration's own state has not changed: the next window, of a
    // switch or a later start, finds each entry under its configuration's name as it is now, the
    // current one's under the name this window writes from now on.
    m_screenState = std::move(root);
    m_screenStateWriter->forgetLastWritten();
    saveScreenState();
}

void UI_Constructor::restoreOutgoingText()
{
    if (!m_restoredOutgoingText.isEmpty() && ui->extFreeTextMsgEdit->toPlainText().isEmpty())
        putBackComposeText(m_restoredOutgoingText);
}
