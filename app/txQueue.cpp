// The prioritised queue of automatic messages, served into the compose box when the station is
// idle, and the macro values of message texts.
#include "DriftingDateTime.h"
#include "TransmitDecisions.h"
#include "TransmitTextEdit.h"
#include "UI_Constructor.h"
#include "Version.h"
#include "text_helpers.h"
#include "ui_mainwindow.h"

#include <QAction>

// Holds outgoing messages until the station can take one, then moves a single message per call
// into the compose box and, if the rules permit, starts sending it. Enqueuing only stores the
// message with its time and a rising sequence number; processTxQueue must be called repeatedly for
// anything to leave the queue. Both share the queue and its full-warning flag, which a reset or a
// served message clears. The macro part gathers settings and the selected station's data for text
// substitution.
bool UI_Constructor::enqueueMessage(int priority, QString message, int offset, Callback callback)
{
    return enqueueTxMessage(priority, std::move(message), offset, std::move(callback), true);
}

bool UI_Constructor::enqueueTxMessage(int priority, QString message, int offset, Callback callback, bool markersMaySend,
                                      bool alwaysSends)
{
    // A refused message is dropped together with its callback, which then never runs; the false
    // result is the caller's only sign of it.
    if (qsizetype(m_txQueue.size()) >= qv::tx::kTxQueueLimit) {
        // Said once while the queue stays full: a flood of requests must not flood the view.
        if (!m_txQueueFullWarned) {
            m_txQueueFullWarned = true;
            qCWarning(mainwindow_zel).noquote() << qv::tx::txQueueFullText() << "- refused:" << message;
            writeNoticeTextToUI(DriftingDateTime::currentDateTimeUtc(), qv::tx::txQueueFullText());
        } else {
            qCDebug(mainwindow_zel) << "transmit queue full, refused:" << message;
        }
        return false;
    }
    PrioritizedMessage m;
    m.date = DriftingDateTime::currentDateTimeUtc();
    m.priority = priority;
    m.messageText = std::move(message);
    m.offset = offset;
    m.callback = std::move(callback);
    // Numbers keep rising across resetQueue, which leaves the counter alone.
    m.sequence = ++m_txQueueSequence;
    m.markersMaySend = markersMaySend;
    m.alwaysSends = alwaysSends;
    m_txQueue.push(std::move(m));
    return true;
}

void UI_Constructor::resetQueue()
{
    m_txQueue.clear();
    m_txQueueFullWarned = false;
}

void UI_Constructor::processTxQueue()
{
    if (m_txQueue.isEmpty())
        return;
    auto const &head = m_txQueue.top();
    int const offset = qv::tx::effectiveOffset(head.offset, m_freq);
    // Either early return leaves the message at the head, so a later call tries it again.
    if (!qv::tx::queueMayServe(offset, m_txFrameQueue.isEmpty(), ui->extFreeTextMsgEdit->toPlainText().isEmpty(),
                               m_transmitting, m_txFrameCount, m_config->is_transceiver_online()))
        return;
    if (!qv::tx::quietTimeAllows(head.priority, m_lastTxStartTime, DriftingDateTime::currentDateTimeUtc()))
        return;
    // Taken out into a local before any action, so a callback that enqueues more cannot disturb
    // it. The reference head must not be used from here on.
    PrioritizedMessage const m = m_txQueue.dequeue();
    m_txQueueFullWarned = false;
    bool const added = addMessageText(m.messageText, true, false);
    if (added && (m.alwaysSends || qv::tx::sendsAtOnce(m.priority, m.messageText, ui->actionModeAutoreply->isChecked(),
                                                       m.markersMaySend))) {
        // Zero means no restore is pending. With 1500 in use, a message at 1800 stores 1500;
        // another at 2000 before the restore leaves 1500 in place.
        if (m_pendingOffsetRestore == 0)
            m_pendingOffsetRestore = m_freq;
        changeFreq(offset);
        toggleTx(true);
    }
    // Runs even if the text was not added or was not sent at once.
    if (m.callback)
        m.callback();
}

QMap<QString, QString> UI_Constructor::buildMacroValues() const
{
    qv::tx::MacroInputs in;
    in.myCall = m_config->my_callsign();
    in.myGrid = m_config->my_grid();
    in.info = m_config->my_info();
    in.hb = m_config->hb_message();
    in.cq = m_config->cq_message();
    in.reply = m_config->reply_message();
    in.status = m_config->my_status();
    in.version = version();
    in.idleMinutes = m_idleMinutes;
    QString const selected = const_cast<UI_Constructor *>(this)->callsignSelected(false);
    auto const heard = m_callActivity.constFind(selected);
    // The iterator is read only after the end check; otherwise the selected fields keep their
    // defaults.
    if (!selected.isEmpty() && heard != m_callActivity.constEnd()) {
        in.selectedHeard = true;
        in.selectedCall = selected;
        in.selectedSnr = heard->snr;
        in.selectedDrift = heard->tdrift;
    }
    return qv::tx::buildMacroValues(in);
}

// Without the leading :: the member would call itself endlessly.
QString UI_Constructor::since(QDateTime const &time) { return ::since(time); }

QString UI_Constructor::replaceMacros(QString const &text, QMap<QString, QString> const &values, bool prune)
{
    return ::replaceMacros(text, values, prune);
}
