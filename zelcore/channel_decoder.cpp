#include "zelcore/channel_decoder.hpp"

#include "zelcore/protocol/varicode.hpp"

namespace zelcore::detail {

void soft_bit_metrics(std::array<double, 8> const &metrics, double reference, Llr &llr, int symbol)
{
    for (int b = 0; b < 3; ++b) {
        const int mask = 4 >> b;
        double s1 = 0.0, s0 = 0.0;
        for (int k = 0; k < 8; ++k) {
            const double e = std::exp(metrics[k] - reference);
            if (k & mask)
                s1 += e;
            else
                s0 += e;
        }
        double r = std::log((s1 + 1e-300) / (s0 + 1e-300));
        r = std::clamp(r, -20.0, 20.0);
        llr[3 * symbol + b] = static_cast<float>(r);
    }
}

bool frame_readable(MessageBits const &bits)
{
    const std::string text = decoder::decode_message(bits);
    namespace vc = zelcore::protocol::varicode;
    if (bits[72])
        return !vc::unpack_fast_data_message(text).empty();
    if (!vc::unpack_data_message(text).empty())
        return true;
    if (vc::unpack_heartbeat_message(text, nullptr, nullptr, nullptr).size() > 1)
        return true;
    if (vc::unpack_compound_message(text, nullptr, nullptr, nullptr).size() > 1)
        return true;
    return !vc::unpack_directed_message(text, nullptr).empty();
}

template class ChannelDecoder<decoder::data::NormalProfile>;
template class ChannelDecoder<decoder::data::FastProfile>;
template class ChannelDecoder<decoder::data::TurboProfile>;
template class ChannelDecoder<decoder::data::SlowProfile>;
template class ChannelDecoder<decoder::data::UltraProfile>;

} // namespace zelcore::detail
