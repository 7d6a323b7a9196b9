// The five channel decoders, instantiated once for the core.
#include "zelcore/channel_decoder.hpp"

namespace zelcore::detail {

template class ChannelDecoder<decoder::data::NormalProfile>;
template class ChannelDecoder<decoder::data::FastProfile>;
template class ChannelDecoder<decoder::data::TurboProfile>;
template class ChannelDecoder<decoder::data::SlowProfile>;
template class ChannelDecoder<decoder::data::UltraProfile>;

} // namespace zelcore::detail
