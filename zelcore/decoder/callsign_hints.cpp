// Callsign hints: merging heard stations and passing the recent ones to a decode pass.
#include "zelcore/decoder/callsign_hints.hpp"

#include "zelcore/protocol/varicode.hpp"
#include "zelcore/protocol/varicode_tables.hpp"

#include <cmath>
#include <limits>

namespace zelcore {

namespace {

namespace vc = protocol::varicode;

// Decoded frames enter through note, which files what it extracts into three deques: call numbers,
// 50-bit values and whole 12-character frames. A repeat replaces its older entry and moves to the
// front, so each deque runs from the latest heard to the oldest. Before a decode pass, fill drops
// aged entries from the back and copies a limited number from the front into the decode state. The
// deques are shared under one mutex.
constexpr auto kCallWindow = std::chrono::seconds(600);
constexpr auto kFrameWindow = std::chrono::seconds(3600);
constexpr std::size_t kCallsPassed = 32;
constexpr std::size_t kFramesPassed = 150;
constexpr std::size_t kFramesStored = 600;
constexpr std::uint32_t kCallNumberMask = (1u << 28) - 1;

template <typename Entry, typename SameKey>
void merge(std::deque<Entry> &queue, Entry entry, int submode, SameKey same)
{
    // The old entry's per-submode history must be copied before the erase below discards it.
    for (auto const &e : queue)
        if (same(e)) {
            entry.last_heard = e.last_heard;
            entry.submodes = e.submodes;
        }
    // The range check protects the array index and the shift; an entry with another submode is
    // still queued, but gains no mask bit.
    if (submode >= 0 && submode <= 8) {
        entry.last_heard[submode] = entry.when;
        entry.submodes |= 1u << submode;
    }
    std::erase_if(queue, same);
    queue.push_front(std::move(entry));
}

// An entry can be recent while some of its submodes are not: heard 700 s ago in submode 0 and 100
// s ago in submode 1, it gives mask 2 under a 600 s cutoff.
template <typename Entry>
std::uint32_t recent_mask(Entry const &e, CallsignHints::TimePoint cutoff)
{
    std::uint32_t mask = 0;
    for (int n = 0; n <= 8; ++n)
        if ((e.submodes >> n & 1u) && e.last_heard[n] >= cutoff)
            mask |= 1u << n;
    return mask;
}

// Stops at the first recent entry from the back, so it relies on merge putting the newest in
// front.
template <typename Entry>
void prune(std::deque<Entry> &queue, CallsignHints::TimePoint cutoff)
{
    while (!queue.empty() && queue.back().when < cutoff)
        queue.pop_back();
}

} // namespace

void CallsignHints::note(events::Decoded const &decoded, TimePoint now, std::int64_t drift_ms)
{
    if ((decoded.type & 4) || decoded.data.size() < 12)
        return;

    std::uint8_t rem = 0;
    const std::uint64_t v = vc::unpack72bits(decoded.data, &rem);
    const unsigned kind = static_cast<unsigned>(v >> 61);

    std::uint32_t number = 0;
    bool portable = false;
    // The top three bits are the kind; here the 28-bit number sits directly below them, in bits 33
    // to 60.
    if (kind == 3) {
        number = static_cast<std::uint32_t>(v >> 33) & kCallNumberMask;
        portable = (rem >> 7) & 1u;
    } else if (kind <= 2) {
        unsigned char k = 0;
        unsigned short num = 0;
        unsigned char extra = 0;
        const auto parts = vc::unpack_compound_frame(decoded.data, &k, &num, &extra);
        if (parts.empty() || parts.front().empty())
            return;
        if (k == 0 && !(num & 0x8000))
            note_heartbeat(decoded.data.substr(0, 12), now, decoded.submode);
        if (vc::is_compound_callsign(parts.front())) {
            // Takes bits 11 to 60, the 50 bits just below the kind. A compound callsign never
            // reaches the call-number queue.
            if (k <= 1)
                note_text((v >> 11) & ((std::uint64_t{1} << 50) - 1), now, decoded.dt, drift_ms, decoded.submode);
            return;
        }
        number = vc::pack_callsign(parts.front(), &portable);
    } else {
        return; // data frames
    }

    if (number == 0 || number >= vc::tables::nbasecall)
        return;
    Heard entry;
    // The portable flag sits in bit 28, above the number. Merging compares the number alone, so
    // the latest flag wins.
    entry.call = number | (portable ? 1u << 28 : 0u);
    entry.when = now;
    // Stored without the drift, which fill adds back at its current value: 0.5 s heard at 200 ms
    // drift is kept as 0.3 and passed as 0.8 at 500 ms.
    entry.dt = decoded.dt - static_cast<float>(drift_ms) / 1000.0f;
    // Locked only here because note_heartbeat and note_text take the same mutex themselves.
    std::lock_guard lock(mutex);
    merge(heard, std::move(entry), decoded.submode,
          [number](Heard const &e) { return (e.call & kCallNumberMask) == number; });
}

void CallsignHints::note_heartbeat(std::string frame, TimePoint now, int submode)
{
    std::lock_guard lock(mutex);
    HeardFrame entry;
    entry.frame = std::move(frame);
    entry.when = now;
    // The key is a copy because merge moves the entry's string away while the lambda still
    // compares against it.
    const std::string key = entry.frame;
    merge(frames, std::move(entry), submode, [&key](HeardFrame const &e) { return e.frame == key; });
    // One pop is enough, since a merge grows the queue by at most one.
    if (frames.size() > kFramesStored)
        frames.pop_back();
}

void CallsignHints::note_text(std::uint64_t value, TimePoint now, float dt, std::int64_t drift_ms, int submode)
{
    if (value == 0)
        return;
    std::lock_guard lock(mutex);
    HeardText entry;
    entry.value = value;
    entry.when = now;
    entry.dt = dt - static_cast<float>(drift_ms) / 1000.0f;
    merge(texts, std::move(entry), submode, [value](HeardText const &e) { return e.value == value; });
}

// Expects state.drift_ms to be set already. The call, time and mask lists are parallel, so index i
// means the same station in each.
void CallsignHints::fill(DecodeState &state, TimePoint now)
{
    std::lock_guard lock(mutex);
    const float drift_s = static_cast<float>(state.drift_ms) / 1000.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();

    const TimePoint call_cutoff = now - kCallWindow;
    prune(heard, call_cutoff);
    state.my_call = my_call;
    state.heard_calls.clear();
    state.heard_call_dts.clear();
    state.heard_call_masks.clear();
    for (std::size_t i = 0; i < heard.size() && i < kCallsPassed; ++i) {
        state.heard_calls.push_back(heard[i].call);
        // A time that is not finite becomes NaN rather than being skipped, which keeps the lists
        // aligned.
        state.heard_call_dts.push_back(std::isfinite(heard[i].dt) ? heard[i].dt + drift_s : nan);
        state.heard_call_masks.push_back(recent_mask(heard[i], call_cutoff));
    }

    prune(texts, call_cutoff);
    state.heard_texts.clear();
    state.heard_text_dts.clear();
    state.heard_text_masks.clear();
    for (std::size_t i = 0; i < texts.size() && i < kCallsPassed; ++i) {
        state.heard_texts.push_back(texts[i].value);
        state.heard_text_dts.push_back(std::isfinite(texts[i].dt) ? texts[i].dt + drift_s : nan);
        state.heard_text_masks.push_back(recent_mask(texts[i], call_cutoff));
    }

    const TimePoint frame_cutoff = now - kFrameWindow;
    prune(frames, frame_cutoff);
    state.heard_frames.clear();
    state.heard_frame_masks.clear();
    for (std::size_t i = 0; i < frames.size() && i < kFramesPassed; ++i) {
        state.heard_frames.push_back(frames[i].frame);
        state.heard_frame_masks.push_back(recent_mask(frames[i], frame_cutoff));
    }
}

} // namespace zelcore
