#pragma once
// The decisions of the transmit road as plain functions of their inputs, so that they can be
// checked without a window: the transmit window and its edges, PTT confirmation and release, the
// frame bits, the stuck-key test, the order and gates of the prioritised queue, heartbeat and CQ
// texts and offsets, the free-offset search, the repeat-loop period and the macro table.
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QRandomGenerator>
#include <QString>

#include <functional>
#include <optional>

namespace qv::tx {

// ---- Transmit window --------------------------------------------------------------------------

// Where an instant lies in the submode's transmit period.
struct WindowPosition
{
    int periodSeconds = 0;          // P
    double txDurationSeconds = 0.0; // D
    double secondsIntoPeriod = 0.0; // s, to the millisecond
    bool inTx = false;              // 0 <= s < D
    bool nearNext = false;          // s >= P - lead: the next period begins within the lead
};

// Throws ZEL::Submode::error for a number that names no submode.
WindowPosition windowPosition(qint64 nowMs, int submode, double txDelaySeconds);

// The fraction of the period after which a whole frame no longer fits when started late:
// computeRatio(P) - lead / P, in single precision, times 0.75 in Fast and 0.5 in Turbo and Ultra.
float lateStartLimit(int submode, double txDelaySeconds);

// A frame may start: the next period begins within the lead, or the station is late inside the
// period while the late-start limit still allows it.
bool frameMayStart(WindowPosition const &position, float limit);

// The opening edge of one tick: the window is closed and either a tune tone is on, or a frame is
// waiting and may start.
bool opensWindow(bool windowOpen, bool tuning, bool haveFrame, WindowPosition const &position, float limit);

// A tick outside the window: not within the transmit duration, not near the next period and not
// tuning. Such a tick clears the in-window flag.
bool outsideWindow(WindowPosition const &position, bool tuning);

// The closing edge: the in-window flag dropped on this tick while the window is open.
bool closesWindow(bool txEnabled, bool txEnabledBefore, bool windowOpen);

// Whether the modulator may be started at this instant (PTT confirmed): while tuning always,
// otherwise only while the opening-edge rule holds, so that no frame goes out cut short.
bool modulatorMayStart(qint64 nowMs, int submode, double txDelaySeconds, bool tuning);

// Windows a frame may open without the modulator starting before the message is halted.
constexpr int kUnstartedWindowLimit = 2;

// The transmit lead the window uses: the setting bounded to 0 .. 1 s (the dialog offers 0.1 to
// 0.5; a hand-edited file may hold anything, also not a number).
double boundedTxDelay(double seconds);

// The transmit lead handed to the repeat loops, in ms: seconds times 1000, rounded.
qint64 txDelayMs(double seconds);

// A rig report confirms requested PTT: with "HoldPTT" any report with PTT on, otherwise only a
// report where PTT went from off to on.
bool pttConfirms(bool holdPtt, bool previousPtt, bool reportedPtt);

// After a frame, PTT stays keyed only while a message continues with "HoldPTT" on, never while
// tuning.
bool keepsPttAfterFrame(bool tuning, bool holdPtt, int txFrameCount);

// 10,139,900 Hz to 10,140,320 Hz inclusive.
bool inWsprGuardBand(qint64 transmitHz);

// One second after the next period boundary, counted on whole seconds (now's milliseconds
// dropped); a period of 0 or less gives now's second plus one.
QDateTime nextTransmitCycle(QDateTime const &now, int periodSeconds);

// The last frame ended less than ms milliseconds before now; false when none has ended.
bool isInDecodeDelayThreshold(QDateTime const &lastTxStop, QDateTime const &now, int ms);

// ---- Frames -----------------------------------------------------------------------------------

// Six or more characters of which nothing but white space is left once every occurrence of the
// first character is removed.
bool isKeyStuck(QString const &text);

// A message cut into frames as the window sends it.
struct FrameRequest
{
    QString myCall;
    QString myGrid; // cut to 4 characters here
    QString selectedCall;
    QString text;
    bool forceIdentify = false;
    bool forceData = false;
    int submode = 0;
};
struct BuiltFrames
{
    QList<QPair<QString, int>> frames; // frame text and frame-type bits, in sending order
    QString received;                  // the frames unpacked and joined: the text as it will be read
    bool checksummed = false;          // the message's directed command carries a checksum
};
BuiltFrames buildFrames(FrameRequest const &request);

// The bits of a frame as it is taken: only the first frame of a message keeps bit 1, and the
// frame that empties the queue gets bit 2.
int takenFrameBits(int bits, int framesSentBefore, bool queueEmptyAfter);

// ---- Prioritised queue ------------------------------------------------------------------------

// What orders the queue: higher priority first; at equal priority the later queued time first;
// at an equal time the later sequence number first. queueLess(a, b): a comes out after b. A
// strict weak ordering, as the heap needs.
struct QueueKey
{
    int priority = 0;
    qint64 queuedMs = 0;
    quint64 sequence = 0;
};
bool queueLess(QueueKey const &a, QueueKey const &b);

// The most messages that wait in the queue. It is served only while the station is idle and
// rarely holds more than one; past this a message is refused, so that no flood of requests (a
// logger's free texts, API clients, relays) can pile up hours of transmissions.
inline constexpr qsizetype kTxQueueLimit = 32;
// The warning for a message refused by a full queue.
QString txQueueFullText();

// The offset a queued message goes out on: its own, or the current one for -1.
int effectiveOffset(int offset, int currentOffset);

// The station is idle for the queue: a valid offset, no frames, an empty compose box, nothing on
// the air, no message in progress, and the rig open. While a lost rig is closed the message stays
// queued: served, its frames would find no PTT and the message would stop unsent.
bool queueMayServe(int offset, bool frameQueueEmpty, bool composeEmpty, bool transmitting, int txFrameCount,
                   bool rigOpen);

// Priority 10 or less waits until more than 30 whole seconds have passed since the last start; an
// unset last start counts as long ago.
bool quietTimeAllows(int priority, QDateTime const &lastTxStart, QDateTime const &now);

// A message taken from the queue is sent at once: priority 1000 or more, automatic replies on,
// or (when its marker words may send it) " HEARTBEAT ", " HB " or " ACK " in its text.
bool sendsAtOnce(int priority, QString const &text, bool autoreply, bool markersMaySend);

// ---- Heartbeats, CQ and repeat loops ----------------------------------------------------------

// "<call>: HEARTBEAT <grid4>", trimmed.
QString heartbeatText(QString const &myCall, QString const &myGrid);
// "<to> HEARTBEAT SNR <snr> <extra>", trimmed.
QString heartbeatAckText(QString const &toCallsign, int snr, QString const &extra);
// The configured CQ text, or "CQ CQ CQ <grid4>" when it is empty.
QString cqText(QString const &cqMessage, QString const &myGrid);

// The heartbeat's offset: the current one up to 1000 Hz; above, -1 with "BeaconAnywhere", else a
// free one.
int heartbeatOffset(int currentOffset, bool anywhere, std::function<int()> const &findFree);
// The acknowledgement's offset: -1 with "BeaconAnywhere", else a free one.
int heartbeatAckOffset(bool anywhere, std::function<int()> const &findFree);

// The loop period of an HB or CQ interval in minutes; none (a single shot) for 0 or less.
std::optional<qint64> loopPeriodForInterval(int minutes);

// The latest frame heard on an audio offset.
struct HeardOffset
{
    int offset = 0;
    QDateTime lastHeard;
};

// The own offset is always free; otherwise busy when a station heard 29 whole seconds ago or less
// lies less than bandwidth Hz away.
bool isFreqOffsetFree(int offset, int bandwidth, int ownOffset, QList<HeardOffset> const &heard, QDateTime const &now);

// An offset in [low, high) that isFree accepts: up to n slots of the bandwidth grid drawn at
// random, then up to n offsets anywhere, else low (n = (high - low) / bandwidth; low when n <= 0).
int findFreeFreqOffset(int low, int high, int bandwidth, std::function<bool(int)> const &isFree,
                       QRandomGenerator &random);

// The generator of the free-offset search: the process-wide one, or a seeded one for tests.
QRandomGenerator &offsetRandom();
// Seeds a generator of its own for offsetRandom(); no seed returns to the process-wide one.
void seedOffsetRandomForTesting(std::optional<quint32> seed);

// ---- Macros -----------------------------------------------------------------------------------

// What the macro table is built from.
struct MacroInputs
{
    QString myCall;
    QString myGrid;
    QString info;    // "MyInfo"
    QString hb;      // "HBMessage"
    QString cq;      // "CQMessage"
    QString reply;   // "Reply"
    QString status;  // "MyStatus"
    QString version; // the program version text
    int idleMinutes = 0;
    bool selectedHeard = false; // the selected callsign is in call activity
    QString selectedCall;
    int selectedSnr = -99;
    float selectedDrift = 0.0f; // seconds
};

// Every macro key with its value; the templates expanded in the order info, status, CQ, HB, reply.
QMap<QString, QString> buildMacroValues(MacroInputs const &in);

// A call activity record is fresh for the SNR button: aging off (0), or fewer whole minutes than
// the aging limit between its time and now.
bool recordFresh(int agingMinutes, QDateTime const &heard, QDateTime const &now);

} // namespace qv::tx
