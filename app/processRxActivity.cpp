// The received-activity step of the activity chain ("RX.ACTIVITY" to local clients, senders of
// plain messages into call activity, frames for the conversation view) and the writer of the
// receive text: one block per audio offset and message, blocked senders hidden.
#include "DriftingDateTime.h"
#include "TransmitTextEdit.h"
#include "TxLoop.h"
#include "UI_Constructor.h"
#include "Varicode.h"
#include "ZELSubmode.h"
#include "buffer_rules.h"
#include "decode_rules.h"
#include "rx_text_rules.h"
#include "ui_mainwindow.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdlib>

// Drains the queue frame by frame. Local clients are told of a frame before the tests that decide
// on display, so they also get frames that the receive text does not show.
void UI_Constructor::processRxActivity()
{
    if (m_rxActivityQueue.isEmpty())
        return;
    const int currentOffset = m_freq;
    qCDebug(mainwindow_zel) << m_messageBuffers.size() << "message buffers open";
    const QString me = m_config->my_callsign();
    while (!m_rxActivityQueue.isEmpty()) {
        ActivityDetail d = m_rxActivityQueue.takeFirst();
        if (!qv::rx::isValidSubmode(d.submode))
            continue; // only damaged state holds one

        if (canSendNetworkMessage()) {
            sendNetworkMessage(QStringLiteral("RX.ACTIVITY"), d.text,
                               {
                                   {QStringLiteral("_ID"), -1},
                                   {QStringLiteral("FREQ"), d.dial + d.offset},
                                   {QStringLiteral("DIAL"), d.dial},
                                   {QStringLiteral("OFFSET"), d.offset},
                                   {QStringLiteral("SNR"), d.snr},
                                   {QStringLiteral("SPEED"), d.submode},
                                   {QStringLiteral("TDRIFT"), double(d.tdrift)},
                                   {QStringLiteral("UTC"), d.utcTimestamp.toMSecsSinceEpoch()},
                                   {QStringLiteral("BITS"), d.bits},
                               });
        }
        // An offset exactly at the threshold of the frame's submode still counts as near.
        const bool near = std::abs(currentOffset - d.offset) <= ZEL::Submode::rxThreshold(d.submode);

        // This points into m_messageBuffers and is not a copy, so nothing may change that map
        // while the pointer is in use. A key whose buffer is gone leaves it null, and the frame is
        // then treated as unbuffered.
        MessageBuffer const *buffer = nullptr;
        if (d.hasMessageBufferKey) {
            if (auto it = m_messageBuffers.constFind(d.messageBufferKey); it != m_messageBuffers.cend())
                buffer = &*it;
        } else {
            int key = -1;
            if (hasExistingMessageBuffer(d.submode, d.offset, false, &key))
                buffer = &*m_messageBuffers.constFind(key);
        }

        bool show = false;
        // Bit 1 marks the first frame of a message and bit 2 the last, so 3 is a message of one
        // frame, 1 a beginning, 2 an end and 0 a middle part.
        const bool single = (d.bits & 3) == 3;
        if (!single && buffer && (buffer->cmd.to == me || isGroupCallIncluded(buffer->cmd.to))) {
            show = true;
            d.isBuffered = true;
            // The frame itself may not name its sender, so the latest compound call of the buffer
            // is put in front and the earlier of the two times is used.
            if (!buffer->compound.isEmpty()) {
                auto const &c = buffer->compound.last();
                d.text = QStringLiteral("%1: %2").arg(c.call, d.text);
                d.utcTimestamp = qv::rx::earlier(d.utcTimestamp, c.utcTimestamp);
            }
        } else {
            show = hasClosedExistingMessageBuffer(d.offset) || near;
            // This leaves the whole pass for the frame, so a directed heartbeat or one with an
            // unresolved call is neither logged below nor displayed.
            if (d.isDirected && (d.text.contains(QLatin1String("<....>")) || d.text.contains(QLatin1String(": HB ")) ||
                                 d.text.contains(QLatin1String(": @ALLCALL HB"))))
                continue;
        }

        // Plain text names its sender only at the start of a message, as in "CALL: text", hence
        // the test for the first frame. The call must open the text and be followed directly by a
        // colon; mid() gives an empty string when the text ends after the call.
        if ((d.bits & 1) && !d.isDirected && !d.isCompound) {
            const QStringList calls = Varicode::parseCallsigns(d.text);
            if (!calls.isEmpty() && d.text.startsWith(calls.first()) &&
                d.text.mid(calls.first().size(), 1) == QLatin1String(":")) {
                CallDetail cd;
                cd.call = calls.first();
                cd.dial = d.dial;
                cd.offset = d.offset;
                cd.snr = d.snr;
                cd.bits = d.bits;
                cd.tdrift = d.tdrift;
                cd.utcTimestamp = d.utcTimestamp;
                cd.submode = d.submode;
                logCallActivity(cd, true);
            }
        }
        // Comes after the logging, so a sender too far from the current offset to be shown still
        // enters the call activity.
        if (!show)
            continue;
        if (d.bits & 2)
            d.text = qv::rx::closeLine(d.text, m_config->eot());
        // A key from kSecondBufferKey upwards stands for a second message at the same offset;
        // keeping it as the display key gives that message its own line. Other frames use their
        // plain offset.
        const int key =
            d.hasMessageBufferKey && d.messageBufferKey >= qv::rx::kSecondBufferKey ? d.messageBufferKey : d.offset;
        displayTextForFreq(d.text, key, d.utcTimestamp, false, d.bits & 1, d.bits & 2);

        // Only a frame that is shown gets here, so traffic hidden by the tests above leaves the CQ
        // loop running.
        if (m_cqLoop && m_cqLoop->isActive()) {
            qCDebug(mainwindow_zel) << "Canceling calling CQ loop to priorize incoming messages.";
            m_cqLoop->onLoopCancel();
        }
        if (d.bits & 2) {
            clearOffsetDirected(d.offset);
            if (!d.isBuffered)
                m_rxFrameBlocks.remove(d.offset);
        }
    }
}

// Without force, nothing runs unless processing was requested. processSpots comes last, so that
// records which logCallActivity queued earlier in the pass are already in m_spotQueue.
void UI_Constructor::processActivity(bool force)
{
    if (!m_activityProcessingRequested && !force)
        return;
    processRxActivity();
    processIdleActivity();
    processCompoundActivity();
    processBufferedActivity();
    processCommandActivity();
    processSpots();
    m_activityProcessingRequested = false;
}

// Finds the line that the offset is bound to, writes the text there and renews the binding. A
// blocked sender is dropped before any binding is touched; own transmissions skip that test.
void UI_Constructor::displayTextForFreq(QString text, int freq, QDateTime date, bool isTx, bool isNewLine, bool isLast)
{
    if (!isTx && qv::rx::hideBlockedSender(m_config->rx_callsign_blocklist(), m_suppressedOffsets, text, freq,
                                           isNewLine, isLast))
        return;
    // Taken before find(), which may change freq to a rounded key; the keys must come from the
    // offset as it was passed in.
    const qv::rx::BindingKeys keys = qv::rx::bindingKeys(freq);
    const QDateTime now = DriftingDateTime::currentDateTimeUtc();
    qv::rx::RxBindings bindings{m_rxFrameBlocks, m_rxFrameBlockTimes};
    bindings.age(now);
    int block = bindings.find(freq);
    qCDebug(mainwindow_zel) << "existing block?" << block << freq;
    if (isNewLine) {
        bindings.forgetKeys(freq);
        block = -1;
    }
    block = writeMessageTextToUI(date, text, freq, isTx, block);
    // A finished message gives up its line, so the next frame at this offset starts a new one even
    // without the first-frame bit.
    if (isLast)
        bindings.unbindBlock(block);
    else
        bindings.bind(freq, keys, block, now);
}

// Returns the number of the block that holds the text, which the caller binds to the offset. A
// negative or vanished block number leads to a new line at the end.
int UI_Constructor::writeMessageTextToUI(QDateTime date, QString text, int freq, bool isTx, int block)
{
    QTextEdit *edit = ui->textEditRX;
    QTextDocument *doc = edit->document();
    QTextCursor c = edit->textCursor();
    bool append = false;
    auto newBlockAtEnd = [&] {
        c.movePosition(QTextCursor::End);
        // The length of a block includes its separator, so 1 means an empty block that can be used
        // as it is.
        if (c.block().length() > 1)
            c.insertBlock();
    };
    const QTextBlock bound = block >= 0 ? doc->findBlockByNumber(block) : QTextBlock();
    if (bound.isValid()) {
        c.setPosition(bound.position());
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        const QString existing = c.selectedText();
        // Clearing the selection leaves the cursor at the end of the line, which is where
        // insertText() below continues it.
        c.clearSelection();
        if (existing.contains(m_config->eot()))
            newBlockAtEnd(); // that line is closed
        else
            append = true;
    } else {
        newBlockAtEnd();
    }

    // The same acknowledgement or heartbeat reply already shown for this second is not repeated.
    if (text.contains(QLatin1String(" ACK ")) || text.contains(QLatin1String(" HEARTBEAT SNR "))) {
        const QTextCursor match = doc->find(text);
        // The search ignores case by default, so the found text is compared again exactly.
        if (!match.isNull() && match.selectedText() == text &&
            qv::rx::repeatsShownReply(text, match.block().text(), date)) {
            qCDebug(mainwindow_zel) << "found" << match.selectedText() << "so not displaying...";
            return match.block().blockNumber();
        }
    }

    if (append) {
        // Continuation goes in as plain text and needs no escaping, unlike the HTML of a new line.
        c.insertText(text);
    } else {
        c.insertBlock();
        c.insertHtml(qv::rx::receiveLineHtml(date, freq, text));
    }
    QTextBlock written = c.block();
    if (isTx) {
        // The block's user state records the direction: 2 for transmitted, 1 for received.
        written.setUserState(2);
        highlightBlock(written, m_config->tx_text_font(), m_config->color_tx_foreground(), Qt::transparent);
    } else {
        written.setUserState(1);
        highlightBlock(written, m_config->rx_text_font(), m_config->color_rx_foreground(), Qt::transparent);
    }
    edit->setTextCursor(c);
    edit->ensureCursorVisible();
    edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
    return c.blockNumber();
}

// The notice is not bound to an offset, so frames of a message under way still go to their own
// line above it.
void UI_Constructor::writeNoticeTextToUI(QDateTime date, QString text)
{
    QTextEdit *edit = ui->textEditRX;
    QTextCursor c = edit->textCursor();
    c.movePosition(QTextCursor::End);
    if (c.block().length() > 1)
        c.insertBlock();
    c.insertBlock();
    c.insertHtml(qv::rx::noticeLineHtml(date, text));
    c.movePosition(QTextCursor::End);
    edit->setTextCursor(c);
    edit->ensureCursorVisible();
    edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
}

// Must be told of removed blocks, since the bindings hold block numbers and would otherwise point
// at other lines.
void UI_Constructor::rxFrameBlocksRemoved(int lastBlock, int count)
{
    qv::rx::RxBindings{m_rxFrameBlocks, m_rxFrameBlockTimes}.blocksRemoved(lastBlock, count);
}
