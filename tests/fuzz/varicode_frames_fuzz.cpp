// The frame unpackers of the application codec (Qt twin): a received 12-character frame with
// its frame-type bits. Input: one byte of frame-type bits, then the frame's characters.
#include "Varicode.h"
#include "fuzz_support.h"

// Hands the same frame to every unpacker in turn, whatever kind it claims to be, because a
// received frame may be wrong for each of them. The results are dropped: a run fails only by
// crashing or by a sanitizer's report. The seeds use the same layout, one byte of bits before the
// characters.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const *data, std::size_t size)
{
    // One byte gives an empty frame, 64 give 63 characters, so wrong lengths are tried too.
    if (size < 1 || size > 64)
        return 0;
    auto const bits = quint8(data[0] & 7);
    auto const frame = QString::fromLatin1(reinterpret_cast<char const *>(data + 1), qsizetype(size - 1));
    quint8 type{0}, bits3{0};
    quint16 number{0};
    bool alt{false};
    Varicode::unpackHeartbeatMessage(frame, &type, &alt, &bits3);
    Varicode::unpackCompoundFrame(frame, &type, &number, &bits3);
    Varicode::unpackCompoundMessage(frame, &type, &bits3);
    Varicode::unpackDirectedMessage(frame, &type);
    Varicode::unpackDataMessage(frame);
    Varicode::unpackFastDataMessage(frame);
    quint8 rem{0};
    Varicode::unpack72bits(frame, &rem);
    Q_UNUSED(bits);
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
    // One text may need several frames; n runs on across texts, so no seed name repeats.
    for (auto const &text : texts)
        for (auto const &[frame, bits] : Varicode::buildMessageFrames("K1ABC", "FN42", "W9XY", text, false, false, 0))
            qvfuzz::writeSeed(folder, QString("frame%1").arg(++n, 2, 10, QChar('0')),
                              QByteArray(1, char(bits)) + frame.toLatin1());
}
