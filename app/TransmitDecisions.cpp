/*
 * Computes the timing, queue, text and offset choices for transmitting, mostly from values the
 * caller passes in. windowPosition places an instant in its period, and the start and edge tests
 * combine that with lateStartLimit. The queue helpers order messages and gate their release, while
 * the offset search asks a callback about each candidate. The only state kept here is an optional
 * seeded random generator, and buildMacroValues reads the drift-corrected clock itself.
 */
#include "TransmitDecisions.h"

#include "DecodedText.h"
#include "DriftingDateTime.h"
#include "Varicode.h"
#include "ZELSubmode.h"
#include "text_helpers.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <memory>

namespace qv::tx {

WindowPosition windowPosition(qint64 nowMs, int submode, double txDelaySeconds)
{
    WindowPosition p;
    p.periodSeconds = ZEL::Submode::period(submode);
    p.txDurationSeconds = ZEL::Submode::txDuration(submode);
    qint64 const periodMs = qint64(p.periodSeconds) * 1000;
    // The remainder takes the sign of nowMs, so a time before the epoch needs one period added:
    // with 15 s, -1 becomes 14999.
    qint64 rem = nowMs % periodMs;
    if (rem < 0)
        rem += periodMs;
    p.secondsIntoPeriod = double(rem) / 1000.0;
    p.inTx = p.secondsIntoPeriod >= 0.0 && p.secondsIntoPeriod < p.txDurationSeconds;
    // With a 15 s period and a 0.2 s lead this holds from 14.8 s on.
    p.nearNext = p.secondsIntoPeriod >= p.periodSeconds - txDelaySeconds;
    return p;
}

float lateStartLimit(int submode, double txDelaySeconds)
{
    int const period = ZEL::Submode::period(submode);
    float limit = float(ZEL::Submode::computeRatio(submode, period)) - float(txDelaySeconds) / float(period);
    if (submode == Varicode::Fast)
        limit *= 0.75f;
    else if (submode == Varicode::Turbo || submode == Varicode::Ultra)
        limit *= 0.5f;
    return limit;
}

bool frameMayStart(WindowPosition const &position, float limit)
{
    // nearNext is tested apart from the limit because the fraction is then close to 1, yet the
    // frame belongs to the coming period.
    return position.nearNext || (position.inTx && position.secondsIntoPeriod / position.periodSeconds < double(limit));
}

bool opensWindow(bool windowOpen, bool tuning, bool haveFrame, WindowPosition const &position, float limit)
{
    return !windowOpen && (tuning || (haveFrame && frameMayStart(position, limit)));
}

bool outsideWindow(WindowPosition const &position, bool tuning)
{
    return !position.inTx && !position.nearNext && !tuning;
}

bool closesWindow(bool txEnabled, bool txEnabledBefore, bool windowOpen)
{
    return !txEnabled && txEnabledBefore && windowOpen;
}

bool modulatorMayStart(qint64 nowMs, int submode, double txDelaySeconds, bool tuning)
{
    // Answers before the submode is looked up, so tuning never meets the exception for an unknown
    // submode.
    if (tuning)
        return true;
    return frameMayStart(windowPosition(nowMs, submode, txDelaySeconds), lateStartLimit(submode, txDelaySeconds));
}

double boundedTxDelay(double seconds)
{
    // std::clamp would let a NaN through, so it is caught here; an infinity also gives 0.2 instead
    // of a bound.
    if (!std::isfinite(seconds))
        return 0.2;
    return std::clamp(seconds, 0.0, 1.0);
}

qint64 txDelayMs(double seconds)
{
    if (std::isnan(seconds))
        return -1; // refused by the loops like any other unusable lead
    // Bounded before rounding, because llround has no defined result for a value outside the range
    // of long long.
    double const ms = std::clamp(seconds * 1000.0, -1e15, 1e15);
    return std::llround(ms);
}

bool pttConfirms(bool holdPtt, bool previousPtt, bool reportedPtt)
{
    // While PTT is held between frames no off-to-on change occurs, so waiting for one would leave
    // later frames unconfirmed.
    return holdPtt ? reportedPtt : reportedPtt && !previousPtt;
}

bool keepsPttAfterFrame(bool tuning, bool holdPtt, int txFrameCount) { return !tuning && holdPtt && txFrameCount > 0; }

bool inWsprGuardBand(qint64 transmitHz) { return transmitHz >= 10139900 && transmitHz <= 10140320; }

QDateTime nextTransmitCycle(QDateTime const &now, int periodSeconds)
{
    qint64 const t = now.toSecsSinceEpoch();
    qint64 next = t;
    // A time exactly on a boundary moves to the next one: with period 15, 100 gives 105 and 105
    // gives 120, before the extra second below.
    if (periodSeconds > 0)
        next = (t / periodSeconds + 1) * periodSeconds;
    return QDateTime::fromSecsSinceEpoch(t, Qt::UTC).addSecs(next - t + 1);
}

bool isInDecodeDelayThreshold(QDateTime const &lastTxStop, QDateTime const &now, int ms)
{
    // A stop time later than now gives a negative distance and so counts as within the threshold.
    return lastTxStop.isValid() && lastTxStop.msecsTo(now) < ms;
}

bool isKeyStuck(QString const &text)
{
    if (text.size() < 6)
        return false;
    QString rest = text;
    // Removal is case-sensitive: "EEEEE E" leaves one blank and counts as stuck, "EEEEEe" does
    // not. Text of six blanks counts too.
    rest.remove(text.at(0));
    for (QChar c : rest)
        if (!c.isSpace())
            return false;
    return true;
}

BuiltFrames buildFrames(FrameRequest const &request)
{
    BuiltFrames built;
    Varicode::MessageInfo info;
    built.frames =
        Varicode::buildMessageFrames(request.myCall, request.myGrid.left(4), request.selectedCall, request.text,
                                     request.forceIdentify, request.forceData, request.submode, &info);
    // info is filled by buildMessageFrames, so this test has to follow that call.
    built.checksummed = !info.cmd.isEmpty() && Varicode::isCommandChecksumed(info.cmd);
    for (auto const &frame : built.frames)
        built.received += DecodedText(frame.first, frame.second, request.submode).message();
    return built;
}

int takenFrameBits(int bits, int framesSentBefore, bool queueEmptyAfter)
{
    // The order of both steps lets one frame lose bit 1 and gain bit 2: bits 1 on a later, final
    // frame become 0, then 2.
    if (framesSentBefore > 0)
        bits &= ~1;
    if (queueEmptyAfter)
        bits |= 2;
    return bits;
}

bool queueLess(QueueKey const &a, QueueKey const &b)
{
    if (a.priority != b.priority)
        return a.priority < b.priority;
    if (a.queuedMs != b.queuedMs)
        return a.queuedMs < b.queuedMs;
    return a.sequence < b.sequence;
}

int effectiveOffset(int offset, int currentOffset) { return offset == -1 ? currentOffset : offset; }

bool queueMayServe(int offset, bool frameQueueEmpty, bool composeEmpty, bool transmitting, int txFrameCount,
                   bool rigOpen)
{
    // An offset of -1 fails here, so it must go through effectiveOffset first.
    return offset > 0 && frameQueueEmpty && composeEmpty && !transmitting && txFrameCount <= 0 && rigOpen;
}

QString txQueueFullText()
{
    return QCoreApplication::translate("TransmitQueue", "Transmit queue full: %1 messages are waiting to be sent")
        .arg(kTxQueueLimit);
}

bool quietTimeAllows(int priority, QDateTime const &lastTxStart, QDateTime const &now)
{
    if (priority > 10 || !lastTxStart.isValid())
        return true;
    // secsTo drops fractions, so 30.9 s still waits and 31 s passes.
    return lastTxStart.secsTo(now) > 30;
}

bool sendsAtOnce(int priority, QString const &text, bool autoreply, bool markersMaySend)
{
    if (priority >= 1000 || autoreply)
        return true;
    if (!markersMaySend)
        return false;
    // The blanks on both sides keep longer words from matching, and also a marker at the very
    // start or end of the text.
    return text.contains(QStringLiteral(" HEARTBEAT ")) || text.contains(QStringLiteral(" HB ")) ||
           text.contains(QStringLiteral(" ACK "));
}

QString heartbeatText(QString const &myCall, QString const &myGrid)
{
    return QStringList{QStringLiteral("%1:").arg(myCall), QStringLiteral("HEARTBEAT"), myGrid.left(4)}
        .join(QLatin1Char(' '))
        .trimmed();
}

QString heartbeatAckText(QString const &toCallsign, int snr, QString const &extra)
{
    // The three-argument arg substitutes in one pass, so a "%1" inside extra stays as typed.
    return QStringLiteral("%1 HEARTBEAT SNR %2 %3").arg(toCallsign, Varicode::formatSNR(snr), extra).trimmed();
}

QString cqText(QString const &cqMessage, QString const &myGrid)
{
    if (!cqMessage.isEmpty())
        return cqMessage;
    return QStringLiteral("CQ CQ CQ %1").arg(myGrid.left(4)).trimmed();
}

int heartbeatOffset(int currentOffset, bool anywhere, std::function<int()> const &findFree)
{
    if (currentOffset <= 1000)
        return currentOffset;
    return anywhere ? -1 : findFree();
}

int heartbeatAckOffset(bool anywhere, std::function<int()> const &findFree) { return anywhere ? -1 : findFree(); }

std::optional<qint64> loopPeriodForInterval(int minutes)
{
    if (minutes <= 0)
        return std::nullopt;
    // Widened before multiplying, since a large int count of minutes would overflow.
    return qint64(minutes) * 60000;
}

bool isFreqOffsetFree(int offset, int bandwidth, int ownOffset, QList<HeardOffset> const &heard, QDateTime const &now)
{
    if (offset == ownOffset)
        return true;
    for (auto const &h : heard) {
        if (!h.lastHeard.isValid())
            continue;
        // Equal spacing is free: with bandwidth 50 and a station at 1500, 1549 is busy and 1550 is
        // not. The difference is taken in 64 bits to avoid overflow.
        if (h.lastHeard.secsTo(now) <= 29 && std::abs(qint64(h.offset) - offset) < bandwidth)
            return false;
    }
    return true;
}

int findFreeFreqOffset(int low, int high, int bandwidth, std::function<bool(int)> const &isFree,
                       QRandomGenerator &random)
{
    if (bandwidth <= 0)
        return low;
    // Range 500 to 2500 with bandwidth 50 gives 40 slots, starting at 500 to 2450. A positive n
    // also keeps both modulo divisors below above zero.
    int const n = (high - low) / bandwidth;
    if (n <= 0)
        return low;
    for (int i = 0; i < n; ++i) {
        int const offset = low + int(random.generate() % quint32(n)) * bandwidth;
        if (isFree(offset))
            return offset;
    }
    // Draws may repeat, so the grid pass can miss a free slot; this pass also tries offsets
    // between the slots.
    for (int i = 0; i < n; ++i) {
        int const offset = low + int(random.generate() % quint32(high - low));
        if (isFree(offset))
            return offset;
    }
    // low is returned without asking isFree, so callers can receive a busy offset.
    return low;
}

namespace {
std::unique_ptr<QRandomGenerator> &seeded()
{
    static std::unique_ptr<QRandomGenerator> generator;
    return generator;
}
} // namespace

QRandomGenerator &offsetRandom()
{
    if (auto &g = seeded())
        return *g;
    // Reached while no seed is set; the returned reference to a seeded generator ends with the
    // next reseed or reset.
    return *QRandomGenerator::global();
}

void seedOffsetRandomForTesting(std::optional<quint32> seed)
{
    if (seed)
        seeded() = std::make_unique<QRandomGenerator>(*seed);
    else
        seeded().reset();
}

QMap<QString, QString> buildMacroValues(MacroInputs const &in)
{
    QDateTime const now = DriftingDateTime::currentDateTimeUtc();
    QString idle = since(now.addSecs(-qint64(in.idleMinutes) * 60)).toUpper();
    // Works on the upper-cased text, so the match does not depend on the case that since()
    // returns.
    idle.replace(QStringLiteral("NOW"), QStringLiteral("0M"));

    QMap<QString, QString> values;
    values[QStringLiteral("<MYCALL>")] = in.myCall;
    values[QStringLiteral("<MYGRID4>")] = in.myGrid.left(4);
    values[QStringLiteral("<MYGRID12>")] = in.myGrid.left(12);
    values[QStringLiteral("<MYINFO>")] = in.info;
    values[QStringLiteral("<MYHB>")] = in.hb;
    values[QStringLiteral("<MYCQ>")] = in.cq;
    values[QStringLiteral("<MYREPLY>")] = in.reply;
    values[QStringLiteral("<MYSTATUS>")] = in.status;
    values[QStringLiteral("<MYVERSION>")] = QStringLiteral("QUORVEX-MAX ") + in.version;
    values[QStringLiteral("<MYIDLE>")] = idle;
    // Without a heard station these keys are absent from the map, not mapped to empty text.
    if (in.selectedHeard) {
        values[QStringLiteral("<CALL>")] = in.selectedCall;
        values[QStringLiteral("<TDELTA>")] = QStringLiteral("%1 ms").arg(int(in.selectedDrift * 1000));
        // The default of -99 means no report, so the key is left out; -30 is the lowest whole
        // value entered.
        if (in.selectedSnr > -31)
            values[QStringLiteral("<SNR>")] = Varicode::formatSNR(in.selectedSnr);
    }
    // Each result is stored back before the next template is expanded, so the CQ text sees the
    // finished info and status, while info sees the raw CQ template. Reordering the keys changes
    // the texts.
    for (auto const *key : {"<MYINFO>", "<MYSTATUS>", "<MYCQ>", "<MYHB>", "<MYREPLY>"}) {
        QString const k = QString::fromLatin1(key);
        values[k] = replaceMacros(values[k], values, false);
    }
    return values;
}

bool recordFresh(int agingMinutes, QDateTime const &heard, QDateTime const &now)
{
    if (agingMinutes == 0)
        return true;
    // Integer division drops part minutes: with a limit of 5, 299 s is fresh and 300 s is not.
    return heard.secsTo(now) / 60 < agingMinutes;
}

} // namespace qv::tx
