#pragma once
// The decode driver over a family of per-submode decoders. legacy_decode instantiates it with
// the channel decoders; tests instantiate it with stand-ins that plant events.
//
// Requirements on Decoder<Profile>: default constructible, and
//   std::uint64_t decode_period(DecodeState const&, events::Callback const&, int start, int count)
#include "zelcore/channel/profiles.hpp"
#include "zelcore/decoder/decode_state.hpp"
#include "zelcore/events.hpp"

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace zelcore::detail {

inline constexpr std::size_t kDecoderAlignment = 64;

template <typename T>
struct AlignedDelete
{
    void operator()(T *p) const
    {
        p->~T();
        ::operator delete (static_cast<void *>(p), std::align_val_t{kDecoderAlignment});
    }
};

template <typename T>
using AlignedPtr = std::unique_ptr<T, AlignedDelete<T>>;

// Heap object with 64-byte alignment; the memory is freed again if construction throws.
template <typename T>
AlignedPtr<T> make_aligned()
{
    void *raw = ::operator new (sizeof(T), std::align_val_t{kDecoderAlignment});
    try {
        return AlignedPtr<T>(new (raw) T());
    } catch (...) {
        ::operator delete (raw, std::align_val_t{kDecoderAlignment});
        throw;
    }
}

// This thread's decoder of one profile, released at thread exit.
template <template <typename> class Decoder, typename Profile>
AlignedPtr<Decoder<Profile>> &thread_decoder()
{
    thread_local AlignedPtr<Decoder<Profile>> decoder;
    return decoder;
}

template <template <typename> class Decoder, typename Profile>
std::int64_t drive_window(DecodeState const &state, events::Callback const &callback)
{
    // Window fields are in submode order 0, 1, 2, 4, 8; the mask bit number is that index.
    constexpr int index = Profile::mask_bit;
    constexpr int nmax = Profile::period * 12000;
    int start = state.starts[index];
    int count = state.sizes[index];

    auto &owned = thread_decoder<Decoder, Profile>();
    if (!owned)
        owned = make_aligned<Decoder<Profile>>();

    // decode_period may always call this; it drops events when the caller gave none.
    const events::Callback forward = [&callback](events::Variant const &event) {
        if (callback)
            callback(event);
    };

    if (start < 0)
        start = 0;
    if (count > nmax)
        count = nmax;
    if (start > kRingSamples - 1 || count <= 0)
        return 0;

    if (state.sync_events && callback)
        callback(events::SyncStart{start, count});
    return static_cast<std::int64_t>(owned->decode_period(state, forward, start, count));
}

template <template <typename> class Decoder>
std::int64_t drive(DecodeState const &state, events::Callback const &callback)
{
    using namespace decoder::data;
    const std::int32_t mask = state.nsubmodes;
    if (callback)
        callback(events::DecodeStarted{mask});

    std::int64_t total = 0;
    if (mask & 0x10)
        total += drive_window<Decoder, UltraProfile>(state, callback);
    if (mask & 0x08)
        total += drive_window<Decoder, SlowProfile>(state, callback);
    if (mask & 0x04)
        total += drive_window<Decoder, TurboProfile>(state, callback);
    if (mask & 0x02)
        total += drive_window<Decoder, FastProfile>(state, callback);
    if (mask & 0x01)
        total += drive_window<Decoder, NormalProfile>(state, callback);

    if (callback)
        callback(events::DecodeFinished{total});
    return total;
}

} // namespace zelcore::detail
