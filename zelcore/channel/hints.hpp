#pragma once
// A-priori hints and the hinted decodes: the frame-bit patterns built from the own callsign,
// the heard callsigns and compound values, the stations answered in this period and the heard
// frames; the a-priori pass that imposes a pattern on the soft bits; the exhaustive search of
// the frames from a heard station to this one; the codeword match against heard frames; and the
// check of a hinted sender's known time offset.
#include "zelcore/channel/directed_search.hpp"
#include "zelcore/channel/ladder.hpp"
#include "zelcore/channel/metrics.hpp"
#include "zelcore/channel/profiles.hpp"
#include "zelcore/channel/records.hpp"
#include "zelcore/decoder/decode_state.hpp"
#include "zelcore/decoder/ldpc.hpp"
#include "zelcore/legacy_encode.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zelcore::detail {

template <class Profile>
class HintSet
{
public:
    static constexpr std::uint32_t kHeardMask = Profile::kHeardMask;

    // Known bits make a wrong frame easy to reach where few symbols were measured, so the hinted
    // decodes take only a frame with at least three fifths of its symbols inside the decode
    // window (a frame a second early keeps 50 of them in Ultra, more in the other submodes)...
    static constexpr int kHintedSymbols = 48;
    // ...starting at most 1.5 s early: noise that the known bits carried past the checks lay
    // mostly before the period (dt about -2 s), and a sender whose clock is a second off stays
    // well inside. The plain ladder still decodes a frame that starts earlier...
    static constexpr float kEarliestHintedDt = -1.5f;
    // ...and the a-priori pass only one whose metrics agree with the imposed bits: noise meets a
    // pattern in about half of them, a frame near the threshold in about a tenth.
    static constexpr float kImposedDisagreement = 0.3f;

    // The a-priori pass takes frames up to this audio frequency (Hz).
    static constexpr float kHighestFrequency = 2500.0f;

    static bool plausible(Attempt const &a)
    {
        return a.measured_symbols >= kHintedSymbols && a.dt >= kEarliestHintedDt;
    }

    std::vector<std::array<float, 174>> heard_codewords; // +-1 per codeword bit
    std::vector<Pattern> hint_patterns;
    std::vector<std::uint32_t> hint_calls;
    std::vector<std::pair<std::uint32_t, float>> call_offsets; // 28-bit call, known dt (s)
    std::vector<std::pair<std::uint64_t, float>> text_offsets; // 50-bit compound value, dt
    std::vector<Pattern> answered_patterns;
    std::vector<std::uint32_t> answered_calls;
    std::vector<Pattern> answer_patterns;
    DirectedSearch directed;

    // Forgets the previous period's patterns, offsets and answered stations.
    void begin_period()
    {
        answered_patterns.clear();
        answered_calls.clear();
        hint_patterns.clear();
        directed.clear();
        call_offsets.clear();
        hint_calls.clear();
        text_offsets.clear();
    }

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
    void setup(DecodeState const &state)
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
        directed.prepare(hint_patterns);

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

    // Heartbeat answers from each heard station to each answered one; false when there are none.
    bool build_answer_patterns()
    {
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
        return !answer_patterns.empty();
    }

    // The codewords of up to 150 heard frames of this submode; false when there are none.
    bool build_heard_codewords(DecodeState const &state)
    {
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
            legacy_encode(3, *Profile::kCostas, text.c_str(), tones.data());
            std::array<float, 174> cw{};
            for (int m = 0; m < 58; ++m) {
                const int tone = tones[data_symbol(m)];
                for (int b = 0; b < 3; ++b)
                    cw[3 * m + b] = ((tone >> (2 - b)) & 1) ? 1.0f : -1.0f;
            }
            heard_codewords.push_back(cw);
        }
        return !heard_codewords.empty();
    }

    static bool in_frame_alphabet(std::string const &text)
    {
        return std::all_of(text.begin(), text.end(),
                           [](char c) { return decoder::kFrameAlphabet.find(c) != std::string_view::npos; });
    }

    // ---- A-priori pass -----------------------------------------------------------------------
    // Imposes each pattern of the round's list on the base and 3-symbol block soft bits and, for
    // a frame wholly inside the window, on the sum of the single-symbol and both block soft bits,
    // and decodes by belief propagation and ordered statistics; true when a decode passes
    // apriori_checks.
    bool apriori_pass(Attempt &a, bool deep) const
    {
        const Round round = a.options->round;
        if (a.options->step == 3 || a.frequency > kHighestFrequency || !plausible(a))
            return false;
        const auto &list = round == Round::answer_spots     ? answer_patterns
                           : round == Round::answered_spots ? answered_patterns
                                                            : hint_patterns;
        if (list.empty() || a.costas_count <= 8)
            return false;
        const bool retry = round == Round::answered_spots || round == Round::answer_spots;
        if (round == Round::hinted_search && directed_pass(a))
            return true;
        if (retry)
            Metrics<Profile>::build_block_llr(a, 3, a.block3_llr);
        const bool bp_only = retry && !deep;
        // The sum finds more, right or wrong, so it is formed and tried only on a frame measured
        // whole.
        const bool whole = a.measured_symbols >= 79;
        Llr blend;
        if (whole) {
            Metrics<Profile>::build_block_llr(a, 2, a.block2_llr);
            Metrics<Profile>::build_blend(a, blend);
        }
        const Llr *const sources[] = {&a.base_llr, &a.block3_llr, &blend};
        const int source_count = whole ? 3 : 2;
        for (int source = 0; source < source_count; ++source) {
            const Llr *X = sources[source];
            float S = 0.0f, M = 0.0f;
            for (float v : *X) {
                S += std::fabs(v);
                M = std::max(M, std::fabs(v));
            }
            if (!(S > 0.0f))
                continue;
            const float A = 4.0f * M + 10.0f;
            for (Pattern const &p : list) {
                if (!imposed_bits_agree(p, *X))
                    continue;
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
                        return true;
                }
                if (!bp_only) {
                    float d = 0.0f;
                    const int r =
                        decoder::ordered_statistics_decode(imposed, a.bits, a.codeword, 2, &d, false, nullptr, nullptr);
                    if (r >= 0 && apriori_checks(a, p, *X, S))
                        return true;
                }
            }
        }
        a.errors = -1;
        return false;
    }

    // ---- Directed search ---------------------------------------------------------------------
    // The best frame from a heard station to this one by the exhaustive search, taken when it
    // scores at least kHintedFrameScore and clearly more than the next best frame.
    static constexpr float kDirectedMargin = 1.0f;
    // A loud frame of another exchange sharing the sender's bits also scores high; it shows as
    // symbols whose loudest tone the best frame misses and as data weaker than its Costas tones.
    // Frames near the threshold capture at least 0.64 of the largest shares and keep data shares
    // of at least 0.65 of the Costas ones.
    static constexpr float kDirectedFit = 0.6f;
    static constexpr float kDirectedCostasShare = 0.7f;

    // Runs after the rounds that subtract, so that a loud frame is gone before its neighbours
    // are searched; true when the best frame passes the gates and the sender's known offset.
    bool directed_pass(Attempt &a) const
    {
        if (directed.empty() || a.options->step == 3 || a.frequency > kHighestFrequency || !plausible(a) ||
            a.costas_count <= 8)
            return false;
        const DirectedSearch::Best b = directed.search(a, *Profile::kCostas);
        if (b.pattern < 0 || b.score < kHintedFrameScore || b.score - b.second < kDirectedMargin ||
            b.fit < kDirectedFit || b.data_share < kDirectedCostasShare * b.costas_share)
            return false;
        MessageBits m{};
        CodewordBits cw{};
        DirectedSearch::frame_of(hint_patterns[static_cast<std::size_t>(b.pattern)], b.config, m, cw);
        if (!frame_readable(m) || !sender_time_ok(m, a.dt))
            return false;
        a.bits = m;
        a.codeword = cw;
        int errors = 0;
        for (int i = 0; i < 174; ++i)
            if ((cw[i] != 0) != (a.base_llr[i] > 0.0f))
                ++errors;
        a.errors = errors;
        return true;
    }

    // apriori_checks takes only a decode that keeps the pattern's bits; such a decode disagrees
    // with the metrics at the known positions exactly where their signs differ from the
    // pattern, so its last check is decided before decoding. The same sums in the same order as
    // there; false when no decode with this pattern can pass.
    static bool imposed_bits_agree(Pattern const &p, Llr const &X)
    {
        float imposed = 0.0f, imposed_disagreement = 0.0f;
        for (int i = 87; i < 174; ++i) {
            if (p[i - 87] < 0)
                continue;
            imposed += std::fabs(X[i]);
            if ((p[i - 87] != 0) != (X[i] > 0.0f))
                imposed_disagreement += std::fabs(X[i]);
        }
        return imposed > 0.0f && imposed_disagreement <= kImposedDisagreement * imposed;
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
        float D = 0.0f, imposed = 0.0f, imposed_disagreement = 0.0f;
        for (int i = 0; i < 174; ++i) {
            const bool differs = (a.codeword[i] != 0) != (X[i] > 0.0f);
            if (differs) {
                ++errors;
                D += std::fabs(X[i]);
            }
            if (i >= 87 && p[i - 87] >= 0) {
                imposed += std::fabs(X[i]);
                if (differs)
                    imposed_disagreement += std::fabs(X[i]);
            }
        }
        a.errors = errors;
        if (!(D <= 0.12f * S))
            return false;
        if (!(imposed > 0.0f) || !(imposed_disagreement <= kImposedDisagreement * imposed))
            return false;
        return sender_time_ok(a.bits, a.dt);
    }

    // ---- Codeword match ----------------------------------------------------------------------
    // The heard frame nearest to the base or block soft bits, when near enough and clearly
    // nearer than the second nearest.
    bool codeword_match(Attempt &a) const
    {
        if (a.costas_count < 7 || heard_codewords.empty() || a.frequency > 2500.0f || !plausible(a))
            return false;
        Metrics<Profile>::build_block_llr(a, 3, a.block3_llr);
        float S1 = 0.0f, S3 = 0.0f;
        for (int i = 0; i < 174; ++i) {
            S1 += std::fabs(a.base_llr[i]);
            S3 += std::fabs(a.block3_llr[i]);
        }
        if (!(S1 > 0.0f) || !(S3 > 0.0f))
            return false;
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
            return false;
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
            return true;
        a.errors = -1;
        return false;
    }

    // ---- Acceptance of hinted senders --------------------------------------------------------
    // A directed or compound frame from a sender with a known time offset must lie within 1 s of
    // it; `dt` counts from the period start.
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
        return !(std::fabs(dt - Profile::START_DELAY - *known) > 1.0f);
    }
};

} // namespace zelcore::detail
