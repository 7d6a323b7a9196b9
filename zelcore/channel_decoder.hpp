#pragma once
// Submode channel decoder: finds, synchronises, measures and decodes the ZEL signals of one
// receive period of one submode, reports each new frame and subtracts decoded signals so that
// weaker ones beneath them become decodable.
//
// Internal to the decoder core. legacy_decode is the only production caller; the template is
// in a header so that tests can instantiate one profile directly.
#include "zelcore/channel_decoder_profile.hpp"
#include "zelcore/decoder/costas.hpp"
#include "zelcore/decoder/decode_state.hpp"
#include "zelcore/decoder/ldpc.hpp"
#include "zelcore/events.hpp"
#include "zelcore/fft.hpp"
#include "zelcore/legacy_encode.hpp"

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zelcore::detail {

using cfloat = std::complex<float>;
using decoder::CodewordBits;
using decoder::Llr;
using decoder::MessageBits;
using decoder::SymbolMetrics;

inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kMinusInf = -std::numeric_limits<float>::infinity();

// Nearest integer, halves away from zero.
inline int round_int(float x) { return static_cast<int>(std::lroundf(x)); }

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

// The three bit ratios of data symbol `symbol` from its eight tone metrics (log-sum-exp of
// the tones carrying a 1 against those carrying a 0, clamped to +-20).
void soft_bit_metrics(std::array<double, 8> const &metrics, double reference, Llr &llr, int symbol);

// Whether the frame's text unpacks as a message of the kind its bits announce.
bool frame_readable(MessageBits const &bits);

// Frame-type bits 72..74 as one number (4, 2, 1).
inline int frame_type_bits(MessageBits const &bits)
{
    return 4 * (bits[72] != 0) + 2 * (bits[73] != 0) + (bits[74] != 0);
}

template <class Profile>
class ChannelDecoder
{
public:
    // ---- Profile constants -------------------------------------------------------------
    static constexpr int SUBMODE = Profile::submode;
    static constexpr int NSPS = Profile::nsps;
    static constexpr int P6 = Profile::symbol_samples;
    static constexpr int NDD = Profile::ndd;
    static constexpr int P8 = Profile::lag_range;
    static constexpr int NMAX = Profile::period * 12000;
    static constexpr int NFFT1 = NSPS * NDD;
    static constexpr int NSTEP = NSPS / 4;
    static constexpr int NHSYM = NMAX / NSTEP - 3;
    static constexpr int NDOWN = NSPS / P6;
    static constexpr int NBASE = NDD * P6;
    static constexpr bool kFitCandidate = SUBMODE == 0 || SUBMODE == 4; // Normal, Slow
    static constexpr bool kResubtract = SUBMODE == 0 || SUBMODE == 1 || SUBMODE == 4;
    // Baseband samples the correlation, correction and symbol spectra may use. Ultra and Slow
    // use one frame length; ZELCORE_FULL_BASEBAND (a benchmark variant) lets them use it all.
#ifdef ZELCORE_FULL_BASEBAND
    static constexpr int NUSE = SUBMODE == 0 ? 2812 : NBASE;
#else
    static constexpr int NUSE = SUBMODE == 0 ? 2812 : (SUBMODE == 1 || SUBMODE == 2) ? NBASE : 79 * P6;
#endif
    static constexpr float FBASE = 12000.0f / NDOWN;
    static constexpr float SPACING = 12000.0f / NSPS;
    static constexpr float DF = 12000.0f / (2 * NSPS); // search spectrum bin
    static constexpr float DF1 = 12000.0f / NFFT1;     // period spectrum bin
    static constexpr float START_DELAY = Profile::start_delay / 10.0f;
    static constexpr float BASELINE_OFFSET = Profile::baseline_offset / 10.0f;
    static constexpr float STEP_SECONDS = NSTEP / 12000.0f;
    static constexpr int J0 = Profile::start_delay * 1200 / NSTEP;
    static constexpr int FILTER_WIDTH = (SUBMODE == 2 || SUBMODE == 8) ? 1400 : 3 * NSPS;
    static constexpr int RESUBTRACT_WIDTH = 1400;
    static constexpr int kMaxCandidates = 300;
    static constexpr std::uint32_t kHeardMask = 1u << SUBMODE;

    // Merge distances of the candidate picking.
    static constexpr float MERGE_DF = SUBMODE == 0   ? 4.0f
                                      : SUBMODE == 1 ? 8.0f
                                      : SUBMODE == 2 ? 12.0f
                                      : SUBMODE == 4 ? 2.0f
                                                     : 20.0f;
    static constexpr float MERGE_DT = NSPS / 12000.0f;

    static_assert(NBASE <= 3200);
    static_assert(P6 >= 9, "symbol transform must hold tone 8");

    // ---- Static tables -------------------------------------------------------------------
    inline static const protocol::CostasArrays *const kCostas =
        protocol::costas(static_cast<protocol::CostasType>(Profile::costas_type));

    static std::array<float, 2 * (NDD + 1)> make_taper()
    {
        std::array<float, 2 * (NDD + 1)> t{};
        for (int i = 0; i <= NDD; ++i) {
            const float a = std::cos(static_cast<float>(i) * 3.14159265f / static_cast<float>(NDD));
            t[i] = (1.0f - a) * 0.5f;
            t[NDD + 1 + i] = (1.0f + a) * 0.5f;
        }
        return t;
    }
    inline static const std::array<float, 2 * (NDD + 1)> kTaper = make_taper();

    // ---- Records -------------------------------------------------------------------------
    enum class Round : int {
        search = 0,
        weak_search = 1,
        resubtract = 2,
        hinted_spots = 3,
        answered_spots = 4,
        answer_spots = 5,
        heard_spots = 6,
    };

    struct AttemptOptions
    {
        Round round = Round::search;
        int step = 0;
        bool subtract = false;
        int carry_shift = 0;
        float carry_tweak = 0.0f;
    };

    // Everything an attempt computes; zeroed before each attempt.
    struct AttemptWork
    {
        float xbase = 0.0f;
        int start = 0;
        int shift = 0;
        float fine_dt = 0.0f;
        float tweak = 0.0f;
        float fine_sync = 0.0f;
        float tone_mag[8][79] = {};
        cfloat tone_bin[8][79] = {};
        float below_power[79] = {};
        float above_power[79] = {};
        int costas_count = 0;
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

        void reset(const AttemptOptions *opts, bool events, int *budget, const events::Callback *cb, float freq,
                   float time)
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

    struct Reported
    {
        float freq = 0.0f;
        float dt = 0.0f; // s from the period's first sample, start delay included
        std::string text;
    };

    struct Subtracted
    {
        float freq = 0.0f;
        float dt = 0.0f;
        std::array<int, 79> tones{};
        std::size_t start = 0;
        std::vector<float> waveform;
        float snr = 0.0f;
    };

    using Spot = std::pair<float, float>;        // frequency Hz, time offset s
    using Pattern = std::array<std::int8_t, 87>; // a-priori frame bits: 0, 1 or -1 (open)

    struct Period
    {
        const DecodeState *state = nullptr;
        const events::Callback *callback = nullptr;
        std::unordered_map<Frame, int, Frame::Hash> frames;
        std::vector<Spot> strong_spots;
        std::vector<Spot> weak_spots;
        int long_bp_budget = 32;
    };

    // The result of the latest attempt at a candidate that counts.
    struct Kept
    {
        std::optional<Frame> frame;
        float frequency = 0.0f;
        float dt = 0.0f;
        int errors = -1;
        float snr = 0.0f;
        MessageBits bits{};
        bool synced = false;
        int shift = 0;
        float tweak = 0.0f;
        int costas_count = 0;
        int weak_symbols = 0;
        int strong_symbols = 0;
    };

    // ---- Members (declaration order as the object lays them out) ---------------------------
    std::vector<std::array<float, 174>> heard_codewords;
    std::vector<Reported> reported;
    std::vector<Subtracted> subtracted;
    std::vector<std::array<std::int8_t, 87>> hint_patterns;
    std::vector<std::uint32_t> hint_calls;
    std::vector<std::pair<std::uint32_t, float>> call_offsets;
    std::vector<std::pair<std::uint64_t, float>> text_offsets;
    bool deep = false;
    std::vector<std::array<std::int8_t, 87>> answered_patterns;
    std::vector<std::uint32_t> answered_calls;
    std::vector<std::array<std::int8_t, 87>> answer_patterns;
    std::array<float, 2 * NSPS> window{};
    std::array<std::array<std::array<cfloat, P6>, 7>, 3> costas_waves{};
    alignas(64) std::array<cfloat, P6> symbol_fft{};
    alignas(64) std::array<cfloat, NMAX> subtract_filter{};
    alignas(64) std::array<cfloat, NMAX> resubtract_filter{};
    alignas(64) std::array<cfloat, NMAX> subtract_work{};
    alignas(64) std::array<cfloat, NFFT1 / 2 + 1> period_spectrum{};
    alignas(64) std::array<cfloat, NSPS + 1> search_fft{};
    alignas(64) std::array<cfloat, 3200> baseband{};
    alignas(64) std::array<float, NMAX> samples{};
    std::vector<float> padded_samples;
    std::array<float, NSPS * NHSYM> spectra{}; // bin-major: spectra[b * NHSYM + j]
    std::array<float, NSPS> baseline{};
    alignas(64) std::array<float, 2 * NSPS> windowed{};
    double fit_nodes[6];
    double fit_levels[6];
    double fit_matrix[6][6];
    double fit_coeffs[6];
    // Work buffer of the wide spread measurement (Normal and Slow).
    alignas(64) std::array<cfloat, 3200> wide_baseband{};

    // FFT plans, made once in the constructor before the subtraction filters are filled.
    std::unique_ptr<fft::RealForward> search_plan;
    std::unique_ptr<fft::RealForward> period_plan;
    std::unique_ptr<fft::Complex> baseband_plan;
    std::unique_ptr<fft::Complex> symbol_plan;
    std::unique_ptr<fft::Complex> subtract_forward_plan;
    std::unique_ptr<fft::Complex> subtract_backward_plan;

    // ---- Construction ----------------------------------------------------------------------
    ChannelDecoder()
    {
        padded_samples.assign(NFFT1, 0.0f);
        phasor_cache.reserve(64);

        search_plan = std::make_unique<fft::RealForward>(2 * NSPS, windowed.data(), search_fft.data());
        period_plan = std::make_unique<fft::RealForward>(NFFT1, padded_samples.data(), period_spectrum.data());
        baseband_plan = std::make_unique<fft::Complex>(NBASE, baseband.data(), baseband.data(), false);
        symbol_plan = std::make_unique<fft::Complex>(P6, symbol_fft.data(), symbol_fft.data(), true);
        subtract_forward_plan = std::make_unique<fft::Complex>(NMAX, subtract_work.data(), subtract_work.data(), true);
        subtract_backward_plan =
            std::make_unique<fft::Complex>(NMAX, subtract_work.data(), subtract_work.data(), false);

        // Scaled Blackman-Nuttall window, terms added with compensated summation.
        constexpr int N = 2 * NSPS;
        float sum = 0.0f;
        for (int i = 0; i < N; ++i) {
            const float fi = static_cast<float>(i);
            const float terms[4] = {0.3635819f, -0.4891775f * std::cos(fi * (2.0f * 3.14159265f) / N),
                                    0.1365995f * std::cos(fi * (4.0f * 3.14159265f) / N),
                                    -0.0106411f * std::cos(fi * (6.0f * 3.14159265f) / N)};
            float s = 0.0f, c = 0.0f;
            for (float term : terms) {
                const float y = term - c;
                const float t = s + y;
                c = (t - s) - y;
                s = t;
            }
            window[i] = s;
            sum += s;
        }
        const float scale = static_cast<float>(N) / (300.0f * sum);
        for (float &w : window)
            w *= scale;

        // Unit phasors of each Costas tone over one downsampled symbol.
        for (int a = 0; a < 3; ++a) {
            for (int j = 0; j < 7; ++j) {
                const float dphi = static_cast<float>((*kCostas)[a][j]) * kTwoPi / static_cast<float>(P6);
                float phase = 0.0f;
                for (int n = 0; n < P6; ++n) {
                    costas_waves[a][j][n] = cfloat(std::cos(phase), std::sin(phase));
                    phase = std::fmod(phase + dphi, kTwoPi);
                }
            }
        }

        build_subtraction_filter(FILTER_WIDTH, subtract_filter);
        build_subtraction_filter(RESUBTRACT_WIDTH, resubtract_filter);
    }

    ChannelDecoder(ChannelDecoder const &) = delete;
    ChannelDecoder &operator=(ChannelDecoder const &) = delete;

    // ---- Per-period driver -----------------------------------------------------------------
    std::uint64_t decode_period(DecodeState const &state, events::Callback const &callback, int start, int count)
    {
        load_samples(state, start, count);

        reported.clear();
        subtracted.clear();
        answered_patterns.clear();
        answered_calls.clear();
        hint_patterns.clear();
        call_offsets.clear();
        hint_calls.clear();
        text_offsets.clear();
        setup_hints(state);
        deep = state.deep;

        Period period;
        period.state = &state;
        period.callback = &callback;
        period.frames.max_load_factor(1.0f);
        period.long_bp_budget = 32;

        bool r = search_pass(period, Round::search, true);
        if (r) {
            r = search_pass(period, Round::search, true);
            if (r)
                search_pass(period, Round::search, false);
        }
        search_pass(period, Round::weak_search, false);

        if constexpr (kResubtract)
            resubtract_round(period);
        retry_rounds(period);

        return static_cast<std::uint64_t>(period.frames.size());
    }

    // ---- Re-subtraction round (Normal, Fast, Slow) -----------------------------------------
    // Puts the strong removed signals back, removes them again with the shorter filter and
    // tries new candidates near them; `samples` is restored afterwards.
    static constexpr float RESUBTRACT_WINDOW = 8.0f * SPACING;
    static constexpr int kResubtractAttempts = 50;

    void resubtract_round(Period &period)
    {
        auto qualifies = [](Subtracted const &r) { return r.snr >= keep_snr_min(); };
        if (std::none_of(subtracted.begin(), subtracted.end(), qualifies))
            return;
        std::vector<float> saved(samples.begin(), samples.end());

        for (auto const &r : subtracted)
            if (qualifies(r))
                for (std::size_t i = 0; i < r.waveform.size(); ++i)
                    samples[r.start + i] += r.waveform[i];
        for (auto const &r : subtracted)
            if (qualifies(r)) {
                const std::vector<cfloat> reference = make_reference(r.tones, r.freq);
                subtract_reference(reference, r.dt, resubtract_filter, nullptr);
            }

        const DecodeState &state = *period.state;
        std::vector<Candidate> candidates =
            find_candidates(state.low_frequency, state.high_frequency, 1.5f, std::numeric_limits<float>::infinity());
        std::sort(candidates.begin(), candidates.end(),
                  [](Candidate const &a, Candidate const &b) { return a.sync > b.sync; });
        prepare_baseband();

        const AttemptOptions options{Round::resubtract, 0, false, 0, 0.0f};
        auto attempt = std::make_unique<Attempt>();
        int attempts = 0;
        for (Candidate const &c : candidates) {
            if (attempts >= kResubtractAttempts)
                break;
            const bool near_signal = std::any_of(subtracted.begin(), subtracted.end(), [&](Subtracted const &r) {
                return qualifies(r) && std::fabs(r.freq - c.freq) < RESUBTRACT_WINDOW;
            });
            if (!near_signal)
                continue;
            const bool near_report = std::any_of(reported.begin(), reported.end(), [&](Reported const &r) {
                return std::fabs(r.freq - c.freq) <= 3.0f && std::fabs(r.dt - (c.dt + START_DELAY)) <= 0.1f;
            });
            if (near_report)
                continue;
            int budget = period.long_bp_budget;
            attempt->reset(&options, state.sync_events, &budget, period.callback, c.freq, c.dt);
            if (auto frame = run_steps(*attempt)) {
                if (report(period, std::move(*frame), attempt->frequency, attempt->dt, attempt->errors, attempt->snr,
                           false))
                    learn_answered_station(attempt->bits);
            }
            ++attempts;
        }

        std::copy(saved.begin(), saved.end(), samples.begin());
    }

    void load_samples(DecodeState const &state, int start, int count)
    {
        samples.fill(0.0f);
        const int ring = static_cast<int>(state.samples.size());
        if (start < 0 || start >= ring || count <= 0)
            return;
        count = std::min(count, NMAX);
        const int m = std::min(count, ring - start);
        for (int i = 0; i < m; ++i)
            samples[i] = static_cast<float>(state.samples[start + i]);
        for (int i = 0; i < count - m && i < ring; ++i)
            samples[m + i] = static_cast<float>(state.samples[i]);
    }

    // ---- Search pass -----------------------------------------------------------------------
    bool search_pass(Period &period, Round round, bool subtract)
    {
        const DecodeState &state = *period.state;
        std::vector<Candidate> candidates = round == Round::weak_search
                                                ? find_candidates(state.low_frequency, state.high_frequency, 1.2f, 1.5f)
                                                : find_candidates(state.low_frequency, state.high_frequency, 1.5f,
                                                                  std::numeric_limits<float>::infinity());
        if (candidates.empty())
            return false;

        sort_nearest_first(candidates, static_cast<float>(state.frequency));
        prepare_baseband();

        bool any = false;
        auto attempt = std::make_unique<Attempt>();
        for (Candidate const &c : candidates) {
            Kept kept;
            AttemptOptions options{round, 0, subtract, 0, 0.0f};
            attempt->reset(&options, state.sync_events, &period.long_bp_budget, period.callback, c.freq, c.dt);
            keep(kept, *attempt, run_steps(*attempt));

            if (kFitCandidate && !kept.frame && deep) {
                AttemptOptions o1{round, 1, subtract, kept.shift, kept.tweak};
                attempt->reset(&o1, state.sync_events, &period.long_bp_budget, period.callback, c.freq, c.dt);
                auto f = run_steps(*attempt);
                if (attempt->synced)
                    keep(kept, *attempt, std::move(f));
            }
            if (!kept.frame && kept.costas_count >= 14) {
                int budget = period.long_bp_budget;
                AttemptOptions o2{round, 2, subtract, 0, 0.0f};
                attempt->reset(&o2, state.sync_events, &budget, period.callback, c.freq, c.dt);
                auto f = run_steps(*attempt);
                keep(kept, *attempt, std::move(f));
            }
            if (!kept.frame && kept.weak_symbols >= 6 && kept.weak_symbols <= 60 && kept.strong_symbols >= 24 &&
                kept.costas_count >= 9) {
                int budget = period.long_bp_budget;
                AttemptOptions o3{round, 3, subtract, 0, 0.0f};
                attempt->reset(&o3, state.sync_events, &budget, period.callback, c.freq, c.dt);
                auto f = run_steps(*attempt);
                keep(kept, *attempt, std::move(f));
            }

            if (kept.frame) {
                learn_answered_station(kept.bits);
                if (report(period, std::move(*kept.frame), kept.frequency, kept.dt, kept.errors, kept.snr, true))
                    any = true;
            } else {
                if (kept.costas_count >= 9)
                    period.strong_spots.emplace_back(c.freq, c.dt);
                if (kept.costas_count >= 7)
                    period.weak_spots.emplace_back(c.freq, c.dt);
            }
        }
        return any;
    }

    static void keep(Kept &kept, Attempt const &a, std::optional<Frame> &&frame)
    {
        kept.frame = std::move(frame);
        kept.frequency = a.frequency;
        kept.dt = a.dt;
        kept.errors = a.errors;
        kept.snr = a.snr;
        kept.bits = a.bits;
        kept.synced = a.synced;
        kept.shift = a.shift;
        kept.tweak = a.tweak;
        kept.costas_count = a.costas_count;
        kept.weak_symbols = a.weak_symbols;
        kept.strong_symbols = a.strong_symbols;
    }

    // Nearest-first order around the audio offset `c`, candidates within 10 Hz first.
    static void sort_nearest_first(std::vector<Candidate> &list, float c)
    {
        std::sort(list.begin(), list.end(), [c](Candidate const &a, Candidate const &b) {
            const float da = std::fabs(a.freq - c);
            const float db = std::fabs(b.freq - c);
            const bool na = da < 10.0f;
            const bool nb = db < 10.0f;
            if (na != nb)
                return na;
            if (da != db)
                return da < db;
            return a.freq < b.freq;
        });
    }

    // ---- A-priori hints ---------------------------------------------------------------------
    // A pattern directed from `from` to `to` (either 0 to leave that callsign open).
    static Pattern directed_hint(std::uint32_t from, std::uint32_t to)
    {
        Pattern p;
        p.fill(-1);
        p[0] = 0;
        p[1] = 1;
        p[2] = 1;
        p[72] = 0;
        p[74] = 1;
        if (from != 0) {
            for (int i = 0; i < 28; ++i)
                p[3 + i] = static_cast<std::int8_t>((from >> (27 - i)) & 1);
            p[64] = static_cast<std::int8_t>((from >> 28) & 1);
        }
        if (to != 0) {
            for (int i = 0; i < 28; ++i)
                p[31 + i] = static_cast<std::int8_t>((to >> (27 - i)) & 1);
            p[65] = static_cast<std::int8_t>((to >> 28) & 1);
        }
        return p;
    }

    static void set_heartbeat_answer(Pattern &p)
    {
        const std::int8_t code[5] = {1, 1, 1, 0, 1}; // " HEARTBEAT SNR"
        for (int i = 0; i < 5; ++i)
            p[59 + i] = code[i];
        p[73] = 1;
    }

    // Patterns and known time offsets from the request's own and heard callsigns and texts.
    void setup_hints(DecodeState const &state)
    {
        constexpr std::uint32_t k28 = 0x0FFFFFFFu, k29 = 0x1FFFFFFFu;
        const std::uint32_t own28 = state.my_call & k28;
        std::vector<std::uint32_t> seen;
        for (std::size_t i = 0; i < state.heard_calls.size(); ++i) {
            const std::uint32_t c28 = state.heard_calls[i] & k28;
            if (c28 == 0 || c28 == own28 || std::find(seen.begin(), seen.end(), c28) != seen.end())
                continue;
            seen.push_back(c28);
            const bool here = i >= state.heard_call_masks.size() || (state.heard_call_masks[i] & kHeardMask);
            if (here) {
                if (hint_calls.size() >= 32)
                    continue;
                hint_calls.push_back(state.heard_calls[i] & k29);
            }
            if (i < state.heard_call_dts.size() && std::isfinite(state.heard_call_dts[i]))
                call_offsets.emplace_back(c28, state.heard_call_dts[i]);
        }
        const std::uint32_t own29 = state.my_call & k29;
        if (own29 != 0) {
            for (std::uint32_t c : hint_calls)
                hint_patterns.push_back(directed_hint(c, own29));
            hint_patterns.push_back(directed_hint(0, own29));
        }
        for (std::uint32_t c : hint_calls)
            hint_patterns.push_back(directed_hint(c, 0));

        constexpr std::uint64_t k50 = (std::uint64_t{1} << 50) - 1;
        text_offsets.clear();
        std::vector<std::uint64_t> seen_texts;
        int compound = 0;
        for (std::size_t i = 0; i < state.heard_texts.size(); ++i) {
            const std::uint64_t v = state.heard_texts[i] & k50;
            if (v == 0 || std::find(seen_texts.begin(), seen_texts.end(), v) != seen_texts.end())
                continue;
            seen_texts.push_back(v);
            const bool here = i >= state.heard_text_masks.size() || (state.heard_text_masks[i] & kHeardMask);
            if (here && compound == 32)
                continue;
            if (i < state.heard_text_dts.size() && std::isfinite(state.heard_text_dts[i]))
                text_offsets.emplace_back(v, state.heard_text_dts[i]);
            if (here) {
                Pattern p;
                p.fill(-1);
                p[0] = 0;
                p[1] = 0;
                for (int b = 0; b < 50; ++b)
                    p[3 + b] = static_cast<std::int8_t>((v >> (49 - b)) & 1);
                p[72] = 0;
                p[74] = 1;
                hint_patterns.push_back(p);
                ++compound;
            }
        }
    }

    // Records the station answered by a decoded " HEARTBEAT SNR" frame.
    void learn_answered_station(MessageBits const &decoded)
    {
        if (field(decoded, 0, 3) != 3 || field(decoded, 59, 5) != 29)
            return;
        const auto to28 = static_cast<std::uint32_t>(field(decoded, 31, 28));
        if (to28 == 0 || std::find(answered_calls.begin(), answered_calls.end(), to28) != answered_calls.end())
            return;
        answered_calls.push_back(to28);
        Pattern p = directed_hint(0, to28);
        set_heartbeat_answer(p);
        p[64] = 0;
        answered_patterns.push_back(p);
    }

    // ---- Hinted retries --------------------------------------------------------------------
    void retry_spots(Period &period, std::vector<Spot> const &spots, Round round)
    {
        std::vector<Spot> tried;
        int budget = 4;
        const AttemptOptions options{round, 0, false, 0, 0.0f};
        auto attempt = std::make_unique<Attempt>();
        for (Spot const &s : spots) {
            const bool repeat = std::any_of(tried.begin(), tried.end(), [&](Spot const &t) {
                return std::fabs(t.first - s.first) < 0.5f && std::fabs(t.second - s.second) < 0.01f;
            });
            if (repeat)
                continue;
            tried.push_back(s);
            int no_long_tries = 0;
            attempt->reset(&options, period.state->sync_events, &no_long_tries, period.callback, s.first, s.second);
            if (auto frame = run_steps(*attempt)) {
                const bool fresh = report(period, std::move(*frame), attempt->frequency, attempt->dt, attempt->errors,
                                          attempt->snr, false);
                if (round == Round::hinted_spots && fresh)
                    learn_answered_station(attempt->bits);
            }
            if (round == Round::hinted_spots && attempt->likelihood_tried && --budget <= 0)
                break;
        }
    }

    void retry_rounds(Period &period)
    {
        const DecodeState &state = *period.state;
        if (!period.strong_spots.empty()) {
            prepare_baseband();
            retry_spots(period, period.strong_spots, Round::hinted_spots);
        }
        if (!answered_patterns.empty() && !period.strong_spots.empty()) {
            prepare_baseband();
            retry_spots(period, period.strong_spots, Round::answered_spots);
        }
        if (!answered_calls.empty() && !period.weak_spots.empty()) {
            answer_patterns.clear();
            for (std::uint32_t c : hint_calls)
                for (std::uint32_t a28 : answered_calls) {
                    if (a28 == (c & 0x0FFFFFFFu))
                        continue;
                    Pattern p = directed_hint(c, a28);
                    set_heartbeat_answer(p);
                    p[64] = static_cast<std::int8_t>((c >> 28) & 1);
                    answer_patterns.push_back(p);
                }
            if (!answer_patterns.empty()) {
                prepare_baseband();
                retry_spots(period, period.weak_spots, Round::answer_spots);
            }
        }
        if (!state.heard_frames.empty() && !period.weak_spots.empty()) {
            heard_codewords.clear();
            for (std::size_t i = 0; i < state.heard_frames.size() && heard_codewords.size() < 150; ++i) {
                std::string const &text = state.heard_frames[i];
                // Entries that are not 12 frame characters are skipped (the encoder would throw
                // for a character outside the frame alphabet and end the whole decode).
                if (text.size() != 12 || !in_frame_alphabet(text))
                    continue;
                if (i < state.heard_frame_masks.size() && !(state.heard_frame_masks[i] & kHeardMask))
                    continue;
                std::array<int, 79> tones{};
                legacy_encode(3, *kCostas, text.c_str(), tones.data());
                std::array<float, 174> cw{};
                for (int m = 0; m < 58; ++m) {
                    const int tone = tones[data_symbol(m)];
                    for (int b = 0; b < 3; ++b)
                        cw[3 * m + b] = ((tone >> (2 - b)) & 1) ? 1.0f : -1.0f;
                }
                heard_codewords.push_back(cw);
            }
            if (!heard_codewords.empty()) {
                prepare_baseband();
                retry_spots(period, period.weak_spots, Round::heard_spots);
            }
        }
    }

    static bool in_frame_alphabet(std::string const &text)
    {
        return std::all_of(text.begin(), text.end(),
                           [](char c) { return decoder::kFrameAlphabet.find(c) != std::string_view::npos; });
    }

    // ---- Reports ---------------------------------------------------------------------------
    bool report(Period &period, Frame &&frame, float frequency, float dt, int errors, float snr, bool allow_better)
    {
        const int snr_i = round_int(snr);
        auto it = period.frames.find(frame);
        if (it == period.frames.end()) {
            it = period.frames.emplace(std::move(frame), snr_i).first;
        } else {
            if (!allow_better || it->second >= snr_i)
                return false;
            it->second = snr_i;
        }
        events::Decoded d;
        d.utc = period.state->utc;
        d.snr = snr_i;
        d.dt = dt + (-START_DELAY);
        d.frequency = frequency;
        d.data = it->first.text;
        d.type = it->first.type_bits;
        d.quality = 1.0f - static_cast<float>(errors) / 60.0f;
        d.submode = SUBMODE;
        (*period.callback)(events::Variant(std::move(d)));
        reported.push_back(Reported{frequency, dt, it->first.text});
        return true;
    }

    // ---- Candidate search ------------------------------------------------------------------
    std::vector<Candidate> find_candidates(int fmin, int fmax, float sync_min, float sync_max)
    {
        const long long width = static_cast<long long>(fmax) - static_cast<long long>(fmin);
        if (fmin > 4910 || width <= 0 || fmax <= 0)
            return {};

        // Power spectra at quarter-symbol steps; power sums per bin.
        baseline.fill(0.0f);
        for (int j = 0; j <= NHSYM - 5; ++j) {
            const float *x = samples.data() + static_cast<std::size_t>(j) * NSTEP;
            for (int k = 0; k < 2 * NSPS; ++k)
                windowed[k] = window[k] * x[k];
            search_plan->execute();
            for (int b = 0; b < NSPS; ++b) {
                const cfloat v = search_fft[b];
                const float p = v.real() * v.real() + v.imag() * v.imag();
                spectra[static_cast<std::size_t>(b) * NHSYM + j] = p;
                baseline[b] += p;
            }
        }

        // Search band.
        long long hi = fmax;
        if (width < 100 && fmin < 100)
            hi = width + 100;
        long long lo = std::max<long long>(fmin, 100);
        if (width < 100 && hi > 4910)
            lo = 4910 - width;
        hi = std::min<long long>(hi, 4910);
        const int ia = std::max(0, round_int(static_cast<float>(lo) / DF));
        const int ib = round_int(static_cast<float>(hi) / DF);
        if (ib > NSPS - 15 || ib <= ia)
            return {};

        fit_baseline(ia, ib);

        // Costas correlation per bin and lag.
        std::vector<Candidate> best_starts;
        std::vector<Candidate> second_starts;
        best_starts.reserve(ib - ia + 1);
        std::vector<float> score_curve(2 * P8 + 1);
        const auto &cs = *kCostas;
        std::vector<float> tone_sum(NHSYM); // power of the seven tone positions per column
        for (int i = ia; i <= ib; ++i) {
            const float *rows[7];
            for (int t = 0; t < 7; ++t)
                rows[t] = spectra.data() + static_cast<std::size_t>(i + 2 * t) * NHSYM;
            for (int m = 0; m < NHSYM; ++m) {
                float s = 0.0f;
                for (int t = 0; t < 7; ++t)
                    s += rows[t][m];
                tone_sum[m] = s;
            }
            int best_lag = -P8;
            float best = kMinusInf;
            for (int L = -P8; L <= P8; ++L) {
                float a[3] = {0, 0, 0};
                float tsum[3] = {0, 0, 0};
                for (int n = 0; n < 3; ++n) {
                    for (int k = 0; k < 7; ++k) {
                        const int m = L + J0 + 4 * k + 144 * n;
                        if (m < 0 || m > NHSYM - 1)
                            continue;
                        a[n] += rows[cs[n][k]][m];
                        tsum[n] += tone_sum[m];
                    }
                }
                // Largest score of the sets {0,1,2}, {0,1}, {1,2}; a set with both sums zero
                // has no score.
                float score = kMinusInf;
                bool any = false;
                bool bad = false;
                auto consider = [&](float as, float ts) {
                    if (as == 0.0f && ts == 0.0f)
                        return;
                    const float s = as / ((ts - as) / 6.0f);
                    if (std::isnan(s))
                        bad = true;
                    else if (!any || s > score)
                        score = s;
                    any = true;
                };
                consider(a[0] + a[1] + a[2], tsum[0] + tsum[1] + tsum[2]);
                consider(a[0] + a[1], tsum[0] + tsum[1]);
                consider(a[1] + a[2], tsum[1] + tsum[2]);
                if (!any || bad || !std::isfinite(score))
                    score = kMinusInf;
                score_curve[L + P8] = score;
                if (std::isfinite(score) && score > best) {
                    best = score;
                    best_lag = L;
                }
            }
            const float freq = static_cast<float>(i) * DF;
            best_starts.push_back(
                Candidate{freq, static_cast<float>(best_lag + J0 + 2) * STEP_SECONDS - START_DELAY, best});

            // Best clearly separated local maximum of the score curve.
            bool found = false;
            int second_lag = 0;
            float second = kMinusInf;
            for (int L = -P8; L <= P8; ++L) {
                if (std::abs(L - best_lag) < 4)
                    continue;
                const float v = score_curve[L + P8];
                if (L > -P8 && v < score_curve[L - 1 + P8])
                    continue;
                if (L < P8 && v < score_curve[L + 1 + P8])
                    continue;
                if (!found || v > second) {
                    found = true;
                    second = v;
                    second_lag = L;
                }
            }
            if (found && std::isfinite(second))
                second_starts.push_back(
                    Candidate{freq, static_cast<float>(second_lag + J0 + 2) * STEP_SECONDS - START_DELAY, second});
        }

        // Normalise to the 40th-percentile score.
        std::vector<float> scores(best_starts.size());
        for (std::size_t k = 0; k < best_starts.size(); ++k)
            scores[k] = best_starts[k].sync;
        const std::size_t pidx = 4 * scores.size() / 10;
        std::nth_element(scores.begin(), scores.begin() + pidx, scores.end());
        const float v = scores[pidx];
        if (!std::isfinite(v) || v <= 1e-12f)
            return {};
        for (auto &c : best_starts)
            c.sync /= v;
        for (auto &c : second_starts)
            c.sync /= v;

        std::vector<Candidate> result;
        pick_best_starts(best_starts, sync_min, sync_max, result);
        if (!second_starts.empty() && result.size() < kMaxCandidates)
            pick_second_starts(second_starts, sync_min, sync_max, result);
        return result;
    }

    // Best starts are in ascending bin order, one per bin.
    void pick_best_starts(std::vector<Candidate> const &best, float sync_min, float sync_max,
                          std::vector<Candidate> &out) const
    {
        std::vector<int> order(best.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return best[a].sync > best[b].sync; });
        std::vector<char> used(best.size(), 0);
        const int reach = static_cast<int>(std::ceil(MERGE_DF / DF)) + 1;
        for (int idx : order) {
            if (used[idx])
                continue;
            const Candidate &c = best[idx];
            if (!std::isfinite(c.sync) || c.sync < sync_min)
                break;
            if (c.sync < sync_max)
                out.push_back(c);
            if (out.size() >= kMaxCandidates)
                break;
            const int lo = std::max(0, idx - reach);
            const int hi = std::min(static_cast<int>(best.size()) - 1, idx + reach);
            for (int k = lo; k <= hi; ++k) {
                if (std::fabs(best[k].freq - c.freq) <= MERGE_DF && std::fabs(best[k].dt - c.dt) < MERGE_DT)
                    used[k] = 1;
            }
        }
    }

    void pick_second_starts(std::vector<Candidate> &seconds, float sync_min, float sync_max,
                            std::vector<Candidate> &out) const
    {
        std::stable_sort(seconds.begin(), seconds.end(),
                         [](Candidate const &a, Candidate const &b) { return a.sync > b.sync; });
        const std::size_t best_count = out.size();
        std::vector<char> used(seconds.size(), 0);
        for (std::size_t s = 0; s < seconds.size(); ++s) {
            if (used[s])
                continue;
            const Candidate c = seconds[s];
            if (!std::isfinite(c.sync) || c.sync < sync_min)
                break;
            for (std::size_t k = s + 1; k < seconds.size(); ++k)
                if (std::fabs(seconds[k].freq - c.freq) <= MERGE_DF)
                    used[k] = 1;
            if (c.sync < sync_max) {
                bool near = false;
                for (std::size_t k = 0; k < best_count; ++k) {
                    if (std::fabs(out[k].freq - c.freq) <= MERGE_DF && std::fabs(out[k].dt - c.dt) < MERGE_DT) {
                        near = true;
                        break;
                    }
                }
                if (!near) {
                    out.push_back(c);
                    if (out.size() >= kMaxCandidates)
                        break;
                }
            }
        }
    }

    // ---- Noise baseline and period spectrum ------------------------------------------------
    static constexpr int FIT_B0 = static_cast<int>(500.0f / DF + 0.5f);
    static constexpr int FIT_LAST = static_cast<int>(2500.0f / DF + 0.5f);
    static constexpr int FIT_N = FIT_LAST - FIT_B0 + 1;

    void fit_baseline(int ia, int ib)
    {
        constexpr int N = FIT_N;
        constexpr int w = N / 12;
        for (int b = FIT_B0; b < FIT_B0 + N; ++b)
            baseline[b] = 10.0f * std::log10(std::max(1e-30f, baseline[b]));

        std::vector<float> win;
        win.reserve(2 * w + 1);
        for (int k = 0; k < 6; ++k) {
            fit_nodes[k] = (N / 2.0) * (1.0 - std::cos((2 * k + 1) * 3.141592653589793 / 12.0));
            const int r = static_cast<int>(std::lround(fit_nodes[k]));
            const int lo = std::max(0, r - w);
            const int hi = std::min(N, r + w);
            win.assign(baseline.begin() + FIT_B0 + lo, baseline.begin() + FIT_B0 + hi);
            const std::size_t idx = win.size() / 10;
            std::nth_element(win.begin(), win.begin() + idx, win.end());
            fit_levels[k] = static_cast<double>(win[idx]);
        }

        Eigen::Matrix<double, 6, 6> A;
        Eigen::Matrix<double, 6, 1> y;
        for (int k = 0; k < 6; ++k) {
            double p = 1.0;
            for (int c = 0; c < 6; ++c) {
                fit_matrix[k][c] = p;
                A(k, c) = p;
                p *= fit_nodes[k];
            }
            y(k) = fit_levels[k];
        }
        const Eigen::Matrix<double, 6, 1> coeffs = A.colPivHouseholderQr().solve(y);
        for (int c = 0; c < 6; ++c)
            fit_coeffs[c] = coeffs(c);

        baseline.fill(0.0f);
        for (int b = ia; b <= ib; ++b) {
            const float x = static_cast<float>(b - ia) * static_cast<float>(N - 1) / static_cast<float>(ib - ia);
            const double xd = x;
            double v = fit_coeffs[5];
            for (int c = 4; c >= 0; --c)
                v = v * xd + fit_coeffs[c];
            baseline[b] = static_cast<float>(v) + 0.65f;
        }
    }

    void prepare_baseband()
    {
        std::fill(padded_samples.begin(), padded_samples.end(), 0.0f);
        std::copy(samples.begin(), samples.end(), padded_samples.begin());
        period_plan->execute();
    }

    // ---- Decode attempt, stage 1 -----------------------------------------------------------
    // Phasors e^(j*angle_k) of a frequency shift by `tweak` over one downsampled symbol; the few
    // tweak values an attempt uses are kept so their phasors are computed once.
    struct Phasors
    {
        float tweak;
        std::array<cfloat, P6> w;
    };
    mutable std::vector<Phasors> phasor_cache;

    std::array<cfloat, P6> const &phasors(float tweak) const
    {
        for (auto const &p : phasor_cache)
            if (p.tweak == tweak)
                return p.w;
        Phasors p{tweak, {}};
        if (tweak == 0.0f) {
            p.w.fill(cfloat(1.0f, 0.0f));
        } else {
            const float a = tweak * static_cast<float>(2.0 * 3.141592653589793 / FBASE);
            float angle = 0.0f;
            for (int k = 0; k < P6; ++k) {
                p.w[k] = cfloat(std::cos(angle), std::sin(angle));
                angle = std::fmod(angle + a, kTwoPi);
                if (angle < 0.0f)
                    angle += kTwoPi;
            }
        }
        if (phasor_cache.size() >= 64)
            phasor_cache.clear();
        phasor_cache.push_back(p);
        return phasor_cache.back().w;
    }

    float alignment_score(int start, float tweak) const
    {
        auto const &w = phasors(tweak);
        float score = 0.0f;
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 7; ++i) {
                const int p = start + (36 * j + i) * P6;
                if (static_cast<unsigned>(p) > static_cast<unsigned>(NUSE - P6))
                    continue;
                cfloat acc(0.0f, 0.0f);
                const auto &cw = costas_waves[j][i];
                for (int k = 0; k < P6; ++k)
                    acc += std::conj(w[k] * cw[k]) * baseband[p + k];
                score += acc.real() * acc.real() + acc.imag() * acc.imag();
            }
        }
        return score;
    }

    float wide_score(int i, float t) const
    {
        double sum = 0.0;
        sum += static_cast<double>(alignment_score(i, t - 2.0f * SPACING)) * (1.0 / 16.0);
        sum += static_cast<double>(alignment_score(i, t - SPACING)) * (4.0 / 16.0);
        sum += static_cast<double>(alignment_score(i, t)) * (6.0 / 16.0);
        sum += static_cast<double>(alignment_score(i, t + SPACING)) * (4.0 / 16.0);
        sum += static_cast<double>(alignment_score(i, t + 2.0f * SPACING)) * (1.0 / 16.0);
        return static_cast<float>(sum);
    }

    void sync_search(Attempt &a, int i0, bool wide) const
    {
        auto score = [&](int i, float t) { return wide ? wide_score(i, t) : alignment_score(i, t); };
        constexpr float inv_fbase = 1.0f / FBASE;
        a.start = i0;
        a.shift = 0;
        float best = 0.0f;
        for (int i = i0 - P6 / 4; i <= i0 + P6 / 4; ++i) {
            const float s = score(i, 0.0f);
            if (s > best) {
                best = s;
                a.shift = i;
            }
        }
        a.fine_dt = static_cast<float>(a.shift) * inv_fbase;
        a.start = round_int(a.fine_dt * FBASE);
        best = 0.0f;
        a.tweak = 0.0f;
        for (int k = 0; k <= 10; ++k) {
            const float t = -2.5f + 0.5f * static_cast<float>(k);
            const float s = score(a.start, t);
            if (s > best) {
                best = s;
                a.tweak = t;
            }
        }
        best = 0.0f;
        int istar = a.start;
        for (int i = a.start - P6 / 8; i <= a.start + P6 / 8; ++i) {
            const float s = score(i, a.tweak);
            if (s > best) {
                best = s;
                istar = i;
            }
        }
        a.shift = istar;
        a.fine_dt = static_cast<float>(a.shift) * inv_fbase;
        a.start = a.shift;
    }

    void fit_candidate(Attempt &a) const
    {
        const int i0 = round_int((a.dt + START_DELAY) * FBASE);
        sync_search(a, i0, a.options->step == 1);
        if (a.options->step != 1 && !deep) {
            const float s0 = alignment_score(a.start, a.tweak);
            const float sp = alignment_score(a.start, a.tweak + SPACING);
            const float sm = alignment_score(a.start, a.tweak - SPACING);
            if (s0 > 0.0f && (sp + sm) * 0.5f / s0 >= 0.5f)
                sync_search(a, i0, true);
        }
    }

    // Highest tone-0 frequency whose cut-out band still lies within the period spectrum.
    static constexpr float kHighestFrequency = 6000.0f - 8.5f * SPACING;

    // Cuts the band of tone 0 at `frequency` out of the period spectrum into `out` and returns
    // the NBASE-point baseband after the inverse transform.
    void downsample(float frequency, std::array<cfloat, 3200> &out) const
    {
        const int b0 = round_int(frequency / DF1);
        int ia = round_int((frequency - 1.5f * SPACING) / DF1);
        if (ia < 0)
            ia = 0;
        const int ib = std::min(round_int((frequency + 8.5f * SPACING) / DF1), NFFT1 / 2);
        std::fill(out.begin(), out.begin() + NBASE, cfloat(0.0f, 0.0f));
        const int count = std::min(ib - ia + 1, NBASE);
        std::copy(period_spectrum.begin() + ia, period_spectrum.begin() + ia + count, out.begin());
        const int nt = std::min(NDD + 1, count);
        for (int i = 0; i < nt; ++i)
            out[i] *= kTaper[i];
        for (int i = 0; i < nt; ++i)
            out[count - nt + i] *= kTaper[NDD + 1 + (NDD + 1 - nt) + i];
        const int rot = b0 - ia;
        if (rot > 0 && rot < NBASE)
            std::rotate(out.begin(), out.begin() + rot, out.begin() + NBASE);
    }

    std::optional<Frame> run_steps(Attempt &a)
    {
        // Guard: frequencies that are not finite or lie too near the top of the spectrum for
        // the cut-out, and non-finite time offsets, are skipped.
        if (!std::isfinite(a.frequency) || a.frequency < 0.0f || a.frequency > kHighestFrequency ||
            !std::isfinite(a.dt))
            return std::nullopt;

        // Noise reference.
        const int bb = std::clamp(round_int(a.frequency / (SPACING / 2.0f)), 0, NSPS - 1);
        a.xbase = std::pow(10.0f, (baseline[bb] - BASELINE_OFFSET) * 0.1f);

        // Downsampling.
        downsample(a.frequency, baseband);
        baseband_plan->execute();
        const float scale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(NFFT1) * NBASE));
        for (int n = 0; n < NBASE; ++n)
            baseband[n] *= scale;

        // Time and frequency.
        if constexpr (kFitCandidate) {
            fit_candidate(a);
        } else {
            const int i0 = round_int((a.dt + START_DELAY) * FBASE);
            sync_search(a, i0, false);
        }
        if (a.options->step == 1 && a.shift == a.options->carry_shift && a.tweak == a.options->carry_tweak)
            return std::nullopt;

        // Frequency correction.
        {
            const float theta = a.tweak * static_cast<float>(-2.0 * 3.141592653589793 / FBASE);
            const cfloat r(std::cos(theta), std::sin(theta));
            cfloat w(1.0f, 0.0f);
            for (int n = 0; n < NUSE; ++n) {
                w = w * r;
                baseband[n] = baseband[n] * w;
            }
        }
        a.dt = a.fine_dt;
        a.frequency = a.frequency + a.tweak;
        a.fine_sync = alignment_score(a.start, 0.0f);
        a.synced = true;

        measure_symbols(a);

        // Sync gate.
        if constexpr (!kFitCandidate) {
            if (a.costas_count <= 6)
                return std::nullopt;
        }
        if (a.sync_events && a.costas_count >= 7)
            send_candidate(a);

        // Stage 2.
        if (!symbol_metrics(a))
            return std::nullopt;
        return decoding_ladder(a);
    }

    void send_candidate(Attempt const &a) const
    {
        events::SyncState s;
        s.type = 0;
        s.submode = SUBMODE;
        s.frequency = a.frequency;
        s.dt = a.dt;
        s.sync.count = a.costas_count;
        (*a.callback)(events::Variant(s));
    }

    // Symbol spectra and Costas count.
    void measure_symbols(Attempt &a)
    {
        for (int n = 0; n < 79; ++n) {
            const int p = a.shift + n * P6;
            symbol_fft.fill(cfloat(0.0f, 0.0f));
            if (static_cast<unsigned>(p) <= static_cast<unsigned>(NUSE - P6))
                std::copy(baseband.begin() + p, baseband.begin() + p + P6, symbol_fft.begin());
            symbol_plan->execute();
            for (int t = 0; t < 8; ++t) {
                const cfloat x = symbol_fft[t];
                a.tone_mag[t][n] = std::abs(x) / 1000.0f;
                a.tone_bin[t][n] = cfloat(x.real() / 1000.0f, x.imag() / 1000.0f);
            }
            const cfloat lo(symbol_fft[P6 - 1].real() / 1000.0f, symbol_fft[P6 - 1].imag() / 1000.0f);
            const cfloat hi(symbol_fft[8].real() / 1000.0f, symbol_fft[8].imag() / 1000.0f);
            a.below_power[n] = lo.real() * lo.real() + lo.imag() * lo.imag();
            a.above_power[n] = hi.real() * hi.real() + hi.imag() * hi.imag();
        }
        a.costas_count = 0;
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 7; ++i) {
                const int n = 36 * j + i;
                int kstar = 0;
                for (int t = 1; t < 8; ++t)
                    if (a.tone_mag[t][n] > a.tone_mag[kstar][n])
                        kstar = t;
                if (kstar == (*kCostas)[j][i])
                    ++a.costas_count;
            }
        }
    }

    static constexpr int data_symbol(int k) { return k <= 28 ? k + 7 : k + 14; }

    // ---- Decode attempt, stage 2: symbol metrics -------------------------------------------
    // Returns false when the attempt ends here.
    bool symbol_metrics(Attempt &a)
    {
        const int step = a.options->step;
        for (int t = 0; t < 8; ++t)
            for (int k = 0; k < 58; ++k)
                a.data_mag[t][k] = a.tone_mag[t][data_symbol(k)];

        for (int k = 0; k < 58; ++k) {
            float m[8], l[8];
            for (int t = 0; t < 8; ++t) {
                m[t] = a.data_mag[t][k];
                l[t] = std::log(m[t] + 1e-32f);
            }
            peak_bits(m, &a.peak_llr[3 * k]);
            peak_bits(l, &a.log_peak_llr[3 * k]);
        }

        // Amplitude weights.
        float e[79], s[79], wgt[79];
        for (int n = 0; n < 79; ++n) {
            float P = 0.0f, sum = 0.0f;
            for (int t = 0; t < 8; ++t) {
                const float p = a.tone_mag[t][n] * a.tone_mag[t][n];
                P = std::max(P, p);
                sum += p;
            }
            e[n] = P - 5.0f * (sum - P) / 7.0f;
        }
        for (int n = 0; n < 79; ++n) {
            double acc = 0.0;
            int cnt = 0;
            for (int j = std::max(n - 3, 0); j <= std::min(n + 3, 78); ++j) {
                acc += e[j];
                ++cnt;
            }
            const double mean = acc / cnt;
            s[n] = mean > 0.0 ? static_cast<float>(std::sqrt(mean)) : 0.0f;
        }
        float sorted[79];
        std::copy(s, s + 79, sorted);
        std::nth_element(sorted, sorted + 58, sorted + 79);
        const float R = sorted[58];
        a.weak_symbols = 0;
        if (R > 0.0f) {
            for (int n = 0; n < 79; ++n) {
                wgt[n] = std::min(s[n] / R, 1.0f);
                if (wgt[n] < 0.5f)
                    ++a.weak_symbols;
            }
        } else {
            for (float &w : wgt)
                w = 1.0f;
        }
        a.strong_symbols = 0;
        for (int k = 0; k < 58; ++k)
            if (wgt[data_symbol(k)] >= 0.5f)
                ++a.strong_symbols;

        if (step == 3) {
            for (int k = 0; k < 58; ++k) {
                const float w = wgt[data_symbol(k)];
                for (int b = 0; b < 3; ++b) {
                    a.peak_llr[3 * k + b] *= w;
                    a.log_peak_llr[3 * k + b] *= w;
                }
            }
        }

        a.llr_scale = deep ? 6.0f : 2.83f;

        if (step == 2) {
            float v[58];
            for (int k = 0; k < 58; ++k) {
                int best = 0;
                for (int t = 1; t < 8; ++t)
                    if (a.data_mag[t][k] > a.data_mag[best][k])
                        best = t;
                float others[7];
                int c = 0;
                for (int t = 0; t < 8; ++t)
                    if (t != best)
                        others[c++] = a.data_mag[t][k];
                std::nth_element(others, others + 3, others + 7);
                v[k] = others[3];
            }
            for (int k = 0; k < 58; ++k) {
                const int first = k <= 28 ? 0 : 29;
                const int last = k <= 28 ? 28 : 57;
                double acc = 0.0;
                int cnt = 0;
                for (int j = std::max(k - 1, first); j <= std::min(k + 1, last); ++j) {
                    acc += v[j];
                    ++cnt;
                }
                const double mk = acc / cnt;
                if (mk > 0.0 && std::isfinite(mk)) {
                    const float m = static_cast<float>(mk);
                    for (int b = 0; b < 3; ++b) {
                        a.peak_llr[3 * k + b] /= m;
                        a.log_peak_llr[3 * k + b] /= m;
                    }
                }
            }
        }

        normalise(a.peak_llr, a.llr_scale);
        normalise(a.log_peak_llr, a.llr_scale);
        a.base_llr = a.peak_llr;

        if constexpr (kFitCandidate) {
            if (a.costas_count <= 6) {
                build_spread(a);
                if (!a.spread_ready || a.spread_costas_hits <= 6)
                    return false;
                if (a.sync_events)
                    send_candidate(a);
            }
        }
        return true;
    }

    static void peak_bits(const float *v, float *out)
    {
        out[0] = std::max({v[4], v[5], v[6], v[7]}) - std::max({v[0], v[1], v[2], v[3]});
        out[1] = std::max({v[2], v[3], v[6], v[7]}) - std::max({v[0], v[1], v[4], v[5]});
        out[2] = std::max({v[1], v[3], v[5], v[7]}) - std::max({v[0], v[2], v[4], v[6]});
    }

    // Scales the 174 values to standard deviation `scale`; all zero when the spread vanishes.
    static void normalise(Llr &x, float scale)
    {
        float sum = 0.0f, sq = 0.0f;
        for (float v : x) {
            sum += v;
            sq += v * v;
        }
        const float mu = sum / 174.0f;
        const float q = sq / 174.0f;
        const float var = q - mu * mu > 0.0f ? q - mu * mu : q;
        const float sigma = std::sqrt(var);
        if (!(sigma > 1e-12f) || !std::isfinite(sigma)) {
            x.fill(0.0f);
            return;
        }
        for (float &v : x)
            v = (v / sigma) * scale;
    }

    // ---- Decoding ladder -------------------------------------------------------------------
    bool accept_bits(Attempt const &a) const
    {
        return has_one(a.codeword) && decoder::crc_ok(a.bits) && frame_readable(a.bits);
    }

    static bool has_one(CodewordBits const &cw)
    {
        return std::any_of(cw.begin(), cw.end(), [](std::int8_t b) { return b != 0; });
    }

    std::optional<Frame> decoding_ladder(Attempt &a)
    {
        const Round round = a.options->round;
        const int step = a.options->step;
        switch (round) {
        case Round::hinted_spots:
            return likelihood_decode(a);
        case Round::heard_spots:
            return codeword_match(a);
        case Round::answered_spots:
        case Round::answer_spots:
            return apriori_pass(a);
        default:
            break;
        }

        for (int trial = 0; trial <= 5; ++trial) {
            if (trial == 5 && step == 3)
                continue;
            int r = -1;
            switch (trial) {
            case 0:
                r = decoder::belief_propagation(a.peak_llr, a.bits, a.codeword, 60, true, nullptr);
                break;
            case 1:
                r = decoder::belief_propagation(a.log_peak_llr, a.bits, a.codeword, 60, true, nullptr);
                break;
            case 2:
                std::fill(a.peak_llr.begin(), a.peak_llr.begin() + 24, 0.0f);
                r = decoder::belief_propagation(a.peak_llr, a.bits, a.codeword, 60, true, nullptr);
                break;
            case 3:
                std::fill(a.peak_llr.begin(), a.peak_llr.begin() + 48, 0.0f);
                r = decoder::belief_propagation(a.peak_llr, a.bits, a.codeword, 60, true, nullptr);
                break;
            case 4: {
                if (a.costas_count < 9 || *a.long_bp_budget <= 0)
                    continue;
                --*a.long_bp_budget;
                Llr scratch = a.base_llr;
                for (float &v : scratch)
                    v *= 1.5f;
                r = decoder::belief_propagation(scratch, a.bits, a.codeword, 150, false, nullptr);
                break;
            }
            case 5:
                build_block_llr(a, 3, a.block3_llr);
                r = decoder::belief_propagation(a.block3_llr, a.bits, a.codeword, 60, true, nullptr);
                if (r < 0) {
                    build_spread(a);
                    if (a.spread_ready)
                        r = decoder::belief_propagation(a.spread_llr, a.bits, a.codeword, 60, true, &a.spread_metrics);
                }
                break;
            }
            a.errors = r;
            if (!has_one(a.codeword))
                continue;
            if (ladder_rejects(trial, r, a.fine_sync)) {
                a.errors = -1;
                continue;
            }
            if (decoder::crc_ok(a.bits) && frame_readable(a.bits))
                return finish(a);
        }

        if (round == Round::search || round == Round::resubtract) {
            for (int entry = 0; entry <= 3; ++entry) {
                const Llr *llr = nullptr;
                const SymbolMetrics *table = nullptr;
                switch (entry) {
                case 0:
                    if (a.costas_count < 9)
                        continue;
                    llr = &a.base_llr;
                    break;
                case 1:
                    if (!deep || a.costas_count < 9 || step == 3)
                        continue;
                    build_block_llr(a, 2, a.block2_llr);
                    llr = &a.block2_llr;
                    break;
                case 2:
                    if (a.costas_count < 9 || (!deep && a.costas_count < 10) || step == 3)
                        continue;
                    llr = &a.block3_llr;
                    break;
                case 3:
                    if (step == 3)
                        continue;
                    build_spread(a);
                    if (a.spread_ratio < 0.2f || a.spread_costas_hits < 9)
                        continue;
                    llr = &a.spread_llr;
                    if (deep && SUBMODE != 2 && SUBMODE != 8)
                        table = &a.spread_metrics;
                    break;
                }
                float S = 0.0f;
                for (float v : *llr)
                    S += std::fabs(v);
                Llr refined{};
                decoder::refine_reliabilities(*llr, 3, 0.6f, refined, table);
                float d1 = 0.0f, d2 = 0.0f;
                const int r = decoder::ordered_statistics_decode(*llr, a.bits, a.codeword, 2, &d1, true, &d2, &refined);
                a.errors = r;
                if (r >= 0 && S > 0.0f && d1 <= 0.065f * S && d2 - d1 >= 0.0025f * S && accept_bits(a))
                    return finish(a);
            }
        }

        return apriori_pass(a);
    }

    // ---- Likelihood metrics and decode (round hinted_spots) --------------------------------
    // Exact per-tone log-likelihoods under a Gaussian signal in Gaussian noise, with per-tone
    // noise powers and a per-symbol noise factor. Returns false when a gate fails.
    bool likelihood_metrics(Attempt const &a, Llr &out) const
    {
        if (a.costas_count < 9)
            return false;
        double P[8][79];
        for (int t = 0; t < 8; ++t)
            for (int n = 0; n < 79; ++n) {
                const double x = a.tone_bin[t][n].real(), y = a.tone_bin[t][n].imag();
                P[t][n] = x * x + y * y;
                if (!std::isfinite(P[t][n]))
                    return false;
            }
        const auto &cs = *kCostas;
        auto costas_tone = [&](int n) -> int {
            for (int j = 0; j < 3; ++j)
                if (n >= 36 * j && n < 36 * j + 7)
                    return cs[j][n - 36 * j];
            return -1;
        };
        auto rank = [](std::vector<double> &v, std::size_t r) {
            std::nth_element(v.begin(), v.begin() + r, v.end());
            return v[r];
        };
        double N[8];
        std::vector<double> list;
        list.reserve(79);
        for (int t = 0; t < 8; ++t) {
            list.clear();
            for (int n = 0; n < 79; ++n)
                if (costas_tone(n) != t)
                    list.push_back(P[t][n]);
            N[t] = rank(list, list.size() / 2) / 0.6931471805599453;
        }
        std::vector<double> tones(N, N + 8);
        const double N0 = rank(tones, 4);
        if (!(N0 > 2.2250738585072014e-308) || !std::isfinite(N0))
            return false;
        for (double &v : N) {
            const double u = 0.85 * v + 0.15 * N0;
            v = u < 0.25 * N0 ? 0.25 * N0 : std::min(u, 64.0 * N0);
        }
        list.clear();
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 7; ++i) {
                const int n = 36 * j + i, c = cs[j][i];
                list.push_back(std::max(0.0, P[c][n] - N[c]));
            }
        const double S = rank(list, 10);
        if (!(S > 0.0) || !std::isfinite(S))
            return false;
        double g[79];
        for (int n = 0; n < 79; ++n) {
            const int c = costas_tone(n);
            list.clear();
            for (int t = 0; t < 8; ++t)
                if (t != c)
                    list.push_back(P[t][n] / N[t]);
            const double div = list.size() == 7 ? 0.7595238095238095 : 0.6345238095238095;
            g[n] = rank(list, 3) / div;
        }
        std::vector<double> gs(g, g + 79);
        const double G = rank(gs, 39);
        if (!(G > 0.0) || !std::isfinite(G))
            return false;
        double f[79];
        bool impulsive = false;
        for (int n = 0; n < 79; ++n) {
            double r = g[n] / G - 2.0;
            r = r > 0.0 ? 0.75 * r : 0.0;
            f[n] = r < 31.0 ? r + 1.0 : 32.0;
            if (costas_tone(n) < 0 && f[n] >= 2.0)
                impulsive = true;
        }
        if (!impulsive) {
            const double hi = *std::max_element(N, N + 8), lo = *std::min_element(N, N + 8);
            if (!(hi >= 2.5 * lo))
                return false;
        }
        out.fill(0.0f);
        for (int k = 0; k < 58; ++k) {
            const int n = data_symbol(k);
            std::array<double, 8> m{};
            for (int t = 0; t < 8; ++t) {
                const double sigma2 = f[n] * N[t];
                m[t] = (S / (S + sigma2)) * (P[t][n] / sigma2) - std::log1p(S / sigma2);
            }
            soft_bit_metrics(m, *std::max_element(m.begin(), m.end()), out, k);
        }
        return true;
    }

    std::optional<Frame> likelihood_decode(Attempt &a)
    {
        Llr llr{};
        if (!likelihood_metrics(a, llr))
            return std::nullopt;
        a.likelihood_tried = true;
        const int r = decoder::belief_propagation(llr, a.bits, a.codeword, 60, true, nullptr);
        a.errors = r;
        if (r >= 0 && r <= 59 && (r <= 35 || a.fine_sync >= 2.0f) && accept_bits(a))
            return finish(a);
        a.errors = -1;
        return std::nullopt;
    }

    // ---- A-priori pass and codeword match --------------------------------------------------
    std::optional<Frame> apriori_pass(Attempt &a)
    {
        const Round round = a.options->round;
        if (a.options->step == 3 || a.frequency > 2500.0f)
            return std::nullopt;
        const auto &list = round == Round::answer_spots     ? answer_patterns
                           : round == Round::answered_spots ? answered_patterns
                                                            : hint_patterns;
        if (list.empty() || a.costas_count <= 8)
            return std::nullopt;
        const bool retry = round == Round::answered_spots || round == Round::answer_spots;
        if (retry)
            build_block_llr(a, 3, a.block3_llr);
        const bool bp_only = retry && !deep;

        for (const Llr *X : {&a.base_llr, &a.block3_llr}) {
            float S = 0.0f, M = 0.0f;
            for (float v : *X) {
                S += std::fabs(v);
                M = std::max(M, std::fabs(v));
            }
            if (!(S > 0.0f))
                continue;
            const float A = 4.0f * M + 10.0f;
            for (Pattern const &p : list) {
                Llr imposed = *X;
                for (int i = 0; i < 87; ++i) {
                    if (p[i] == 1)
                        imposed[87 + i] = A;
                    else if (p[i] == 0)
                        imposed[87 + i] = -A;
                }
                if (X == &a.base_llr || bp_only) {
                    const int r = decoder::belief_propagation(imposed, a.bits, a.codeword, 60, true, nullptr);
                    if (r >= 0 && apriori_checks(a, p, *X, S))
                        return finish(a);
                }
                if (!bp_only) {
                    float d = 0.0f;
                    const int r =
                        decoder::ordered_statistics_decode(imposed, a.bits, a.codeword, 2, &d, false, nullptr, nullptr);
                    if (r >= 0 && apriori_checks(a, p, *X, S))
                        return finish(a);
                }
            }
        }
        a.errors = -1;
        return std::nullopt;
    }

    // Checks of an a-priori decode; sets `errors` from the metrics as measured.
    bool apriori_checks(Attempt &a, Pattern const &p, Llr const &X, float S) const
    {
        for (int i = 0; i < 87; ++i)
            if (p[i] >= 0 && a.bits[i] != p[i])
                return false;
        if (field(a.bits, 0, 3) == 3) {
            const auto command = field(a.bits, 59, 5);
            if (command != 25 && command != 29 && field(a.bits, 66, 6) != 0)
                return false;
        }
        if (!decoder::crc_ok(a.bits) || !frame_readable(a.bits))
            return false;
        int errors = 0;
        float D = 0.0f;
        for (int i = 0; i < 174; ++i) {
            if ((a.codeword[i] != 0) != (X[i] > 0.0f)) {
                ++errors;
                D += std::fabs(X[i]);
            }
        }
        a.errors = errors;
        if (!(D <= 0.12f * S))
            return false;
        return sender_time_ok(a.bits, a.dt);
    }

    static std::uint64_t field(MessageBits const &bits, int from, int count)
    {
        std::uint64_t v = 0;
        for (int i = 0; i < count; ++i)
            v = (v << 1) | (bits[from + i] ? 1u : 0u);
        return v;
    }

    std::optional<Frame> codeword_match(Attempt &a)
    {
        if (a.costas_count < 7 || heard_codewords.empty() || a.frequency > 2500.0f)
            return std::nullopt;
        build_block_llr(a, 3, a.block3_llr);
        float S1 = 0.0f, S3 = 0.0f;
        for (int i = 0; i < 174; ++i) {
            S1 += std::fabs(a.base_llr[i]);
            S3 += std::fabs(a.block3_llr[i]);
        }
        if (!(S1 > 0.0f) || !(S3 > 0.0f))
            return std::nullopt;
        float best = 3.0f, second = 3.0f;
        const std::array<float, 174> *chosen = nullptr;
        for (auto const &c : heard_codewords) {
            float dot1 = 0.0f, dot3 = 0.0f;
            for (int i = 0; i < 174; ++i) {
                dot3 += c[i] * a.block3_llr[i];
                dot1 += c[i] * a.base_llr[i];
            }
            const float d = std::min((S3 - dot3) * 0.5f / S3, (S1 - dot1) * 0.5f / S1);
            if (d < best) {
                second = best;
                best = d;
                chosen = &c;
            } else if (d < second) {
                second = d;
            }
        }
        if (!chosen || best > 0.16f || 1.5f * best > second)
            return std::nullopt;
        int errors = 0;
        for (int i = 0; i < 174; ++i) {
            a.codeword[i] = (*chosen)[i] > 0.0f ? 1 : 0;
            if ((a.codeword[i] != 0) != (a.base_llr[i] > 0.0f))
                ++errors;
        }
        a.errors = errors;
        for (int i = 0; i < 87; ++i)
            a.bits[i] = a.codeword[87 + i];
        if (decoder::crc_ok(a.bits) && frame_readable(a.bits) && sender_time_ok(a.bits, a.dt))
            return finish(a);
        a.errors = -1;
        return std::nullopt;
    }

    // Error limits of the belief-propagation tries.
    static bool ladder_rejects(int trial, int r, float fine_sync)
    {
        return r < 0 || r > 59 || (r >= 36 && fine_sync < 2.0f) || (trial >= 2 && r > 39) || (trial == 3 && r > 30);
    }

    // ---- Soft-bit metrics ------------------------------------------------------------------
    void build_block_llr(Attempt const &a, int n, Llr &llr) const
    {
        for (int half = 0; half < 2; ++half) {
            const int first_symbol = half == 0 ? 7 : 43;
            const int base = half == 0 ? 0 : 87;
            for (int e = 0; e < 29; e += n) {
                const int L = std::min(n, 29 - e);
                float one_max[9], zero_max[9];
                std::fill(one_max, one_max + 3 * L, -1.0f);
                std::fill(zero_max, zero_max + 3 * L, -1.0f);
                const int combos = 1 << (3 * L);
                for (int j = 0; j < combos; ++j) {
                    cfloat sum(0.0f, 0.0f);
                    for (int i = 0; i < L; ++i) {
                        const int tone = (j >> (3 * (L - 1 - i))) & 7;
                        sum += a.tone_bin[tone][first_symbol + e + i];
                    }
                    const float mag = std::hypot(sum.real(), sum.imag());
                    for (int c = 0; c < 3 * L; ++c) {
                        if ((j >> (3 * L - 1 - c)) & 1)
                            one_max[c] = std::max(one_max[c], mag);
                        else
                            zero_max[c] = std::max(zero_max[c], mag);
                    }
                }
                for (int c = 0; c < 3 * L; ++c)
                    llr[base + 3 * e + c] = one_max[c] - zero_max[c];
            }
        }
        normalise(llr, a.llr_scale);
    }

    void build_spread(Attempt &a)
    {
        if (a.spread_tried)
            return;
        a.spread_tried = true;
        const auto &cs = *kCostas;

        auto P = [&](int t, int s) -> double {
            if (t < 0)
                return a.below_power[s];
            if (t > 7)
                return a.above_power[s];
            const cfloat v = a.tone_bin[t][s];
            return static_cast<double>(v.real() * v.real() + v.imag() * v.imag());
        };

        double signal = 0.0, spread = 0.0, noise = 0.0;
        int noise_count = 0;
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 7; ++k) {
                const int s = 36 * j + k;
                const int f = cs[j][k];
                signal += P(f, s);
                spread += (P(f - 1, s) + P(f + 1, s)) / 2.0;
                for (int t = 0; t < 8; ++t) {
                    if (std::abs(t - f) >= 2) {
                        noise += P(t, s);
                        ++noise_count;
                    }
                }
            }
        }
        const double N = noise_count > 0 ? noise / noise_count : 0.0;
        if (!(N > 0.0))
            return;
        const double xs = std::max(signal / 21.0 - N, 0.0) / N;
        const double xn = std::max(spread / 21.0 - N, 0.0) / N;
        a.spread_ratio = xs > 0.0 ? static_cast<float>(xn / xs) : 0.0f;
        const double H = deep ? 2.5 : 1.4;
        const double signal_weight = H * xs / (xs + 1.0) / N;
        const double neighbour_weight = H * xn / (xn + 1.0) / N;

        // Wide measurement (Normal and Slow).
        constexpr int kLow = SUBMODE == 4 ? -7 : -5;
        constexpr int kHigh = SUBMODE == 4 ? 14 : 12;
        constexpr int kOffsets = kHigh - kLow + 1;
        constexpr int kD = SUBMODE == 4 ? 4 : 2;
        constexpr int kNoiseDistance = SUBMODE == 4 ? 6 : 4;
        bool use_wide = false;
        double coeff[kD + 1] = {};
        std::vector<std::array<float, kOffsets>> wide_powers;
        if constexpr (kFitCandidate) {
            wide_powers.assign(79, std::array<float, kOffsets>{});
            use_wide = measure_wide(a, wide_powers, coeff);
        }
        auto Q = [&](int s, int t) -> double { return wide_powers[s][t - kLow]; };
        (void)kNoiseDistance;

        auto tone_metrics = [&](int s, std::array<double, 8> &out) {
            for (int t = 0; t < 8; ++t) {
                if (use_wide) {
                    double v = coeff[0] * Q(s, t);
                    for (int d = 1; d <= kD; ++d)
                        v += coeff[d] * (Q(s, t - d) + Q(s, t + d));
                    out[t] = v;
                } else {
                    out[t] = signal_weight * P(t, s) + neighbour_weight * (P(t - 1, s) + P(t + 1, s));
                }
            }
        };

        std::array<double, 8> m{};
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 7; ++k) {
                tone_metrics(36 * j + k, m);
                int best = 0;
                for (int t = 1; t < 8; ++t)
                    if (m[t] > m[best])
                        best = t;
                if (best == cs[j][k])
                    ++a.spread_costas_hits;
            }
        }
        for (int d = 0; d < 58; ++d) {
            tone_metrics(data_symbol(d), m);
            const double R = *std::max_element(m.begin(), m.end());
            for (int t = 0; t < 8; ++t)
                a.spread_metrics[8 * d + t] = static_cast<float>(m[t] - R);
            soft_bit_metrics(m, R, a.spread_llr, d);
        }
        a.spread_ready = true;
    }

    // The wide spread measurement from a re-made baseband; returns whether to use it.
    template <class Rows, class Coeffs>
    bool measure_wide(Attempt const &a, Rows &wide_powers, Coeffs &coeff)
    {
        constexpr float kBelow = (SUBMODE == 4 ? 7.5f : 5.5f) * SPACING;
        constexpr float kAbove = (SUBMODE == 4 ? 14.5f : 12.5f) * SPACING;
        constexpr int kLow = SUBMODE == 4 ? -7 : -5;
        constexpr int kHigh = SUBMODE == 4 ? 14 : 12;
        constexpr int kD = SUBMODE == 4 ? 4 : 2;
        constexpr int kNoiseDistance = SUBMODE == 4 ? 6 : 4;
        static_assert(P6 == 32);

        const float F = a.frequency - a.tweak;
        const int lo = std::max(0, round_int((F - kBelow) / DF1));
        const int hi = std::min(NFFT1 / 2, round_int((F + kAbove) / DF1));
        const int centre = round_int(F / DF1);
        const int count = hi - lo + 1;
        if (count < 2 * (NDD + 1) || count > NBASE)
            return false; // band too short for the two tapers

        auto &buf = wide_baseband;
        std::fill(buf.begin(), buf.begin() + NBASE, cfloat(0.0f, 0.0f));
        std::copy(period_spectrum.begin() + lo, period_spectrum.begin() + hi + 1, buf.begin());
        for (int i = 0; i <= NDD; ++i)
            buf[i] *= kTaper[i];
        for (int i = 0; i <= NDD; ++i)
            buf[count - (NDD + 1) + i] *= kTaper[NDD + 1 + i];
        const int rot = centre - lo;
        if (rot > 0 && rot < NBASE)
            std::rotate(buf.begin(), buf.begin() + rot, buf.begin() + NBASE);
        baseband_plan->execute(buf.data(), buf.data());
        const float scale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(NFFT1) * NBASE));
        const float theta = a.tweak * static_cast<float>(-2.0 * 3.141592653589793 / FBASE);
        const cfloat w(std::cos(theta), std::sin(theta));
        cfloat ph(1.0f, 0.0f);
        for (int k = 0; k < NBASE; ++k) {
            buf[k] *= scale;
            if (k < NUSE) {
                ph = ph * w;
                buf[k] = buf[k] * ph;
            }
        }
        auto &sym = symbol_fft;
        for (int s = 0; s < 79; ++s) {
            const int p = a.shift + 32 * s;
            sym.fill(cfloat(0.0f, 0.0f));
            if (p >= 0 && p <= NUSE - 32)
                std::copy(buf.begin() + p, buf.begin() + p + 32, sym.begin());
            symbol_plan->execute();
            for (int t = kLow; t <= kHigh; ++t) {
                const cfloat v = sym[(t + 32) % 32];
                const cfloat x(v.real() / 1000.0f, v.imag() / 1000.0f);
                wide_powers[s][t - kLow] = x.real() * x.real() + x.imag() * x.imag();
            }
        }

        const auto &cs = *kCostas;
        double signal = 0.0, noise = 0.0;
        double spread[kD + 1] = {};
        int noise_count = 0;
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 7; ++k) {
                const int s = 36 * j + k;
                const int f = cs[j][k];
                signal += wide_powers[s][f - kLow];
                for (int d = 1; d <= kD; ++d)
                    spread[d] +=
                        (static_cast<double>(wide_powers[s][f - d - kLow]) + wide_powers[s][f + d - kLow]) / 2.0;
                for (int t = kLow; t <= kHigh; ++t) {
                    if (std::abs(t - f) >= kNoiseDistance) {
                        noise += wide_powers[s][t - kLow];
                        ++noise_count;
                    }
                }
            }
        }
        const double M = noise_count > 0 ? noise / noise_count : 0.0;
        if (!(M > 0.0))
            return false;
        double x[kD + 1];
        x[0] = std::max(signal / 21.0 - M, 0.0) / M;
        for (int d = 1; d <= kD; ++d)
            x[d] = std::max(spread[d] / 21.0 - M, 0.0) / M;
        for (int d = 0; d <= kD; ++d)
            coeff[d] = x[d] / (x[d] + 1.0) / M;
        return x[0] > 0.0 && x[1] / x[0] >= 0.2;
    }

    // ---- Acceptance -----------------------------------------------------------------------
    bool sender_time_ok(MessageBits const &bits, float dt) const
    {
        auto read = [&](int from, int count) {
            std::uint64_t v = 0;
            for (int i = 0; i < count; ++i)
                v = (v << 1) | (bits[from + i] ? 1u : 0u);
            return v;
        };
        const float *known = nullptr;
        if (!bits[0] && !bits[1]) {
            const std::uint64_t key = read(3, 50);
            for (auto const &e : text_offsets)
                if (e.first == key) {
                    known = &e.second;
                    break;
                }
        } else if (!bits[0] && bits[1] && bits[2]) {
            const std::uint64_t key = read(3, 28);
            for (auto const &e : call_offsets)
                if (e.first == key) {
                    known = &e.second;
                    break;
                }
        }
        if (!known)
            return true;
        return !(std::fabs(dt - START_DELAY - *known) > 1.0f);
    }

    // ---- Subtraction and SNR ---------------------------------------------------------------
    std::optional<Frame> finish(Attempt &a)
    {
        if (a.sync_events) {
            events::SyncState s;
            s.type = 1;
            s.submode = SUBMODE;
            s.frequency = a.frequency;
            s.dt = a.fine_dt;
            s.sync.score = a.fine_sync;
            (*a.callback)(events::Variant(s));
        }
        Frame frame{frame_type_bits(a.bits), decoder::decode_message(a.bits)};
        std::array<int, 79> tones{};
        legacy_encode(frame.type_bits, *kCostas, frame.text.c_str(), tones.data());

        const bool subtract = a.options->subtract;
        if (subtract) {
            std::vector<cfloat> reference = make_reference(tones, a.frequency);
            const int g = align_reference(reference, a.fine_dt);
            Subtracted rec;
            rec.freq = a.frequency;
            rec.dt = g >= 0 ? (static_cast<float>(g) + 0.25f) / 12000.0f : (static_cast<float>(g) - 0.25f) / 12000.0f;
            rec.tones = tones;
            rec.start = static_cast<std::size_t>(std::max(0, static_cast<int>(rec.dt * 12000.0f)));
            rec.snr = -99.0f;
            subtract_reference(reference, rec.dt, subtract_filter, &rec.waveform);
            subtracted.push_back(std::move(rec));
        }

        a.snr = frame_snr(a, tones);
        if (subtract) {
            Subtracted &rec = subtracted.back();
            rec.snr = a.snr;
            if (rec.snr < keep_snr_min())
                std::vector<float>().swap(rec.waveform);
        }
        return frame;
    }

    // SNR of a decoded frame in the 2500 Hz reference bandwidth. P is the power of the decoded
    // tone bins and xbase * noise_scale the noise part of P, so q is the signal-to-noise ratio
    // in one tone bin (bandwidth SPACING); 10 log10(2500 / SPACING) refers it to 2500 Hz.
    inline static const float SNR_REFERENCE_DB = static_cast<float>(10.0 * std::log10(NSPS * 2500.0 / 12000.0));

    static float frame_snr(Attempt const &a, std::array<int, 79> const &tones)
    {
        float P = 0.0f;
        int measured = 0;
        for (int k = 0; k < 79; ++k) {
            const float m = a.tone_mag[tones[k]][k];
            P += m * m;
            const int p = a.shift + k * P6;
            if (static_cast<unsigned>(p) <= static_cast<unsigned>(NUSE - P6))
                ++measured;
        }
        // Symbols beyond the usable baseband were measured as zeros and carry no noise either.
        const float noise = a.xbase * noise_scale() * (static_cast<float>(std::max(measured, 1)) / 79.0f);
        const float q = P / noise - 1.0f;
        return std::max(-60.0f, 10.0f * std::log10(std::max(q, 1.259e-10f)) - SNR_REFERENCE_DB);
    }

    // Noise of the tone bins relative to `xbase`. White noise of variance s^2 per sample gives
    // each search-spectrum column the bin power s^2 * sum(window^2) (the window sums to
    // 2 NSPS / 300), and `baseline` sums NHSYM - 4 columns. In the baseband (scaled by
    // 1/sqrt(NFFT1 * NBASE)) the same noise has variance s^2 per complex sample, so a P6-point
    // symbol bin carries P6 * s^2, divided by 1000^2 in `tone_mag`; 79 symbols are summed.
    // `xbase` takes the profile's baseline offset off the baseline; it is put back here.
    static float noise_scale()
    {
        static const float scale = [] {
            constexpr double a0 = 0.3635819, a1 = 0.4891775, a2 = 0.1365995, a3 = 0.0106411;
            const double n = 2.0 * NSPS;
            const double gain = 1.0 / (300.0 * a0);
            const double energy = gain * gain * n * (a0 * a0 + (a1 * a1 + a2 * a2 + a3 * a3) / 2.0);
            const double tone_noise = 79.0 * P6 / (1e6 * (NHSYM - 4) * energy);
            return static_cast<float>(tone_noise * std::pow(10.0, BASELINE_OFFSET / 10.0));
        }();
        return scale;
    }

    // A removal keeps its waveform, and the re-subtraction round takes it, from the level that
    // the profile's offset baseline alone reads as -10 dB (P = xbase * (1 + 10^2.2)); here it is
    // restated on the calibrated scale of frame_snr, so those decisions keep their level.
    static float keep_snr_min()
    {
        static const float level =
            static_cast<float>(10.0 * std::log10((1.0 + std::pow(10.0, 2.2)) / noise_scale() - 1.0) - SNR_REFERENCE_DB);
        return level;
    }

    static std::vector<cfloat> make_reference(std::array<int, 79> const &tones, float freq)
    {
        std::vector<cfloat> ref;
        ref.reserve(79 * NSPS);
        float phi = 0.0f;
        const float omega = (freq * kTwoPi) / 12000.0f;
        for (int k = 0; k < 79; ++k) {
            const float delta = (static_cast<float>(tones[k]) * kTwoPi) / static_cast<float>(NSPS) + omega;
            for (int m = 0; m < NSPS; ++m) {
                ref.emplace_back(std::cos(phi), std::sin(phi));
                phi = std::fmod(phi + delta, kTwoPi);
            }
        }
        return ref;
    }

    // Alignment power of the replica at start sample p.
    double alignment_power(std::vector<cfloat> const &r, int p) const
    {
        double total = 0.0;
        for (int k = 0; k < 79; ++k) {
            const int base = p + k * NSPS;
            const int m0 = std::max(0, -base);
            const int m1 = std::min(NSPS, NMAX - base);
            cfloat c(0.0f, 0.0f);
            for (int m = m0; m < m1; ++m)
                c += samples[base + m] * std::conj(r[k * NSPS + m]);
            total += static_cast<double>(c.real() * c.real() + c.imag() * c.imag());
        }
        return total;
    }

    int align_reference(std::vector<cfloat> const &r, float fine_dt) const
    {
        const int b = static_cast<int>(std::lroundf(fine_dt * 12000.0f));
        double best = alignment_power(r, b);
        int g = b;
        int coarse_lo, coarse_hi, coarse_step, fine;
        switch (SUBMODE) {
        case 8:
            coarse_lo = -12;
            coarse_hi = 12;
            coarse_step = 1;
            fine = 0;
            break;
        case 2:
            coarse_lo = -15;
            coarse_hi = 15;
            coarse_step = 1;
            fine = 0;
            break;
        case 1:
            coarse_lo = -24;
            coarse_hi = 24;
            coarse_step = 3;
            fine = 2;
            break;
        case 0:
            coarse_lo = -36;
            coarse_hi = 36;
            coarse_step = 5;
            fine = 4;
            break;
        default:
            coarse_lo = -66;
            coarse_hi = 66;
            coarse_step = 10;
            fine = 9;
            break;
        }
        for (int o = coarse_lo; o <= coarse_hi; o += coarse_step) {
            const double c = alignment_power(r, b + o);
            if (c > best) {
                best = c;
                g = b + o;
            }
        }
        const int d = g;
        for (int j = -fine; j <= fine; ++j) {
            if (j == 0)
                continue;
            const double c = alignment_power(r, d + j);
            if (c > best) {
                best = c;
                g = d + j;
            }
        }
        return g;
    }

    void subtract_reference(std::vector<cfloat> const &reference, float dt, std::array<cfloat, NMAX> const &filter,
                            std::vector<float> *removed)
    {
        const int c = static_cast<int>(dt * 12000.0f);
        const std::size_t skip = c < 0 ? static_cast<std::size_t>(-static_cast<long long>(c)) : 0;
        const int start = std::max(c, 0);
        if (skip >= reference.size() || start > NMAX - 1)
            return;
        const std::size_t n = std::min(static_cast<std::size_t>(NMAX - start), reference.size() - skip);
        for (std::size_t i = 0; i < n; ++i)
            subtract_work[i] = samples[start + i] * std::conj(reference[skip + i]);
        std::fill(subtract_work.begin() + n, subtract_work.end(), cfloat(0.0f, 0.0f));
        subtract_forward_plan->execute();
        for (int i = 0; i < NMAX; ++i)
            subtract_work[i] *= filter[i];
        subtract_backward_plan->execute();
        if (removed)
            removed->resize(n, 0.0f);
        for (std::size_t i = 0; i < n; ++i) {
            const float v = 2.0f * (subtract_work[i] * reference[skip + i]).real();
            samples[start + i] -= v;
            if (removed)
                (*removed)[i] = v;
        }
    }

    void build_subtraction_filter(int width, std::array<cfloat, NMAX> &filter)
    {
        std::fill(filter.begin(), filter.end(), cfloat(0.0f, 0.0f));
        float sum = 0.0f;
        for (int i = -width / 2; i <= width / 2; ++i) {
            const float c = std::cos((static_cast<float>(i) * 3.1415927f) / static_cast<float>(width));
            const float h = c * c;
            filter[i >= 0 ? i : NMAX + i] = cfloat(h, 0.0f);
            sum += h;
        }
        const float inv = 1.0f / sum;
        for (auto &v : filter)
            v = cfloat(v.real() * inv, v.imag() * inv);
        subtract_forward_plan->execute(filter.data(), filter.data());
        const float invn = 1.0f / static_cast<float>(NMAX);
        for (auto &v : filter)
            v = cfloat(v.real() * invn, v.imag() * invn);
    }
};

using NormalDecoder = ChannelDecoder<decoder::data::NormalProfile>;
using FastDecoder = ChannelDecoder<decoder::data::FastProfile>;
using TurboDecoder = ChannelDecoder<decoder::data::TurboProfile>;
using SlowDecoder = ChannelDecoder<decoder::data::SlowProfile>;
using UltraDecoder = ChannelDecoder<decoder::data::UltraProfile>;

extern template class ChannelDecoder<decoder::data::NormalProfile>;
extern template class ChannelDecoder<decoder::data::FastProfile>;
extern template class ChannelDecoder<decoder::data::TurboProfile>;
extern template class ChannelDecoder<decoder::data::SlowProfile>;
extern template class ChannelDecoder<decoder::data::UltraProfile>;

} // namespace zelcore::detail
