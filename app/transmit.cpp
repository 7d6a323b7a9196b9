// The road of one outgoing message: the pre-send checks, the frame queue built from the compose
// box, and the per-tick transmit window with PTT and the hand-over of the tones to the modulator.
#include "DriftingDateTime.h"
#include "TransmitDecisions.h"
#include "UI_Constructor.h"

bool UI_Constructor::ensureCallsignSet(bool) { return false; }

bool UI_Constructor::ensureCanTransmit() { return false; }

bool UI_Constructor::ensureNotIdle() { return true; }

bool UI_Constructor::ensureKeyNotStuck(QString const &) { return true; }

bool UI_Constructor::ensureCreateMessageReady(QString const &) { return false; }

QString UI_Constructor::createMessage(QString const &, bool *) { return {}; }

QString UI_Constructor::appendMessage(QString const &, bool, bool *) { return {}; }

QString UI_Constructor::createMessageTransmitQueue(QString const &, bool, bool, bool *) { return {}; }

void UI_Constructor::resetMessageTransmitQueue() {}

QPair<QString, int> UI_Constructor::popMessageFrame() { return {}; }

bool UI_Constructor::prepareNextMessageFrame() { return false; }

bool UI_Constructor::isMessageQueuedForTransmit() const { return m_txFrameCount > 0 || m_transmitting; }

bool UI_Constructor::isInDecodeDelayThreshold(int) const { return false; }

void UI_Constructor::prependMessageText(QString const &) {}

void UI_Constructor::addMessageText(QString, bool, bool) {}

void UI_Constructor::resetMessage() {}

void UI_Constructor::resetMessageUI() {}

void UI_Constructor::toggleTx(bool) {}

void UI_Constructor::startTx() {}

void UI_Constructor::stopTx() {}

void UI_Constructor::stopTx2() {}

void UI_Constructor::TxAgain() {}

void UI_Constructor::prepareSending(qint64) {}

void UI_Constructor::refuseToSendIn30mWSPRBand() {}

void UI_Constructor::emitPTT(bool) {}

void UI_Constructor::emitTones() {}

void UI_Constructor::transmit() {}

void UI_Constructor::transmitDisplay(bool) {}

void UI_Constructor::auto_tx_mode(bool) {}

QDateTime UI_Constructor::nextTransmitCycle() const
{
    return qv::tx::nextTransmitCycle(DriftingDateTime::currentDateTimeUtc(), m_TRperiod);
}

void UI_Constructor::write_transmit_entry(QString const &) {}

void UI_Constructor::on_startTxButton_toggled(bool) {}

void UI_Constructor::on_stopTxButton_clicked() {}
