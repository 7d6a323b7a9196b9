#pragma once
// The five submode profiles of the channel decoder: every number in which the submodes differ,
// and the dimensions derived from them. No other file of the channel decoder tests a submode.
#include "zelcore/decoder/costas.hpp"

#include <cstdint>

namespace zelcore::decoder::data {

// Symbol powers of the wide spread measurement (Normal and Slow): the band cut out around
// tone 0, the tone offsets kept and the spreading taps fitted.
struct WideBand
{
    float below = 0.0f;     // cut-out start below tone 0, tone spacings
    float above = 0.0f;     // cut-out end above tone 0, tone spacings
    int low = 0;            // lowest tone offset kept
    int high = 0;           // highest tone offset kept
    int taps = 0;           // spreading taps fitted on each side
    int noise_distance = 0; // offsets at least this far from the sent tone count as noise
};

// Start-sample search of the replica before a subtraction: a coarse scan of +-`coarse` samples
// in steps of `step`, then every sample within +-`fine` of the coarse best.
struct ReplicaSearch
{
    int coarse = 0;
    int step = 1;
    int fine = 0;
};

struct ModeParameters
{
    int submode = 0;            // carried in events (0 Normal, 1 Fast, 2 Turbo, 4 Slow, 8 Ultra);
                                // the heard-list masks use bit 1 << submode
    int mask_bit = 0;           // bit number of the submode in a decode request's submode mask
    int costas = 0;             // Costas set (0 Normal, 1 the others)
    int nsps = 0;               // samples per symbol at 12000 samples/s
    int period = 0;             // period in seconds
    int symbol_samples = 0;     // samples per symbol after downsampling (P6); they set the
                                // resolution of a frame's start: Fast, Turbo and Ultra decode
                                // deeper at 24, 30 and 24 than at 20, 12 and 12
    int ndd = 0;                // length of the period transform in symbols (NFFT1 = nsps * ndd)
    int lag_range = 0;          // half-width of the candidate lag search, quarter-symbol steps;
                                // it reaches the latest start of a whole frame in the period
    int start_delay = 0;        // start of a transmission after the period boundary, tenths of a s
    int baseline_offset = 0;    // noise-baseline offset, tenths of a dB
    int p11 = 0, p12 = 0;       // carried by the profile; nothing depends on them
    int usable_baseband = 0;    // baseband samples (from 0) that sync, correction and spectra use;
                                // all but in Normal, so that late frames keep their last symbols
    bool fit_candidate = false; // re-fitted candidates, wide sync score and the spread sync gate
    bool resubtract = false;    // the re-subtraction round
    int subtract_width = 0;     // subtraction filter length, samples
    float merge_df = 0.0f;      // candidates closer than this (Hz) and one symbol merge
    bool spread_table = false;  // deep ordered-statistics search takes the spread symbol metrics
    bool half_bins = false;     // candidate search also on a grid half a search bin over, where a
                                // frame between two bins would score too low to be a candidate
    int osd_sure_hits = 0;      // Costas hits below which (outside a deep decode) ordered statistics
                                // takes only a frame measured whole, and under the few-hits gate
    bool hinted_search = false; // with hints, the candidates just below the weak search take the
                                // a-priori pass
    ReplicaSearch replica;
    WideBand wide;
};

// Longest downsampled baseband of a profile (NBASE), the length of the baseband buffers.
inline constexpr int kMaxBaseband = 3600;

// clang-format off
inline constexpr ModeParameters kNormalParameters{
    .submode = 0, .mask_bit = 0, .costas = 0, .nsps = 1920, .period = 15, .symbol_samples = 32, .ndd = 100,
    .lag_range = 62, .start_delay = 5, .baseline_offset = 400, .p11 = 64, .p12 = 100,
    .usable_baseband = 2812, .fit_candidate = true, .resubtract = true, .subtract_width = 3 * 1920,
    .merge_df = 4.0f, .spread_table = true, .replica = {36, 5, 4}, .wide = {5.5f, 12.5f, -5, 12, 2, 4}};
inline constexpr ModeParameters kFastParameters{
    .submode = 1, .mask_bit = 1, .costas = 1, .nsps = 1200, .period = 10, .symbol_samples = 24, .ndd = 100,
    .lag_range = 144, .start_delay = 2, .baseline_offset = 390, .p11 = 8, .p12 = 10,
    .usable_baseband = 100 * 24, .fit_candidate = false, .resubtract = true, .subtract_width = 3 * 1200,
    .merge_df = 8.0f, .spread_table = true, .hinted_search = true, .replica = {24, 3, 2},
    .wide = {5.5f, 12.5f, -5, 12, 2, 4}};
inline constexpr ModeParameters kTurboParameters{
    .submode = 2, .mask_bit = 2, .costas = 1, .nsps = 600, .period = 6, .symbol_samples = 30, .ndd = 120,
    .lag_range = 172, .start_delay = 1, .baseline_offset = 380, .p11 = 6, .p12 = 10,
    .usable_baseband = 120 * 30, .fit_candidate = false, .resubtract = false, .subtract_width = 1400,
    .merge_df = 12.0f, .spread_table = false, .hinted_search = true, .replica = {15, 1, 0},
    .wide = {5.5f, 12.5f, -5, 12, 2, 4}};
// Slow's period transform spans 96 symbols (368,640 points, a 3,072-point baseband): lengths with
// no prime factor above 5. Its baseband is used as far as the 94 symbols that hold the period's
// 360,000 samples.
inline constexpr ModeParameters kSlowParameters{
    .submode = 4, .mask_bit = 3, .costas = 1, .nsps = 3840, .period = 30, .symbol_samples = 32, .ndd = 96,
    .lag_range = 50, .start_delay = 5, .baseline_offset = 420, .p11 = 64, .p12 = 100,
    .usable_baseband = 94 * 32, .fit_candidate = true, .resubtract = true, .subtract_width = 3 * 3840,
    .merge_df = 2.0f, .spread_table = true, .osd_sure_hits = 13, .replica = {66, 10, 9},
    .wide = {7.5f, 14.5f, -7, 14, 4, 6}};
inline constexpr ModeParameters kUltraParameters{
    .submode = 8, .mask_bit = 4, .costas = 1, .nsps = 384, .period = 4, .symbol_samples = 24, .ndd = 125,
    .lag_range = 250, .start_delay = 1, .baseline_offset = 360, .p11 = 64, .p12 = 100,
    .usable_baseband = 125 * 24, .fit_candidate = false, .resubtract = false, .subtract_width = 1400,
    .merge_df = 20.0f, .spread_table = false, .half_bins = true,
    .hinted_search = true, .replica = {12, 1, 0}, .wide = {5.5f, 12.5f, -5, 12, 2, 4}};
// clang-format on

// A profile as a type: the parameters and the dimensions every stage derives from them.
template <ModeParameters const &M>
struct ModeProfile
{
    static constexpr ModeParameters const &params = M;
    static constexpr int submode = M.submode;
    static constexpr int mask_bit = M.mask_bit;
    static constexpr int period = M.period;

    static constexpr int SUBMODE = M.submode;
    static constexpr int NSPS = M.nsps;
    static constexpr int P6 = M.symbol_samples;
    static constexpr int NDD = M.ndd;
    static constexpr int P8 = M.lag_range;
    static constexpr int NMAX = M.period * 12000;
    static constexpr int NFFT1 = NSPS * NDD;
    static constexpr int NSTEP = NSPS / 4;
    static constexpr int NHSYM = NMAX / NSTEP - 3;
    static constexpr int NDOWN = NSPS / P6;
    static constexpr int NBASE = NDD * P6;
    static constexpr int NUSE = M.usable_baseband;
    static constexpr float FBASE = 12000.0f / NDOWN;
    static constexpr float SPACING = 12000.0f / NSPS;
    static constexpr float DF = 12000.0f / (2 * NSPS); // search spectrum bin
    static constexpr float DF1 = 12000.0f / NFFT1;     // period spectrum bin
    static constexpr float START_DELAY = M.start_delay / 10.0f;
    static constexpr float BASELINE_OFFSET = M.baseline_offset / 10.0f;
    static constexpr float STEP_SECONDS = NSTEP / 12000.0f;
    static constexpr int J0 = M.start_delay * 1200 / NSTEP;
    static constexpr bool kFitCandidate = M.fit_candidate;
    static constexpr bool kResubtract = M.resubtract;
    static constexpr int FILTER_WIDTH = M.subtract_width;
    static constexpr int RESUBTRACT_WIDTH = 1400;
    static constexpr std::uint32_t kHeardMask = 1u << SUBMODE;
    static constexpr float MERGE_DF = M.merge_df;
    static constexpr bool kHalfBins = M.half_bins;
    static constexpr bool kHintedSearch = M.hinted_search;
    static constexpr float MERGE_DT = NSPS / 12000.0f;

    static_assert(NBASE <= decoder::data::kMaxBaseband);
    static_assert(NUSE <= NBASE);
    static_assert(P6 >= 9, "symbol transform must hold tone 8");

    inline static const protocol::CostasArrays *const kCostas =
        protocol::costas(static_cast<protocol::CostasType>(M.costas));
};

using NormalProfile = ModeProfile<kNormalParameters>;
using FastProfile = ModeProfile<kFastParameters>;
using TurboProfile = ModeProfile<kTurboParameters>;
using SlowProfile = ModeProfile<kSlowParameters>;
using UltraProfile = ModeProfile<kUltraParameters>;

} // namespace zelcore::decoder::data
