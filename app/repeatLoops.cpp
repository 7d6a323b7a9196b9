// The repeat loops of heartbeats and CQ calls: their creation and wiring, and the heartbeat and
// CQ senders.
#include "DriftingDateTime.h"
#include "TxLoop.h"
#include "UI_Constructor.h"
#include "ui_mainwindow.h"

#include <QPushButton>

void UI_Constructor::createRepeatLoops()
{
    auto const owned = [](QString const &name) {
        return OwnedBy<TxLoop>{new TxLoop(name), [](TxLoop *loop) { delete loop; }};
    };
    m_cqLoop = owned(QStringLiteral("CQ calls"));
    m_hbLoop = owned(QStringLiteral("HB calls"));
}

void UI_Constructor::connectRepeatLoops()
{
    auto *clock = DriftingDateTimeSingleton::getSingleton();
    TxLoop *cq = m_cqLoop.get();
    TxLoop *hb = m_hbLoop.get();
    connect(clock, &DriftingDateTimeSingleton::driftChanged, cq, &TxLoop::onDriftChange);
    connect(clock, &DriftingDateTimeSingleton::driftChanged, hb, &TxLoop::onDriftChange);
    // A planned activity of either loop cancels the other: heartbeats and CQ calls never repeat
    // at the same time.
    connect(cq, &TxLoop::nextActivityChanged, this, [hb] { hb->onLoopCancel(); });
    connect(hb, &TxLoop::nextActivityChanged, this, [cq] { cq->onLoopCancel(); });
    connect(this, &UI_Constructor::submodeChanged, hb, &TxLoop::onModeChange);
    connect(this, &UI_Constructor::submodeChanged, cq, &TxLoop::onModeChange);
    connect(hb, &TxLoop::canceled, ui->hbMacroButton, [this] { ui->hbMacroButton->setChecked(false); });
    connect(cq, &TxLoop::canceled, ui->cqMacroButton, [this] { ui->cqMacroButton->setChecked(false); });
    connect(hb, &TxLoop::triggerTxNow, this, [this] { sendHB(); });
    connect(cq, &TxLoop::triggerTxNow, this, [this] { sendCQ(true); });
}

void UI_Constructor::setRepeatLoopTxDelay(qint64 ms)
{
    m_hbLoop->onTxDelayChange(ms);
    m_cqLoop->onTxDelayChange(ms);
}

void UI_Constructor::completeRepeatLoopPlumbing()
{
    m_hbLoop->onPlumbingCompleted();
    m_cqLoop->onPlumbingCompleted();
}

void UI_Constructor::sendHB() {}

void UI_Constructor::sendCQ(bool) {}

void UI_Constructor::sendHeartbeatAck(QString const &, int, QString const &) {}

bool UI_Constructor::presentlyWantHBReplies() const { return false; }

void UI_Constructor::on_hbMacroButton_toggled(bool) {}

void UI_Constructor::on_cqMacroButton_toggled(bool) {}
