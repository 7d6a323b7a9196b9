// The GUI tick: every 100 ms on the drift-corrected clock it drives the transmit step while
// sending; once per new second it refreshes the clock, the status bar and the callsign label, and
// runs the activity chain, the transmit queue, the table redraw and the activity state save (handed
// to the writer's thread) as tick::planSecond decides.
#include "DecodedText.h"
#include "DriftingDateTime.h"
#include "SignalMeter.h"
#include "Styles.h"
#include "TickPlan.h"
#include "UI_Constructor.h"
#include "WideGraph.h"
#include "ZELSubmode.h"
#include "ui_mainwindow.h"

#include <QProgressBar>

#include <cmath>

void UI_Constructor::guiUpdate()
{
    auto const done = [this](char const *step) {
        if (m_tickStepDone)
            m_tickStepDone(step);
    };
    // Set only when it changes: a style sheet set again re-polishes the label.
    auto const setTxStatusStyle = [this](QString const &sheet) {
        if (m_txStatusLabel.styleSheet() != sheet)
            m_txStatusLabel.setStyleSheet(sheet);
    };

    // 1, 2: the period, and the transmit lead of the repeat loops.
    m_TRperiod = ZEL::Submode::period(m_nSubMode);
    double const delay = m_config->txDelay();
    if (delay != m_txDelay || std::isnan(delay) || std::isnan(m_txDelay)) {
        m_txDelay = delay;
        setRepeatLoopTxDelay(std::lround(delay * 1000));
    }

    // 3, 4: the transmit step, ten times a second while it matters.
    qint64 const nowMs = DriftingDateTime::currentMSecsSinceEpoch();
    QDateTime const now = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC);
    qint64 const second = nowMs / 1000;
    if (m_transmitting || m_autoTx || m_tuning) {
        refuseToSendIn30mWSPRBand();
        prepareSending(nowMs);
    }
    done("period, transmit step");

    // 5: once a second.
    if (second != m_lastClockSecond) {
        m_lastClockSecond = second;
        updateClockUI(now);
        done("clock");

        {
            // A progress bar paints at once when its value changes; held here, the change is painted
            // with the rest of the window after the tick.
            QProgressBar &bar = m_periodProgressBar;
            bool const updates = bar.updatesEnabled();
            bar.setUpdatesEnabled(false);
            if (m_monitoring || m_transmitting) {
                bar.setMaximum(m_TRperiod);
                bar.setValue(static_cast<int>(second % m_TRperiod));
            } else {
                bar.setValue(0);
            }
            bar.setUpdatesEnabled(updates);
        }
        done("period progress");

        if (m_transmitting) {
            setTxStatusStyle(txStatusLabelStyle(Transmitting));
            m_txStatusLabel.setText(tick::txStatusText(
                m_tuning ? QString{} : DecodedText(m_currentFrame, m_currentFrameBits, m_nSubMode).message(),
                m_tuning));
            ui->signal_meter_widget->setValue(0, 0);
            if (m_monitoring) {
                ui->monitorButton->setChecked(false);
                m_wideGraph->setPaused(true);
                emit suspendAudioInputStream();
                m_monitoring = false;
                statusUpdate();
            }
            m_txEnabled = true;
            updateTxButtonDisplay();
        } else if (m_monitoring) {
            if (m_idleTimedOut) {
                setTxStatusStyle(txStatusLabelStyle(IdleTimeout));
                m_txStatusLabel.setText(tr("Idle timeout"));
            } else {
                setTxStatusStyle(txStatusLabelStyle(Receiving));
                // A pass reported as hung (decode scheduling) is not shown as work in progress.
                m_txStatusLabel.setText(!m_decoderBusy                ? tr("Receiving")
                                        : m_lastHungWarning.isValid() ? tr("Decoder stalled")
                                                                      : tr("Decoding"));
            }
            updateTxButtonDisplay();
        } else if (!m_idleTimedOut) {
            setTxStatusStyle(QString{});
            m_txStatusLabel.setText(QString{});
        }
        done("transmit status, buttons");

        updateCallsignLabel();
        if (!m_monitoring)
            ui->signal_meter_widget->setValue(0, 0);
        done("callsign label");

        tick::SecondInputs in;
        in.second = second;
        in.period = m_TRperiod;
        in.transmitting = m_transmitting;
        in.rxActivityWaiting = !m_rxActivityQueue.isEmpty();
        in.activityProcessingRequested = m_activityProcessingRequested;
        in.activityDisplayRequested = m_activityDisplayRequested;
        in.screenStateSaveRequested = m_screenStateSaveRequested;
        auto const plan = tick::planSecond(in);

        if (plan.tryBandHop) {
            tryBandHop();
            done("band hop");
        }
        displayDialFrequency();
        done("dial frequency");
        updateHBButtonDisplay();
        updateCQButtonDisplay();
        done("HB, CQ buttons");

        if (plan.runChain) {
            processActivity(true);
            done("activity chain");
        }
        if (plan.processTxQueue) {
            processTxQueue();
            done("transmit queue");
        }
        if (plan.redrawTables) {
            displayBandActivity();
            done("band activity table");
            displayCallActivity();
            done("call activity table");
            m_activityDisplayRequested = false;
        }
        if (plan.updateDisplays) {
            updateButtonDisplay();
            done("buttons");
            updateTextDisplay();
            done("compose text");
        }
        // Asked again now: the steps above may have requested a save. The writer's thread
        // serialises and writes it.
        if (plan.periodStart || m_screenStateSaveRequested) {
            saveScreenStateInBackground();
            done("state hand-over");
        }
    }

    // 6, 7: every tick; then re-arm to the next 100-ms boundary.
    displayTransmit();
    done("transmit display");
    m_txWindowOpenBefore = m_txWindowOpen;
    m_txEnabledBefore = m_txEnabled;
    if (m_valid)
        m_guiTimer.start(tick::nextTickDelay(DriftingDateTime::currentMSecsSinceEpoch()));
}

void UI_Constructor::updateClockUI(QDateTime const &now)
{
    ui->labUTC->setText(tick::clockText(now, DriftingDateTimeSingleton::getSingleton()->drift()));
}

void UI_Constructor::updateCallsignLabel()
{
    QString const grid = m_config->my_grid();
    ui->labCallsign->setText(m_config->use_dynamic_grid() && !grid.isEmpty()
                                 ? QStringLiteral("%1 - %2").arg(m_config->my_callsign(), grid)
                                 : m_config->my_callsign());
}

void UI_Constructor::resetTimeDeltaAverage()
{
    m_driftAverage = 0;
    m_driftCount = 0;
}
