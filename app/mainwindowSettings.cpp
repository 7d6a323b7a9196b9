// The main window's own settings: the groups "UI_Constructor" (window and view state), "Common"
// (operating state), "Tune" (audio buffers and thread priorities, read only) and "CallActivity"
// (the heard stations).
#include "ActivityState.h"
#include "DriftingDateTime.h"
#include "LayoutState.h"
#include "TransmitTextEdit.h"
#include "UI_Constructor.h"
#include "WideGraph.h"
#include "ui_mainwindow.h"

#include <QDockWidget>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>

namespace {
// A stored priority modulo 8; a negative one (no thread priority) reads as the default.
int priorityFrom(QVariant const &value, int defaultValue)
{
    // Text that is no number leaves ok false. A missing key never gets that far, because the
    // callers already hand value() a default.
    bool ok = false;
    int const stored = value.toInt(&ok);
    if (!ok || stored < 0)
        return defaultValue;
    // The remainder keeps the result in 0 to 7: a stored 7 stays 7, 8 becomes 0 and 9 becomes 1.
    return stored % 8;
}

// A stored state that fails its check keeps the default layout, with one warning.
bool restoreSplitter(QSplitter *splitter, QVariant const &state, char const *key)
{
    // The caller has already read the value. The key is used here only to name the entry in the
    // warning. A false result tells readSettings() that the splitter kept its default sizes.
    return LayoutState::restoreSplitterState(splitter, state.toByteArray(), mainwindow_zel(),
                                             QStringLiteral("UI_Constructor/") + QLatin1String(key));
}
} // namespace

// Finishes on the first show what readSettings() could only prepare, because sizes for the screen
// need a window that is being shown. The two pending flags carry that decision over. It also keeps
// the minimum size in step with the layout.
bool UI_Constructor::event(QEvent *event)
{
    // The base class handles the event first and its result is returned unchanged; the steps below
    // only add to it.
    bool const handled = QMainWindow::event(event);
    // Never smaller than the central area and the docks shown need (squeezed below that the
    // widgets were cut off and overlapped), nor larger than the screen has room for.
    if (event->type() == QEvent::LayoutRequest && layout()) {
        QSize const least = leastWindowSize();
        // Acting only on a real change keeps every further layout request from setting the size
        // and fitting the window again.
        if (minimumSize() != least) {
            setMinimumSize(least);
            // Before the first show there is nothing to fit yet; the Show branch below does it
            // then.
            if (isVisible())
                fitToScreen(); // grown to the new least size, it stays on its screen
        }
    }
    // A Show event comes each time the window is shown again, so the flag limits the start-up
    // layout to the first one. Without it, sizes the operator has changed since would be
    // overwritten.
    if (event->type() == QEvent::Show && !m_shownOnce) {
        m_shownOnce = true;
        if (m_firstStartLayoutPending) {
            // A first start (no stored geometry): a size and panes for the screen, centred.
            m_firstStartLayoutPending = false;
            // The first-start layout sets the panes too, so the splitter reset further down must
            // not run after it and replace them.
            m_defaultSplitPending = false;
            applyFirstStartLayout();
        } else {
            // The inbox is dealt with before the fit, so that fitToScreen() works on the window as
            // this step leaves it.
            floatInboxWithoutRoom();
            fitToScreen();
        }
        // No stored splitters: the reset sizes once the window has its size (the toolkit's own
        // split, from the size hints, left the message panes at their minimum height).
        if (m_defaultSplitPending) {
            m_defaultSplitPending = false;
            on_actionReset_Window_Sizes_triggered();
        }
    }
    if (event->type() == QEvent::Move)
        centreOnKnownFrame();
    return handled;
}

// Restores the window in a fixed order: docks and geometry first, then the view, the operating
// state, the tuning values and the heard stations. Some work is left for later: event() completes
// the layout on the first show, and the two zero timers run once control is back in the event
// loop.
void UI_Constructor::readSettings()
{
    // Stays true while the setters below change widgets and fire their signals. The two queued
    // timers run after it has gone back to false.
    m_readingSettings = true;
    auto *s = m_settings;

    // 1 to 9: group "UI_Constructor".
    s->beginGroup(QStringLiteral("UI_Constructor"));
    ensureMessageDock(); // the window state restores docks by name
    // A starting minimum, in place before the geometry is restored. The first layout request in
    // event() replaces it with leastWindowSize() if the two differ.
    setMinimumSize(kLeastWindowSize);
    m_firstStartLayoutPending =
        !LayoutState::restoreGeometry(this, s->value(QStringLiteral("geometry")).toByteArray(), mainwindow_zel(),
                                      QStringLiteral("UI_Constructor/geometry"));
    // The fallback is evaluated after the restore above, so without a stored value it is the
    // geometry the window has now.
    m_geometryNoControls = s->value(QStringLiteral("geometryNoControls"), saveGeometry()).toByteArray();
    LayoutState::restoreMainWindowState(this, s->value(QStringLiteral("state")).toByteArray(), 0, mainwindow_zel(),
                                        QStringLiteral("UI_Constructor/state"));
    // Only the main splitter decides about the later reset of the sizes. If one of the other two
    // fails its check, that splitter just keeps its default.
    m_defaultSplitPending =
        !restoreSplitter(ui->mainSplitter, s->value(QStringLiteral("MainSplitter")), "MainSplitter");
    if (restoreSplitter(ui->textHorizontalSplitter, s->value(QStringLiteral("TextHorizontalSplitter")),
                        "TextHorizontalSplitter")) {
        // Visibility follows the restored pane widths: sizes of 0, 600 and 200 hide the left table
        // and show the call table. value() gives 0 for an index that does not exist, so a missing
        // pane counts as hidden.
        auto const sizes = ui->textHorizontalSplitter->sizes();
        ui->tableWidgetRXAll->setVisible(sizes.value(0) > 0);
        ui->tableWidgetCalls->setVisible(sizes.value(2) > 0);
    }
    // Has the last word on the left table, whatever the splitter sizes said above. The call table
    // has no such key and keeps the state taken from its pane.
    m_bandActivityVisible = s->value(QStringLiteral("BandActivityVisible"), true).toBool();
    ui->tableWidgetRXAll->setVisible(m_bandActivityVisible);
    restoreSplitter(ui->textVerticalSplitter, s->value(QStringLiteral("TextVerticalSplitter")), "TextVerticalSplitter");
    DriftingDateTimeSingleton::getSingleton()->setDrift(s->value(QStringLiteral("TimeDrift"), 0).toInt());
    // These two marks are copied from the waterfall window, which holds the state itself. That is
    // why writeSettings() has no keys for them.
    ui->actionShow_Waterfall_Controls->setChecked(m_wideGraph->controlsVisible());
    ui->actionShow_Waterfall_Time_Drift_Controls->setChecked(m_wideGraph->timeControlsVisible());
    ui->actionShow_Tooltips->setChecked(s->value(QStringLiteral("ShowTooltips"), true).toBool());
    ui->actionShow_Statusbar->setChecked(s->value(QStringLiteral("ShowStatusbar"), true).toBool());
    // Set directly, because setChecked() emits no toggle when the action already has the stored
    // value, and the bar would then keep its old visibility.
    statusBar()->setVisible(ui->actionShow_Statusbar->isChecked());
    ui->textEditRX->setHtml(m_config->reset_activity() ? QString{}
                                                       : s->value(QStringLiteral("RXActivity"), QString{}).toString());
    // Queued, so that the scroll range is read after the new text has been laid out; read at once,
    // the maximum could still be that of the old content.
    QTimer::singleShot(0, this, [this] {
        ui->textEditRX->verticalScrollBar()->setValue(ui->textEditRX->verticalScrollBar()->maximum());
    });
    ui->actionShow_Band_Heartbeats_and_ACKs->setChecked(
        s->value(QStringLiteral("BandHBActivityVisible"), true).toBool());
    ui->actionBand_Activity_Line_Per_Message->setChecked(s->value(QStringLiteral("BandLinePerMessage"), true).toBool());
    s->endGroup();

    // 10 to 16: group "Common".
    s->beginGroup(QStringLiteral("Common"));
    int const offset = std::max(0, s->value(QStringLiteral("Freq"), 1500).toInt()); // a negative offset reads as 0
    changeFreq(offset);
    setSubmode(s->value(QStringLiteral("SubMode"), 0).toInt());
    ui->actionModeZELHB->setChecked(s->value(QStringLiteral("SubModeHB"), false).toBool());
    ui->actionHeartbeatAcknowledgements->setChecked(s->value(QStringLiteral("SubModeHBAck"), false).toBool());
    ui->actionModeMultiDecoder->setChecked(s->value(QStringLiteral("SubModeMultiDecode"), true).toBool());
    // Read and written as a 64-bit value, so that frequencies beyond the range of a 32-bit int
    // survive the round trip.
    m_dialFrequencySetting = s->value(QStringLiteral("DialFreq"), QVariant::fromValue<quint64>(14078000)).toULongLong();
    // With 1500 stored, the calls pass 1500, 0 and 1500, so the last one differs from the one
    // before it. With an offset of 0 both calls pass the same value.
    setFreq(0);
    setFreq(offset);
    ui->outAttenuation->setValue(s->value(QStringLiteral("OutAttenuation"), 0).toInt());
    // No default is needed for the hashes and maps: a missing key gives an invalid variant, which
    // converts to an empty container.
    m_txPowerMemory = s->value(QStringLiteral("pwrBandTxMemory")).toHash();
    m_tunePowerMemory = s->value(QStringLiteral("pwrBandTuneMemory")).toHash();
    m_sortBy = s->value(QStringLiteral("SortBy")).toMap();
    m_showColumns = s->value(QStringLiteral("ShowColumns")).toMap();
    m_hbInterval = s->value(QStringLiteral("HBInterval"), 0).toInt();
    m_cqInterval = s->value(QStringLiteral("CQInterval"), 0).toInt();
    setTextEditStyle(ui->textEditRX, m_config->color_rx_foreground(), m_config->color_rx_background(),
                     m_config->rx_text_font());
    setTextEditStyle(ui->extFreeTextMsgEdit, m_config->color_compose_foreground(), m_config->color_compose_background(),
                     m_config->compose_text_font());
    ui->extFreeTextMsgEdit->setFont(m_config->compose_text_font(), m_config->color_compose_foreground(),
                                    m_config->color_compose_background());
    applyPillSettings();
    // Comes after the font, the colours and the pill settings, so that it works with their new
    // values.
    ui->extFreeTextMsgEdit->highlight();
    s->endGroup();

    // 17: group "Tune", read only.
    s->beginGroup(QStringLiteral("Tune"));
    m_audioOutputBufferMs = s->value(QStringLiteral("Audio/OutputBufferMs"), 0).toInt();
    m_audioInputFrames = s->value(QStringLiteral("Audio/InputBufferFrames"), 1200).toInt();
    // The default is given twice on purpose: the inner one covers a missing key, the outer one a
    // value that is negative or no number.
    m_audioThreadPriority = priorityFrom(s->value(QStringLiteral("Audio/ThreadPriority"), 6), 6);
    m_notificationThreadPriority = priorityFrom(s->value(QStringLiteral("Audio/NotificationThreadPriority"), 2), 2);
    m_decoderThreadPriority = priorityFrom(s->value(QStringLiteral("Audio/DecoderThreadPriority"), 4), 4);
    m_networkThreadPriority = priorityFrom(s->value(QStringLiteral("Network/NetworkThreadPriority"), 2), 2);
    s->endGroup();

    // 18: the heard stations.
    if (!m_config->reset_activity())
        readCallActivitySettings();

    // 19: a floating inbox dock is docked and floated again once the window shows.
    QTimer::singleShot(0, this, [this] {
        // Checked when the timer fires, not when it is queued, so an inbox that has been docked or
        // hidden by then is left alone.
        if (m_messageDock && m_messageDock->isFloating() && m_messageDock->isVisible()) {
            m_messageDock->setFloating(false);
            m_messageDock->setFloating(true);
            m_messageDock->show();
            m_messageDock->raise();
        }
    });
    m_readingSettings = false;
}

// Each key of the group is a callsign and its value a map of fields, in the form
// writeCallActivitySettings() stores. Every accepted entry goes through logCallActivity().
void UI_Constructor::readCallActivitySettings()
{
    auto *s = m_settings;
    s->beginGroup(QStringLiteral("CallActivity"));
    // allKeys() also descends into subgroups. A callsign with a slash is stored as a subgroup and
    // a key, and comes back here whole; childKeys() would miss it.
    for (auto const &key : s->allKeys()) {
        // A value that is no map converts to an empty one, so every field below takes its default.
        auto const entry = s->value(key).toMap();
        CallDetail cd;
        cd.call = key;
        cd.snr = entry.value(QStringLiteral("snr"), -64).toInt();
        cd.grid = entry.value(QStringLiteral("grid"), QString{}).toString();
        cd.dial = entry.value(QStringLiteral("dial"), 0).toInt();
        cd.offset = entry.value(QStringLiteral("freq"), 0).toInt();
        cd.tdrift = entry.value(QStringLiteral("tdrift"), 0).toFloat();
        cd.ackTimestamp = entry.value(QStringLiteral("ackTimestamp")).toDateTime();
        // A missing time gives an invalid date, which the next save treats as just heard.
        cd.utcTimestamp = entry.value(QStringLiteral("utcTimestamp")).toDateTime();
        cd.submode = entry.value(QStringLiteral("submode"), 0).toInt();
        if (!activity_state::isKnownSubmode(cd.submode))
            continue; // the views would throw on it
        logCallActivity(cd, false);
    }
    s->endGroup();
}

// The counterpart of readSettings(), taking its values from the live widgets and members. Key
// names and value types must match on both sides, or a setting silently falls back to its default
// at the next start.
void UI_Constructor::writeSettings()
{
    auto *s = m_settings;
    s->beginGroup(QStringLiteral("UI_Constructor"));
    s->setValue(QStringLiteral("geometry"), saveGeometry());
    s->setValue(QStringLiteral("geometryNoControls"), m_geometryNoControls);
    s->setValue(QStringLiteral("state"), saveState());
    s->setValue(QStringLiteral("MainSplitter"), ui->mainSplitter->saveState());
    s->setValue(QStringLiteral("TextHorizontalSplitter"), ui->textHorizontalSplitter->saveState());
    // The operator's choices, also while the window itself is hidden (a save finishing at close).
    s->setValue(QStringLiteral("BandActivityVisible"), ui->tableWidgetRXAll->isVisibleTo(this));
    s->setValue(QStringLiteral("BandHBActivityVisible"), ui->actionShow_Band_Heartbeats_and_ACKs->isChecked());
    s->setValue(QStringLiteral("BandLinePerMessage"), ui->actionBand_Activity_Line_Per_Message->isChecked());
    s->setValue(QStringLiteral("TextVerticalSplitter"), ui->textVerticalSplitter->saveState());
    s->setValue(QStringLiteral("TimeDrift"), DriftingDateTimeSingleton::getSingleton()->drift());
    s->setValue(QStringLiteral("ShowTooltips"), ui->actionShow_Tooltips->isChecked());
    s->setValue(QStringLiteral("ShowStatusbar"), statusBar()->isVisibleTo(this));
    s->setValue(QStringLiteral("RXActivity"), ui->textEditRX->toHtml());
    s->endGroup();

    s->beginGroup(QStringLiteral("Common"));
    s->setValue(QStringLiteral("Freq"), m_freq);
    s->setValue(QStringLiteral("SubMode"), m_nSubMode);
    s->setValue(QStringLiteral("SubModeHB"), ui->actionModeZELHB->isChecked());
    s->setValue(QStringLiteral("SubModeHBAck"), ui->actionHeartbeatAcknowledgements->isChecked());
    s->setValue(QStringLiteral("SubModeMultiDecode"), ui->actionModeMultiDecoder->isChecked());
    s->setValue(QStringLiteral("DialFreq"), QVariant::fromValue<quint64>(m_dialFrequencySetting));
    s->setValue(QStringLiteral("OutAttenuation"), ui->outAttenuation->value());
    s->setValue(QStringLiteral("pwrBandTxMemory"), m_txPowerMemory);
    s->setValue(QStringLiteral("pwrBandTuneMemory"), m_tunePowerMemory);
    s->setValue(QStringLiteral("SortBy"), m_sortBy);
    s->setValue(QStringLiteral("ShowColumns"), m_showColumns);
    s->setValue(QStringLiteral("HBInterval"), m_hbInterval);
    s->setValue(QStringLiteral("CQInterval"), m_cqInterval);
    s->endGroup();

    writeCallActivitySettings();
}

void UI_Constructor::writeCallActivitySettings()
{
    // Taken once, so that all stations are measured against the same moment. It is the
    // drift-corrected clock.
    auto const now = DriftingDateTime::currentDateTimeUtc();
    int const aging = m_config->callsign_aging();
    auto *s = m_settings;
    s->beginGroup(QStringLiteral("CallActivity"));
    // Without this, stations that have aged out or are no longer held would stay in the store and
    // return at the next start.
    s->remove(QString{}); // every key of the group
    for (auto const &cd : m_callActivity) {
        auto const call = cd.call.trimmed();
        if (call.isEmpty())
            continue;
        // An invalid last-heard time counts as 0 seconds old.
        qint64 const age = cd.utcTimestamp.isValid() ? cd.utcTimestamp.secsTo(now) : 0;
        // Whole minutes are compared: with an aging of 10, a station heard 599 seconds ago counts
        // as 9 and is kept, while 600 seconds counts as 10 and is dropped. An aging of 0 keeps
        // all, and a time in the future gives a negative age and is kept.
        if (aging != 0 && age / 60 >= aging)
            continue;
        // Two entries whose calls are equal after trimming share one key, and the later one wins.
        s->setValue(call, QVariantMap{
                              {QStringLiteral("snr"), cd.snr},
                              {QStringLiteral("grid"), cd.grid},
                              {QStringLiteral("dial"), cd.dial},
                              {QStringLiteral("freq"), cd.offset},
                              {QStringLiteral("tdrift"), cd.tdrift},
                              {QStringLiteral("ackTimestamp"), cd.ackTimestamp},
                              {QStringLiteral("utcTimestamp"), cd.utcTimestamp},
                              {QStringLiteral("submode"), cd.submode},
                          });
    }
    s->endGroup();
}
