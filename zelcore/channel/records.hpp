#pragma once
// The records the stages of the channel decoder hand each other: sync candidates, decoded
// frames, the rounds of a period, and the attempt record that one decode attempt fills stage by
// stage (fine sync, symbol spectra, metrics, ladder, SNR).
#include "zelcore/decoder/ldpc.hpp"
#include "zelcore/events.hpp"

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelcore::detail {

using cfloat = std::complex<float>;

// |re + i im| with the bits of std::hypot and std::abs on cfloat (the C library rounds the sum
// of squares taken in double, as here), inline and vectorisable instead of a library call.
// Infinite or NaN parts go to std::hypot for its special cases.
inline float magnitude(float re, float im)
{
    if (!std::isfinite(re) || !std::isfinite(im))
        return std::hypot(re, im);
    const double r = re, i = im;
    return static_cast<float>(std::sqrt(r * r + i * i));
}

inline float magnitude(cfloat z) { return magnitude(z.real(), z.imag()); }

// a * b as the operator computes it for finite values, without its check for a NaN result and
// the recovery of infinities after it (the decoder's values are finite).
inline cfloat times(cfloat a, cfloat b)
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// magnitude() of n values, two at a time where the processor has double-precision vectors: the
// same sums of squares in double and the correctly rounded root, so the very same bits.
inline void magnitudes(cfloat const *z, float *out, int n)
{
    int k = 0;
#if defined(__SSE2__)
    for (; k + 2 <= n; k += 2) {
        const float re0 = z[k].real(), im0 = z[k].imag(), re1 = z[k + 1].real(), im1 = z[k + 1].imag();
        if (!(std::isfinite(re0) && std::isfinite(im0) && std::isfinite(re1) && std::isfinite(im1))) {
            out[k] = magnitude(re0, im0);
            out[k + 1] = magnitude(re1, im1);
            continue;
        }
        const __m128d re = _mm_set_pd(re1, re0), im = _mm_set_pd(im1, im0);
        const __m128 root = _mm_cvtpd_ps(_mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(re, re), _mm_mul_pd(im, im))));
        out[k] = _mm_cvtss_f32(root);
        out[k + 1] = _mm_cvtss_f32(_mm_shuffle_ps(root, root, 1));
    }
#endif
    for (; k < n; ++k)
        out[k] = magnitude(z[k]);
}

using decoder::CodewordBits;
using decoder::Llr;
using decoder::MessageBits;
using decoder::SymbolMetrics;

inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kMinusInf = -std::numeric_limits<float>::infinity();

// Nearest integer, halves away from zero.
inline int round_int(float x) { return static_cast<int>(std::lroundf(x)); }

// Frame symbol of data symbol k (0..57): the data follow the first and second Costas arrays.
inline constexpr int data_symbol(int k) { return k <= 28 ? k + 7 : k + 14; }

// `count` bits from bit `from` as one number, first bit most significant.
inline std::uint64_t field(MessageBits const &bits, int from, int count)
{
    std::uint64_t v = 0;
    for (int i = 0; i < count; ++i)
        v = (v << 1) | (bits[from + i] ? 1u : 0u);
    return v;
}

// Frame-type bits 72..74 as one number (4, 2, 1).
inline int frame_type_bits(MessageBits const &bits)
{
    return 4 * (bits[72] != 0) + 2 * (bits[73] != 0) + (bits[74] != 0);
}

// One sync candidate of the candidate search.
struct Candidate
{
    float freq = 0.0f; // Hz of tone 0
    float dt = 0.0f;   // s from the nominal frame start (period start plus start delay)
    float sync = 0.0f; // Costas score over the period's 40th-percentile score
};

// A decoded frame as the key of a period's reported frames.
struct Frame
{
    int type_bits = 0; // 4 fast data, 2 last frame, 1 first frame
    std::string text;  // the 12 frame characters

    bool operator==(Frame const &) const = default;

    struct Hash
    {
        std::size_t operator()(Frame const &f) const
        {
            const std::uint64_t s = static_cast<std::uint64_t>(static_cast<std::int64_t>(f.type_bits));
            const std::uint64_t h = std::hash<std::string>{}(f.text);
            return static_cast<std::size_t>(s ^ (h + 0x9e3779b9ull + (s << 6) + (s >> 2)));
        }
    };
};

using Spot = std::pair<float, float>;        // frequency Hz, time offset s
using Pattern = std::array<std::int8_t, 87>; // a-priori frame bits: 0, 1 or -1 (open)

// The rounds of a period, in the order they run.
enum class Round : int {
    search = 0,
    weak_search = 1,
    resubtract = 2,
    hinted_spots = 3,
    answered_spots = 4,
    answer_spots = 5,
    heard_spots = 6,
    hinted_search = 7,
    directed_spots = 8,
};

// What kind of attempt to make: the round, the step of the search pass (0 first try, 1 wide
// re-fit, 2 normalised, 3 amplitude-weighted) and whether a decode is subtracted.
struct AttemptOptions
{
    Round round = Round::search;
    int step = 0;
    bool subtract = false;
    int carry_shift = 0; // step 1 ends when it lands on the first try's shift and tweak
    float carry_tweak = 0.0f;
};

// Everything an attempt computes; zeroed before each attempt.
struct AttemptWork
{
    float xbase = 0.0f; // noise reference of the candidate's baseline bin
    // Fine sync.
    int start = 0;
    int shift = 0;
    float fine_dt = 0.0f;
    float tweak = 0.0f;
    int searched_shift = 0; // shift and tweak as the sync search left them, before refinement
    float searched_tweak = 0.0f;
    float fine_sync = 0.0f;
    // Symbol spectra.
    float tone_mag[8][79] = {};
    cfloat tone_bin[8][79] = {};
    float below_power[79] = {};
    float above_power[79] = {};
    int costas_count = 0;
    int measured_symbols = 0; // symbols wholly inside the decode window and the usable baseband
    // Metrics and soft bits.
    float data_mag[8][58] = {};
    float llr_scale = 0.0f;
    Llr peak_llr{};
    Llr log_peak_llr{};
    Llr base_llr{};
    Llr block3_llr{};
    Llr block2_llr{};
    Llr spread_llr{};
    SymbolMetrics spread_metrics{}; // [58][8], entry 8*m + t
    bool spread_tried = false;
    bool spread_ready = false;
    float spread_ratio = 0.0f;
    int spread_costas_hits = 0;
    // Decoded bits.
    MessageBits bits{};
    CodewordBits codeword{};
};

struct Attempt : AttemptWork
{
    const AttemptOptions *options = nullptr;
    bool sync_events = false;
    int *long_bp_budget = nullptr;
    const events::Callback *callback = nullptr;
    float frequency = 0.0f;
    float dt = 0.0f;
    int errors = -1;
    float snr = 0.0f;
    bool synced = false;
    int weak_symbols = 0;
    int strong_symbols = 0;
    bool likelihood_tried = false;

    void reset(const AttemptOptions *opts, bool events, int *budget, const events::Callback *cb, float freq, float time)
    {
        static_cast<AttemptWork &>(*this) = AttemptWork{};
        options = opts;
        sync_events = events;
        long_bp_budget = budget;
        callback = cb;
        frequency = freq;
        dt = time;
        errors = -1;
        snr = 0.0f;
        synced = false;
        weak_symbols = 0;
        strong_symbols = 0;
        likelihood_tried = false;
    }
};

// Sends the candidate event (kind 0) of a synchronised attempt.
inline void send_candidate(Attempt const &a, int submode)
{
    events::SyncState s;
    s.type = 0;
    s.submode = submode;
    s.frequency = a.frequency;
    s.dt = a.dt;
    s.sync.count = a.costas_count;
    (*a.callback)(events::Variant(s));
}

} // namespace zelcore::detail
