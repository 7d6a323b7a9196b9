/*
 * Judges message buffers from the times, ages and texts passed in, keeping no state between calls.
 * bufferRecent and bufferCost yield what useSecondBuffer weighs; verifyBufferedText chooses the
 * kind of checksum and leaves the check itself to verifyChecksummedText.
 */
#include "buffer_rules.h"

#include "Varicode.h"
#include "ZELSubmode.h"
#include "decode_rules.h"

#include <cmath>

namespace qv::rx {

int rxThresholdOr(int submode) { return isValidSubmode(submode) ? ZEL::Submode::rxThreshold(submode) : -1; }

double bufferCost(float bufferFreq, float bufferDt, float frameFreq, float frameDt)
{
    if (bufferFreq < 0)
        return 1.0e9;
    // A frame at 1503 Hz and 0.3 s against a buffer at 1500 Hz and 0.1 s costs 3 + 2 = 5.
    return std::fabs(double(frameFreq) - bufferFreq) + std::fabs(double(frameDt) - bufferDt) / 0.1;
}

bool bufferRecent(QDateTime const &lastActivity, QDateTime const &frameTime, int periodSeconds)
{
    // With a period of 15 the limit is 7: 6 seconds is recent, 7 is not. Activity later than the
    // frame gives a negative distance and counts as recent.
    return lastActivity.isValid() && lastActivity.secsTo(frameTime) < periodSeconds / 2;
}

bool useSecondBuffer(bool primaryRecent, bool secondRecent, bool secondCheaper)
{
    if (primaryRecent == secondRecent)
        return secondCheaper;
    return primaryRecent; // only the primary recent: the second; only the second recent: the primary
}

bool missingFrameDue(int bits, QString const &text, QString const &missingFrameMark, qint64 ageSeconds,
                     int periodSeconds)
{
    if (bits & 2)
        return false;
    if (text == missingFrameMark)
        return false;
    // For a period of 15 the bound is 22.5, so whole seconds reach it at 23.
    return !(double(ageSeconds) < 1.5 * periodSeconds);
}

BufferFate bufferFate(qint64 ageSeconds)
{
    if (ageSeconds >= 91 || ageSeconds <= -91)
        return BufferFate::Drop;
    if (ageSeconds >= 61)
        return BufferFate::Complete;
    return BufferFate::Keep;
}

BufferedText verifyChecksummedText(int kind, QString const &stripped)
{
    BufferedText r;
    if (kind != 16 && kind != 32) {
        r.message = stripped;
        return r;
    }
    const int width = kind == 16 ? 3 : 6;
    const QString text = Varicode::lstrip(stripped);
    r.checksum = text.right(width);
    // The checksum and the character before it; a text too short keeps all of it.
    const qsizetype keep = text.size() - (width + 1);
    r.message = keep < 0 ? text : text.left(keep);
    r.valid = kind == 16 ? Varicode::checksum16Valid(r.checksum, r.message)
                         : Varicode::checksum32Valid(r.checksum, r.message);
    return r;
}

BufferedText verifyBufferedText(QString const &to, QString const &cmd, QString const &joined)
{
    const QString text = Varicode::rstrip(joined);
    // The same exception the framing makes when it appends checksums.
    const bool aprsMessage =
        to == QLatin1String("@APRSIS") && (cmd == QLatin1String(" MSG") || cmd == QLatin1String(" MSG TO:"));
    const int kind = Varicode::isCommandBuffered(cmd) && !aprsMessage ? Varicode::isCommandChecksumed(cmd) : 0;
    // Kind 0 means no checksum is expected, so the text passes as valid; verifyChecksummedText
    // would fail it.
    if (kind == 0) {
        BufferedText r;
        r.valid = true;
        r.message = text;
        return r;
    }
    return verifyChecksummedText(kind, text);
}

} // namespace qv::rx
