// Replies of the HRD rig-control program: the binary frame's header and its UTF-16 text, and a
// text-framed reply. Input: the bytes received.
#include "HRDFraming.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const *data, std::size_t size)
{
    if (size > 1 << 14)
        return 0;
    auto const reply = qvfuzz::bytes(data, size);
    if (auto const header = hrd_framing::read_header(reply)) {
        hrd_framing::recognised(*header);
        hrd_framing::plausible_size(*header);
    }
    hrd_framing::binary_text(reply);
    static_cast<void>(QString::fromUtf8(reply).split(','));
    return 0;
}

// Frames made by the framing code itself.
extern "C" void qv_fuzz_write_seeds(char const *folder)
{
    int n = 0;
    for (QString const text : {"IC-7300", "14074000", "OK", "Mode: USB", "VFO A~14074000~VFO B~14076000"}) {
        qvfuzz::writeSeed(folder, QString("binary%1").arg(++n), hrd_framing::binary_frame(text));
        qvfuzz::writeSeed(folder, QString("text%1").arg(n), hrd_framing::text_frame(text));
    }
}
