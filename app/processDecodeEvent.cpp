// The decoder's events on the GUI thread: decode-attempt markers on the waterfall, the drift
// measurements of auto-synced submodes, and for every decoded frame the duplicate check, the
// receive log, the KIVORA decode, band activity, message buffers and queued commands.
#include "DecodedText.h"
#include "DriftingDateTime.h"
#include "KIVORMessageMapper.h"
#include "Radio.h"
#include "UI_Constructor.h"
#include "Varicode.h"
#include "WideGraph.h"
#include "ZELSubmode.h"
#include "buffer_rules.h"
#include "decode_rules.h"

#include <QColor>

#include <cmath>
#include <variant>

namespace {

// Stands for a callsign not known yet; a command with it in either place waits in a buffer and is
// not queued.
const QString kPlaceholder = QStringLiteral("<....>");

// Joins several lambdas into one object whose call operators are overloads, so that std::visit
// picks the one for the event's type.
template <class... Ts>
struct Overloaded : Ts...
{
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

using Window = UI_Constructor;

// A buffer without data frames is as old as its command; otherwise its newest frame counts.
QDateTime lastActivity(Window::MessageBuffer const &b)
{
    return b.msgs.isEmpty() ? b.cmd.utcTimestamp : b.msgs.last().utcTimestamp;
}

void markSync(Window &w, ZEL::Event::SyncState const &e)
{
    if (!w.m_wideGraph || !w.m_wideGraph->shouldDisplayDecodeAttempts() || !qv::rx::isValidSubmode(e.submode))
        return;
    const int x = int(e.frequency);
    QColor colour;
    // A type 1 event is drawn in red without looking at its time offset or count.
    if (e.type == 1) {
        colour = QColor(Qt::red);
    } else {
        // dt is in seconds: 2.1 becomes 2100 ms and is skipped, on either side of zero.
        if (std::fabs(e.dt * 1000.0f) > 2000.0f)
            return;
        // Counts up to 9 are dark cyan, 10 to 15 cyan and 16 to 21 white; above 21 nothing is
        // drawn.
        const int v = e.sync.count;
        if (v <= 9)
            colour = QColor(Qt::darkCyan);
        else if (v <= 15)
            colour = QColor(Qt::cyan);
        else if (v <= 21)
            colour = QColor(Qt::white);
        else
            return;
    }
    w.m_wideGraph->drawDecodeLine(colour, x, x + ZEL::Submode::bandwidth(e.submode));
}

// One decoded frame.
void handleDecoded(Window &w, ZEL::Event::Decoded const &e)
{
    if (!qv::rx::isValidSubmode(e.submode))
        return; // never from the decoder; damaged input must not reach the submode table
    const DecodedText d{e};
    const int submode = d.submode();
    const int period = ZEL::Submode::period(submode);
    const int threshold = ZEL::Submode::rxThreshold(submode);
    // The same frame content in another submode is a different key and so not a duplicate.
    const Window::FrameCacheKey key{submode, d.frame()};
    // Two clocks are in use: this one, without the drift, ages the frame cache, so that a drift
    // correction does not shift the comparison. The drifting clock stamps the records below.
    const QDateTime plainNow = QDateTime::fromMSecsSinceEpoch(DriftingDateTime::systemMSecsSinceEpoch(), Qt::UTC);

    // A duplicate returns before any log, measurement or buffer is touched. Its cache time is not
    // renewed either, so the age counts from the last accepted copy.
    if (auto it = w.m_frameCache.find(key);
        it != w.m_frameCache.end() && qv::rx::isDuplicateFrame(it->second, plainNow, period)) {
        qCDebug(mainwindow_zel) << "duplicate frame at" << it->second << "using key"
                                << QStringLiteral("%1:%2").arg(submode).arg(d.frame());
        return;
    }
    qCDebug(mainwindow_zel) << ZEL::Submode::name(submode) << "decoded text" << d.message();

    const bool autoSync = w.m_wideGraph && w.m_wideGraph->shouldAutoSyncSubmode(submode);
    const qint64 drift = DriftingDateTimeSingleton::getSingleton()->drift();
    // Measurements are just collected here; handleFinished() folds them into the clock's drift
    // once the decoding run is over, so the drift does not change between its frames.
    if (autoSync)
        w.m_driftQueue.append(
            qv::rx::autoSyncMeasurement(e.dt, w.m_syncStart, ZEL::Submode::startDelayMS(submode), period, drift));
    w.m_frameCache[key] = plainNow;

    const QDateTime now = DriftingDateTime::currentDateTimeUtc();
    w.writeAllTxt(QStringLiteral("%1 %2 %3").arg(now.toString(QStringLiteral("yyyy-MM-dd")), d.string(), d.message()));

    if (w.m_kivorMapper && w.m_config->kivor_protocol_enabled()) {
        // The time is a decimal number of the form HHMMSS: 134530 is taken apart into 13, 45 and
        // 30. A negative frequency offset is sent as 0, because the field is unsigned.
        const int t = d.time();
        w.m_kivorMapper->sendDecode(true, QTime(t / 10000 % 100, t / 100 % 100, t % 100, 0), d.snr(), d.dt(),
                                    unsigned(std::max(0, d.frequencyOffset())), QStringLiteral("ZEL"), d.message(),
                                    d.isLowConfidence());
    }

    const int offset = d.frequencyOffset();
    qv::rx::snapRow(w.m_bandActivity, offset, threshold);

    // For an auto-synced submode the clock's drift is reported, turned from milliseconds to
    // seconds (1500 gives 1.5); otherwise the frame's own time offset.
    const float tdrift = autoSync ? float(drift) / 1000.0f : d.dt();
    const int dial = int(w.m_decodeDialFrequency);
    const QStringList parts = d.directed();
    const int bits = d.bits();
    Window::ActivityDetail a;
    a.isLowConfidence = d.isLowConfidence();
    a.isCompound = d.isCompound();
    // The parts are sender, addressee and command, then extras, so three or more make a directed
    // command.
    a.isDirected = parts.size() > 2;
    a.bits = bits;
    a.dial = dial;
    a.offset = offset;
    a.text = d.message();
    a.utcTimestamp = now;
    a.snr = d.snr();
    a.submode = submode;
    a.tdrift = tdrift;

    // Bit 1 marks a first frame and bit 2 a last one; 3 is a message complete in one frame, which
    // needs no buffer.
    const bool single = (bits & 3) == 3;
    bool secondMessage = false;
    // A first frame from another station where a message is being received opens a second
    // buffer beside it.
    if ((bits & 1) && !single && parts.size() >= 3 && Varicode::isCommandBuffered(parts.at(2)) &&
        parts.at(0) != kPlaceholder) {
        int found = -1;
        if (w.hasExistingMessageBuffer(submode, offset, false, &found)) {
            // The open buffer must have a known sender whose base callsign differs. A new start by
            // the same station falls through to the block below, which discards the old message.
            // cmd refers into the buffer map, so it must not be read once something is removed.
            auto const &cmd = w.m_messageBuffers.constFind(found)->cmd;
            if (cmd.utcTimestamp.isValid() && !cmd.from.isEmpty() && cmd.from != kPlaceholder &&
                Radio::base_callsign(cmd.from) != Radio::base_callsign(parts.at(0))) {
                // At most one second buffer is kept near a place, so an older one gives way.
                if (auto old = qv::rx::nearSecondKey(w.m_messageBuffers, offset, threshold))
                    w.m_messageBuffers.remove(*old);
                secondMessage = true;
                a.hasMessageBufferKey = true;
                a.messageBufferKey = offset + qv::rx::kSecondBufferKey;
            }
        }
    }
    // Any other first frame ends the message at its place.
    if (!single && !secondMessage && (bits & 1)) {
        int found = -1;
        // Passing true is relied on to bring the buffer found to offset, which is why offset and
        // not found is removed.
        if (w.hasExistingMessageBuffer(submode, offset, true, &found)) {
            qCDebug(mainwindow_zel) << "first message encountered, clearing existing buffer" << found;
            w.m_messageBuffers.remove(offset);
        }
    }
    // Data frames feed the buffer they belong to.
    if (!single && !d.isCompound() && parts.size() <= 2) {
        int primaryKey = -1;
        const bool primary = w.hasExistingMessageBuffer(submode, offset, false, &primaryKey);
        const auto secondKey = qv::rx::nearSecondKey(w.m_messageBuffers, offset, threshold);
        bool useSecond = false;
        // With a single candidate that one takes the frame. With two, the choice weighs how
        // recently each was active and how closely its last frequency and time offset match this
        // frame.
        if (secondKey && !primary) {
            useSecond = true;
        } else if (secondKey && primary) {
            auto const &p = *w.m_messageBuffers.constFind(primaryKey);
            auto const &s = *w.m_messageBuffers.constFind(*secondKey);
            const double primaryCost = qv::rx::bufferCost(p.freq, p.dt, e.frequency, e.dt);
            const double secondCost = qv::rx::bufferCost(s.freq, s.dt, e.frequency, e.dt);
            useSecond = qv::rx::useSecondBuffer(qv::rx::bufferRecent(lastActivity(p), a.utcTimestamp, period),
                                                qv::rx::bufferRecent(lastActivity(s), a.utcTimestamp, period),
                                                primaryCost > secondCost);
        }
        // Stays -1 when no buffer is near; the frame is then listed as activity without being
        // collected.
        int target = -1;
        if (useSecond) {
            target = offset + qv::rx::kSecondBufferKey;
            // The buffer is re-keyed to this frame's offset, so a message whose frequency wanders
            // is still found by its next frame.
            qv::rx::moveKey(w.m_messageBuffers, *secondKey, target);
        } else if (primary) {
            w.hasExistingMessageBuffer(submode, offset, true, nullptr);
            target = offset;
        }
        if (target >= 0) {
            qCDebug(mainwindow_zel) << "buffering data" << dial << target << a.text;
            a.isBuffered = true;
            a.hasMessageBufferKey = true;
            a.messageBufferKey = target;
            auto &buffer = w.m_messageBuffers[target];
            buffer.msgs.append(a);
            // Frequency and time follow the latest frame, as the cost of the next one is measured
            // against them.
            buffer.freq = e.frequency;
            buffer.dt = e.dt;
        }
    }

    // Queued after the buffering above, so the copies here and in the band row carry the buffer
    // marks.
    w.m_rxActivityQueue.append(a);
    auto &row = w.m_bandActivity[offset];
    row.append(a);
    while (row.size() > 200)
        row.removeFirst();
    w.requestScreenStateSave();
    qCDebug(mainwindow_zel) << "decoded" << d.frameType() << "compound" << d.isCompound() << "directed"
                            << d.isDirectedMessage() << "heartbeat" << d.isHeartbeat();

    if (d.isCompound() && parts.size() <= 2) {
        Window::CallDetail cd;
        cd.call = d.compound();
        cd.grid = d.extra().trimmed(); // a compound frame gives its grid with a leading blank
        cd.dial = dial;
        cd.offset = offset;
        cd.snr = d.snr();
        cd.bits = bits;
        cd.submode = submode;
        cd.utcTimestamp = now;
        cd.tdrift = tdrift;
        // A heartbeat frame is complete in itself and is turned into a command for the queue: the
        // alternative form becomes a CQ to @ALLCALL with its text, the plain one a HEARTBEAT to
        // @HB.
        if (d.isHeartbeat()) {
            Window::CommandDetail c;
            c.from = cd.call;
            c.to = d.isAlt() ? QStringLiteral("@ALLCALL") : QStringLiteral("@HB");
            c.cmd = d.isAlt() ? QStringLiteral(" CQ") : QStringLiteral(" HEARTBEAT");
            c.snr = cd.snr;
            c.bits = bits;
            c.grid = cd.grid;
            c.dial = dial;
            c.offset = offset;
            c.utcTimestamp = cd.utcTimestamp;
            c.tdrift = tdrift;
            c.submode = submode;
            if (d.isAlt())
                c.text = d.message();
            w.m_rxCommandQueue.append(c);
            w.tryNotify(d.isAlt() ? QStringLiteral("cq") : QStringLiteral("hb"));
        } else {
            qCDebug(mainwindow_zel) << "buffering compound call" << offset << cd.call << bits;
            w.hasExistingMessageBuffer(submode, offset, true, nullptr);
            auto &buffer = w.m_messageBuffers[offset];
            buffer.compound.append(cd);
            // A negative frequency means that none has been set, so a buffer already following a
            // message keeps its values.
            if (buffer.freq < 0) {
                buffer.freq = e.frequency;
                buffer.dt = e.dt;
            }
        }
    }

    if (parts.size() > 2) {
        Window::CommandDetail c;
        c.from = parts.at(0);
        c.to = parts.at(1);
        c.cmd = parts.at(2);
        c.dial = dial;
        c.offset = offset;
        c.snr = d.snr();
        c.bits = bits;
        c.utcTimestamp = now;
        c.extra = parts.mid(3).join(QLatin1Char(' '));
        c.submode = submode;
        c.tdrift = tdrift;
        const bool unnamed = c.from == kPlaceholder || c.to == kPlaceholder;
        // A command of the buffered kind is queued at once only if this is also its last frame:
        // with bits 3 it goes out, with bits 1 it waits for its data. An unknown callsign makes
        // any command wait.
        if ((!Varicode::isCommandBuffered(c.cmd) || (bits & 2)) && !unnamed) {
            w.m_rxCommandQueue.append(c);
        } else {
            qCDebug(mainwindow_zel) << "buffering cmd" << dial << offset << c.from << c.to << c.cmd;
            // The sender is logged already at the first frame, as the rest of the message may
            // never arrive.
            if (!unnamed) {
                Window::CallDetail cd;
                cd.call = c.from;
                cd.dial = dial;
                cd.offset = offset;
                cd.snr = c.snr;
                cd.bits = bits;
                cd.utcTimestamp = c.utcTimestamp;
                if (c.to == w.m_config->my_callsign())
                    cd.ackTimestamp = c.utcTimestamp;
                cd.tdrift = tdrift;
                cd.submode = submode;
                w.logCallActivity(cd, false);
                w.logHeardGraph(c.from, c.to);
            }
            int bufferKey = offset;
            if (secondMessage)
                bufferKey = offset + qv::rx::kSecondBufferKey;
            else
                w.hasExistingMessageBuffer(submode, offset, true, nullptr);
            auto &buffer = w.m_messageBuffers[bufferKey];
            buffer.cmd = c;
            // Data from an earlier message must not be joined to the new command. Compound
            // callsigns gathered here are kept.
            buffer.msgs.clear();
            buffer.freq = e.frequency;
            buffer.dt = e.dt;
        }
    }
}

void handleFinished(Window &w)
{
    qCDebug(decoder_zel) << "decode duration"
                         << (w.m_lastDecodeStart.isValid() ? w.m_lastDecodeStart.msecsTo(QDateTime::fromMSecsSinceEpoch(
                                                                 DriftingDateTime::systemMSecsSinceEpoch(), Qt::UTC))
                                                           : 0)
                         << "ms";
    if (!w.m_driftQueue.isEmpty()) {
        const qint64 drift = DriftingDateTimeSingleton::getSingleton()->drift();
        // The first measurements start from the present drift, counted as one value, so the
        // average has a base and not zero.
        if (w.m_driftCount == 0) {
            w.m_driftCount = 1;
            w.m_driftAverage = int(drift);
        }
        if (w.m_wideGraph)
            w.m_wideGraph->notifyDriftedSignalsDecoded(int(w.m_driftQueue.size()));
        qv::rx::foldDriftMeasurements(w.m_driftQueue, w.m_driftAverage, w.m_driftCount, drift);
        // Applied after all measurements are folded in. decodeDone() follows even when there were
        // none.
        w.setDrift(w.m_driftAverage);
    }
    w.decodeDone();
}

} // namespace

void UI_Constructor::processDecodeEvent(ZEL::Event::Variant const &event)
{
    // Every event type needs its lambda here, or the visit does not compile. The position from
    // SyncStart is kept because the frames decoded after it are measured against it.
    std::visit(Overloaded{
                   [this](ZEL::Event::DecodeStarted const &) {
                       if (m_wideGraph && m_wideGraph->shouldDisplayDecodeAttempts())
                           m_wideGraph->drawHorizontalLine(QColor(Qt::yellow), 0, 5);
                   },
                   [this](ZEL::Event::SyncStart const &e) { m_syncStart = e.position; },
                   [this](ZEL::Event::SyncState const &e) { markSync(*this, e); },
                   [this](ZEL::Event::Decoded const &e) { handleDecoded(*this, e); },
                   [this](ZEL::Event::DecodeFinished const &) { handleFinished(*this); },
               },
               event);
}

// Processes nothing itself: a final call sets a flag for the activity processing, and other calls
// have no effect.
void UI_Constructor::postDecode(bool isFinal, QString const &)
{
    if (isFinal)
        m_activityProcessingRequested = true;
}
