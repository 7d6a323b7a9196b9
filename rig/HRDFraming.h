#ifndef QV_RIG_HRD_FRAMING_H
#define QV_RIG_HRD_FRAMING_H

// The two framings of the HRD server interface.
//
// Text: the command followed by a carriage return in the local 8-bit encoding; the reply is raw
// UTF-8. Binary: a 16-byte little-endian header (total size, two magic numbers, a reserved 0)
// followed by the text in UTF-16LE and a 16-bit zero, the same in both directions.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace hrd_framing {
constexpr quint32 magic_1 = 0x1234ABCD;
constexpr quint32 magic_2 = 0xABCD1234;
constexpr qsizetype header_size = 16;
// A reply announcing more than this is not believed: no command of ours has a reply near it.
constexpr quint32 max_reply_size = 1u << 20;

struct Header
{
    quint32 size;
    quint32 magic_1;
    quint32 magic_2;
    quint32 reserved;
};

QByteArray text_frame(QString const &text);
QByteArray binary_frame(QString const &text);

// The header of a binary reply; nothing while fewer than 16 bytes have arrived.
std::optional<Header> read_header(QByteArray const &reply);
// One matching magic number is enough to recognise a binary reply.
bool recognised(Header const &);
// The size field can describe a reply: at least an empty text with its zero, and bounded.
bool plausible_size(Header const &);
// The UTF-16 text from offset 16 up to the first 16-bit zero, the size field's end or the end of
// the bytes received, whichever comes first.
QString binary_text(QByteArray const &reply);

// "[<radio>] "
QString context_prefix(quint32 radio);
} // namespace hrd_framing

#endif
