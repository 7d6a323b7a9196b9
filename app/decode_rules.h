#pragma once
// The rules of the receive road that need no window: which windows of the 60-second decode
// ring each audio block makes ready, when a pass must wait, how the queued windows fill the
// parameter block of the decode buffer, the period start of a pass, the duplicate-frame rule,
// the clock-drift measurement of auto-synced submodes and its running average.
#include "dec_data.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QLoggingCategory>
#include <QMap>

#include <array>
#include <cstdint>
#include <functional>

namespace qv::rx {

// The decode scheduler's logging category "decoder.zel".
const QLoggingCategory &decoderLog();

inline constexpr std::array<int, 5> kSubmodes{0, 1, 2, 4, 8};

// Index 0..4 of a submode identifier in the decode buffer's per-submode slots; -1 for any
// other value (damaged state must never reach the submode table, which throws).
constexpr int submodeSlot(int submode)
{
    switch (submode) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return 2;
    case 4:
        return 3;
    case 8:
        return 4;
    default:
        return -1;
    }
}
constexpr bool isValidSubmode(int submode) { return submodeSlot(submode) >= 0; }
// The submode's mask bit in the decode buffer (1 Normal ... 16 Ultra); 0 for an invalid one.
constexpr int submodeMaskBit(int submode) { return isValidSubmode(submode) ? 1 << submodeSlot(submode) : 0; }
// The submode's letter in trace lines and the receive log: A, B, C, E, I.
char submodeLetter(int submode);
// The period in seconds, or `fallback` for an invalid identifier.
int periodOr(int submode, int fallback);

// One decode window: field order as the main window's pending-decode record.
struct DecodeWindow
{
    int submode = 0;
    int start = 0;
    int size = 0;
    friend bool operator==(DecodeWindow const &, DecodeWindow const &) = default;
};

// Size of a window record, whichever name its size field has.
template <class W>
int windowSize(W const &w)
{
    if constexpr (requires { w.sz; })
        return w.sz;
    else
        return w.size;
}

struct EnqueueInput
{
    int k = 0;                              // samples in the ring, 0..720000
    bool multi = false;                     // the multi-decoder action is on
    int currentSubmode = 0;                 // the selected submode
    std::function<bool(int)> autoSync = {}; // whether a submode is auto-synced now
};

// The enqueue step for one audio block: at most one window per submode, in the order 0, 1,
// 2, 4, 8. Updates the per-submode positions; returns the windows to append.
QList<DecodeWindow> readyWindows(EnqueueInput const &in, QMap<int, int> &lastEnqueuePosition,
                                 QMap<int, int> &lastFullCycleStart);

// Why a pass may not start now, in the order the scheduler checks.
enum class DecodeHold {
    None,
    Transmitting,  // "--> decoder paused during transmit"
    AfterStart,    // within 1000 ms after the last pass started
    AfterTransmit, // within the post-transmit delay
};
// The post-transmit pause: 4000 ms for Slow, else 2000 ms.
int postTransmitDelayMs(int currentSubmode);
// `lastStartMs` < 0 means no pass has started yet. The 1000 ms pause counts only a last
// start 0..999 ms ago, so a clock stepped back does not stop decoding.
DecodeHold decodeHold(bool transmitting, qint64 lastStartMs, qint64 nowMs, bool inPostTransmitDelay);

// The age of a busy pass as the traces name it: below 31 s busy, below 61 s hanging, then
// hung (a warning to the operator, at most once a minute).
enum class BusyStage { Busy, Hanging, Hung };
BusyStage busyStage(qint64 busySeconds);

// The period start of a pass whose smallest submode has `periodSeconds`: the drift-corrected
// now moved by (2 - period) s, rounded down to the period, as hhmmss; and the pass's own UTC
// date (of the drift-corrected now: unlike the period starts of a multi-decoded pass, it never
// goes back across midnight).
struct PeriodStart
{
    int hhmmss = 0;
    QDate date;
};
PeriodStart periodStart(QDateTime const &driftNow, int periodSeconds);
// Whether the receive log's header is due before the next line: the pass's date differs from
// the previous pass's (an invalid previous date counts as a change).
bool newLogDay(QDate const &previous, QDate const &current);

// The result of draining the queue into the parameter block.
struct Drain
{
    int smallest = -1; // smallest submode used; -1 when no window was used
    int taken = 0;     // windows taken from the queue (all of them)
    bool skipped = false;
};
// The most windows one pass takes without a "skipping" trace.
inline int maxWindowsPerPass(bool multi) { return multi ? 5 : 1; }
// Writes one window into the submode's start and count slots and its mask bit. Invalid
// submodes are ignored.
void writeWindow(dec_data_t &data, int submode, int start, int size);

// Takes every window from the front of `queue`. A window is used when `multi` is on or it is
// of `currentSubmode`; a later window of the same submode overwrites an earlier one. The mask
// is reset first.
template <class Queue>
Drain drainWindows(Queue &queue, bool multi, int currentSubmode, dec_data_t &data)
{
    Drain d;
    d.skipped = queue.size() > maxWindowsPerPass(multi);
    data.nsubmodes = 0;
    while (!queue.isEmpty()) {
        auto const w = queue.takeFirst();
        ++d.taken;
        if (!multi && w.submode != currentSubmode)
            continue;
        if (!isValidSubmode(w.submode))
            continue;
        d.smallest = d.smallest < 0 ? w.submode : std::min(d.smallest, int(w.submode));
        writeWindow(data, w.submode, w.start, windowSize(w));
    }
    return d;
}

// Duplicate rule: the same submode and frame text accepted less than half a period ago
// (whole seconds, plain UTC). An entry more than a period in the future (a clock stepped
// back) is stale, not a duplicate.
bool isDuplicateFrame(QDateTime const &lastAccepted, QDateTime const &nowPlain, int periodSeconds);
// Prune rule after a pass: an entry older than its period (seconds strictly greater), or more
// than a period in the future.
bool frameCacheEntryExpired(QDateTime const &lastAccepted, QDateTime const &nowPlain, int periodSeconds);

// Removes the expired entries of a duplicate-frame cache keyed by records with a `submode`;
// an entry of an invalid submode is removed too. Returns how many were removed.
template <class Cache>
int pruneFrameCache(Cache &cache, QDateTime const &nowPlain)
{
    int removed = 0;
    for (auto it = cache.begin(); it != cache.end();) {
        const int p = periodOr(it->first.submode, -1);
        if (p < 0 || frameCacheEntryExpired(it->second, nowPlain, p)) {
            it = cache.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

// The auto-sync drift measurement of one decoded frame in ms, to be queued until the pass
// ends: the frame's start within the minute (the window's start sample plus the frame's offset
// from it, less the submode's start delay; `dt` is the core's, which has the delay taken off)
// moved to the nearest period boundary, added to the current drift, modulo the period.
int autoSyncMeasurement(float dt, int syncStartSample, int startDelayMs, int periodSeconds, qint64 currentDriftMs);

// Folds the queued measurements into the running average (at most 60 samples weigh in) and
// empties the queue. When the count is 0 the average starts from the current drift.
void foldDriftMeasurements(QList<int> &queue, int &average, int &count, qint64 currentDriftMs);

} // namespace qv::rx
