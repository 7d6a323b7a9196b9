// The frame unpackers of the core codec (std twin of the application's), on a received frame.
// Input: one byte of frame-type bits, then the frame's characters.
#include "Varicode.h"
#include "fuzz_support.h"
#include "zelcore/protocol/varicode.hpp"

namespace vc = zelcore::protocol::varicode;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const *data, std::size_t size)
{
    if (size < 1 || size > 64)
        return 0;
    std::string const frame(reinterpret_cast<char const *>(data + 1), size - 1);
    unsigned char kind{0}, bits3{0};
    unsigned short number{0};
    bool cq{false};
    vc::unpack_heartbeat_message(frame, &kind, &cq, &bits3);
    vc::unpack_compound_frame(frame, &kind, &number, &bits3);
    vc::unpack_compound_message(frame, &kind, &number, &bits3);
    vc::unpack_directed_message(frame, &kind);
    vc::unpack_data_message(frame);
    vc::unpack_fast_data_message(frame);
    std::uint64_t value{0};
    std::uint8_t rem{0};
    vc::detail::try_unpack72bits(frame, &value, &rem);
    return 0;
}

// Frames packed by the application codec: the twins share the frame format.
extern "C" void qv_fuzz_write_seeds(char const *folder)
{
    QStringList const texts{"CQ CQ CQ", "K1ABC: HB FN42", "@ALLCALL SNR?", "W9XY: K1ABC +05",
                            "HELLO WORLD THIS IS A TEST"};
    int n = 0;
    for (auto const &text : texts)
        for (auto const &[frame, bits] : Varicode::buildMessageFrames("K1ABC", "FN42", "W9XY", text, false, false, 0))
            qvfuzz::writeSeed(folder, QString("frame%1").arg(++n, 2, 10, QChar('0')),
                              QByteArray(1, char(bits)) + frame.toLatin1());
}
