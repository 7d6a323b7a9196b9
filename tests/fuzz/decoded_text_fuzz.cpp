// A decoded frame as the decoder hands it to the application: its text, frame-type bits and
// submode. Input: one byte of bits, one of submode, then the frame text.
#include "DecodedText.h"
#include "Varicode.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const *data, std::size_t size)
{
    if (size < 2 || size > 64)
        return 0;
    auto const frame = QString::fromLatin1(reinterpret_cast<char const *>(data + 2), qsizetype(size - 2));
    DecodedText const d{frame, data[0] & 7, data[1] % 8};
    d.messageWords();
    d.string();
    DecodedText const full{frame, data[0] & 7, data[1] % 8, bool(data[1] & 0x80), 120000, 1500, -12, 0.2f};
    full.messageWords();
    return 0;
}

extern "C" void qv_fuzz_write_seeds(char const *folder)
{
    QStringList const texts{"CQ CQ CQ",
                            "K1ABC: HB FN42",
                            "@ALLCALL SNR?",
                            "W9XY: K1ABC +05",
                            "HELLO WORLD THIS IS A TEST",
                            "K1ABC/P: W9XY/QRP HELLO"};
    int n = 0;
    for (auto const &text : texts)
        for (auto const &[frame, bits] : Varicode::buildMessageFrames("K1ABC", "FN42", "W9XY", text, false, false, 0))
            qvfuzz::writeSeed(folder, QString("frame%1").arg(++n, 2, 10, QChar('0')),
                              QByteArray(1, char(bits)) + char(0) + frame.toLatin1());
}
