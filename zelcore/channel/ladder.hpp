#pragma once
// The decoding ladder and frame acceptance: belief propagation on the peak, log-peak, erased,
// long, block and spread soft bits with their error limits, then (search rounds; the weak search
// only with many Costas hits) the ordered-statistics entries (single-symbol, 2- and 3-symbol
// block, spread and their blend) with their distance gates; and the likelihood decode of the
// hinted-spots round. A rung that succeeds leaves the frame in the attempt's `bits`
// and `codeword` and its error count in `errors`; the a-priori rungs are the hint stage's.
#include "zelcore/channel/fine_sync.hpp"
#include "zelcore/channel/metrics.hpp"
#include "zelcore/channel/profiles.hpp"
#include "zelcore/channel/records.hpp"
#include "zelcore/decoder/ldpc.hpp"

#include <algorithm>
#include <cmath>

namespace zelcore::detail {

// Whether the frame's text unpacks as a message of the kind its bits announce.
bool frame_readable(MessageBits const &bits);

// Whether a codeword has any bit set (the all-zero word is never a frame).
inline bool has_one(CodewordBits const &cw)
{
    return std::any_of(cw.begin(), cw.end(), [](std::int8_t b) { return b != 0; });
}

// The acceptance checks of a decode: a non-zero codeword, a matching checksum, readable text.
inline bool accept_bits(Attempt const &a)
{
    return has_one(a.codeword) && decoder::crc_ok(a.bits) && frame_readable(a.bits);
}

// The symbol score of a decode: the share of each data symbol's power on its codeword tone
// (the powers taken as shares of their mean, so that noise scores 1 a symbol on average and no
// loud symbol outweighs the rest), summed, in noise standard deviations above the noise mean.
// Symbols without power (outside the samples) are left out.
inline float frame_score(Attempt const &a, CodewordBits const &cw)
{
    float captured = 0.0f;
    int symbols = 0;
    for (int k = 0; k < 58; ++k) {
        float sum = 0.0f;
        for (int v = 0; v < 8; ++v)
            sum += a.data_mag[v][k] * a.data_mag[v][k];
        if (!(sum > 0.0f))
            continue;
        ++symbols;
        const int t = 4 * (cw[3 * k] != 0) + 2 * (cw[3 * k + 1] != 0) + (cw[3 * k + 2] != 0);
        captured += 8.0f * a.data_mag[t][k] * a.data_mag[t][k] / sum;
    }
    if (symbols == 0)
        return 0.0f;
    // A noise symbol's share of any one tone is 8 Beta(1, 7), of variance 7/9.
    return (captured - static_cast<float>(symbols)) / std::sqrt(static_cast<float>(symbols) * 7.0f / 9.0f);
}

// The least symbol score of a decode. The 1,060 codewords that noise brought past the distance
// gates of the ordered statistics in 10,000 noise periods scored 9 +- 1.5, and one in 4,096 of
// them passes the checksum (the noise frames that did so scored 7.4 to 9.2); some 20,000 frames
// decoded near the threshold, cut short or started late scored 11.4 and more, most over 13.
inline constexpr float kFrameScore = 10.5f;
// A decode that the hint bits carried searched far fewer frames: noise reached 7.1 in the
// exhaustive search of directed hints, over 180,000 searches of some 10,000 frames each.
inline constexpr float kHintedFrameScore = 8.5f;

// Distance gates of the ordered-statistics entries, as shares of the summed magnitudes: the best
// codeword's distance at most kOsdDistance, the second's at least kOsdMargin further. A wrong
// codeword near a frame seldom gets past the checksum and the readable-text check, so the gates
// only need to keep noise from reaching them that often. A frame partly outside the window, or
// with fewer than ten Costas hits outside a deep decode, keeps the narrow gates (and the narrow
// entries): there noise reached them often enough. So do the spread soft bits, which noise
// reached past the wide gates once the fine sync aligned it finer, and which decoded no frame
// there that the other entries did not. (With that sync, wrong codewords near frames also got
// through at distances of 0.0754 and 0.0758: the wide distance is 0.075.)
inline constexpr float kOsdDistance = 0.075f;
inline constexpr float kOsdMargin = 0.0005f;
inline constexpr float kPartialOsdDistance = 0.065f;
inline constexpr float kPartialOsdMargin = 0.0025f;
// Slow searches the most candidates, about 300 a noise period, and there noise with fewer than
// `osd_sure_hits` Costas hits reached the gates above about once in 5,000 periods: partly
// measured at distances down to 0.050, whole ones at 0.063 and beyond. Such a candidate takes
// ordered statistics only measured whole, and at most this distance.
inline constexpr float kFewHitsOsdDistance = 0.060f;

// Costas hits (of 21) below which a candidate tries only the peak soft bits and the block and
// spread ones (tries 0 and 5). Such candidates are nearly all noise, and the frames among them,
// frames cut short by the window, decoded only so; the other tries cost a tenth of a busy
// minute's decoding. The ordered-statistics entries and the a-priori pass need nine hits.
inline constexpr int kFullLadderCostasHits = 8;

// Costas hits a weak-search candidate needs for the ordered-statistics entries. With ten or
// eleven, noise got codewords past the gates.
inline constexpr int kWeakOsdCostasHits = 12;

// Error limits of the belief-propagation tries.
inline bool ladder_rejects(int trial, int r, float fine_sync)
{
    return r < 0 || r > 59 || (r >= 36 && fine_sync < 2.0f) || (trial >= 2 && r > 39) || (trial == 3 && r > 30);
}

template <class Profile>
struct Ladder
{
    using M = Metrics<Profile>;

    // The plain ladder; true when a rung decoded an acceptable frame.
    static bool decode(Attempt &a, bool deep, FineSync<Profile> &sync)
    {
        const Round round = a.options->round;
        const int step = a.options->step;
        const bool few_hits = a.costas_count < kFullLadderCostasHits;

        for (int trial = 0; trial <= 5; ++trial) {
            if ((trial == 5 && step == 3) || (few_hits && trial >= 1 && trial <= 4))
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
                M::build_block_llr(a, 3, a.block3_llr);
                r = decoder::belief_propagation(a.block3_llr, a.bits, a.codeword, 60, true, nullptr);
                if (r < 0) {
                    M::build_spread(a, deep, sync);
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
                return true;
        }

        // A weak-search candidate is mostly noise: only with many Costas hits, which noise seldom
        // shows, does it take the ordered statistics.
        if (round == Round::weak_search && a.costas_count < kWeakOsdCostasHits)
            return false;
        Llr blend{};
        const bool whole = a.measured_symbols >= 79;
        const bool wide = deep || whole;
        const bool unsure = !deep && a.costas_count < Profile::params.osd_sure_hits;
        if (unsure && !whole)
            return false;
        for (int entry = 0; entry <= 4; ++entry) {
            const Llr *llr = nullptr;
            const SymbolMetrics *table = nullptr;
            switch (entry) {
            case 0:
                // Nine Costas hits are few enough for noise to reach now and then, and noise
                // so reached got a codeword past the gates; outside a deep decode a real
                // frame this weak practically always shows ten or more.
                if (a.costas_count < 9 || (!deep && a.costas_count < 10))
                    continue;
                llr = &a.base_llr;
                break;
            case 1:
                if (!wide || a.costas_count < 9 || (!deep && a.costas_count < 10) || step == 3)
                    continue;
                M::build_block_llr(a, 2, a.block2_llr);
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
                M::build_spread(a, deep, sync);
                if (a.spread_ratio < 0.2f || a.spread_costas_hits < 9)
                    continue;
                llr = &a.spread_llr;
                if (deep && Profile::params.spread_table)
                    table = &a.spread_metrics;
                break;
            case 4:
                // The single-symbol and both block soft bits summed.
                if (!wide || a.costas_count < 9 || (!deep && a.costas_count < 10) || step == 3)
                    continue;
                M::build_blend(a, blend);
                llr = &blend;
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
            const bool wide_gates = whole && (deep || a.costas_count >= 10) && entry != 3;
            const float distance = unsure ? kFewHitsOsdDistance : wide_gates ? kOsdDistance : kPartialOsdDistance;
            const float margin = wide_gates ? kOsdMargin : kPartialOsdMargin;
            if (r >= 0 && S > 0.0f && d1 <= distance * S && d2 - d1 >= margin * S && accept_bits(a))
                return true;
        }
        return false;
    }

    // The hinted-spots round: belief propagation on the likelihood metrics.
    static bool likelihood_decode(Attempt &a)
    {
        Llr llr{};
        if (!M::likelihood_metrics(a, llr))
            return false;
        a.likelihood_tried = true;
        const int r = decoder::belief_propagation(llr, a.bits, a.codeword, 60, true, nullptr);
        a.errors = r;
        if (r >= 0 && r <= 59 && (r <= 35 || a.fine_sync >= 2.0f) && accept_bits(a))
            return true;
        a.errors = -1;
        return false;
    }
};

} // namespace zelcore::detail
