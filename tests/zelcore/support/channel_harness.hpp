#pragma once
// Builds decode requests holding synthetic ZEL frames for the channel decoder tests.
#include "support/zel_signal.hpp"
#include "zelcore/channel_decoder.hpp"
#include "zelcore/decoder/costas.hpp"
#include "zelcore/decoder/decode_state.hpp"
#include "zelcore/events.hpp"
#include "zelcore/legacy_encode.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace zeltest {

struct SubmodeInfo
{
    int submode; // event submode number
    int index;   // position in DecodeState::starts / sizes
    int nsps;
    int period;      // s
    double delay;    // start delay, s
    int costas_type; // 0 Normal, 1 others
};

inline constexpr SubmodeInfo kNormal{0, 0, 1920, 15, 0.5, 0};
inline constexpr SubmodeInfo kFast{1, 1, 1200, 10, 0.2, 1};
inline constexpr SubmodeInfo kTurbo{2, 2, 600, 6, 0.1, 1};
inline constexpr SubmodeInfo kSlow{4, 3, 3840, 30, 0.5, 1};
inline constexpr SubmodeInfo kUltra{8, 4, 384, 4, 0.1, 1};

struct Sent
{
    std::string text;
    int type = 0;
    double frequency = 0; // Hz of tone 0
    double dt = 0;        // s from the nominal frame start
};

inline std::array<int, 79> encode(SubmodeInfo const &m, std::string const &text, int type)
{
    std::array<int, 79> tones{};
    zelcore::legacy_encode(type, *zelcore::protocol::costas(static_cast<zelcore::protocol::CostasType>(m.costas_type)),
                           text.c_str(), tones.data());
    return tones;
}

// A random frame text that the decoder accepts as readable.
inline std::string readable_text(std::mt19937_64 &rng, int type)
{
    for (;;) {
        std::string t = random_text(rng);
        std::array<int, 79> tones{};
        zelcore::legacy_encode(type, *zelcore::protocol::costas(zelcore::protocol::kCostasNormal), t.c_str(),
                               tones.data());
        if (zelcore::detail::frame_readable(frame_bits(tones)))
            return t;
    }
}

// Adds one frame of submode `m` to `ring`; the period begins at ring sample `period_start`.
inline void add_frame(std::vector<double> &ring, SubmodeInfo const &m, long period_start, Sent const &s,
                      double amplitude, double phase, double drift = 0, int first_symbol = 0)
{
    Fsk f;
    f.tones = encode(m, s.text, s.type);
    f.nsps = m.nsps;
    f.frequency = s.frequency;
    f.amplitude = amplitude;
    f.start = static_cast<double>(period_start) + (m.delay + s.dt) * kRate;
    f.phase = phase;
    f.drift = drift;
    f.first_symbol = first_symbol;
    add_fsk(ring, f);
}

inline zelcore::DecodeState make_state(std::vector<std::int16_t> samples, SubmodeInfo const &m, int start)
{
    zelcore::DecodeState st;
    st.samples = std::move(samples);
    st.utc = 120000;
    st.frequency = 1500;
    st.low_frequency = 0;
    st.high_frequency = 5000;
    st.starts.fill(0);
    st.sizes.fill(0);
    st.starts[m.index] = start;
    st.sizes[m.index] = m.period * kRate;
    st.nsubmodes = 1 << m.index;
    return st;
}

// One attempt record of decoder D with its options, callback and long-try budget.
template <class D>
struct AttemptRig
{
    typename D::AttemptOptions options{};
    zelcore::events::Callback callback = [](zelcore::events::Variant const &) {};
    int budget = 32;
    std::unique_ptr<typename D::Attempt> attempt = std::make_unique<typename D::Attempt>();

    typename D::Attempt &reset(float freq, float dt, bool events = false)
    {
        attempt->reset(&options, events, &budget, &callback, freq, dt);
        return *attempt;
    }
};

// Collects the events of a decode.
struct Recorder
{
    std::vector<zelcore::events::Decoded> decoded;
    std::vector<zelcore::events::SyncState> syncs;
    zelcore::events::Callback callback()
    {
        return [this](zelcore::events::Variant const &v) {
            if (auto d = std::get_if<zelcore::events::Decoded>(&v))
                decoded.push_back(*d);
            else if (auto s = std::get_if<zelcore::events::SyncState>(&v))
                syncs.push_back(*s);
        };
    }
};

} // namespace zeltest

namespace zeltest {

// The text of a directed frame: sender and recipient 28-bit callsigns, command code, number.
inline std::string directed_text(std::uint32_t from, std::uint32_t to, int command, int number)
{
    std::array<int, 72> bits{};
    auto put = [&](int at, int count, std::uint64_t v) {
        for (int i = 0; i < count; ++i)
            bits[at + i] = static_cast<int>((v >> (count - 1 - i)) & 1);
    };
    put(0, 3, 3);
    put(3, 28, from & 0x0FFFFFFF);
    put(31, 28, to & 0x0FFFFFFF);
    put(59, 5, static_cast<std::uint64_t>(command));
    put(64, 1, (from >> 28) & 1);
    put(65, 1, (to >> 28) & 1);
    put(66, 6, static_cast<std::uint64_t>(number));
    static const char *alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-+";
    std::string text;
    for (int c = 0; c < 12; ++c) {
        int v = 0;
        for (int b = 0; b < 6; ++b)
            v = 2 * v + bits[6 * c + b];
        text.push_back(alphabet[v]);
    }
    return text;
}

} // namespace zeltest
