// The main menus' actions, the mode options and the panes they show and hide.
#include "CAboutDlg.h"
#include "Configuration.h"
#include "TxLoop.h"
#include "UI_Constructor.h"
#include "WideGraph.h"
#include "ZELMessageBox.h"
#include "ui_mainwindow.h"

#include <QDesktopServices>
#include <QInputDialog>
#include <QStatusBar>
#include <QUrl>

#ifndef QV_USER_GUIDE_URL
// Used only when the build does not define the address itself. A replacement must also be a string
// literal, because on_actionUser_Guide_triggered puts it into QStringLiteral.
#define QV_USER_GUIDE_URL "https://quorvex.invalid/guide/"
#endif

namespace {
// A submenu made afresh for `action`, owned by `owner`; the one from the previous opening goes.
QMenu *freshSubmenu(QAction *action, QWidget *owner)
{
    // QAction::setMenu does not take ownership, so the menu belongs to `owner` and has to be
    // removed here; otherwise each opening would leave one more menu behind. The new menu is set
    // first, so the action never points to a deleted one, and deleteLater lets events still under
    // way for the old one finish.
    QMenu *const old = action->menu();
    auto *menu = new QMenu{owner};
    action->setMenu(menu);
    if (old)
        old->deleteLater();
    return menu;
}
} // namespace

void UI_Constructor::tryNotify(QString const &event_key)
{
    if (m_readingSettings)
        return; // stations loaded from the settings are not news
    // While m_config is active the path comes from test_notification_path, otherwise from
    // notification_path. An empty path means that this event plays nothing.
    QString const path =
        m_config->is_active() ? m_config->test_notification_path(event_key) : m_config->notification_path(event_key);
    if (!path.isEmpty())
        emit playNotification(path);
}

// Turbo and Ultra give false. The answer follows m_nSubMode, so a new submode must be stored there
// before this is asked.
bool UI_Constructor::canCurrentModeSendHeartbeat() const
{
    return m_nSubMode == Varicode::Normal || m_nSubMode == Varicode::Fast || m_nSubMode == Varicode::Slow;
}

// Brings the heartbeat button, actions and loop into line with `enabled`, which the callers work
// out as "the submode can send heartbeats and the HB mode action is checked". It does not change
// that check mark, so the operator's choice outlasts a submode without heartbeats.
void UI_Constructor::prepareHeartbeatMode(bool enabled)
{
    ui->hbMacroButton->setVisible(enabled);
    // The button is hidden by now, so a loop left running would repeat with no visible control to
    // stop it.
    if (!enabled) {
        m_hbLoop->onLoopCancel();
        ui->hbMacroButton->setChecked(false);
    }
    ui->actionHeartbeat->setEnabled(enabled);
    // This depends on the submode alone. If it followed `enabled`, unchecking the action would
    // disable it and the operator could not check it again.
    ui->actionModeZELHB->setEnabled(canCurrentModeSendHeartbeat());
    // Acknowledgements need autoreply as well as heartbeat mode, which is why
    // on_actionModeAutoreply_toggled comes through this method too.
    ui->actionHeartbeatAcknowledgements->setEnabled(enabled && ui->actionModeAutoreply->isChecked());
    updateHBButtonDisplay();
    updateButtonDisplay();
}

// The setting is worded the other way round: "transmit off at startup" set to true leaves the
// button unchecked.
void UI_Constructor::prepareMonitorControls() { ui->monitorTxButton->setChecked(!m_config->transmit_off_at_startup()); }

void UI_Constructor::checkStartupWarnings()
{
    if (m_config->check_for_updates())
        checkVersion(false);
    ensureCallsignSet(true);
}

// ---- Help, Log and File -------------------------------------------------------------------------

void UI_Constructor::on_actionAbout_triggered()
{
    CAboutDlg about{this};
    about.exec();
}

void UI_Constructor::on_actionCheck_for_Updates_triggered() { checkVersion(true); }

void UI_Constructor::on_actionCopyright_Notice_triggered()
{
    ZELMessageBox::warning_message(
        this, tr("Quorvex Max is free software, distributed under the licence terms that come with its source "
                 "code. It comes with no warranty of any kind; you use it at your own risk, and you alone are "
                 "responsible for what you transmit."));
}

void UI_Constructor::on_actionUser_Guide_triggered()
{
    QDesktopServices::openUrl(QUrl{QStringLiteral(QV_USER_GUIDE_URL)});
}

void UI_Constructor::on_actionOpen_log_directory_triggered()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_config->writeable_data_dir().absolutePath()));
}

void UI_Constructor::on_actionSettings_triggered() { openSettings(0); }

// ---- Control ------------------------------------------------------------------------------------

void UI_Constructor::on_actionClear_All_Activity_triggered() { clearActivity(); }
void UI_Constructor::on_actionClear_Band_Activity_triggered() { clearBandActivity(); }
void UI_Constructor::on_actionClear_Call_Activity_triggered() { clearCallActivity(); }
void UI_Constructor::on_actionClear_RX_Activity_triggered() { clearRXActivity(); }

void UI_Constructor::on_actionEnable_Monitor_RX_toggled(bool checked) { ui->monitorButton->setChecked(checked); }
void UI_Constructor::on_actionEnable_Reporting_SPOT_toggled(bool checked) { ui->spotButton->setChecked(checked); }
void UI_Constructor::on_actionEnable_Transmitter_TX_toggled(bool checked) { ui->monitorTxButton->setChecked(checked); }

void UI_Constructor::on_actionEnable_Tuning_Tone_TUNE_toggled(bool checked)
{
    ui->tuneButton->setChecked(checked);
    // setChecked does not emit clicked, so the slot that handles the tuning click is called
    // directly.
    on_tuneButton_clicked(checked);
}

void UI_Constructor::on_actionFocus_Band_Activity_Table_triggered()
{
    ui->tableWidgetRXAll->setFocus(Qt::OtherFocusReason);
}
void UI_Constructor::on_actionFocus_Call_Activity_Table_triggered()
{
    ui->tableWidgetCalls->setFocus(Qt::OtherFocusReason);
}
void UI_Constructor::on_actionFocus_Message_Receive_Area_triggered() { ui->textEditRX->setFocus(Qt::OtherFocusReason); }
void UI_Constructor::on_actionFocus_Message_Reply_Area_triggered()
{
    ui->extFreeTextMsgEdit->setFocus(Qt::OtherFocusReason);
}

void UI_Constructor::on_actionSetOffset_triggered()
{
    bool ok = false;
    QString const answer = QInputDialog::getText(this, tr("Set Frequency Offset"), tr("Offset in Hz:"),
                                                 QLineEdit::Normal, QStringLiteral("%1").arg(m_freq), &ok);
    if (!ok)
        return;
    // The whole text must be a decimal integer apart from spaces around it: " 1500 " gives 1500,
    // while "1500 Hz" or an empty answer clears `ok` and leaves the offset alone.
    int const value = answer.toUpper().trimmed().toInt(&ok, 10);
    if (!ok)
        return; // not an integer, or outside the 32-bit range
    // While a message is queued, the offset moves only if the settings allow a frequency change
    // during transmission.
    if (isMessageQueuedForTransmit() && !m_config->tx_qsy_allowed())
        return;
    // A negative entry becomes 0, so -50 sets an offset of 0 Hz.
    setFreq(std::max(0, value));
    displayDialFrequency();
}

void UI_Constructor::on_menuControl_aboutToShow()
{
    // The three submenus are rebuilt at each opening, so they show the state of that moment and
    // not that of the last opening.
    buildFrequencyMenu(freshSubmenu(ui->actionSetFrequency, menuBar()));
    buildHeartbeatMenu(freshSubmenu(ui->actionHeartbeat, menuBar()));
    buildCQMenu(freshSubmenu(ui->actionCQ, menuBar()));
    // The buttons hold the state and may have changed since the menu was last open. For the
    // monitor, transmitter and spot actions, a toggled signal raised here only sets the button to
    // the state it already has.
    ui->actionEnable_Monitor_RX->setChecked(ui->monitorButton->isChecked());
    ui->actionEnable_Transmitter_TX->setChecked(ui->monitorTxButton->isChecked());
    ui->actionEnable_Reporting_SPOT->setChecked(ui->spotButton->isChecked());
    ui->actionEnable_Tuning_Tone_TUNE->setChecked(ui->tuneButton->isChecked());
}

// ---- Mode ---------------------------------------------------------------------------------------

namespace {
// The submode of whichever Mode action is checked, -1 for none.
int checkedSubmode(Ui_UI_Constructor const &ui)
{
    // The order decides only which action wins if several were checked: the first match is
    // returned. The -1 for none tells applyMenuSubmode to keep the current submode.
    std::pair<QAction *, int> const actions[] = {{ui.actionModeZELNormal, Varicode::Normal},
                                                 {ui.actionModeZELFast, Varicode::Fast},
                                                 {ui.actionModeZELTurbo, Varicode::Turbo},
                                                 {ui.actionModeZELSlow, Varicode::Slow},
                                                 {ui.actionModeZELUltra, Varicode::Ultra}};
    for (auto const &[action, submode] : actions)
        if (action->isChecked())
            return submode;
    return -1;
}
} // namespace

// A submode chosen in the menu reaches the repeat loops too (they ignore an unchanged submode), so a
// running repetition takes the new period.
void UI_Constructor::applyMenuSubmode()
{
    int const submode = checkedSubmode(*ui);
    if (submode >= 0) {
        // This must come before prepareHeartbeatMode, whose argument is worked out from
        // m_nSubMode. Going from Normal to Turbo with HB checked passes false, which cancels the
        // heartbeat loop and hides its button; choosing Slow afterwards passes true again, as the
        // check mark has stayed.
        m_nSubMode = submode;
        emit submodeChanged(Varicode::intToSubmode(submode));
    }
    prepareHeartbeatMode(canCurrentModeSendHeartbeat() && ui->actionModeZELHB->isChecked());
    setupZEL();
}

void UI_Constructor::on_actionModeZELFast_triggered() { applyMenuSubmode(); }
void UI_Constructor::on_actionModeZELNormal_triggered() { applyMenuSubmode(); }
void UI_Constructor::on_actionModeZELSlow_triggered() { applyMenuSubmode(); }
void UI_Constructor::on_actionModeZELTurbo_triggered() { applyMenuSubmode(); }
void UI_Constructor::on_actionModeZELUltra_triggered() { applyMenuSubmode(); }

void UI_Constructor::on_actionModeZELHB_toggled(bool)
{
    prepareHeartbeatMode(canCurrentModeSendHeartbeat() && ui->actionModeZELHB->isChecked());
    displayActivity(true);
    setupZEL();
}

// The shared slot ignores its argument and reads the HB mode action itself, so `checked` here is
// not mistaken for the heartbeat mode.
void UI_Constructor::on_actionHeartbeatAcknowledgements_toggled(bool checked) { on_actionModeZELHB_toggled(checked); }

void UI_Constructor::on_actionModeMultiDecoder_toggled(bool)
{
    displayActivity(true);
    setupZEL();
}

void UI_Constructor::on_actionModeAutoreply_toggled(bool)
{
    // Run again because the acknowledgements action is enabled only while autoreply is checked.
    prepareHeartbeatMode(canCurrentModeSendHeartbeat() && ui->actionModeZELHB->isChecked());
    updateAutoReplyLabel();
    setupZEL();
}

void UI_Constructor::on_menuModeZEL_aboutToShow()
{
    // The submode actions are open only when nothing is being transmitted, the frame count is 0
    // and the frame queue is empty, so the menu cannot change the submode in the middle of a
    // message.
    bool const idle = !m_transmitting && m_txFrameCount == 0 && m_txFrameQueue.isEmpty();
    for (auto *action : {ui->actionModeZELNormal, ui->actionModeZELFast, ui->actionModeZELTurbo, ui->actionModeZELSlow,
                         ui->actionModeZELUltra})
        action->setEnabled(idle);
    QString caption = ui->actionModeAutoreply->text();
    QString const with = QStringLiteral(" with Confirmation");
    // The menu opens many times, so the caption is changed only when it does not yet match the
    // setting. Without the check for `with`, a second opening would turn "Autoreply with
    // Confirmation" into "Autoreply with Confirmation with Confirmation".
    if (m_config->autoreply_confirmation() && !caption.contains(with)) {
        caption.replace(QStringLiteral("Autoreply"), QStringLiteral("Autoreply with Confirmation"));
        caption.replace(QStringLiteral("&AUTO"), QStringLiteral("&AUTO+CONF"));
    } else if (!m_config->autoreply_confirmation() && caption.contains(with)) {
        caption.remove(with);
        caption.remove(QStringLiteral("+CONF"));
    }
    ui->actionModeAutoreply->setText(caption);
}

// ---- View ---------------------------------------------------------------------------------------

void UI_Constructor::on_actionBand_Activity_Line_Per_Message_triggered(bool) { displayBandActivity(); }
void UI_Constructor::on_actionShow_Band_Heartbeats_and_ACKs_triggered(bool) { displayBandActivity(); }

// Gives a default to each remembered size that is still 0, which stands for "not known yet"; other
// values are kept. With a text splitter 1200 wide, the band and call panes get 300 each and the
// text pane 600. The show and hide slots call this first, so that a pane is not restored at size
// 0.
void UI_Constructor::fillPaneSizes()
{
    int const width = ui->textHorizontalSplitter->width();
    if (m_bandPaneWidth == 0)
        m_bandPaneWidth = width / 4;
    if (m_callPaneWidth == 0)
        m_callPaneWidth = width / 4;
    if (m_textPaneWidth == 0)
        m_textPaneWidth = width / 2;
    if (m_waterfallPaneHeight == 0)
        m_waterfallPaneHeight = ui->mainSplitter->height() / 4;
}

// Takes the widths in splitter order: band, text, call. A 0 belongs to a collapsed pane and is
// skipped, so that pane keeps the width it had when last open; value() also gives 0 for a missing
// entry.
void UI_Constructor::rememberTextPanes(QList<int> const &sizes)
{
    if (sizes.value(0))
        m_bandPaneWidth = sizes.value(0);
    if (sizes.value(1))
        m_textPaneWidth = sizes.value(1);
    if (sizes.value(2))
        m_callPaneWidth = sizes.value(2);
}

void UI_Constructor::on_actionShow_Band_Activity_triggered(bool show)
{
    fillPaneSizes();
    QList<int> sizes = ui->textHorizontalSplitter->sizes();
    // The code below uses the indexes 0 to 2, so the list must have three entries.
    sizes.resize(3);
    if (show) {
        sizes[0] = m_bandPaneWidth;
        sizes[1] = m_textPaneWidth;
        if (sizes[2] != 0)
            sizes[2] = m_callPaneWidth; // a hidden call pane stays hidden
    } else {
        // The widths are stored before the band entry is zeroed; the other way round, the pane's
        // current width would be lost. Hiding it from 300, 600, 300 stores all three and asks for
        // 0, 600, 300.
        rememberTextPanes(sizes);
        sizes[0] = 0;
    }
    // A hidden pane takes no size: it is shown before the sizes are applied, hidden after.
    if (show)
        ui->tableWidgetRXAll->setVisible(true);
    ui->textHorizontalSplitter->setSizes(sizes);
    ui->tableWidgetRXAll->setVisible(show);
    m_bandActivityVisible = show;
}

void UI_Constructor::on_actionShow_Call_Activity_triggered(bool show)
{
    fillPaneSizes();
    QList<int> sizes = ui->textHorizontalSplitter->sizes();
    sizes.resize(3);
    if (show) {
        // The same rule as for the band pane: showing the call pane does not reopen a band pane
        // that is collapsed.
        if (sizes[0] != 0)
            sizes[0] = m_bandPaneWidth;
        sizes[1] = m_textPaneWidth;
        sizes[2] = m_callPaneWidth;
    } else {
        rememberTextPanes(sizes);
        sizes[2] = 0;
    }
    // The splitter around the table is only ever made visible here. Hiding the pane hides the
    // table and sets the width to 0, but leaves the splitter's own visibility alone.
    if (show)
        ui->callsVerticalSplitter->setVisible(true);
    ui->tableWidgetCalls->setVisible(show);
    ui->textHorizontalSplitter->setSizes(sizes);
}

void UI_Constructor::on_actionShow_Waterfall_triggered(bool show)
{
    fillPaneSizes();
    QList<int> sizes = ui->mainSplitter->sizes();
    // Hiding moves height from the last row to row 1, so there must be at least two rows.
    if (sizes.size() < 2)
        return;
    if (show) {
        // The other rows are not reduced here, so the sum may exceed the height there is;
        // QSplitter then shares out the difference.
        sizes.last() = m_waterfallPaneHeight;
    } else {
        // The waterfall's height is stored, then given to row 1 so that the total stays the same:
        // 40, 400, 60, 200 becomes 40, 600, 60, 0. If the row was already at 0, that 0 is stored
        // and fillPaneSizes replaces it with a quarter of the splitter's height next time.
        m_waterfallPaneHeight = sizes.last();
        sizes[1] += sizes.last();
        sizes.last() = 0;
    }
    if (show)
        ui->bandHorizontalWidget->setVisible(true);
    ui->mainSplitter->setSizes(sizes);
    ui->bandHorizontalWidget->setVisible(show);
}

void UI_Constructor::on_actionShow_Frequency_Clock_triggered(bool show)
{
    QList<int> sizes = ui->mainSplitter->sizes();
    if (sizes.isEmpty())
        return;
    // No earlier height is remembered for this row; it comes back at its minimum height.
    sizes[0] = show ? ui->logHorizontalWidget->minimumHeight() : 0;
    ui->logHorizontalWidget->setVisible(show);
    ui->mainSplitter->setSizes(sizes);
}

void UI_Constructor::on_actionShow_Waterfall_Controls_triggered(bool checked)
{
    if (m_wideGraph)
        m_wideGraph->setControlsVisible(checked, true);
    // The controls are of no use without the waterfall, so checking them opens it as well.
    // Unchecking them leaves it open.
    if (checked && !ui->bandHorizontalWidget->isVisible())
        on_actionShow_Waterfall_triggered(true);
}

void UI_Constructor::on_actionShow_Waterfall_Time_Drift_Controls_triggered(bool checked)
{
    if (m_wideGraph)
        m_wideGraph->setTimeControlsVisible(checked);
    if (checked && !ui->bandHorizontalWidget->isVisible())
        on_actionShow_Waterfall_triggered(true);
}

void UI_Constructor::on_actionShow_Fullscreen_triggered(bool checked)
{
    // Only the full-screen flag changes, so a maximized window is still maximized when full screen
    // ends.
    setWindowState(checked ? windowState() | Qt::WindowFullScreen : windowState() & ~Qt::WindowFullScreen);
}

void UI_Constructor::on_actionShow_Statusbar_triggered(bool checked)
{
    // QMainWindow::statusBar() would create a bar where there is none; findChild only looks for
    // one.
    if (auto *bar = findChild<QStatusBar *>())
        bar->setVisible(checked);
}

void UI_Constructor::on_actionReset_Window_Sizes_triggered()
{
    int const h = ui->mainSplitter->height();
    int const w = ui->textHorizontalSplitter->width();
    int const v = ui->textVerticalSplitter->height();
    // The rows' least heights come from their contents (a size of 0 would collapse them).
    auto least = [](QWidget const *row) { return std::max(row->minimumHeight(), row->minimumSizeHint().height()); };
    // The values are in row order: clock, text area, message buttons, waterfall. At a height of
    // 800 the text area asks for 400 and the waterfall for 200, and QSplitter spreads what is left
    // over.
    ui->mainSplitter->setSizes({least(ui->logHorizontalWidget), h / 2, least(ui->macroHorizonalWidget), h / 4});
    ui->textHorizontalSplitter->setSizes({w / 4, w / 2, w / 4});
    ui->textVerticalSplitter->setSizes({v / 2, v / 2});
    showDefaultWaterfallSpan();
}

void UI_Constructor::on_menuWindow_aboutToShow()
{
    // The blockers last until the method returns, so matching the check marks to the window sends
    // no toggled signal. They must stand before the first setChecked.
    QSignalBlocker const blockers[] = {QSignalBlocker{ui->actionShow_Fullscreen},
                                       QSignalBlocker{ui->actionShow_Statusbar},
                                       QSignalBlocker{ui->actionShow_Band_Activity},
                                       QSignalBlocker{ui->actionShow_Call_Activity},
                                       QSignalBlocker{ui->actionShow_Frequency_Clock},
                                       QSignalBlocker{ui->actionShow_Waterfall},
                                       QSignalBlocker{ui->actionShow_Waterfall_Controls},
                                       QSignalBlocker{ui->actionShow_Waterfall_Time_Drift_Controls}};
    (void)blockers;
    ui->actionShow_Fullscreen->setChecked(windowState() & Qt::WindowFullScreen);
    auto *bar = findChild<QStatusBar *>();
    ui->actionShow_Statusbar->setChecked(bar && bar->isVisible());
    // The splitter sizes decide, not the widgets' visibility, so a pane the operator has dragged
    // shut is shown as unchecked. A missing entry reads as 0 and counts as shut too.
    auto const text = ui->textHorizontalSplitter->sizes();
    ui->actionShow_Band_Activity->setChecked(text.value(0) > 0);
    ui->actionShow_Call_Activity->setChecked(text.value(2) > 0);
    auto const main = ui->mainSplitter->sizes();
    ui->actionShow_Frequency_Clock->setChecked(main.value(0) > 0);
    ui->actionShow_Waterfall->setChecked(!main.isEmpty() && main.last() > 0);
    bool const waterfall = ui->actionShow_Waterfall->isChecked();
    // Both control actions need an open waterfall: with its row at 0 they are shown unchecked,
    // whatever the wide graph reports.
    ui->actionShow_Waterfall_Controls->setChecked(waterfall && m_wideGraph && m_wideGraph->controlsVisible());
    ui->actionShow_Waterfall_Time_Drift_Controls->setChecked(waterfall && m_wideGraph &&
                                                             m_wideGraph->timeControlsVisible());
    buildBandActivitySortByMenu(freshSubmenu(ui->actionSort_Band_Activity, menuBar()));
    buildCallActivitySortByMenu(freshSubmenu(ui->actionSort_Call_Activity, menuBar()));
    buildShowColumnsMenu(freshSubmenu(ui->actionShow_Band_Activity_Columns, menuBar()), QStringLiteral("band"));
    buildShowColumnsMenu(freshSubmenu(ui->actionShow_Call_Activity_Columns, menuBar()), QStringLiteral("call"));
    // Sorting, columns and the other table options are disabled while their pane is shut. This
    // uses the check marks set above, so it has to follow them.
    bool const band = ui->actionShow_Band_Activity->isChecked();
    for (auto *action : {ui->actionSort_Band_Activity, ui->actionShow_Band_Activity_Columns,
                         ui->actionShow_Band_Heartbeats_and_ACKs, ui->actionBand_Activity_Line_Per_Message})
        action->setEnabled(band);
    bool const call = ui->actionShow_Call_Activity->isChecked();
    ui->actionSort_Call_Activity->setEnabled(call);
    ui->actionShow_Call_Activity_Columns->setEnabled(call);
}

// ---- Buttons ------------------------------------------------------------------------------------

void UI_Constructor::on_monitorButton_clicked(bool checked)
{
    if (m_transmitting) {
        ui->monitorButton->setChecked(false); // refused while a frame is on the air
        return;
    }
    // Kept before m_monitoring is overwritten, because resuming the audio and setting the
    // frequency are meant only for the change from off to on. Suspending is requested at every
    // switch-off, even if monitoring had already stopped.
    bool const wasMonitoring = m_monitoring;
    ui->monitorButton->setChecked(checked);
    m_monitoring = checked;
    if (m_wideGraph)
        m_wideGraph->setPaused(!checked);
    if (!checked)
        emit suspendAudioInputStream();
    else if (!wasMonitoring)
        emit resumeAudioInputStream();
    statusUpdate();
    if (checked && !wasMonitoring) {
        // Only with this setting is the rig put back on the stored dial frequency with its XIT;
        // the audio offset is applied again in either case.
        if (m_config->monitor_last_used()) {
            setRig(m_dialFrequencySetting);
            setXIT(m_freq);
        }
        setFreq(m_freq);
    }
    m_config->sync_transceiver(true, checked);
}

void UI_Constructor::on_monitorButton_toggled(bool) { resetPushButtonToggleText(ui->monitorButton); }
void UI_Constructor::on_spotButton_toggled(bool) { resetPushButtonToggleText(ui->spotButton); }

void UI_Constructor::on_monitorTxButton_toggled(bool checked)
{
    resetPushButtonToggleText(ui->monitorTxButton);
    // Unchecking the transmitter takes the same path as the stop button. Checking it only permits
    // sending and starts nothing here.
    if (!checked) {
        qCDebug(mainwindow_zel) << "on_monitorTxButton_toggled(" << false << ") to stop TX.";
        on_stopTxButton_clicked();
    }
}
