// The window's side of the activity state file: saving this configuration's entry when it
// changed, and restoring it once while the window is built.
#include "ActivityState.h"
#include "DriftingDateTime.h"
#include "MultiSettings.h"
#include "TransmitTextEdit.h"
#include "UI_Constructor.h"
#include "ui_mainwindow.h"

#include <QScrollBar>
#include <QSettings>

QString UI_Constructor::screenStatePath() const
{
    return m_config->writeable_data_dir().absoluteFilePath(QLatin1String(activity_state::kScreenStateFile));
}

void UI_Constructor::requestScreenStateSave() { m_screenStateSaveRequested = true; }

void UI_Constructor::saveScreenState()
{
    m_screenStateSaveRequested = false;
    if (!m_screenStateLoaded)
        return;

    activity_state::Snapshot snapshot;
    snapshot.bandActivityByBand = m_bandActivityByBand;
    snapshot.callActivityByBand = m_callActivityByBand;
    snapshot.rxTextByBand = m_rxTextByBand;
    snapshot.bandActivityByBand.insert(m_currentBand, m_bandActivity);
    snapshot.callActivityByBand.insert(m_currentBand, m_callActivity);
    snapshot.rxTextByBand.insert(m_currentBand, ui->textEditRX->toHtml());
    snapshot.outgoingText = ui->extFreeTextMsgEdit->toPlainText();
    snapshot.dialFreq = m_dialFrequencySetting;
    snapshot.offset = m_freq;
    snapshot.submode = m_nSubMode;
    snapshot.hb = ui->actionModeZELHB->isChecked();
    snapshot.hbAck = ui->actionHeartbeatAcknowledgements->isChecked();
    snapshot.multiDecode = ui->actionModeMultiDecoder->isChecked();

    auto const entry = activity_state::entryJson(snapshot);
    auto const bytes = activity_state::compact(entry);
    if (bytes == m_lastScreenStateJson)
        return; // nothing changed since the last write

    auto const document = activity_state::documentWith(m_screenState, m_multiSettings->configuration_name(), entry,
                                                       DriftingDateTime::currentMSecsSinceEpoch());
    QString error;
    if (!activity_state::writeDocument(screenStatePath(), document, &error)) {
        qCWarning(mainwindow_zel) << "could not save" << screenStatePath() << error;
        return;
    }
    m_lastScreenStateJson = bytes;
    writeSettings();
    m_settings->sync();
}

void UI_Constructor::loadScreenState()
{
    m_screenStateLoaded = true;
    auto const read = activity_state::readDocument(screenStatePath());
    if (read.status == activity_state::ReadResult::NotOpened)
        return;
    if (read.status == activity_state::ReadResult::NotAnObject) {
        qCWarning(mainwindow_zel) << "could not read" << screenStatePath();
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
    if (!m_restoredOutgoingText.isEmpty() && ui->extFreeTextMsgEdit->toPlainText().isEmpty())
        ui->extFreeTextMsgEdit->setPlainText(m_restoredOutgoingText);
    m_screenStateRestored = true;
}
