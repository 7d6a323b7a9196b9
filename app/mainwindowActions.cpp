// The main menus' actions, the mode options and the panes they show and hide.
#include "CAboutDlg.h"
#include "UI_Constructor.h"
#include "WideGraph.h"
#include "ui_mainwindow.h"

void UI_Constructor::tryNotify(QString const &event_key)
{
    if (m_readingSettings)
        return; // stations loaded from the settings are not news
    QString const path =
        m_config->is_active() ? m_config->test_notification_path(event_key) : m_config->notification_path(event_key);
    if (!path.isEmpty())
        emit playNotification(path);
}

bool UI_Constructor::canCurrentModeSendHeartbeat() const
{
    return m_nSubMode == Varicode::Normal || m_nSubMode == Varicode::Fast || m_nSubMode == Varicode::Slow;
}

void UI_Constructor::prepareHeartbeatMode(bool) {}

void UI_Constructor::prepareMonitorControls() {}

void UI_Constructor::checkStartupWarnings()
{
    if (m_config->check_for_updates())
        checkVersion(false);
    ensureCallsignSet(true);
}

void UI_Constructor::on_actionAbout_triggered()
{
    CAboutDlg about{this};
    about.exec();
}

void UI_Constructor::on_actionBand_Activity_Line_Per_Message_triggered(bool) {}
void UI_Constructor::on_actionCheck_for_Updates_triggered() { checkVersion(true); }
void UI_Constructor::on_actionClear_All_Activity_triggered() {}
void UI_Constructor::on_actionClear_Band_Activity_triggered() {}
void UI_Constructor::on_actionClear_Call_Activity_triggered() {}
void UI_Constructor::on_actionClear_RX_Activity_triggered() {}
void UI_Constructor::on_actionCopyright_Notice_triggered() {}
void UI_Constructor::on_actionEnable_Monitor_RX_toggled(bool) {}
void UI_Constructor::on_actionEnable_Reporting_SPOT_toggled(bool) {}
void UI_Constructor::on_actionEnable_Transmitter_TX_toggled(bool) {}
void UI_Constructor::on_actionEnable_Tuning_Tone_TUNE_toggled(bool) {}
void UI_Constructor::on_actionFocus_Band_Activity_Table_triggered() {}
void UI_Constructor::on_actionFocus_Call_Activity_Table_triggered() {}
void UI_Constructor::on_actionFocus_Message_Receive_Area_triggered() {}
void UI_Constructor::on_actionFocus_Message_Reply_Area_triggered() {}
void UI_Constructor::on_actionHeartbeatAcknowledgements_toggled(bool) {}
void UI_Constructor::on_actionModeAutoreply_toggled(bool) { updateAutoReplyLabel(); }
void UI_Constructor::on_actionModeZELFast_triggered() {}
void UI_Constructor::on_actionModeZELHB_toggled(bool) {}
void UI_Constructor::on_actionModeZELNormal_triggered() {}
void UI_Constructor::on_actionModeZELSlow_triggered() {}
void UI_Constructor::on_actionModeZELTurbo_triggered() {}
void UI_Constructor::on_actionModeZELUltra_triggered() {}
void UI_Constructor::on_actionModeMultiDecoder_toggled(bool) {}
void UI_Constructor::on_actionOpen_log_directory_triggered() {}
void UI_Constructor::on_actionReset_Window_Sizes_triggered() {}
void UI_Constructor::on_actionSetOffset_triggered() {}
void UI_Constructor::on_actionSettings_triggered() {}
void UI_Constructor::on_actionShow_Band_Activity_triggered(bool) {}
void UI_Constructor::on_actionShow_Band_Heartbeats_and_ACKs_triggered(bool) {}
void UI_Constructor::on_actionShow_Call_Activity_triggered(bool) {}
void UI_Constructor::on_actionShow_Frequency_Clock_triggered(bool) {}
void UI_Constructor::on_actionShow_Fullscreen_triggered(bool) {}
void UI_Constructor::on_actionShow_Statusbar_triggered(bool) {}
void UI_Constructor::on_actionShow_Waterfall_Controls_triggered(bool) {}
void UI_Constructor::on_actionShow_Waterfall_Time_Drift_Controls_triggered(bool) {}
void UI_Constructor::on_actionShow_Waterfall_triggered(bool) {}
void UI_Constructor::on_actionUser_Guide_triggered() {}
void UI_Constructor::on_menuControl_aboutToShow() {}
void UI_Constructor::on_menuModeZEL_aboutToShow() {}
void UI_Constructor::on_menuWindow_aboutToShow() {}

void UI_Constructor::on_monitorButton_clicked(bool checked)
{
    ui->monitorButton->setChecked(checked);
    m_monitoring = checked;
    if (m_wideGraph)
        m_wideGraph->setPaused(!checked);
    if (checked)
        emit resumeAudioInputStream();
    else
        emit suspendAudioInputStream();
    statusUpdate();
}

void UI_Constructor::on_monitorButton_toggled(bool) {}
void UI_Constructor::on_monitorTxButton_toggled(bool) {}
void UI_Constructor::on_spotButton_toggled(bool) {}
