/*
 * Turns plain values passed in by the caller into decisions about decoding received audio. For
 * each audio block, readyWindows compares the write position with the last positions kept per
 * submode and returns the windows worth decoding, which writeWindow later places in the decode
 * buffer's slots. Other functions tell whether a pass must wait, which period it belongs to and
 * whether a decoded frame is a repeat. A drift value from autoSyncMeasurement is queued and later
 * averaged by foldDriftMeasurements. The position maps, queue, average and count belong to the
 * caller and must live on between calls.
 */
#include "decode_rules.h"

#include "ZELSubmode.h"

#include <QTime>

#include <cmath>
#include <cstdlib>

namespace qv::rx {

const QLoggingCategory &decoderLog()
{
    static const QLoggingCategory category("decoder.zel", QtWarningMsg);
    return category;
}

char submodeLetter(int submode)
{
    switch (submode) {
    case 0:
        return 'A';
    case 1:
        return 'B';
    case 2:
        return 'C';
    case 4:
        return 'E';
    case 8:
        return 'I';
    default:
        return '~';
    }
}

int periodOr(int submode, int fallback) { return isValidSubmode(submode) ? ZEL::Submode::period(submode) : fallback; }

QList<DecodeWindow> readyWindows(EnqueueInput const &in, QMap<int, int> &lastEnqueuePosition,
                                 QMap<int, int> &lastFullCycleStart)
{
    constexpr int kRing = qv::kDecodeSamples;
    constexpr int kSecond = qv::kDecodeRate;
    constexpr int kNearStart = kSecond * 3 / 2; // 1.5 s
    QList<DecodeWindow> out;
    const int k = in.k;
    for (int s : kSubmodes) {
        const bool autosync = in.autoSync && in.autoSync(s);
        if (!in.multi && !autosync && s != in.currentSubmode)
            continue;
        const int cycle = ZEL::Submode::computeAltCycleForDecode(s, k, 0);
        const int frames = ZEL::Submode::samplesPerPeriod(s);
        const bool shortPeriod = s == 2 || s == 8; // Turbo and Ultra
        const int needed = shortPeriod ? ZEL::Submode::samplesNeeded(s) : ZEL::Submode::samplesForSymbols(s);
        const int cycleStart = cycle * frames;
        // The ring wraps, so a negative distance means k has passed the end: with a ring of
        // 720000, k = 6000 and a cycle start of 708000 give -702000, which becomes 18000 samples
        // ready.
        int ready = k - cycleStart;
        if (ready < 0)
            ready += kRing;
        // A submode seen for the first time counts its increment from the start of the running
        // cycle.
        if (!lastEnqueuePosition.contains(s))
            lastEnqueuePosition.insert(s, cycleStart);
        int increment = k - lastEnqueuePosition.value(s);
        if (increment < 0)
            increment += kRing;

        qCDebug(decoderLog()) << ZEL::Submode::name(s) << "alt" << 0 << "cycle" << cycle << "cycle frames" << frames
                              << "cycle start" << cycleStart << "cycle end" << frames * (cycle + 1) << "k" << k
                              << "frames ready" << ready << "incremeted by" << increment;

        bool enqueue = false;
        DecodeWindow w{s, 0, 0};
        // An auto-synced submode ignores cycle borders: after each second of new samples it takes
        // the full period that ends at k, wrapping back into the ring's tail when needed.
        if (autosync && increment >= kSecond) {
            int start = k - frames;
            if (start < 0)
                start += kRing;
            w = {s, start, frames};
            enqueue = true;
        } else if (!shortPeriod || ready < needed) {
            // Partial windows need a second of new samples and are taken only in the first 1.5 s
            // of the cycle or from 1.5 s before enough samples are in. Short submodes come here
            // only until `needed` is reached.
            if (increment >= kSecond && (ready < kNearStart || ready >= needed - kNearStart)) {
                w = {s, cycleStart, ready};
                enqueue = true;
            }
        } else if (lastFullCycleStart.value(s, -1) != cycleStart) {
            // A complete short cycle is taken once, without the one-second wait; the remembered
            // start stops later blocks of the same cycle from repeating it.
            w = {s, cycleStart, needed};
            lastFullCycleStart.insert(s, cycleStart);
            enqueue = true;
        }
        if (enqueue) {
            out.append(w);
            // The position moves only when a window was made, so the increment keeps growing over
            // blocks that gave none.
            lastEnqueuePosition.insert(s, k);
        }
    }
    return out;
}

int postTransmitDelayMs(int currentSubmode) { return currentSubmode == 4 ? 4000 : 2000; }

DecodeHold decodeHold(bool transmitting, qint64 lastStartMs, qint64 nowMs, bool inPostTransmitDelay)
{
    if (transmitting)
        return DecodeHold::Transmitting;
    if (lastStartMs >= 0) {
        const qint64 since = nowMs - lastStartMs;
        if (since >= 0 && since <= 999)
            return DecodeHold::AfterStart;
    }
    if (inPostTransmitDelay)
        return DecodeHold::AfterTransmit;
    return DecodeHold::None;
}

BusyStage busyStage(qint64 busySeconds)
{
    if (busySeconds < 31)
        return BusyStage::Busy;
    if (busySeconds < 61)
        return BusyStage::Hanging;
    return BusyStage::Hung;
}

PeriodStart periodStart(QDateTime const &driftNow, int periodSeconds)
{
    // At 12:00:16 with a 15 s period this gives 12:00:03, and 3 - 3 % 15 makes the result 120000.
    const QDateTime t = driftNow.toUTC().addSecs(2 - periodSeconds);
    const QTime tod = t.time();
    const int ss = tod.second();
    // Guards the remainder below against a division by zero.
    const int p = periodSeconds > 0 ? periodSeconds : 1;
    return {tod.hour() * 10000 + tod.minute() * 100 + ss - ss % p, driftNow.toUTC().date()};
}

bool newLogDay(QDate const &previous, QDate const &current) { return !previous.isValid() || previous != current; }

void writeWindow(dec_data_t &data, int submode, int start, int size)
{
    const int slot = submodeSlot(submode);
    if (slot < 0)
        return;
    data.window_start[slot] = start;
    data.window_size[slot] = size;
    // The bit is added to those of earlier windows, so the caller clears the mask before the first
    // one.
    data.nsubmodes |= submodeMaskBit(submode);
}

bool isDuplicateFrame(QDateTime const &lastAccepted, QDateTime const &nowPlain, int periodSeconds)
{
    if (!lastAccepted.isValid())
        return false;
    const qint64 secs = lastAccepted.secsTo(nowPlain);
    if (secs < -qint64(periodSeconds))
        return false;
    // Compared as double so that half of an odd period keeps its fraction: for 15 s, 7 is a
    // duplicate and 8 is not.
    return double(secs) < 0.5 * periodSeconds;
}

bool frameCacheEntryExpired(QDateTime const &lastAccepted, QDateTime const &nowPlain, int periodSeconds)
{
    if (!lastAccepted.isValid())
        return true;
    const qint64 secs = lastAccepted.secsTo(nowPlain);
    return secs > periodSeconds || secs < -qint64(periodSeconds);
}

int autoSyncMeasurement(float dt, int syncStartSample, int startDelayMs, int periodSeconds, qint64 currentDriftMs)
{
    // The core reports dt with the start delay taken off; from the window's first sample the
    // frame lies dt + delay in. Both terms divide in floating point (as integers the delay would
    // vanish from the second one only).
    const float fromWindowStart = dt + float(startDelayMs) / 1000.0f;
    float x = fromWindowStart + (float(syncStartSample) / 12000.0f + float(startDelayMs) / -1000.0f);
    if (x < 0)
        x += 60;
    else if (x > 60)
        x -= 60;
    // A frame time far outside the minute (a damaged offset) still stays within int range.
    if (!std::isfinite(x) || std::fabs(x) > 1.0e6f)
        x = 0;
    const int m = int(x * 1000);
    const int P = periodSeconds * 1000;
    if (P <= 0)
        return 0;
    // The shift is the signed way to the nearest boundary: with P = 15000, r = 14000 gives 1000
    // and r = 2000 gives -2000.
    const int r = m % P;
    int shift;
    if (P - r < std::abs(r))
        shift = P - r;
    else if (std::abs(-r - P) >= -r)
        shift = -r;
    else
        shift = -r - P;
    // The sum is 64-bit so a large drift cannot overflow; the remainder keeps its sign and stays
    // within -P and P.
    return int((qint64(shift) + currentDriftMs) % P);
}

void foldDriftMeasurements(QList<int> &queue, int &average, int &count, qint64 currentDriftMs)
{
    if (queue.isEmpty())
        return;
    if (count == 0) {
        count = 1;
        average = int(currentDriftMs);
    }
    for (int e : std::as_const(queue)) {
        const int c = count;
        // An average of 100 with c = 4 and a new value of 200 gives (200 + 300) / 4 = 125. Once
        // the count reaches 60 it stays there, so later values weigh one sixtieth.
        average = int((qint64(e) + qint64(c - 1) * average) / c);
        if (c <= 59)
            ++count;
    }
    queue.clear();
}

} // namespace qv::rx
