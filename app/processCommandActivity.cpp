// Acting on received directed commands: logging, display, filters, automatic answers, stored
// and held messages, relays and heartbeat acknowledgements. One pass empties rxCommandQueue.
#include "DriftingDateTime.h"
#include "Inbox.h"
#include "Locator.h"
#include "SelfDestructMessageBox.h"
#include "TransmitTextEdit.h"
#include "TxLoop.h"
#include "UI_Constructor.h"
#include "Varicode.h"
#include "command_rules.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

namespace {

// Marks a callsign that is not known; handle() drops a command that has it as sender or addressee
// before anything is logged.
QString const kUnknown = QStringLiteral("<....>");
// handle() counts this address as a group call even when isGroupCallIncluded() does not, so that
// its commands pass forThisStation().
QString const kAprsIs = QStringLiteral("@APRSIS");
int const kReplyPriority = 100;
int const kConfirmSeconds = 90;
// Compared with <=, so an answer given 899 seconds ago still blocks the next one and an answer 900
// seconds old does not.
qint64 const kAllcallGuardSeconds = 899;
qint64 const kAprsSeenSeconds = 60;

// Text compared with what the transmit road reports as sent: blanks collapsed, upper case.
QString sentForm(QString const &text) { return text.simplified().toUpper(); }

// The sender of a command as a call-activity record: where, when and how it was heard.
UI_Constructor::CallDetail senderRecord(UI_Constructor::CommandDetail const &d)
{
    // The timestamps for acknowledgements and CQ calls are left unset here; logCommand() and
    // callingCq() add them where they apply.
    UI_Constructor::CallDetail cd;
    cd.call = d.from;
    cd.grid = d.grid;
    cd.dial = d.dial;
    cd.offset = d.offset;
    cd.utcTimestamp = d.utcTimestamp;
    cd.snr = d.snr;
    cd.bits = d.bits;
    cd.tdrift = d.tdrift;
    cd.submode = d.submode;
    return cd;
}

// The handling of one pass: the time it judges by and the working values of the record at hand.
class CommandPass
{
public:
    // The time is taken once, so all commands of a pass, including those relay() puts back into
    // the queue, are judged by the same clock reading.
    explicit CommandPass(UI_Constructor &w) : w_{w}, now_{DriftingDateTime::currentDateTimeUtc()} {}

    // Takes its own copy because the later steps rewrite the sender, the command and the relay
    // path.
    void handle(UI_Constructor::CommandDetail d);

private:
    using CommandDetail = UI_Constructor::CommandDetail;
    using CallDetail = UI_Constructor::CallDetail;

    void logCommand(CommandDetail const &d, QString const &directedText, QString const &directedLine);
    bool forThisStation(CommandDetail const &d) const;
    void display(CommandDetail const &d, QString const &directedLine);
    bool passesFilters(CommandDetail const &d);
    void dispatch(CommandDetail d);
    void replyGate(CommandDetail const &d);

    // form must hold %1 for the station addressed and %2 for the value.
    void answerInfo(CommandDetail const &d, QString const &value, QString const &form);
    void answerHearing(CommandDetail const &d);
    void answerQueryCall(CommandDetail const &d);
    void relay(CommandDetail &d);
    void holdMessage(CommandDetail &d);
    void heartbeat(CommandDetail const &d);
    void callingCq(CommandDetail const &d);
    void storeMessage(CommandDetail &d);
    void aprsMessage(CommandDetail const &d);
    void aprsInboxStore(CommandDetail const &d, QString const &target, QString const &body);
    void queryMessage(CommandDetail const &d);
    void queryWaiting(CommandDetail const &d);

    QList<qv::cmd::Heard> heardStations() const;
    QString myCall() const { return w_.m_config->my_callsign().trimmed(); }
    // Must be called after reply_ is set, since it captures that text to recognise the answer once
    // it is transmitted.
    UI_Constructor::Callback deliveryCallback(std::function<void()> mark);

    UI_Constructor &w_;
    QDateTime const now_;

    // Working values of the record at hand.
    QString selected_;
    // handle() sets these three before any other method reads them; an all-call takes precedence
    // over the other two in forThisStation().
    bool isAllCall_ = false;
    bool isGroupCall_ = false;
    bool isToMe_ = false;
    // The answer to the record at hand. The handlers fill it, replyGate() sends it, and empty
    // means that no answer goes out.
    QString reply_;
    // Queued together with reply_; queryMessage() sets it to mark a held message as delivered.
    UI_Constructor::Callback callback_;
};

// The order of the steps carries meaning. Logging comes before the address check, so traffic
// between other stations is recorded too. Display comes before the filters, so a command from a
// blocked sender can still be read although it gets no answer. Only what passes both reaches
// dispatch().
void CommandPass::handle(CommandDetail d)
{
    selected_ = w_.callsignSelected(false);
    isAllCall_ = w_.isAllCallIncluded(d.to);
    isGroupCall_ = w_.isGroupCallIncluded(d.to) || d.to == kAprsIs;
    // One CommandPass serves the whole queue, so an answer or callback left from the previous
    // command would otherwise go out with this one.
    reply_.clear();
    callback_ = nullptr;

    qCDebug(mainwindow_zel) << "try processing command" << d.from << d.to << d.cmd << d.dial << d.offset << d.grid
                            << d.extra << (isAllCall_ ? "true" : "false") << (isGroupCall_ ? "true" : "false");

    if (d.from == kUnknown || d.to == kUnknown)
        return;
    if (!Varicode::isCommandAllowed(d.cmd))
        return;
    QString const me = myCall();
    // A command may name this station by its full callsign or by the base form, and both count.
    isToMe_ = d.to == me || d.to == Radio::base_callsign(me).trimmed();

    QString const directedText =
        qv::cmd::heardDirectedText(d.from, d.to, d.cmd, d.grid, d.extra, d.text, d.bits, w_.m_config->eot());
    QString const directedLine = QStringLiteral("%1: %2").arg(d.from, directedText);
    logCommand(d, directedText, directedLine);

    if (!forThisStation(d))
        return;
    display(d, directedLine);
    if (!passesFilters(d))
        return;
    // d is given away here and must not be read afterwards; dispatch() alters its own copy.
    dispatch(std::move(d));
}

void CommandPass::logCommand(CommandDetail const &d, QString const &directedText, QString const &directedLine)
{
    CallDetail cd = senderRecord(d);
    // An acknowledgement time is noted for a command addressed to this station, whatever it says,
    // and for text containing ": ACK", whoever it is addressed to.
    if (isToMe_ || d.text.contains(QLatin1String(": ACK")))
        cd.ackTimestamp = d.utcTimestamp;
    w_.logCallActivity(cd, true);
    w_.logHeardGraph(d.from, d.to);

    // The text lists the stations the sender hears, so each callsign in it becomes a link from the
    // sender in the heard graph.
    if (d.cmd == QLatin1String(" HEARING")) {
        for (auto const &call : Varicode::parseCallsigns(d.text))
            w_.logHeardGraph(d.from, call);
    }
    if (d.cmd == QLatin1String(" GRID")) {
        // Each locator in the text gets its own activity record. The locator sent in the text
        // replaces the one in the command, and with several of them the last is logged last.
        for (auto const &grid : Varicode::parseGrids(d.text)) {
            CallDetail g = senderRecord(d);
            g.grid = grid;
            if (d.to == kAprsIs)
                w_.spotAprsGrid(d.dial, d.offset, d.snr, d.from, grid);
            w_.logCallActivity(g, true);
        }
    }
    // Commands to group addresses are spotted whether or not this station belongs to the group,
    // because forThisStation() has not been asked yet.
    if (d.to.startsWith(QLatin1Char('@'))) {
        w_.spotCmd(d);
        if (d.to == kAprsIs)
            w_.spotAprsCmd(d);
    }

    w_.writeMsgTxt(directedLine, d.snr, d.offset);

    if (w_.canSendNetworkMessage()) {
        // FREQ is the sum of DIAL and OFFSET, each widened to 64 bits before the addition:
        // 14078000 and 1500 give 14079500. UTC is sent as milliseconds since the epoch.
        w_.sendNetworkMessage(QStringLiteral("RX.DIRECTED"), directedText,
                              {{QStringLiteral("_ID"), -1},
                               {QStringLiteral("FROM"), d.from},
                               {QStringLiteral("TO"), d.to},
                               {QStringLiteral("CMD"), d.cmd},
                               {QStringLiteral("GRID"), qv::reportableLocator(d.grid)},
                               {QStringLiteral("EXTRA"), d.extra},
                               {QStringLiteral("TEXT"), directedText},
                               {QStringLiteral("FREQ"), qint64(d.dial) + qint64(d.offset)},
                               {QStringLiteral("DIAL"), d.dial},
                               {QStringLiteral("OFFSET"), d.offset},
                               {QStringLiteral("SNR"), d.snr},
                               {QStringLiteral("SPEED"), d.submode},
                               {QStringLiteral("TDRIFT"), d.tdrift},
                               {QStringLiteral("UTC"), d.utcTimestamp.toMSecsSinceEpoch()}});
    }
}

bool CommandPass::forThisStation(CommandDetail const &d) const
{
    // With all-calls avoided, CQ and heartbeat commands are still let through. The branch returns
    // in every case, so isToMe_ and isGroupCall_ have no say for an all-call.
    if (isAllCall_) {
        return !w_.m_config->avoid_allcall() || d.cmd == QLatin1String(" CQ") || d.cmd == QLatin1String(" HB") ||
               d.cmd == QLatin1String(" HEARTBEAT");
    }
    return isToMe_ || isGroupCall_;
}

void CommandPass::display(CommandDetail const &d, QString const &directedLine)
{
    // Of the all-calls, just free text (the command of a single blank) is shown, and not when it
    // is a heartbeat line. The others go on to the filters without display, notification or an
    // effect on the CQ loop.
    if (isAllCall_ && (d.cmd != QLatin1String(" ") || directedLine.contains(QLatin1String("@HB HEARTBEAT"))))
        return;

    QTextEdit *rx = w_.ui->textEditRX;
    QTextCursor c = rx->textCursor();
    c.movePosition(QTextCursor::End);
    // These are substring tests: " SNR" also matches " SNR?" and " HEARTBEAT SNR", so such lines
    // are added without replacing anything.
    if (!d.cmd.contains(QLatin1String(" ACK")) && !d.cmd.contains(QLatin1String(" SNR"))) {
        // The frames shown while the command arrived give way to its complete line.
        QString const time = d.utcTimestamp.time().toString(Qt::TextDate);
        // The search runs backwards from the end and looks at the nearest match alone. If the
        // block with that time does not also contain the sender followed by a colon, nothing is
        // removed and the full line is simply added.
        QTextCursor const found = rx->document()->find(time, c, QTextDocument::FindBackward);
        if (!found.isNull() && found.block().text().contains(QStringLiteral("%1:").arg(d.from))) {
            QTextCursor r = found;
            r.movePosition(QTextCursor::StartOfBlock);
            // Number and count are taken before the deletion, because afterwards the cursor stands
            // in an earlier block.
            int const blockNumber = r.blockNumber();
            int const before = rx->document()->blockCount();
            r.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            r.removeSelectedText();
            r.deletePreviousChar();
            r.deletePreviousChar();
            // The loss is measured, not assumed: a deletePreviousChar() joins two blocks when the
            // cursor is at a block start, removes a character elsewhere and does nothing at the
            // start of the document.
            w_.rxFrameBlocksRemoved(blockNumber, before - rx->document()->blockCount());
        }
    }
    // A key of 100000 or more replaces the offset, so a message received beside another keeps its
    // own place in the display. Key 101500 is used as it is; key 1480 with offset 1500 gives 1500.
    int const key = d.messageBufferKey >= 100000 ? d.messageBufferKey : d.offset;
    w_.displayTextForFreq(directedLine, key, d.utcTimestamp, false, true, false);

    if (!isAllCall_) {
        // A station calling this one or its group ends the repeated CQ, so that the loop does not
        // transmit over the conversation. All-calls leave it running.
        if (w_.m_cqLoop && w_.m_cqLoop->isActive()) {
            qCDebug(mainwindow_zel) << "Canceling CQ loop to prioritize incoming messages, case II";
            w_.m_cqLoop->onLoopCancel();
        }
        w_.tryNotify(QStringLiteral("directed"));
    }
}

// A command refused here has already been logged and possibly shown; refusal means that no handler
// runs, so nothing is answered, relayed or stored.
bool CommandPass::passesFilters(CommandDetail const &d)
{
    // The white list judges the sender; the black list every station the answer would reach
    // along the path.
    if (!qv::cmd::allowedByWhitelist(w_.m_config->auto_whitelist(), d.from)) {
        qCDebug(mainwindow_zel) << "skipping command for whitelist" << d.from;
        return false;
    }
    QStringList const path = qv::cmd::answeredPath(d.from, d.relayPath, d.text);
    if (qv::cmd::blockedByBlacklist(w_.m_config->auto_blacklist(), path)) {
        qCDebug(mainwindow_zel) << "skipping command for blacklist" << d.from << path;
        return false;
    }
    auto &cache = w_.m_allcallReplyCache;
    // The guard time applies to all-calls alone. A station answered a minute ago on an all-call
    // may still address this one directly and get its answer.
    if (!cache.isEmpty() && isAllCall_ && cache.contains(d.from)) {
        QDateTime const *answered = cache.object(d.from);
        if (answered && answered->secsTo(now_) <= kAllcallGuardSeconds) {
            qCDebug(mainwindow_zel) << "skipping command for allcall timeout";
            return false;
        }
    }
    if (w_.m_idleTimedOut) {
        qCDebug(mainwindow_zel) << "skipping command for idle timeout" << d.from;
        return false;
    }
    return true;
}

void CommandPass::dispatch(CommandDetail d)
{
    // An answer to a relayed query travels back along the path it came.
    if (Varicode::isCommandAutoreply(d.cmd) && !d.relayPath.isEmpty() && !d.cmd.startsWith(QLatin1String(" MSG")) &&
        !d.cmd.startsWith(QLatin1String(" QUERY")))
        d.from = d.relayPath;

    auto *ui = w_.ui.get();
    // A reference into d, so it changes when storeMessage() rewrites d.cmd. It must not be read
    // after the chain of branches.
    auto const &c = d.cmd;
    if (c == QLatin1String(" SNR?")) {
        if (!isAllCall_)
            reply_ = QStringLiteral("%1 SNR %2").arg(d.from, Varicode::formatSNR(d.snr));
    } else if (c == QLatin1String(" INFO?")) {
        if (!isAllCall_)
            answerInfo(d, w_.m_config->my_info(), QStringLiteral("%1 INFO %2"));
    } else if (c == QLatin1String(" STATUS?")) {
        if (!isAllCall_)
            answerInfo(d, w_.m_config->my_status(), QStringLiteral("%1 STATUS %2"));
    } else if (c == QLatin1String(" GRID?")) {
        QString const grid = w_.m_config->my_grid();
        if (!isAllCall_ && !grid.isEmpty())
            reply_ = QStringLiteral("%1 GRID %2").arg(d.from, grid);
    } else if (c == QLatin1String(" HEARING?")) {
        if (!isAllCall_)
            answerHearing(d);
    } else if (c == QLatin1String(">")) {
        // With relaying switched off neither a pass-on nor an acknowledgement is produced.
        if (!isAllCall_ && !w_.m_config->relay_off())
            relay(d);
    } else if (c == QLatin1String(" MSG TO:")) {
        if (!isAllCall_)
            holdMessage(d);
    } else if (c == QLatin1String(" AGN?")) {
        // Repeats this station's previous message. Groups and all-calls are left out, so that one
        // request does not make many stations repeat at once.
        if (!isAllCall_ && !isGroupCall_ && !w_.m_previousMessage.isEmpty())
            reply_ = Varicode::rstrip(w_.m_previousMessage);
    } else if (c == QLatin1String(" HB") || c == QLatin1String(" HEARTBEAT")) {
        // Four conditions must hold together: a mode able to send heartbeats, and the heartbeat,
        // auto-reply and acknowledgement switches.
        if (w_.canCurrentModeSendHeartbeat() && ui->actionModeZELHB->isChecked() &&
            ui->actionModeAutoreply->isChecked() && ui->actionHeartbeatAcknowledgements->isChecked())
            heartbeat(d);
    } else if (c == QLatin1String(" HEARTBEAT SNR")) {
        // Logged and, where addressed here, shown, but never answered; an answer to an answer
        // could go back and forth without end.
        qCDebug(mainwindow_zel) << "skipping incoming hb snr" << d.text;
    } else if (c == QLatin1String(" CQ")) {
        callingCq(d);
    } else if (c == QLatin1String(" MSG")) {
        if (!isAllCall_) {
            // Messages from this address carry their recipient inside the text, so they take a
            // separate way into the inbox.
            if (d.to == kAprsIs)
                aprsMessage(d);
            else
                storeMessage(d);
        }
    } else if (c == QLatin1String(" ACK")) {
        if (!isAllCall_) {
            qCDebug(mainwindow_zel) << "skipping incoming ack" << d.text;
            w_.tryNotify(QStringLiteral("ack"));
        }
    } else if (c == QLatin1String(" CMD")) {
        if (!isAllCall_)
            qCDebug(mainwindow_zel) << "skipping incoming command" << d.text;
    } else if (c == QLatin1String(" QUERY")) {
        if (!isAllCall_)
            queryMessage(d);
    } else if (c == QLatin1String(" QUERY MSGS")) {
        // These two queries are open to all-calls as well. The auto-reply check comes before the
        // look-up, so with the mode off even a direct query gets nothing.
        if (ui->actionModeAutoreply->isChecked())
            queryWaiting(d);
    } else if (c == QLatin1String(" QUERY CALL")) {
        if (ui->actionModeAutoreply->isChecked())
            answerQueryCall(d);
    }
    // Runs after every branch; those that leave reply_ empty end there at once.
    replyGate(d);
}

// The last decision on an answer. One that fails a check is dropped, not kept for later, so the
// asking station has to repeat its command.
void CommandPass::replyGate(CommandDetail const &d)
{
    if (reply_.isEmpty())
        return;
    // An all-call needs auto-reply mode to be answered. An answer to a direct or group command is
    // queued even with the mode off.
    if (isAllCall_ && !w_.ui->actionModeAutoreply->isChecked())
        return;
    // Text the operator is composing has priority over an automatic answer.
    if (!w_.ui->extFreeTextMsgEdit->toPlainText().isEmpty())
        return;
    int bufferKey = 0;
    // Another message to this station is still coming in, and answering now could transmit over
    // the rest of it.
    if (w_.hasExistingMessageBufferToMe(&bufferKey)) {
        qCDebug(mainwindow_zel) << "skipping reply due to open buffer" << bufferKey << w_.m_messageBuffers.size();
        return;
    }
    // This entry is written past the checks above and starts the guard time that passesFilters()
    // reads. It is made before any confirmation by the operator. The cache owns the QDateTime and
    // counts the entry at a cost of 25.
    if (isAllCall_)
        w_.m_allcallReplyCache.insert(d.from, new QDateTime(now_), 25);
    // Replies carry text from the air (relays, held messages, repeats): its words never send them
    // at once; only auto-reply mode does.
    bool const markersMaySend = false;
    if (w_.m_config->autoreply_confirmation())
        w_.confirmThenEnqueueMessage(kConfirmSeconds, kReplyPriority, reply_, -1, callback_, markersMaySend);
    else
        w_.enqueueTxMessage(kReplyPriority, reply_, -1, callback_, markersMaySend);
}

void CommandPass::answerInfo(CommandDetail const &d, QString const &value, QString const &form)
{
    if (value.isEmpty())
        return;
    // The macros are expanded first, then both values go in with one arg() call. Chained calls
    // would replace a "%2" that happened to stand in the first value.
    reply_ = form.arg(d.from, UI_Constructor::replaceMacros(value, w_.buildMacroValues(), true));
}

QList<qv::cmd::Heard> CommandPass::heardStations() const
{
    QList<qv::cmd::Heard> heard;
    heard.reserve(w_.m_callActivity.size());
    for (auto it = w_.m_callActivity.cbegin(); it != w_.m_callActivity.cend(); ++it)
        heard.append({it.key(), it->call, it->snr, it->utcTimestamp});
    return heard;
}

void CommandPass::answerHearing(CommandDetail const &d)
{
    reply_ = qv::cmd::hearingAnswer(d.from, heardStations(), now_, w_.m_config->callsign_aging());
}

// A station that has nothing to report stays silent; there is no negative answer, since a query to
// many stations would otherwise fill the channel.
void CommandPass::answerQueryCall(CommandDetail const &d)
{
    // A path with '>' names at least two stations and is used whole as the return address;
    // otherwise the sender is answered directly.
    QString const path = d.relayPath.contains(QLatin1Char('>')) ? d.relayPath : d.from;
    if (d.text.isEmpty())
        return;
    QStringList const calls = Varicode::parseCallsigns(d.text);
    if (calls.isEmpty())
        return;
    // Just the first callsign in the text is looked up, and any further ones are ignored.
    QString const line =
        qv::cmd::queryCallLine(calls.constFirst(), heardStations(), now_, w_.m_config->callsign_aging());
    if (line.isEmpty())
        return;
    reply_ = QStringLiteral("%1 YES %2").arg(path, line);
    if (isAllCall_)
        w_.m_allcallReplyCache.insert(d.from, new QDateTime(now_), 25);
}

// Has three outcomes: the text is passed on to the next station, the message ends here and is
// acknowledged along its path, or a command it carries is queued to be answered instead.
void CommandPass::relay(CommandDetail &d)
{
    // Text relayed to a group is not passed on, as every member would transmit it again.
    if (!isGroupCall_) {
        if (auto passOn = qv::cmd::relayPassOn(d.text, d.from)) {
            reply_ = *passOn;
            return;
        }
    }
    if (d.text.startsWith(QLatin1String("ACK")))
        return; // acknowledgements coming back along a path are not answered

    QStringList const path = qv::cmd::relayPathCallsigns(d.from, d.text);
    for (auto const &call : path) {
        CallDetail cd;
        cd.call = call;
        // Stations on the path are recorded as heard through the sender, with a fixed SNR, because
        // d.snr was measured on the signal received from the sender.
        cd.through = d.from;
        cd.snr = -64;
        cd.dial = d.dial;
        cd.offset = d.offset;
        cd.utcTimestamp = DriftingDateTime::currentDateTimeUtc();
        cd.tdrift = d.tdrift;
        cd.submode = d.submode;
        w_.logCallActivity(cd, false);
    }
    // A path of K1ABC and W2XYZ becomes "K1ABC>W2XYZ", and the answer "K1ABC>W2XYZ ACK".
    d.relayPath = path.join(QLatin1Char('>'));
    reply_ = QStringLiteral("%1 ACK").arg(d.relayPath);

    qv::cmd::RelayedCommand const relayed = qv::cmd::relayedCommand(d.text);
    // Only a permitted command that has an automatic answer is unpacked. For anything else the
    // acknowledgement set above stands.
    if (relayed.hasParts && Varicode::isCommandAllowed(relayed.command) &&
        Varicode::isCommandAutoreply(relayed.command)) {
        CommandDetail inner;
        inner.from = d.from;
        inner.to = d.to;
        inner.dial = d.dial;
        inner.offset = d.offset;
        inner.utcTimestamp = d.utcTimestamp;
        inner.bits = d.bits;
        inner.cmd = relayed.command;
        inner.text = relayed.text;
        // With this path set, dispatch() addresses the answer back through the relaying stations
        // instead of to the last one alone.
        inner.relayPath = d.relayPath;
        // Put at the front, the command is the next one taken in the same pass, ahead of later
        // traffic. It goes through handle() from the start, logging and filters included.
        w_.m_rxCommandQueue.prepend(inner);
        reply_.clear(); // the carried command answers instead
    }
}

void CommandPass::holdMessage(CommandDetail &d)
{
    // The first word is the recipient and the rest the message: "W2XYZ MEET AT 9" is held for
    // W2XYZ as "MEET AT 9".
    QStringList const parts = qv::cmd::splitBlanks(d.text);
    if (parts.isEmpty())
        return;
    QString const target = parts.constFirst();
    QString const message = parts.mid(1).join(QLatin1Char(' ')).trimmed();

    // This branch comes before the relay switch, so such messages arrive even with relaying off.
    // It returns in every case: a message for someone else is ignored, and none is acknowledged.
    if (d.to == kAprsIs) {
        if (target == myCall())
            aprsInboxStore(d, target, message);
        return;
    }
    if (w_.m_config->relay_off())
        return;
    if (target.isEmpty())
        return; // a message held for nobody could never be asked for

    QStringList const path = qv::cmd::relayPathCallsigns(d.from, message);
    d.relayPath = path.join(QLatin1Char('>'));

    CommandDetail held;
    held.from = d.from;
    // Held under the base callsign. queryMessage() compares the recipient with both the asker's
    // full and base callsign, so the station can collect it while using a longer form.
    held.to = Radio::base_callsign(target);
    held.cmd = d.cmd;
    held.dial = d.dial;
    held.offset = d.offset;
    held.utcTimestamp = d.utcTimestamp;
    held.snr = d.snr;
    held.bits = d.bits;
    held.grid = d.grid;
    held.extra = d.extra;
    held.tdrift = d.tdrift;
    held.submode = d.submode;
    held.text = message;
    held.relayPath = d.relayPath;

    qCDebug(mainwindow_zel) << "storing message to" << target << ":" << message;
    if (w_.addCommandToStorage(QStringLiteral("STORE"), held) <= 0)
        return; // nothing is held, so nothing is acknowledged
    // With two or more stations in the path the acknowledgement retraces it; otherwise it goes
    // straight to the sender.
    reply_ = QStringLiteral("%1 ACK").arg(path.size() >= 2 ? d.relayPath : d.from);
}

void CommandPass::heartbeat(CommandDetail const &d)
{
    // Any unfinished message, even one for another station, holds the acknowledgement back.
    if (!w_.m_messageBuffers.isEmpty()) {
        qCDebug(mainwindow_zel) << "hb paused for messageBuffer";
        return;
    }
    if (w_.m_config->heartbeat_qso_pause() && !selected_.isEmpty()) {
        qCDebug(mainwindow_zel) << "hb paused during qso";
        return;
    }
    // Reads the list afresh at each call. It is asked a second time after
    // processHeartbeatRateLimit(), so a sender added to the list by that call gets no
    // acknowledgement.
    auto const blocked = [&] {
        QSet<QString> const list = w_.m_config->hb_blacklist();
        return list.contains(d.from) || list.contains(Radio::base_callsign(d.from));
    };
    if (blocked()) {
        qCDebug(mainwindow_zel) << "hb blacklist blocking" << d.from;
        return;
    }
    // -1 stands for no message. One held for the station itself is named before a group message,
    // while the unread counts of both are added: 2 direct and 3 group messages give 5.
    int next = w_.getNextMessageIdForCallsign(d.from);
    int unread = w_.countUnreadForCallsign(d.from);
    if (isGroupCall_) {
        unread += w_.countGroupUnreadForCallsign(d.to, d.from);
        if (next == -1)
            next = w_.getNextGroupMessageIdForCallsign(d.to, d.from);
    }
    QString const note = qv::cmd::heartbeatNote(next, unread);
    w_.processHeartbeatRateLimit(d.from);
    if (!blocked())
        w_.sendHeartbeatAck(d.from, d.snr, note);
    // The acknowledgement does not use reply_, so replyGate() makes no entry and the guard time
    // has to be started here.
    if (isAllCall_)
        w_.m_allcallReplyCache.insert(d.from, new QDateTime(now_), 5);
}

void CommandPass::callingCq(CommandDetail const &d)
{
    CallDetail cd = senderRecord(d);
    // logCommand() has already recorded the sender; this second record adds the CQ time. A command
    // without a valid time is given the current one, so that the CQ mark is not lost.
    cd.cqTimestamp = d.utcTimestamp.isValid() ? d.utcTimestamp : DriftingDateTime::currentDateTimeUtc();
    w_.logCallActivity(cd, true);
    w_.logHeardGraph(d.from, d.to);
}

void CommandPass::storeMessage(CommandDetail &d)
{
    qCDebug(mainwindow_zel) << "adding message to inbox" << d.text;
    QStringList const path = qv::cmd::relayPathCallsigns(d.from, d.text);
    // Command and path are rewritten before the record goes to the inbox, since they are stored
    // with it.
    d.cmd = QStringLiteral(" MSG ");
    d.relayPath = path.join(QLatin1Char('>'));
    bool const stored = w_.addCommandToMyInbox(d) > 0;
    if (stored)
        w_.tryNotify(QStringLiteral("inbox"));
    // Unlike in holdMessage(), the acknowledgement does not depend on storage, because the box
    // below shows that the message came.
    reply_ = QStringLiteral("%1 ACK").arg(path.size() >= 2 ? d.relayPath : d.from);

    // The message reached the operator either way; the box says when the inbox lacks it.
    QString text = QObject::tr("A new message was received at %1 UTC from %2")
                       .arg(d.utcTimestamp.time().toString(Qt::TextDate), d.from);
    if (!stored)
        text += QLatin1Char('\n') + QObject::tr("It could not be stored in the inbox.");
    auto *box = new SelfDestructMessageBox(300, QObject::tr("New Message Received"), text, QMessageBox::Information,
                                           QMessageBox::Ok, QMessageBox::Ok, false, &w_); // count on Ok
    // The sender's name comes from the air; as plain text, any markup in it is displayed and not
    // interpreted.
    box->setTextFormat(Qt::PlainText);
    // The box frees itself when closed; otherwise each one would stay until the main window is
    // destroyed. It is not modal, so show() returns and the pass continues.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void CommandPass::aprsMessage(CommandDetail const &d)
{
    // "TO: K1ABC HELLO" gives the recipient K1ABC and the body "HELLO". Text without a recipient
    // and something after it does not match and is ignored.
    static QRegularExpression const aprsToRe{QStringLiteral(R"(^TO:\s*(\S+)\s+(.*)$)")};
    auto const m = aprsToRe.match(d.text);
    if (!m.hasMatch())
        return;
    QString const target = m.captured(1);
    QString const body = m.captured(2).trimmed();
    if (target != myCall())
        return;
    aprsInboxStore(d, target, body);
}

void CommandPass::aprsInboxStore(CommandDetail const &d, QString const &target, QString const &body)
{
    // "HELLO DE W2XYZ" gives W2XYZ. The name serves the duplicate key alone: the body keeps its
    // ending and the stored sender is "APRS".
    static QRegularExpression const aprsDeRe{QStringLiteral(R"(\s+DE\s+(\S+)\s*$)")};
    QString aprsSender = QStringLiteral("APRS");
    if (auto const m = aprsDeRe.match(body); m.hasMatch())
        aprsSender = m.captured(1);
    // Upper case makes copies that differ only in case count as the same message.
    QString const key = QStringLiteral("%1|%2|%3").arg(target, body, aprsSender).toUpper();

    QDateTime const t = DriftingDateTime::currentDateTimeUtc();
    auto &seen = w_.m_aprsInboxSeen;
    // Entries older than 60 seconds are removed first, so finding the key afterwards is enough to
    // call the message a repeat. erase() already returns the next entry, so the loop advances
    // itself only when nothing is erased.
    for (auto it = seen.begin(); it != seen.end();) {
        if (it.value() < t.addSecs(-kAprsSeenSeconds))
            it = seen.erase(it);
        else
            ++it;
    }
    if (seen.contains(key))
        return;

    CommandDetail record;
    record.from = QStringLiteral("APRS");
    record.to = target;
    record.cmd = QStringLiteral(" MSG ");
    record.text = body;
    record.relayPath = QStringLiteral("APRS");
    record.dial = d.dial;
    record.offset = d.offset;
    record.utcTimestamp = d.utcTimestamp;
    record.snr = d.snr;
    record.bits = d.bits;
    record.grid = d.grid;
    record.extra = d.extra;
    record.tdrift = d.tdrift;
    record.submode = d.submode;
    if (w_.addCommandToMyInbox(record) <= 0)
        return; // not stored: a repeat may store it
    // Uses the time read above, so a repeat that is ignored does not prolong the 60 seconds.
    seen.insert(key, t);
    w_.tryNotify(QStringLiteral("inbox"));
}

UI_Constructor::Callback CommandPass::deliveryCallback(std::function<void()> mark)
{
    // Run when the answer leaves the transmit queue: from then on the next message that runs to
    // its last frame decides. It marks the message delivered when it carried the answer; a
    // message without it means the answer was cleared or replaced, and the message stays held.
    UI_Constructor *w = &w_;
    // The text is copied now, as reply_ is cleared for the next command. The callback holds the
    // window and not this object, which is gone once the pass ends.
    QString const answer = sentForm(reply_);
    return [w, answer, mark = std::move(mark)] {
        // The handler needs its own connection to end it, but that exists only after connect()
        // returns. Both therefore share it through a pointer.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection =
            QObject::connect(w, &UI_Constructor::txMessageSent, w, [connection, answer, mark](QString const &sent) {
                // Disconnected before the comparison, so exactly one transmitted message is
                // judged, whether it matches or not.
                QObject::disconnect(*connection);
                if (sentForm(sent).contains(answer))
                    mark();
            });
    };
}

void CommandPass::queryMessage(CommandDetail const &d)
{
    // For a relayed query the asker can differ from d.from, the last station in the path. Rights
    // and counts go by the asker.
    qv::cmd::Requester const asker = qv::cmd::requester(d.from, d.relayPath);
    QStringList const parts = qv::cmd::splitBlanks(d.text);
    // The text must be "MSG" and a number, as in "MSG 42"; anything else gets no answer.
    if (parts.size() < 2 || parts.constFirst() != QLatin1String("MSG"))
        return;

    Inbox inbox(w_.inboxPath());
    if (!inbox.open()) {
        qCWarning(mainwindow_zel) << "inbox did not open for a message query:" << inbox.error();
        return;
    }
    bool ok = false;
    int const id = parts.at(1).toInt(&ok);
    if (!ok)
        return;
    Message const message = inbox.value(id);
    // message is a copy, so the inbox can be closed before the look-ups below.
    inbox.close();
    // Only messages held for others are served: what this station received is not passed on.
    if (message.type() != QLatin1String("STORE") && message.type() != QLatin1String("DELIVERED"))
        return;
    QVariantMap const params = message.params();
    if (params.isEmpty())
        return;

    QString const msgFrom = params.value(QStringLiteral("FROM")).toString().trimmed();
    QString const msgTo = params.value(QStringLiteral("TO")).toString().trimmed();
    bool const toGroup = msgTo.startsWith(QLatin1Char('@'));
    // A personal message goes to its recipient alone, while a group message may be asked for by
    // anyone.
    if (!toGroup && msgTo != asker.callsign && msgTo != Radio::base_callsign(asker.callsign))
        return;
    QString const msgText = params.value(QStringLiteral("TEXT")).toString().trimmed();
    if (msgText.isEmpty())
        return;

    int waiting = w_.countUnreadForCallsign(asker.callsign);
    if (isGroupCall_)
        waiting += w_.countGroupUnreadForCallsign(d.to, asker.callsign);
    // Looks for a message beyond the one being served, so that the answer can name what to ask for
    // next; group messages are tried when there is no direct one.
    int next = w_.getLookaheadMessageIdForCallsign(asker.callsign, id);
    if (next == -1 && toGroup)
        next = w_.getLookaheadGroupMessageIdForCallsign(d.to, asker.callsign, id);
    reply_ = qv::cmd::heldMessageAnswer(asker.answerPath, msgText, msgFrom, next, waiting);

    UI_Constructor *w = &w_;
    // A group message is marked for this asker alone and stays available to the other members; a
    // personal one is marked as a whole.
    if (toGroup) {
        QString const who = asker.callsign;
        callback_ = deliveryCallback([w, id, who] { w->markGroupMsgDeliveredForCallsign(id, who); });
    } else {
        callback_ = deliveryCallback([w, id, message] { w->markMsgDelivered(id, message); });
    }
}

void CommandPass::queryWaiting(CommandDetail const &d)
{
    qv::cmd::Requester const asker = qv::cmd::requester(d.from, d.relayPath);
    int next = w_.getNextMessageIdForCallsign(asker.callsign);
    int waiting = w_.countUnreadForCallsign(asker.callsign);
    if (isGroupCall_) {
        // The group look-ups take the command's sender, not the requester.
        waiting += w_.countGroupUnreadForCallsign(d.to, d.from);
        if (next == -1)
            next = w_.getNextGroupMessageIdForCallsign(d.to, d.from);
    }
    // The all-call flag goes along because waitingAnswer() words its answer with regard to it.
    reply_ = qv::cmd::waitingAnswer(asker.answerPath, next, waiting, isAllCall_);
}

} // namespace

void UI_Constructor::processCommandActivity()
{
    if (m_rxCommandQueue.isEmpty())
        return;
    // One object for the whole queue gives all its commands the same reference time.
    CommandPass pass{*this};
    while (!m_rxCommandQueue.isEmpty()) {
        // A copy is kept before the record is moved out below; beyond 1000 entries the oldest are
        // dropped.
        m_standIns.commands.append(m_rxCommandQueue.first());
        while (m_standIns.commands.size() > 1000)
            m_standIns.commands.removeFirst();
        // The record leaves the queue before it is handled, so a command that relay() prepends
        // meanwhile becomes the new front and is taken next.
        pass.handle(m_rxCommandQueue.takeFirst());
    }
}
