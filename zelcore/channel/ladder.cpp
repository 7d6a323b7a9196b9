/*
 * Renders a frame's bits as text and accepts the frame once a varicode unpacker gets something out
 * of it.
 */
#include "zelcore/channel/ladder.hpp"

#include "zelcore/protocol/varicode.hpp"

#include <string>

namespace zelcore::detail {

bool frame_readable(MessageBits const &bits)
{
    const std::string text = decoder::decode_message(bits);
    namespace vc = zelcore::protocol::varicode;
    // With bit 72 set, the fast data unpacker alone decides; otherwise one success among the four
    // below is enough.
    if (bits[72])
        return !vc::unpack_fast_data_message(text).empty();
    if (!vc::unpack_data_message(text).empty())
        return true;
    // A result of size one counts as unreadable here, as for compound messages.
    if (vc::unpack_heartbeat_message(text, nullptr, nullptr, nullptr).size() > 1)
        return true;
    if (vc::unpack_compound_message(text, nullptr, nullptr, nullptr).size() > 1)
        return true;
    return !vc::unpack_directed_message(text, nullptr).empty();
}

} // namespace zelcore::detail
