#pragma once
// Submode channel decoder: finds, synchronises, measures and decodes the ZEL signals of one
// receive period of one submode, reports each new frame and subtracts decoded signals so that
// weaker ones beneath them become decodable.
//
// The stages live in zelcore/channel/ (profiles, candidate search and baseline, fine sync and
// symbol spectra, metrics and soft bits, the ladder and acceptance, hints, subtraction and SNR,
// reports); this template only ties them together: the period's rounds and the steps of one
// attempt.
//
// Internal to the decoder core. legacy_decode is the only production caller; the template is
// in a header so that tests can instantiate one profile directly.
#include "zelcore/channel/candidate_search.hpp"
#include "zelcore/channel/fine_sync.hpp"
#include "zelcore/channel/hints.hpp"
#include "zelcore/channel/ladder.hpp"
#include "zelcore/channel/metrics.hpp"
#include "zelcore/channel/profiles.hpp"
#include "zelcore/channel/records.hpp"
#include "zelcore/channel/reports.hpp"
#include "zelcore/channel/subtraction.hpp"
#include "zelcore/decoder/decode_state.hpp"
#include "zelcore/events.hpp"
#include "zelcore/legacy_encode.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace zelcore::detail {

// The decoder of one profile; the profile's constants are its own.
template <class Profile>
class ChannelDecoder : public Profile
{
public:
    using Search = CandidateSearch<Profile>;
    using Sync = FineSync<Profile>;
    using Metric = Metrics<Profile>;
    using Decode = Ladder<Profile>;
    using Hints = HintSet<Profile>;
    using Removal = Subtraction<Profile>;
    using Reporting = Reports<Profile>;
    using Subtracted = typename Removal::Subtracted;
    using Reported = typename Reporting::Reported;
    using Round = detail::Round;
    using AttemptOptions = detail::AttemptOptions;
    using Attempt = detail::Attempt;
    using Spot = detail::Spot;
    using Pattern = detail::Pattern;
    using Profile::NMAX;
    using Profile::START_DELAY;
    using Profile::SUBMODE;

    // One period's decode state.
    struct Period
    {
        const DecodeState *state = nullptr;
        const events::Callback *callback = nullptr;
        FrameTable frames;
        std::vector<Spot> strong_spots; // unsolved candidates with at least 9 Costas hits
        std::vector<Spot> weak_spots;   // and with at least 7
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
        int shift = 0; // as the sync search left them, for step 1's carry
        float tweak = 0.0f;
        int costas_count = 0;
        int weak_symbols = 0;
        int strong_symbols = 0;
    };

    // ---- Stages and the period samples -------------------------------------------------------
    Hints hints;
    Reporting reports;
    Removal subtraction;
    bool deep = false;
    float noise_share = 1.0f; // of a whole period's noise in the window's spectra
    Search search;
    Sync sync;
    alignas(64) std::array<float, NMAX> samples{};

    ChannelDecoder() = default;
    ChannelDecoder(ChannelDecoder const &) = delete;
    ChannelDecoder &operator=(ChannelDecoder const &) = delete;

    // ---- Per-period driver -----------------------------------------------------------------
    // A window of fewer than this many symbols holds at most 63 code bits of any frame, fewer
    // than a message's 77 (and the hinted passes need 48 symbols): nothing in it can be decoded,
    // so the scheduler's first windows of a period are not searched.
    static constexpr int kMinWindowSymbols = 20;

    std::uint64_t decode_period(DecodeState const &state, events::Callback const &callback, int start, int count)
    {
        if (count < kMinWindowSymbols * Profile::NSPS)
            return 0;
        load_samples(state, start, count);
        noise_share = Removal::window_share(sync.window_samples);

        reports.reported.clear();
        subtraction.subtracted.clear();
        hints.begin_period();
        hints.setup(state);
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
        if constexpr (Profile::kHintedSearch)
            hinted_search(period);

        if constexpr (Profile::kResubtract)
            resubtract_round(period);
        retry_rounds(period);
        // The exhaustive search of directed hints, at the spots left once every decoded frame
        // is subtracted (the hinted search tries it on its own candidates).
        if (!hints.directed.empty() && !period.strong_spots.empty()) {
            prepare_baseband();
            retry_spots(period, period.strong_spots, Round::directed_spots);
        }

        return static_cast<std::uint64_t>(period.frames.size());
    }

    // The request's samples from ring index `start` on, wrapping round the ring; zeros after
    // `count` samples.
    void load_samples(DecodeState const &state, int start, int count)
    {
        samples.fill(0.0f);
        sync.window_samples = 0;
        const int ring = static_cast<int>(state.samples.size());
        if (start < 0 || start >= ring || count <= 0)
            return;
        count = std::min(count, NMAX);
        sync.window_samples = count;
        const int m = std::min(count, ring - start);
        for (int i = 0; i < m; ++i)
            samples[i] = static_cast<float>(state.samples[start + i]);
        for (int i = 0; i < count - m && i < ring; ++i)
            samples[m + i] = static_cast<float>(state.samples[i]);
    }

    std::vector<Candidate> find_candidates(int fmin, int fmax, float sync_min, float sync_max)
    {
        return search.find_candidates(samples, fmin, fmax, sync_min, sync_max);
    }

    // find_candidates for a round: the search's analysis is made again only when the samples or
    // the band differ from those it was made of (bit for bit), as after a subtraction; the weak
    // search after a pass that removed nothing picks from the same analysis.
    std::vector<float> analysed_samples;
    int analysed_band[2] = {0, 0};

    std::vector<Candidate> round_candidates(int fmin, int fmax, float sync_min, float sync_max)
    {
        const bool same = analysed_samples.size() == samples.size() && analysed_band[0] == fmin &&
                          analysed_band[1] == fmax &&
                          std::memcmp(analysed_samples.data(), samples.data(), sizeof(float) * NMAX) == 0;
        if (!same) {
            search.analyse(samples, fmin, fmax);
            analysed_samples.assign(samples.begin(), samples.end());
            analysed_band[0] = fmin;
            analysed_band[1] = fmax;
        }
        return search.pick(sync_min, sync_max);
    }

    void prepare_baseband() { sync.prepare(samples); }

    // ---- Search pass -----------------------------------------------------------------------
    // Tries every candidate (nearest the operator's offset first) with up to three further
    // steps; unsolved candidates with enough Costas hits become spots for the hinted retries.
    bool search_pass(Period &period, Round round, bool subtract)
    {
        const DecodeState &state = *period.state;
        std::vector<Candidate> candidates =
            round == Round::weak_search ? round_candidates(state.low_frequency, state.high_frequency, 1.2f, 1.5f)
                                        : round_candidates(state.low_frequency, state.high_frequency, 1.5f,
                                                           std::numeric_limits<float>::infinity());
        if (candidates.empty())
            return false;

        Search::sort_nearest_first(candidates, static_cast<float>(state.frequency));
        prepare_baseband();

        bool any = false;
        auto attempt = std::make_unique<Attempt>();
        for (Candidate const &c : candidates) {
            Kept kept;
            AttemptOptions options{round, 0, subtract, 0, 0.0f};
            attempt->reset(&options, state.sync_events, &period.long_bp_budget, period.callback, c.freq, c.dt);
            keep(kept, *attempt, run_steps(*attempt));

            if (Profile::kFitCandidate && !kept.frame && deep) {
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
                hints.learn_answered_station(kept.bits);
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
        kept.shift = a.searched_shift;
        kept.tweak = a.searched_tweak;
        kept.costas_count = a.costas_count;
        kept.weak_symbols = a.weak_symbols;
        kept.strong_symbols = a.strong_symbols;
    }

    // ---- Re-subtraction round (Normal, Fast, Slow) -----------------------------------------
    // Puts the strong removed signals back, removes them again with the shorter filter and
    // tries new candidates near them; `samples` is restored afterwards.
    static constexpr float RESUBTRACT_WINDOW = 8.0f * Profile::SPACING;
    static constexpr int kResubtractAttempts = 50;

    void resubtract_round(Period &period)
    {
        if (!subtraction.any_qualifies())
            return;
        std::vector<float> saved(samples.begin(), samples.end());
        subtraction.resubtract_strong(samples);

        const DecodeState &state = *period.state;
        std::vector<Candidate> candidates =
            round_candidates(state.low_frequency, state.high_frequency, 1.5f, std::numeric_limits<float>::infinity());
        std::sort(candidates.begin(), candidates.end(),
                  [](Candidate const &a, Candidate const &b) { return a.sync > b.sync; });
        prepare_baseband();

        const AttemptOptions options{Round::resubtract, 0, false, 0, 0.0f};
        auto attempt = std::make_unique<Attempt>();
        int attempts = 0;
        for (Candidate const &c : candidates) {
            if (attempts >= kResubtractAttempts)
                break;
            const bool near_signal =
                std::any_of(subtraction.subtracted.begin(), subtraction.subtracted.end(), [&](Subtracted const &r) {
                    return Removal::qualifies(r) && std::fabs(r.freq - c.freq) < RESUBTRACT_WINDOW;
                });
            if (!near_signal)
                continue;
            if (reports.reported_near(c))
                continue;
            int budget = period.long_bp_budget;
            attempt->reset(&options, state.sync_events, &budget, period.callback, c.freq, c.dt);
            if (auto frame = run_steps(*attempt)) {
                if (report(period, std::move(*frame), attempt->frequency, attempt->dt, attempt->errors, attempt->snr,
                           false))
                    hints.learn_answered_station(attempt->bits);
            }
            ++attempts;
        }

        std::copy(saved.begin(), saved.end(), samples.begin());
    }

    // ---- Hinted retries --------------------------------------------------------------------
    // Rounds 3 to 6 at the spots the search passes left: likelihood metrics, then the answered
    // stations, the answers to them and the heard frames.
    void retry_rounds(Period &period)
    {
        const DecodeState &state = *period.state;
        if (!period.strong_spots.empty()) {
            prepare_baseband();
            retry_spots(period, period.strong_spots, Round::hinted_spots);
        }
        if (!hints.answered_patterns.empty() && !period.strong_spots.empty()) {
            prepare_baseband();
            retry_spots(period, period.strong_spots, Round::answered_spots);
        }
        if (!hints.answered_calls.empty() && !period.weak_spots.empty()) {
            if (hints.build_answer_patterns()) {
                prepare_baseband();
                retry_spots(period, period.weak_spots, Round::answer_spots);
            }
        }
        if (!state.heard_frames.empty() && !period.weak_spots.empty()) {
            if (hints.build_heard_codewords(state)) {
                prepare_baseband();
                retry_spots(period, period.weak_spots, Round::heard_spots);
            }
        }
    }

    // ---- Hinted search ---------------------------------------------------------------------
    // Near the hinted threshold most frames lost never became candidates: their normalised
    // Costas score fell below the weak search's. With hint patterns, the candidates scoring 1.0
    // to 1.2 take the a-priori pass alone, up to the highest frequency it takes.
    static constexpr float kHintedSearchSync = 1.0f;

    void hinted_search(Period &period)
    {
        if (hints.hint_patterns.empty())
            return;
        const DecodeState &state = *period.state;
        std::vector<Candidate> candidates =
            round_candidates(state.low_frequency, state.high_frequency, kHintedSearchSync, 1.2f);
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [](Candidate const &c) { return c.freq > Hints::kHighestFrequency; }),
                         candidates.end());
        if (candidates.empty())
            return;
        Search::sort_nearest_first(candidates, static_cast<float>(state.frequency));
        prepare_baseband();
        const AttemptOptions options{Round::hinted_search, 0, false, 0, 0.0f};
        auto attempt = std::make_unique<Attempt>();
        for (Candidate const &c : candidates) {
            int no_long_tries = 0;
            attempt->reset(&options, state.sync_events, &no_long_tries, period.callback, c.freq, c.dt);
            if (auto frame = run_steps(*attempt))
                report(period, std::move(*frame), attempt->frequency, attempt->dt, attempt->errors, attempt->snr,
                       false);
        }
    }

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
                    hints.learn_answered_station(attempt->bits);
            }
            if (round == Round::hinted_spots && attempt->likelihood_tried && --budget <= 0)
                break;
        }
    }

    bool report(Period &period, Frame &&frame, float frequency, float dt, int errors, float snr, bool allow_better)
    {
        return reports.report(period.frames, period.state->utc, *period.callback, std::move(frame), frequency, dt,
                              errors, snr, allow_better);
    }

    // ---- One attempt -----------------------------------------------------------------------
    static constexpr float kLeastFraction = 0.2f; // of a sample, for a second measurement

    std::optional<Frame> run_steps(Attempt &a)
    {
        // Guard: frequencies that are not finite or lie too near the top of the spectrum for
        // the cut-out, and non-finite time offsets, are skipped.
        if (!std::isfinite(a.frequency) || a.frequency < 0.0f || a.frequency > Sync::kHighestFrequency ||
            !std::isfinite(a.dt))
            return std::nullopt;

        a.xbase = search.noise_reference(a.frequency);
        sync.make_baseband(a.frequency);
        sync.synchronise(a, deep);
        if (a.options->step == 1 && a.shift == a.options->carry_shift && a.tweak == a.options->carry_tweak)
            return std::nullopt;
        a.searched_shift = a.shift;
        a.searched_tweak = a.tweak;
        const float frequency = a.frequency;
        sync.correct_frequency(a);
        sync.measure_symbols(a);
        // A candidate that takes the full ladder has its start and tweak refined by the coherent
        // score, and its start found between two samples; it is measured again where either
        // moved, or the start lies a fifth of a sample or more from the nearest. Near the
        // threshold this decoded 0.4 dB deeper in every submode; the candidates with fewer
        // Costas hits, nearly all noise, are spared its cost. (The scores come from the
        // baseband the sync search took, before the frequency correction.)
        if (a.costas_count >= kFullLadderCostasHits) {
            const bool moved = sync.refine_alignment(a);
            const float fraction = sync.start_fraction(a);
            const bool between = std::fabs(fraction) >= kLeastFraction;
            if (moved || between) {
                a.frequency = frequency;
                sync.make_baseband(frequency, between ? fraction : 0.0f);
                sync.correct_frequency(a);
                sync.measure_symbols(a);
            }
        }

        // Sync gate.
        if constexpr (!Profile::kFitCandidate) {
            if (a.costas_count <= 6)
                return std::nullopt;
        }
        if (a.sync_events && a.costas_count >= 7)
            send_candidate(a, SUBMODE);

        if (!Metric::symbol_metrics(a, deep, sync))
            return std::nullopt;
        return decoding_ladder(a);
    }

    // The round's rungs: likelihood decode, codeword match, the directed search, the a-priori
    // pass, or the plain ladder followed by the a-priori pass with the period's hint patterns;
    // each decode must reach its symbol score.
    std::optional<Frame> decoding_ladder(Attempt &a)
    {
        bool decoded = false;
        const auto scores = [&a](float least) { return frame_score(a, a.codeword) >= least; };
        switch (a.options->round) {
        case Round::hinted_spots:
            decoded = Decode::likelihood_decode(a) && scores(kFrameScore);
            break;
        case Round::heard_spots:
            decoded = hints.codeword_match(a) && scores(kHintedFrameScore);
            break;
        case Round::directed_spots:
            decoded = hints.directed_pass(a);
            break;
        case Round::answered_spots:
        case Round::answer_spots:
        case Round::hinted_search:
            decoded = hints.apriori_pass(a, deep) && scores(kHintedFrameScore);
            break;
        default:
            decoded = (Decode::decode(a, deep, sync) && scores(kFrameScore)) ||
                      (hints.apriori_pass(a, deep) && scores(kHintedFrameScore));
            break;
        }
        if (!decoded)
            return std::nullopt;
        return finish(a);
    }

    // The accepted frame: its final sync event, its removal (when the attempt subtracts) and
    // its SNR.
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
        legacy_encode(frame.type_bits, *Profile::kCostas, frame.text.c_str(), tones.data());

        const bool subtract = a.options->subtract;
        if (subtract)
            subtraction.remove(samples, tones, a.frequency, a.fine_dt);
        a.snr = Removal::frame_snr(a, tones, noise_share);
        if (subtract)
            subtraction.set_last_snr(a.snr);
        return frame;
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
