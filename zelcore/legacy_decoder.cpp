// The decode driver with the submode channel decoders.
#include "zelcore/legacy_decoder.hpp"

#include "zelcore/channel_decoder.hpp"
#include "zelcore/legacy_decoder_driver.hpp"

namespace zelcore {

std::int64_t legacy_decode(DecodeState const &state, events::Callback callback)
{
    return detail::drive<detail::ChannelDecoder>(state, callback);
}

} // namespace zelcore
