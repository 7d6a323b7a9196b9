#pragma once
// The longest message the program takes to send, one limit for every road where a message enters
// (typing and pasting in the compose box, the local API, a KIVORA logger's free text), set by
// what the air carries in reasonable time.
#include <QCoreApplication>
#include <QString>

namespace ZEL {

// A frame carries 72 bits, 12 characters of the 6-bit frame alphabet (the codec packs plain words
// tighter, 15 to 19 a frame), and one frame goes out per transmit period. 500 characters are
// about 42 frames: 10.5 minutes in Normal (15 s periods), 7 in Fast (10 s), 4 in Turbo (6 s),
// 3 in Ultra (4 s) and 21 in Slow (30 s).
inline constexpr qsizetype kMaxMessageLength = 500;

// A text of this many characters may be sent.
inline bool messageLengthFits(qsizetype length) { return length <= kMaxMessageLength; }

// The error for a longer one, such as "Message too long: 812 characters, at most 500 can be sent".
inline QString messageTooLongText(qsizetype length)
{
    return QCoreApplication::translate("ZEL", "Message too long: %1 characters, at most %2 can be sent")
        .arg(length)
        .arg(kMaxMessageLength);
}

} // namespace ZEL
