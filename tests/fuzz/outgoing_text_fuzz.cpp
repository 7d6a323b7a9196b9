// Texts to be sent, as the API, KIVORA and the compose box hand them over: compressed by LEXPAK
// and cut into frames. Input: one byte of settings (submode, identification, data only, the
// selected callsign), then the text as UTF-16 code units, two bytes each (so lone surrogates
// occur). Every frame has 12 characters, the counts of the code words never run past the text,
// and a text with a character that a word covers is counted whole.
#include "LEXPAK.h"
#include "Varicode.h"
#include "fuzz_support.h"
#include "zelcore/protocol/lexpak.hpp"

#include <algorithm>
#include <cstdlib>

namespace {
QString text(std::uint8_t const *data, std::size_t size)
{
    QString out;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        out += QChar(char16_t(data[i] | (data[i + 1] << 8)));
    return out;
}

bool coverable(QChar c)
{
    return c.unicode() > 0xFF || zelcore::protocol::lexpak::detail::in_charset(static_cast<unsigned char>(c.unicode()));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const *data, std::size_t size)
{
    if (size < 1 || size > 1 << 14)
        return 0;
    int const settings = data[0];
    QString const message = text(data + 1, size - 1);
    qsizetype counted = 0;
    for (auto const &pair : LEXPAK::compress(message)) {
        counted += pair.second;
        if (pair.second == 0 || counted > message.size())
            std::abort();
    }
    bool const anyCoverable = std::any_of(message.begin(), message.end(), coverable);
    if (counted != (anyCoverable ? message.size() : 0))
        std::abort();

    int const submodes[] = {Varicode::Normal, Varicode::Fast, Varicode::Turbo, Varicode::Slow};
    QString const selected[] = {QString(), QStringLiteral("0A9XYZ"), QStringLiteral("VE3/0A9XYZ"),
                                QStringLiteral("@HB")};
    Varicode::MessageInfo info;
    auto const frames =
        Varicode::buildMessageFrames(QStringLiteral("Q1ABC"), QStringLiteral("FN20"), selected[(settings >> 4) & 3],
                                     message, settings & 4, settings & 8, submodes[settings & 3], &info);
    for (auto const &frame : frames)
        if (frame.first.size() != 12)
            std::abort();
    return 0;
}

extern "C" void qv_fuzz_write_seeds(char const *folder)
{
    QStringList const texts{QStringLiteral("HELLO WORLD"),
                            QStringLiteral("CQ CQ CQ FN42 CQ CQ CQ"),
                            QStringLiteral("`0A9XYZ FN42 `VE3/0A9XYZ SNR -10"),
                            QStringLiteral("0A9XYZ MSG HELLO  THERE\t73"),
                            QStringLiteral("hello \u20ac \U0001F600 K\u00d6LN"),
                            QStringLiteral("QRZOOBLAXHELLOQRZOOBLAXHELLOQRZOOBLAXHELLO"),
                            QStringLiteral("   @ALLCALL SNR?   ")};
    int n = 0;
    for (QString const &t : texts) {
        QByteArray bytes(1, char(n * 37));
        for (QChar c : t)
            bytes += QByteArray{char(c.unicode() & 0xFF), char(c.unicode() >> 8)};
        qvfuzz::writeSeed(folder, QStringLiteral("text%1").arg(++n), bytes);
    }
    QByteArray lone(1, char(0));
    lone += QByteArray("H\0I\0\x00\xd8 \0\x00\xdcW\0", 12);
    qvfuzz::writeSeed(folder, QStringLiteral("lone-surrogates"), lone);
}
