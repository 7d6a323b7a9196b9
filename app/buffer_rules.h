#pragma once
// The rules of multi-frame message buffers that need no window: the near-key lookups within a
// submode's receive threshold, which of two buffers a data frame feeds, when an offset that
// fell silent gets its missing-frame mark, when a stalled buffer completes or is dropped, and
// the checksum of a buffered message.
#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>

namespace qv::rx {

// The earlier of two times; an invalid one never wins.
inline QDateTime earlier(QDateTime const &a, QDateTime const &b)
{
    if (!a.isValid())
        return b;
    if (!b.isValid())
        return a;
    return b < a ? b : a;
}

// The later of two times; an invalid b never wins.
inline QDateTime later(QDateTime const &a, QDateTime const &b) { return b.isValid() && b > a ? b : a; }

// Key offset of a second message buffer opened where another station's buffer is open.
inline constexpr int kSecondBufferKey = 100000;

// The submode's receive threshold in Hz, or -1 for an invalid identifier (no lookup matches).
int rxThresholdOr(int submode);

// The key `offset` itself, else the first key of offset - t .. offset + t in ascending order.
template <class Map>
std::optional<int> nearKey(Map const &map, int offset, int threshold)
{
    if (threshold < 0)
        return std::nullopt;
    if (map.contains(offset))
        return offset;
    for (auto it = map.lowerBound(offset - threshold); it != map.end() && it.key() <= offset + threshold; ++it)
        return it.key();
    return std::nullopt;
}

// The first key o + 100000 for o in offset - t .. offset + t ascending (the second buffer near
// an offset).
template <class Map>
std::optional<int> nearSecondKey(Map const &map, int offset, int threshold)
{
    if (threshold < 0)
        return std::nullopt;
    const int lo = offset - threshold + kSecondBufferKey;
    const int hi = offset + threshold + kSecondBufferKey;
    for (auto it = map.lowerBound(lo); it != map.end() && it.key() <= hi; ++it)
        return it.key();
    return std::nullopt;
}

// Moves the entry at `from` to `to` (replacing what is there); nothing when they are equal.
template <class Map>
void moveKey(Map &map, int from, int to)
{
    if (from == to || !map.contains(from))
        return;
    auto value = map.take(from);
    map.insert(to, std::move(value));
}

// Band row snapping: when `map` has no row at `offset`, the lowest row within the threshold
// moves there. Returns whether a row moved.
template <class Map>
bool snapRow(Map &map, int offset, int threshold)
{
    if (map.contains(offset))
        return false;
    const auto key = nearKey(map, offset, threshold);
    if (!key)
        return false;
    moveKey(map, *key, offset);
    return true;
}

// Cost of feeding a data frame into a buffer: frequency distance plus time-offset distance
// in tenths of a second; 1e9 while the buffer's frequency is unset (below 0).
double bufferCost(float bufferFreq, float bufferDt, float frameFreq, float frameDt);
// A buffer is recent when its last activity is valid and lies less than period / 2 whole
// seconds (integer division) before the frame's time.
bool bufferRecent(QDateTime const &lastActivity, QDateTime const &frameTime, int periodSeconds);
// The buffer-choice table of a data frame near both a primary and a second buffer: true when
// the second buffer takes the frame.
bool useSecondBuffer(bool primaryRecent, bool secondRecent, bool secondCheaper);

// Whether an offset whose last frame carries `bits` and `text`, `ageSeconds` old, gets the
// missing-frame mark now: not after a last frame, not twice, from 1.5 periods on.
bool missingFrameDue(int bits, QString const &text, QString const &missingFrameMark, qint64 ageSeconds,
                     int periodSeconds);

// What becomes of a buffer after `ageSeconds` without activity.
enum class BufferFate {
    Keep,     // still receiving
    Complete, // 61 s and more: its last data frame counts as the message's last
    Drop,     // 91 s and more (or its last activity that far in the future): removed
};
BufferFate bufferFate(qint64 ageSeconds);

// The assembled text of a buffered command checked against its checksum.
struct BufferedText
{
    bool valid = false;
    QString message;  // what is handed on: the verified part, or the whole text without a check
    QString checksum; // empty when the command carries none
};
// `joined` is the text of all data frames in order; `to` the recipient and `cmd` the command with
// its leading blank. A " MSG" or " MSG TO:" to "@APRSIS" is checked by nothing: its sender puts
// no checksum on it (a station relaying a message from APRS-IS sends it so).
BufferedText verifyBufferedText(QString const &to, QString const &cmd, QString const &joined);
// The check of a text (already stripped on the right) against a checksum of `kind` bits: 16
// (3 characters), 32 (6 characters); any other kind fails.
BufferedText verifyChecksummedText(int kind, QString const &text);

} // namespace qv::rx
