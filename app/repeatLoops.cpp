// Heartbeats, CQ calls and heartbeat acknowledgements, the HB and CQ buttons, and the two repeat
// loops behind them. A loop refuses an unusable lead, submode or period by throwing; every caller
// here catches that and warns, so that no refusal ends the program from a slot.
#include "Configuration.h"
#include "DriftingDateTime.h"
#include "TransmitDecisions.h"
#include "TxLoop.h"
#include "UI_Constructor.h"
#include "ui_mainwindow.h"

#include <exception>

namespace {
// Runs fn at once, so the callers' lambdas may capture locals by reference. The loop must not be
// null, as its name goes into the warning, and an exception not derived from std::exception passes
// through.
template <typename Fn>
void guarded(TxLoop *loop, char const *what, Fn &&fn)
{
    try {
        fn();
    } catch (std::exception const &e) {
        qCWarning(mainwindow_zel).noquote() << loop->name() << what << "refused:" << e.what();
    }
}
} // namespace

// Has to run before connectRepeatLoops() and completeRepeatLoopPlumbing(), which use both loops
// without a null test.
void UI_Constructor::createRepeatLoops()
{
    m_cqLoop = OwnedBy<TxLoop>(new TxLoop(QStringLiteral("CQ calls")), [](TxLoop *l) { delete l; });
    m_hbLoop = OwnedBy<TxLoop>(new TxLoop(QStringLiteral("HB calls")), [](TxLoop *l) { delete l; });
}

void UI_Constructor::connectRepeatLoops()
{
    auto *clock = DriftingDateTimeSingleton::getSingleton();
    for (TxLoop *loop : {m_hbLoop.get(), m_cqLoop.get()}) {
        connect(clock, &DriftingDateTimeSingleton::driftChanged, loop, &TxLoop::onDriftChange);
        // The loop is the context object, so the connection ends with it and the captured pointer
        // is not used after its deletion.
        connect(this, &UI_Constructor::submodeChanged, loop, [loop](Varicode::SubmodeType submode) {
            guarded(loop, "submode change", [&] { loop->onModeChange(submode); });
        });
    }
    // Activity scheduled by one loop cancels the other, so that heartbeats and CQ calls do not
    // repeat side by side.
    connect(m_cqLoop.get(), &TxLoop::nextActivityChanged, m_hbLoop.get(), &TxLoop::onLoopCancel);
    connect(m_hbLoop.get(), &TxLoop::nextActivityChanged, m_cqLoop.get(), &TxLoop::onLoopCancel);
    // A loop can be canceled from elsewhere, for instance by an incoming message, and its button
    // has to follow.
    connect(m_hbLoop.get(), &TxLoop::canceled, ui->hbMacroButton, [this] { ui->hbMacroButton->setChecked(false); });
    connect(m_cqLoop.get(), &TxLoop::canceled, ui->cqMacroButton, [this] { ui->cqMacroButton->setChecked(false); });
    connect(m_hbLoop.get(), &TxLoop::triggerTxNow, this, [this] { sendHB(); });
    // Passing true matters: with false, sendCQ() would cancel the very loop that triggered it.
    connect(m_cqLoop.get(), &TxLoop::triggerTxNow, this, [this] { sendCQ(true); });
}

// Can be called before the loops exist, hence the null test. Each loop is guarded on its own, so a
// refusal by one does not keep the new lead from the other.
void UI_Constructor::setRepeatLoopTxDelay(qint64 ms)
{
    for (TxLoop *loop : {m_hbLoop.get(), m_cqLoop.get()})
        if (loop)
            guarded(loop, "transmit lead", [&] { loop->onTxDelayChange(ms); });
}

void UI_Constructor::completeRepeatLoopPlumbing()
{
    m_hbLoop->onPlumbingCompleted();
    m_cqLoop->onPlumbingCompleted();
}

void UI_Constructor::sendHB()
{
    QString const text = qv::tx::heartbeatText(m_config->my_callsign(), m_config->my_grid());
    // The search for a free offset between 500 and 1000 is handed over as a function, which leaves
    // it to heartbeatOffset() whether to run it.
    int const offset = qv::tx::heartbeatOffset(m_freq, m_config->heartbeat_anywhere(),
                                               [this] { return findFreeFreqOffset(500, 1000, 50); });
    enqueueMessage(11, text, offset, nullptr);
    processTxQueue();
}

void UI_Constructor::sendHeartbeatAck(QString const &toCallsign, int snr, QString const &extra)
{
    QString const text = qv::tx::heartbeatAckText(toCallsign, snr, extra);
    int const offset = qv::tx::heartbeatAckOffset(m_config->heartbeat_anywhere(),
                                                  [this] { return findFreeFreqOffset(500, 1000, 50); });
    // With confirmation on, queueing is left to confirmThenEnqueueMessage() and the queue is
    // processed from its callback; the early return keeps the acknowledgement from being queued a
    // second time.
    if (m_config->autoreply_confirmation()) {
        confirmThenEnqueueMessage(90, 11, text, offset, [this] { processTxQueue(); });
        return;
    }
    enqueueMessage(11, text, offset, nullptr);
    processTxQueue();
}

// A single call first stops both loops, while a call from the loop leaves them alone. The text
// goes through the message box, unlike a heartbeat, which is queued directly.
void UI_Constructor::sendCQ(bool repeat)
{
    if (!repeat) {
        if (m_cqLoop->isActive()) {
            qCDebug(mainwindow_zel) << "Cancel CQ loop on single-shot CQ";
            m_cqLoop->onLoopCancel();
        }
        if (m_hbLoop->isActive()) {
            qCDebug(mainwindow_zel) << "Cancel HB loop on single-shot CQ";
            m_hbLoop->onLoopCancel();
        }
    }
    QString text = qv::tx::cqText(m_config->cq_message(), m_config->my_grid());
    clearCallsignSelected();
    text = replaceMacros(text, buildMacroValues(), true);
    // Transmission starts only if the text was accepted. A repeated call then starts regardless of
    // the setting; a single one needs transmit_directed, or the text just stays in place.
    if (addMessageText(text, false, false) && (repeat || m_config->transmit_directed()))
        toggleTx(true);
}

// Checking the button starts a loop, or sends one heartbeat when the interval gives no period.
// Unchecking it stops a running loop only if m_hbButtonCancelsLoop is set, so the button can be
// off while the loop goes on.
void UI_Constructor::on_hbMacroButton_toggled(bool on)
{
    qCDebug(mainwindow_zel) << "on_hbMacroButton_toggled(" << on << ")";
    if (on) {
        if (m_config->heartbeat_qso_pause())
            clearCallsignSelected();
        auto const period = qv::tx::loopPeriodForInterval(m_hbInterval);
        if (m_hbInterval < 0)
            qCWarning(mainwindow_zel) << "HB interval of" << m_hbInterval
                                      << "minutes is not usable: one heartbeat is sent instead of a loop";
        if (!period) {
            qCDebug(mainwindow_zel) << "Sending single HB from on_hbMacroButton_toggled()";
            m_hbLoop->onLoopCancel();
            sendHB();
            // Left checked, the button would need two clicks for the next heartbeat, as the first
            // would merely uncheck it. If the state changes here, this slot runs again with on
            // false.
            ui->hbMacroButton->setChecked(false);
        } else if (!m_hbLoop->isActive()) {
            // A loop already running is left as it is, so checking the button again does not
            // restart its period.
            qCDebug(mainwindow_zel) << "Starting HB loop from on_hbMacroButton_toggled()";
            guarded(m_hbLoop.get(), "start", [&] { m_hbLoop->onTxLoopPeriodChangeStart(*period); });
        }
    } else if (m_hbLoop->isActive() && m_hbButtonCancelsLoop) {
        qCDebug(mainwindow_zel) << "Stopping HB loop from on_hbMacroButton_toggled()";
        m_hbLoop->onLoopCancel();
    }
    updateHBButtonDisplay();
    qCDebug(mainwindow_zel) << "updateHBButtonDisplay called via on_hbMacroButton_toggled";
}

// Works like the heartbeat button with two differences: the selected station is cleared whatever
// the settings say, and the loop is given its period even if it is already active.
void UI_Constructor::on_cqMacroButton_toggled(bool on)
{
    qCDebug(mainwindow_zel) << "on_cqMacroButton_toggled(" << on << ")";
    if (on) {
        clearCallsignSelected();
        auto const period = qv::tx::loopPeriodForInterval(m_cqInterval);
        if (m_cqInterval < 0)
            qCWarning(mainwindow_zel) << "CQ interval of" << m_cqInterval
                                      << "minutes is not usable: one CQ call is sent instead of a loop";
        if (period) {
            qCDebug(mainwindow_zel) << "Starting CQ loop from on_cqMacroButton_toggled()";
            guarded(m_cqLoop.get(), "start", [&] { m_cqLoop->onTxLoopPeriodChangeStart(*period); });
        } else {
            qCDebug(mainwindow_zel) << "Sending single CQ from on_cqMacroButton_toggled()";
            // The loop is stopped before the single call goes out, so that no scheduled repeat
            // follows it.
            m_cqLoop->onLoopCancel();
            sendCQ(false);
            ui->cqMacroButton->setChecked(false);
        }
    } else if (m_cqLoop->isActive() && m_cqButtonCancelsLoop) {
        qCDebug(mainwindow_zel) << "Stopping CQ loop from on_cqMacroButton_toggled()";
        m_cqLoop->onLoopCancel();
    }
    updateCQButtonDisplay();
    qCDebug(mainwindow_zel) << "updateCQButtonDisplay called via on_cqMacroButton_toggled";
}

// Heartbeats ask for acknowledgements only while automatic replies may answer them and no
// conversation is under way (an open message buffer, or a selected station with the pause on).
bool UI_Constructor::presentlyWantHBReplies() const
{
    return ui->actionModeAutoreply->isChecked() && ui->actionHeartbeatAcknowledgements->isChecked() &&
           m_messageBuffers.isEmpty() && !(m_config->heartbeat_qso_pause() && !m_selectedCallsign.isEmpty());
}
