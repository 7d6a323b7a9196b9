// Multi-frame message buffers: the lookups on them, and the three steps of the activity chain
// that close them: missing-frame marks on offsets that fell silent mid-message, callsigns from
// compound frames, and completed (checked) buffered messages handed to the command queue.
#include "DriftingDateTime.h"
#include "Radio.h"
#include "UI_Constructor.h"
#include "ZELSubmode.h"
#include "buffer_rules.h"
#include "decode_rules.h"

namespace {
// Turns frames collected in m_messageBuffers, keyed by offset, into commands on m_rxCommandQueue.
// One step marks offsets where a frame is missing, one fills in sender and recipient from compound
// frames, and one joins the data frames and verifies the text. Bit value 2 in a frame's bits marks
// the last frame of a message, and the later two steps wait for it before they queue a command. A
// buffer leaves the map when its command is queued or when it is given up.
const QString kPlaceholder = QStringLiteral("<....>");
} // namespace

bool UI_Constructor::hasExistingMessageBuffer(int submode, int offset, bool drift, int *pPrevOffset)
{
    const auto key = qv::rx::nearKey(m_messageBuffers, offset, qv::rx::rxThresholdOr(submode));
    if (!key)
        return false;
    // With drift set, the buffer follows the signal, so the next frame is looked up near its
    // latest offset.
    if (drift && *key != offset)
        qv::rx::moveKey(m_messageBuffers, *key, offset);
    // This is the key the buffer was found under. If it lay at 1500 and moved to 1503, the caller
    // gets 1500, which is no longer its key; without drift the result is still valid as a key.
    if (pPrevOffset)
        *pPrevOffset = *key;
    return true;
}

bool UI_Constructor::hasExistingMessageBufferToMe(int *pOffset)
{
    const QString me = m_config->my_callsign();
    const QString base = Radio::base_callsign(me);
    for (auto it = m_messageBuffers.cbegin(); it != m_messageBuffers.cend(); ++it) {
        auto const &cmd = it->cmd;
        // A valid time shows that the command frame itself was heard; a buffer holding only data
        // frames has no recipient to compare. Both the full callsign and its base form count as
        // this station.
        if (cmd.utcTimestamp.isValid() && (cmd.to == me || cmd.to == base)) {
            if (pOffset)
                *pOffset = it.key();
            return true;
        }
    }
    return false;
}

bool UI_Constructor::hasClosedExistingMessageBuffer(int) { return false; }

QString UI_Constructor::lookupCallInCompoundCache(QString const &call)
{
    const QString me = m_config->my_callsign();
    if (call == Radio::base_callsign(me))
        return me;
    // A call that is not in the cache comes back unchanged, so callers need no separate check for
    // a miss.
    return m_compoundCallCache.value(call, call);
}

void UI_Constructor::processIdleActivity()
{
    const QDateTime now = DriftingDateTime::currentDateTimeUtc();
    const QString mfi = m_config->mfi();
    for (auto it = m_bandActivity.begin(); it != m_bandActivity.end(); ++it) {
        if (it->isEmpty())
            continue;
        const ActivityDetail last = it->last();
        if (!qv::rx::isValidSubmode(last.submode))
            continue;
        // A frame without a valid time counts as just heard, with age 0.
        const qint64 age = last.utcTimestamp.isValid() ? last.utcTimestamp.secsTo(now) : 0;
        if (!qv::rx::missingFrameDue(last.bits, last.text, mfi, age, ZEL::Submode::period(last.submode)))
            continue;
        ActivityDetail mark;
        mark.text = mfi;
        mark.dial = last.dial;
        mark.offset = last.offset;
        // The mark takes the time of the last real frame, not the current time. The age of the
        // offset keeps counting from that frame, and a mark does not prolong the life of its
        // buffer in processBufferedActivity.
        mark.utcTimestamp = last.utcTimestamp;
        mark.snr = last.snr;
        mark.tdrift = last.tdrift;
        mark.submode = last.submode;
        int found = -1;
        // The lookup runs without drift, so found is the buffer's present key and the index below
        // does not create a new entry.
        if (hasExistingMessageBuffer(last.submode, it.key(), false, &found))
            m_messageBuffers[found].msgs.append(mark);
        m_rxActivityQueue.append(mark);
        it->append(mark);
        // Keeps the newest 200 entries of an offset and drops the oldest.
        while (it->size() > 200)
            it->removeFirst();
    }
}

void UI_Constructor::processCompoundActivity()
{
    for (auto it = m_messageBuffers.begin(); it != m_messageBuffers.end();) {
        qCDebug(mainwindow_zel) << "-> grouping buffer for freq" << it.key();
        MessageBuffer &buffer = it.value();
        // A reference into the map: what is filled in on this pass is kept if the buffer has to
        // wait for another frame.
        CommandDetail &cmd = buffer.cmd;
        if (buffer.compound.isEmpty()) {
            qCDebug(mainwindow_zel) << "-> buffer.compound is empty...skip";
            ++it;
            continue;
        }
        // Bits of 0 pass, as do values with one of the three low bits set, such as 2; a value of 8
        // has none of them and is skipped.
        if (cmd.bits != 0 && (cmd.bits & 7) == 0) {
            qCDebug(mainwindow_zel) << "-> buffer.cmd bits is invalid...skip";
            ++it;
            continue;
        }
        // With both names open, nothing is taken until two records are there: the first names the
        // sender, the second the recipient.
        if (cmd.from == kPlaceholder && cmd.to == kPlaceholder && buffer.compound.size() < 2) {
            qCDebug(mainwindow_zel) << "-> buffer needs two compound, but has less...skip";
            ++it;
            continue;
        }
        auto fill = [&](QString &field, bool sender) {
            const CallDetail record = buffer.compound.takeFirst();
            field = record.call;
            if (sender)
                cmd.grid = record.grid;
            cmd.isCompound = true;
            cmd.utcTimestamp = qv::rx::earlier(cmd.utcTimestamp, record.utcTimestamp);
            // If the record is the last frame, its bits replace the command's, which is what lets
            // the test further down queue the command.
            if (record.bits & 2)
                cmd.bits = record.bits;
        };
        if (cmd.from == kPlaceholder)
            fill(cmd.from, true);
        // Filling in the sender may have used up the only record, so the list is checked again
        // before taking from it.
        if (cmd.to == kPlaceholder && !buffer.compound.isEmpty())
            fill(cmd.to, false);
        // The command is stamped with the earliest time among its frames, including those not used
        // for a name.
        if (cmd.bits & 2) {
            for (auto const &c : std::as_const(buffer.compound))
                cmd.utcTimestamp = qv::rx::earlier(cmd.utcTimestamp, c.utcTimestamp);
            for (auto const &m : std::as_const(buffer.msgs))
                cmd.utcTimestamp = qv::rx::earlier(cmd.utcTimestamp, m.utcTimestamp);
            qCDebug(mainwindow_zel) << "buffered compound command ready" << cmd.from << cmd.to << cmd.cmd;
            m_rxCommandQueue.append(cmd);
            it = m_messageBuffers.erase(it);
        } else {
            qCDebug(mainwindow_zel) << "-> still not last message...skip";
            ++it;
        }
    }
}

void UI_Constructor::processBufferedActivity()
{
    const QDateTime now = DriftingDateTime::currentDateTimeUtc();
    for (auto it = m_messageBuffers.begin(); it != m_messageBuffers.end();) {
        // A copy, unlike in processCompoundActivity: the last-frame bit set below does not reach
        // the stored buffer.
        MessageBuffer buffer = it.value();
        // Starting from a day ago limits the age passed on to 86400 seconds, however old the
        // frames are.
        QDateTime last = qv::rx::later(now.addDays(-1), buffer.cmd.utcTimestamp);
        if (!buffer.compound.isEmpty())
            last = qv::rx::later(last, buffer.compound.last().utcTimestamp);
        if (!buffer.msgs.isEmpty())
            last = qv::rx::later(last, buffer.msgs.last().utcTimestamp);
        switch (qv::rx::bufferFate(last.secsTo(now))) {
        case qv::rx::BufferFate::Drop:
            it = m_messageBuffers.erase(it);
            continue;
        case qv::rx::BufferFate::Complete:
            // The last data frame is treated as the closing one although that bit was not
            // received, so the text heard so far still goes through the check below.
            if (!buffer.msgs.isEmpty())
                buffer.msgs.last().bits |= 2;
            break;
        case qv::rx::BufferFate::Keep:
            break;
        }
        if (buffer.msgs.isEmpty() || !(buffer.msgs.last().bits & 2)) {
            ++it;
            continue;
        }
        // Data frames without the command that opened the buffer (its frame was never heard)
        // make no command: nothing names sender, recipient or command.
        if (!buffer.cmd.utcTimestamp.isValid()) {
            qCDebug(mainwindow_zel) << "Buffered message without its command...discarding";
            it = m_messageBuffers.erase(it);
            continue;
        }
        QString joined;
        // Frames are joined in order of arrival, including any missing-frame marks that
        // processIdleActivity added, so the check sees the gaps as well.
        for (auto const &m : std::as_const(buffer.msgs))
            joined += m.text;
        const qv::rx::BufferedText checked = qv::rx::verifyBufferedText(buffer.cmd.to, buffer.cmd.cmd, joined);
        if (!checked.valid) {
            qCDebug(mainwindow_zel) << "Buffered message failed checksum...discarding";
            qCDebug(mainwindow_zel) << "Checksum:" << checked.checksum;
            qCDebug(mainwindow_zel) << "Message:" << checked.message;
            it = m_messageBuffers.erase(it);
            continue;
        }
        CommandDetail cmd = buffer.cmd;
        cmd.bits |= 2;
        cmd.text = checked.message;
        cmd.isBuffered = true;
        // Only keys from kSecondBufferKey upward are recorded in the command.
        if (it.key() >= qv::rx::kSecondBufferKey)
            cmd.messageBufferKey = it.key();
        m_rxCommandQueue.append(cmd);
        it = m_messageBuffers.erase(it);
    }
}
