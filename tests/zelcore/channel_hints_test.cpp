// Tests of the hinted decoding steps of the channel decoders: hint limits and mask bits per
// profile, the heard-frame codewords of the last retry round, spot de-duplication and the try
// limit of the likelihood round, the gates of the a-priori pass and the codeword match, the
// directed search, and the number of search passes a period runs.
#include "support/channel_harness.hpp"
#include "zelcore/legacy_decoder.hpp"
#include "zelcore/protocol/varicode.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <random>

using namespace zeltest;
namespace zd = zelcore::detail;

namespace {

template <class D>
D &decoder()
{
    static std::unique_ptr<D> d = std::make_unique<D>();
    return *d;
}

template <class D>
SubmodeInfo info_of()
{
    switch (D::SUBMODE) {
    case 0:
        return kNormal;
    case 1:
        return kFast;
    case 2:
        return kTurbo;
    case 4:
        return kSlow;
    default:
        return kUltra;
    }
}

std::uint32_t call_number(const char *call)
{
    bool portable = false;
    return zelcore::protocol::varicode::pack_callsign(call, &portable) | (portable ? (1u << 28) : 0u);
}

// Distinct packed callsigns K0AA.., numbered from `first`.
std::vector<std::uint32_t> calls(int first, int count)
{
    std::vector<std::uint32_t> v;
    for (int i = first; i < first + count; ++i) {
        const std::string c =
            std::string("K") + char('0' + i % 10) + char('A' + (i / 10) % 26) + char('A' + i / 260) + "X";
        v.push_back(call_number(c.c_str()));
    }
    return v;
}

template <class D>
void clear_hints(D &d)
{
    d.hints.hint_patterns.clear();
    d.hints.directed.clear();
    d.hints.hint_calls.clear();
    d.hints.call_offsets.clear();
    d.hints.text_offsets.clear();
    d.hints.answered_calls.clear();
    d.hints.answered_patterns.clear();
}

// Request mask bit of each profile (1, 2, 4, 8, 16) and the heard-list bit (1 << submode).
template <class D>
std::uint32_t request_bit()
{
    return 1u << info_of<D>().index;
}
template <class D>
std::uint32_t heard_bit()
{
    return 1u << D::SUBMODE;
}

template <class D>
void check_masks()
{
    auto &d = decoder<D>();
    clear_hints(d);
    const auto heard = calls(0, 3);
    zelcore::DecodeState st;
    st.heard_calls = heard;
    const std::uint32_t all_but = ~heard_bit<D>();
    st.heard_call_masks = {heard_bit<D>(), request_bit<D>() == heard_bit<D>() ? all_but : request_bit<D>(), all_but};
    st.heard_texts = {11, 12};
    st.heard_text_masks = {all_but, heard_bit<D>()};
    d.hints.setup(st);
    EXPECT_EQ(d.hints.hint_calls, (std::vector<std::uint32_t>{heard[0]})) << "profile " << D::SUBMODE;
    // own callsign unset: one pattern per hint call, then one compound pattern
    ASSERT_EQ(d.hints.hint_patterns.size(), 2u) << "profile " << D::SUBMODE;
    EXPECT_EQ(d.hints.hint_patterns[0], D::Hints::directed_hint(heard[0], 0));
    EXPECT_EQ(d.hints.hint_patterns[1][3 + 49 - 3], 1); // value 12 = binary 1100: bits 3 and 2
    EXPECT_EQ(d.hints.hint_patterns[1][3 + 49 - 2], 1);
    EXPECT_EQ(d.hints.hint_patterns[1][3 + 49], 0);
    clear_hints(d);
}

template <class D>
struct RetryRig
{
    zelcore::DecodeState state;
    Recorder rec;
    zelcore::events::Callback cb = rec.callback();
    typename D::Period period;
    RetryRig()
    {
        state.low_frequency = 0;
        state.high_frequency = 5000;
        state.sync_events = true;
        period.state = &state;
        period.callback = &cb;
    }
    // Candidate events (kind 0): one for every attempt that reaches the sync gate with 7 or more
    // Costas hits.
    int attempts() const
    {
        return static_cast<int>(std::count_if(rec.syncs.begin(), rec.syncs.end(),
                                              [](zelcore::events::SyncState const &s) { return s.type == 0; }));
    }
};

// Loads a Fast period holding one strong frame at 1000 Hz (nominal start); `burst` adds loud
// broadband noise over two of its data symbols, which makes the likelihood metrics applicable.
void load_fast_frame(bool burst)
{
    auto &d = decoder<zd::FastDecoder>();
    std::mt19937_64 rng(5);
    std::vector<double> ring(kRing, 0.0);
    add_noise(ring, 100, 44, 0, kFast.period * kRate);
    add_frame(ring, kFast, 0, Sent{readable_text(rng, 0), 0, 1000.0, 0.0}, amplitude_for_snr(-2, 100), 0.3);
    if (burst) {
        const long from = static_cast<long>(kFast.delay * kRate) + 20 * kFast.nsps;
        add_noise(ring, 2000, 45, from, 2 * kFast.nsps);
    }
    auto st = make_state(to_int16(ring), kFast, 0);
    d.load_samples(st, 0, zd::FastDecoder::NMAX);
    d.find_candidates(0, 5000, 1.5f, INFINITY);
    d.prepare_baseband();
    d.reports.reported.clear();
    d.subtraction.subtracted.clear();
    clear_hints(d);
}

// Codeword of ±1 values of a frame, as the round-6 set-up builds it.
std::array<float, 174> codeword_of(std::array<int, 79> const &tones)
{
    std::array<float, 174> cw{};
    for (int m = 0; m < 58; ++m)
        for (int b = 0; b < 3; ++b)
            cw[3 * m + b] = ((tones[zd::data_symbol(m)] >> (2 - b)) & 1) ? 1.0f : -1.0f;
    return cw;
}

} // namespace

// ---- Hint set-up ------------------------------------------------------------------------------

TEST(ChannelHintSetup, ThirtyTwoCallsAndThirtyTwoCompoundValuesAtMost)
{
    using D = zd::NormalDecoder;
    auto &d = decoder<D>();
    clear_hints(d);
    const std::uint32_t own = call_number("W2XYZ");
    const auto here = calls(0, 40), elsewhere = calls(100, 3);
    zelcore::DecodeState st;
    st.my_call = own;
    for (int i = 0; i < 40; ++i) {
        st.heard_calls.push_back(here[i]);
        st.heard_call_masks.push_back(1);
        st.heard_call_dts.push_back(0.01f * i);
        if (i == 35) // heard only in other submodes, after the cap is reached
            for (auto c : elsewhere) {
                st.heard_calls.push_back(c);
                st.heard_call_masks.push_back(2 | 4 | 16 | 256);
                st.heard_call_dts.push_back(1.5f);
            }
    }
    for (std::uint64_t v = 1; v <= 40; ++v) {
        st.heard_texts.push_back(v << 10);
        st.heard_text_dts.push_back(0.5f);
    }
    st.heard_texts.push_back(99ull << 10);
    st.heard_text_masks.assign(40, 1);
    st.heard_text_masks.push_back(2); // another submode: its offset still counts
    st.heard_text_dts.push_back(0.7f);
    d.hints.setup(st);

    ASSERT_EQ(d.hints.hint_calls, std::vector<std::uint32_t>(here.begin(), here.begin() + 32));
    ASSERT_EQ(d.hints.call_offsets.size(), 35u); // the first 32, then the three of other submodes
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(d.hints.call_offsets[i].first, here[i]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d.hints.call_offsets[32 + i].first, elsewhere[i]);
        EXPECT_EQ(d.hints.call_offsets[32 + i].second, 1.5f);
    }
    ASSERT_EQ(d.hints.hint_patterns.size(), 97u); // 32 + 1 + 32 + 32
    EXPECT_EQ(d.hints.hint_patterns[31], D::Hints::directed_hint(here[31], own));
    EXPECT_EQ(d.hints.hint_patterns[32], D::Hints::directed_hint(0, own));
    EXPECT_EQ(d.hints.hint_patterns[64], D::Hints::directed_hint(here[31], 0));
    ASSERT_EQ(d.hints.text_offsets.size(), 33u);
    EXPECT_EQ(d.hints.text_offsets[31].first, 32ull << 10);
    EXPECT_EQ(d.hints.text_offsets[32].first, 99ull << 10);
    // The last compound pattern is for value 32.
    const auto &last = d.hints.hint_patterns[96];
    std::uint64_t v = 0;
    for (int b = 0; b < 50; ++b)
        v = 2 * v + static_cast<std::uint64_t>(last[3 + b]);
    EXPECT_EQ(v, 32ull << 10);
    EXPECT_EQ(last[2], -1);
    clear_hints(d);
}

TEST(ChannelHintSetup, EachProfileTestsItsOwnHeardBit)
{
    check_masks<zd::NormalDecoder>();
    check_masks<zd::FastDecoder>();
    check_masks<zd::TurboDecoder>();
    check_masks<zd::SlowDecoder>();  // 16, not the request bit 8
    check_masks<zd::UltraDecoder>(); // 256, not the request bit 16
}

// ---- Heard-frame codewords (last retry round) ---------------------------------------------------

TEST(ChannelHeardFrames, CodewordsFromValidHeardFramesOfThisSubmode)
{
    using D = zd::TurboDecoder;
    auto &d = decoder<D>();
    std::vector<double> ring(kRing, 0.0);
    auto st0 = make_state(to_int16(ring), kTurbo, 0);
    d.load_samples(st0, 0, D::NMAX);
    d.find_candidates(0, 5000, 1.5f, INFINITY);
    clear_hints(d);
    RetryRig<D> rig;
    rig.period.weak_spots = {{1000.0f, 0.0f}};
    std::mt19937_64 rng(77);
    std::vector<std::string> valid;
    auto &frames = rig.state.heard_frames;
    auto &masks = rig.state.heard_frame_masks;
    auto add = [&](std::string t, std::uint32_t mask) {
        frames.push_back(std::move(t));
        masks.push_back(mask);
    };
    add("HELLO", 4);                             // too short
    add("HELLOWORLD123", 4);                     // too long
    add("HELLO WORLD!", 4);                      // characters outside the frame alphabet
    add("HELLOWORLD1\xc3", 4);                   // the same, a non-ASCII byte
    add(random_text(rng), 1 | 2 | 8 | 16 | 256); // heard in other submodes only
    while (valid.size() < 199) {
        valid.push_back(random_text(rng));
        add(valid.back(), 4);
    }
    valid.push_back(random_text(rng)); // beyond the end of the mask list: counts as heard here
    frames.push_back(valid.back());
    ASSERT_NO_THROW(d.retry_rounds(rig.period));
    ASSERT_EQ(d.hints.heard_codewords.size(), 150u);
    for (int i : {0, 1, 149}) {
        std::array<int, 79> tones{};
        zelcore::legacy_encode(3, *D::kCostas, valid[static_cast<std::size_t>(i)].c_str(), tones.data());
        const auto &cw = d.hints.heard_codewords[static_cast<std::size_t>(i)];
        EXPECT_EQ(cw, codeword_of(tones)) << i;
        EXPECT_EQ(cw[0], (tones[7] & 4) ? 1.0f : -1.0f);
        EXPECT_EQ(cw[2], (tones[7] & 1) ? 1.0f : -1.0f);
        EXPECT_EQ(cw[86], (tones[35] & 1) ? 1.0f : -1.0f);
        EXPECT_EQ(cw[87], (tones[43] & 4) ? 1.0f : -1.0f);
        EXPECT_EQ(cw[173], (tones[71] & 1) ? 1.0f : -1.0f);
    }

    // Only invalid entries: no codeword and no round; an entry past the masks counts.
    frames = {"HELLO WORLD!", "SHORT"};
    masks.clear();
    d.retry_rounds(rig.period);
    EXPECT_TRUE(d.hints.heard_codewords.empty());
    frames = {valid[0]};
    d.retry_rounds(rig.period);
    EXPECT_EQ(d.hints.heard_codewords.size(), 1u);
}

// ---- Retry spots ----------------------------------------------------------------------------------

TEST(ChannelRetries, SpotsCloseToATriedSpotAreSkipped)
{
    using D = zd::FastDecoder;
    auto &d = decoder<D>();
    load_fast_frame(false);
    struct Case
    {
        std::vector<D::Spot> spots;
        int attempts;
    };
    const std::vector<Case> cases = {
        {{{1000.0f, 0.0f}, {1000.4f, 0.009f}, {999.6f, -0.009f}}, 1},
        {{{1000.0f, 0.0f}, {1000.5f, 0.0f}}, 2},                  // 0.5 Hz apart
        {{{1000.0f, 0.0f}, {1000.0f, 0.01f}}, 2},                 // 0.01 s apart
        {{{1000.0f, 0.0f}, {1000.3f, 0.0f}, {1000.6f, 0.0f}}, 2}, // compared with each tried spot
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        RetryRig<D> rig;
        // No answered station: every attempt ends right after its sync gate.
        d.retry_spots(rig.period, cases[i].spots, D::Round::answered_spots);
        EXPECT_EQ(rig.attempts(), cases[i].attempts) << "case " << i;
        EXPECT_TRUE(rig.rec.decoded.empty());
    }
}

TEST(ChannelRetries, LikelihoodRoundStopsAfterFourDecodes)
{
    using D = zd::FastDecoder;
    auto &d = decoder<D>();
    std::vector<D::Spot> spots;
    for (int i = 0; i < 10; ++i)
        spots.emplace_back(1000.0f + 0.6f * static_cast<float>(i - 5), 0.0f);

    // Bursty noise: every attempt runs the likelihood decode, so four attempts are made.
    load_fast_frame(true);
    {
        RetryRig<D> rig;
        d.retry_spots(rig.period, spots, D::Round::hinted_spots);
        EXPECT_EQ(rig.attempts(), 4);
        EXPECT_LE(rig.rec.decoded.size(), 1u); // one frame, reported once
    }
    // Even white noise: the likelihood gates refuse, no attempt counts, all ten run.
    load_fast_frame(false);
    {
        RetryRig<D> rig;
        d.retry_spots(rig.period, spots, D::Round::hinted_spots);
        EXPECT_EQ(rig.attempts(), 10);
        EXPECT_TRUE(rig.rec.decoded.empty());
    }
    // Other rounds have no such limit.
    {
        RetryRig<D> rig;
        d.retry_spots(rig.period, spots, D::Round::answered_spots);
        EXPECT_EQ(rig.attempts(), 10);
    }
}

// ---- A-priori pass and codeword match gates -------------------------------------------------------

TEST(ChannelAPriori, GatesOfTheAPrioriPass)
{
    using D = zd::NormalDecoder;
    auto &d = decoder<D>();
    clear_hints(d);
    const std::uint32_t from = call_number("K1ABC"), to = call_number("W2XYZ");
    const auto tones = encode(kNormal, directed_text(from, to, 25, 17), 3);
    const auto cw = codeword_of(tones);
    d.hints.hint_patterns = {D::Hints::directed_hint(from, to)};
    d.deep = false;
    struct Case
    {
        D::Round round;
        int step;
        float frequency;
        int costas;
        bool decoded;
        int measured = 79;     // symbols inside the decode window
        int imposed_flips = 0; // imposed (sender callsign) bits whose metrics disagree
    };
    for (Case c :
         {Case{D::Round::search, 0, 2500.0f, 9, true}, Case{D::Round::search, 0, 2500.01f, 9, false},
          Case{D::Round::search, 0, 1000.0f, 8, false}, Case{D::Round::weak_search, 2, 1000.0f, 9, true},
          Case{D::Round::resubtract, 0, 1000.0f, 9, true}, Case{D::Round::search, 3, 1000.0f, 21, false},
          // The retry rounds use their own lists, both empty here.
          Case{D::Round::answered_spots, 0, 1000.0f, 21, false}, Case{D::Round::answer_spots, 0, 1000.0f, 21, false},
          // At least 48 symbols inside the window.
          Case{D::Round::search, 0, 1000.0f, 9, false, 47}, Case{D::Round::search, 0, 1000.0f, 9, true, 48},
          // The metrics of the 63 imposed bits (summing to 31.5) may disagree by 0.3 of that:
          // 18 flips (9.0) pass, 19 (9.5) do not, though all 174 disagree by less than 0.12.
          Case{D::Round::search, 0, 1000.0f, 9, true, 79, 18}, Case{D::Round::search, 0, 1000.0f, 9, false, 79, 19}}) {
        D::AttemptOptions options{c.round, c.step, false, 0, 0.0f};
        zelcore::events::Callback cb = [](zelcore::events::Variant const &) {};
        int budget = 0;
        auto a = std::make_unique<D::Attempt>();
        a->reset(&options, false, &budget, &cb, c.frequency, 0.5f);
        a->costas_count = c.costas;
        a->measured_symbols = c.measured;
        a->llr_scale = 2.83f;
        a->xbase = 1.0f;
        // Weak metrics that agree with the frame in sign, but on `imposed_flips` sender bits.
        for (int i = 0; i < 174; ++i)
            a->base_llr[i] = a->block3_llr[i] = 0.5f * cw[i];
        for (int i = 0; i < c.imposed_flips; ++i)
            a->base_llr[87 + 3 + i] = a->block3_llr[87 + 3 + i] = -0.5f * cw[87 + 3 + i];
        const bool decoded = d.hints.apriori_pass(*a, d.deep);
        EXPECT_EQ(decoded, c.decoded) << "round " << static_cast<int>(c.round) << " step " << c.step << " f "
                                      << c.frequency << " costas " << c.costas;
        if (decoded) {
            EXPECT_EQ(zelcore::decoder::decode_message(a->bits), directed_text(from, to, 25, 17));
        }
    }
    clear_hints(d);
}

TEST(ChannelAPriori, CodewordMatchThresholds)
{
    using D = zd::NormalDecoder;
    auto &d = decoder<D>();
    clear_hints(d);
    std::mt19937_64 rng(21);
    const std::string text = readable_text(rng, 3);
    const auto tones = encode(kNormal, text, 3);
    const auto c0 = codeword_of(tones);
    // `flipped(k, from)` is c0 with k positions changed, starting at position `from`.
    auto flipped = [&](int k, int from) {
        auto c = c0;
        for (int i = 0; i < k; ++i)
            c[static_cast<std::size_t>(from + i)] = -c[static_cast<std::size_t>(from + i)];
        return c;
    };
    struct Case
    {
        int base_flips;          // distance of c0 = flips / 100
        std::vector<int> others; // extra flips of further codewords (distance (base + extra) / 100)
        bool c0_last;            // c0 after the others
        float frequency;
        int costas;
        bool decoded;
        int measured = 79; // symbols inside the decode window
    };
    const std::vector<Case> cases = {
        {16, {}, false, 1000.0f, 7, true},                                        // a single codeword at exactly 0.16
        {17, {}, false, 1000.0f, 7, false},                                       // 0.17
        {10, {4}, false, 1000.0f, 7, false},                                      // 0.10 and 0.14: 0.15 > 0.14
        {10, {6}, false, 1000.0f, 7, true},                                       // 0.10 and 0.16
        {10, {6}, true, 1000.0f, 7, true},                                        // the order does not matter
        {10, {0}, false, 1000.0f, 7, false},                                      // two equally close codewords
        {0, {0}, false, 1000.0f, 7, true},                                        // both at 0
        {0, {}, false, 2500.0f, 7, true},                                         // the frequency limit is inclusive
        {0, {}, false, 2500.01f, 7, false},    {0, {}, false, 1000.0f, 6, false}, // too few Costas hits
        {0, {}, false, 1000.0f, 7, false, 47}, {0, {}, false, 1000.0f, 7, true, 48}, // 48 symbols in the window
    };
    for (std::size_t n = 0; n < cases.size(); ++n) {
        Case const &c = cases[n];
        d.hints.heard_codewords.clear();
        for (int extra : c.others)
            d.hints.heard_codewords.push_back(flipped(extra, 120)); // positions 120.. (the base flips are 74..)
        if (c.c0_last)
            d.hints.heard_codewords.push_back(c0);
        else
            d.hints.heard_codewords.insert(d.hints.heard_codewords.begin(), c0);

        D::AttemptOptions options{D::Round::heard_spots, 0, false, 0, 0.0f};
        zelcore::events::Callback cb = [](zelcore::events::Variant const &) {};
        int budget = 0;
        auto a = std::make_unique<D::Attempt>();
        a->reset(&options, false, &budget, &cb, c.frequency, 0.5f);
        a->costas_count = c.costas;
        a->measured_symbols = c.measured;
        a->llr_scale = 2.83f;
        a->xbase = 1.0f;
        // base_llr: magnitude 1 on positions 74..173 (sum 100), 0 elsewhere; `base_flips` of them
        // disagree with c0.
        for (int i = 74; i < 174; ++i)
            a->base_llr[i] = (i < 74 + c.base_flips ? -1.0f : 1.0f) * c0[i];
        // The block metrics disagree with the frame everywhere, so the base distances decide.
        for (int n2 = 0; n2 < 79; ++n2) {
            const bool data = (n2 >= 7 && n2 <= 35) || (n2 >= 43 && n2 <= 71);
            const int t = data ? 7 - tones[n2] : tones[n2];
            for (int k = 0; k < 8; ++k)
                a->tone_bin[k][n2] = k == t ? zd::cfloat(0.6f, 0.8f) : zd::cfloat(0.1f, 0.0f);
        }
        const bool decoded = d.hints.codeword_match(*a);
        EXPECT_EQ(decoded, c.decoded) << "case " << n;
        if (decoded) {
            EXPECT_EQ(zelcore::decoder::decode_message(a->bits), text) << "case " << n;
        }
    }
    d.hints.heard_codewords.clear();
}

// ---- Directed search -------------------------------------------------------------------------------

namespace {

// Symbol magnitudes of `tones` for an attempt: a floor of 1 plus jitter below `jitter`, and
// `level` (`costas_level` on the Costas symbols) added at each symbol's tone.
template <class D>
void fill_symbols(typename D::Attempt &a, std::array<int, 79> const &tones, float level, float costas_level,
                  std::uint64_t seed, float jitter = 0.3f)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, jitter);
    for (int n = 0; n < 79; ++n) {
        const bool costas = n < 7 || (n >= 36 && n < 43) || n >= 72;
        for (int t = 0; t < 8; ++t)
            a.tone_mag[t][n] = 1.0f + u(rng) + (t == tones[n] ? (costas ? costas_level : level) : 0.0f);
    }
    for (int t = 0; t < 8; ++t)
        for (int k = 0; k < 58; ++k)
            a.data_mag[t][k] = a.tone_mag[t][zd::data_symbol(k)];
    a.costas_count = 15;
    a.measured_symbols = 79;
}

} // namespace

TEST(ChannelDirected, SearchFindsTheSentFrameAmongAllFramesFromTheHeardStations)
{
    using D = zd::TurboDecoder;
    auto &d = decoder<D>();
    clear_hints(d);
    const std::uint32_t own = call_number("W2XYZ");
    const char *names[] = {"K1ABC", "G4DEF", "JA1GHI", "DL2JKL", "F5MNO", "VK3PQR/P", "PY2STU", "EA4VWX"};
    zelcore::DecodeState st;
    st.my_call = own;
    for (auto n : names)
        st.heard_calls.push_back(call_number(n));
    d.hints.setup(st);
    ASSERT_FALSE(d.hints.directed.empty());
    struct Case
    {
        int caller, command, number, type;
    };
    AttemptRig<D> rig;
    int seed = 0;
    for (Case c : {Case{0, 25, 12, 3}, Case{3, 29, 40, 3}, Case{5, 3, 0, 1}, Case{7, 25, 0, 3}, Case{2, 3, 0, 3}}) {
        const auto tones = encode(kTurbo, directed_text(st.heard_calls[c.caller], own, c.command, c.number), c.type);
        auto &a = rig.reset(1000.0f, 0.0f);
        fill_symbols<D>(a, tones, 0.8f, 0.8f, static_cast<std::uint64_t>(++seed));
        const auto best = d.hints.directed.search(a, *D::kCostas);
        ASSERT_GE(best.pattern, 0);
        EXPECT_EQ(d.hints.hint_patterns[static_cast<std::size_t>(best.pattern)],
                  D::Hints::directed_hint(st.heard_calls[c.caller], own))
            << "caller " << c.caller;
        zd::MessageBits m{};
        zd::CodewordBits cw{};
        zd::DirectedSearch::frame_of(d.hints.hint_patterns[static_cast<std::size_t>(best.pattern)], best.config, m, cw);
        EXPECT_EQ(m, frame_bits(tones)) << "command " << c.command << " number " << c.number;
        for (int k = 0; k < 58; ++k)
            EXPECT_EQ(4 * cw[3 * k] + 2 * cw[3 * k + 1] + cw[3 * k + 2], tones[zd::data_symbol(k)]) << "symbol " << k;
        EXPECT_GT(best.score, zd::kHintedFrameScore);
        EXPECT_GT(best.score - best.second, D::Hints::kDirectedMargin);
    }
    clear_hints(d);
}

TEST(ChannelDirected, GatesOfTheDirectedPass)
{
    using D = zd::TurboDecoder;
    auto &d = decoder<D>();
    clear_hints(d);
    const std::uint32_t own = call_number("W2XYZ"), other = call_number("N0QQ"), from = call_number("G4DEF");
    zelcore::DecodeState st;
    st.my_call = own;
    st.heard_calls = {call_number("K1ABC"), from};
    d.hints.setup(st);
    const auto to_us = encode(kTurbo, directed_text(from, own, 25, 30), 3);
    const auto to_other = encode(kTurbo, directed_text(from, other, 25, 30), 3);
    struct Case
    {
        const char *what;
        std::array<int, 79> const *tones;
        float level, costas_level;
        bool decoded;
        int costas = 15;
    };
    AttemptRig<D> rig;
    for (Case c : {Case{"a weak frame to this station", &to_us, 0.8f, 0.8f, true},
                   Case{"the same frame with eight Costas hits", &to_us, 0.8f, 0.8f, false, 8},
                   Case{"noise", &to_us, 0.0f, 0.0f, false},
                   // Its sender's bits alone lift the best frame to this station over the score
                   // gate, but it misses the loudest tone in most symbols.
                   Case{"a loud frame to another station", &to_other, 30.0f, 30.0f, false},
                   // Data much weaker than the Costas tones: a frame seen out of step.
                   Case{"a weak frame under loud Costas tones", &to_us, 0.8f, 20.0f, false}}) {
        auto &a = rig.reset(1000.0f, 0.0f);
        fill_symbols<D>(a, *c.tones, c.level, c.costas_level, 7);
        a.costas_count = c.costas;
        const auto best = d.hints.directed.search(a, *D::kCostas);
        if (c.level == 30.0f || c.costas_level == 20.0f) {
            // Each is refused by its own gate: the first by the share of the loudest tones it
            // captures, the second by its data against its Costas tones.
            EXPECT_GT(best.score, zd::kHintedFrameScore) << c.what;
            EXPECT_EQ(best.fit >= D::Hints::kDirectedFit, c.costas_level == 20.0f) << c.what;
        }
        const bool decoded = d.hints.directed_pass(a);
        EXPECT_EQ(decoded, c.decoded) << c.what;
        if (decoded) {
            EXPECT_EQ(a.bits, frame_bits(to_us));
        }
    }
    clear_hints(d);
}

TEST(ChannelDirected, DecodesFramesToThisStationBelowTheAPrioriPass)
{
    // Turbo periods holding frames from heard stations to this station at -19 dB, below where
    // the a-priori pass decodes, beside louder frames from them to another station: with hints,
    // the directed search decodes a share of the weak frames and nothing that was not sent.
    const char *names[] = {"K1ABC", "G4DEF", "JA1GHI", "DL2JKL", "F5MNO", "VK3PQR", "PY2STU", "EA4VWX"};
    const std::uint32_t own = call_number("W2XYZ"), other = call_number("N0QQ");
    std::vector<std::uint32_t> heard;
    for (auto n : names)
        heard.push_back(call_number(n));
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    int weak = 0, weak_decoded = 0;
    for (int p = 0; p < 6; ++p) {
        std::vector<double> ring(kRing, 0.0);
        add_noise(ring, 300, 900 + p);
        std::vector<Sent> sent;
        for (int i = 0; i < 8; ++i) {
            const bool to_us = i % 2 == 0;
            Sent s{directed_text(heard[i], to_us ? own : other, 25, static_cast<int>(rng() % 60)), 3,
                   300.0 + 260.0 * i + 60 * u(rng), 0.3 * u(rng) - 0.15};
            add_frame(ring, kTurbo, 0, s, amplitude_for_snr(to_us ? -19.0 : -8.0, 300), 6.0 * u(rng));
            sent.push_back(s);
            weak += to_us;
        }
        zelcore::DecodeState st = make_state(to_int16(ring), kTurbo, 0);
        st.my_call = own;
        st.heard_calls = heard;
        Recorder rec;
        zelcore::legacy_decode(st, rec.callback());
        for (auto const &got : rec.decoded) {
            const auto it = std::find_if(sent.begin(), sent.end(), [&](Sent const &s) {
                return s.text == got.data && std::fabs(s.frequency - got.frequency) < 20.0;
            });
            ASSERT_NE(it, sent.end()) << "period " << p << ": " << got.data << " at " << got.frequency;
            weak_decoded += (it - sent.begin()) % 2 == 0;
        }
    }
    std::printf("directed search: %d of %d frames at -19 dB\n", weak_decoded, weak);
    EXPECT_GE(weak_decoded, 3);
}

// ---- Search passes of a period ----------------------------------------------------------------------

namespace {

struct PassRun
{
    int x_events = 0; // candidate events at the undecodable signal
    std::vector<zelcore::events::Decoded> decoded;
};

// A Normal period holding an undecodable signal X at 2000 Hz (right Costas arrays, random data
// symbols) and the frames `sent` at the given SNRs. Each search pass attempts X once more and
// sends the same candidate events for it, so their number grows by the same step per pass.
PassRun run_with_x(std::vector<std::pair<Sent, double>> const &sent)
{
    std::mt19937_64 rng(61);
    std::vector<double> ring(kRing, 0.0);
    const double sigma = 300;
    add_noise(ring, sigma, 62, 0, kNormal.period * kRate);
    Fsk x;
    x.tones = encode(kNormal, readable_text(rng, 0), 0);
    for (int n = 0; n < 79; ++n)
        if ((n >= 7 && n <= 35) || (n >= 43 && n <= 71))
            x.tones[n] = static_cast<int>(rng() % 8);
    x.nsps = kNormal.nsps;
    x.frequency = 2000.0;
    x.amplitude = amplitude_for_snr(-5, sigma);
    x.start = kNormal.delay * kRate;
    add_fsk(ring, x);
    for (auto const &[s, snr] : sent)
        add_frame(ring, kNormal, 0, s, amplitude_for_snr(snr, sigma), 1.0);
    auto st = make_state(to_int16(ring), kNormal, 0);
    st.sync_events = true;
    auto &d = decoder<zd::NormalDecoder>();
    Recorder rec;
    auto cb = rec.callback();
    d.decode_period(st, cb, 0, kNormal.period * kRate);
    PassRun r;
    for (auto const &s : rec.syncs)
        r.x_events += s.type == 0 && std::fabs(s.frequency - 2000.0f) < 30.0f;
    r.decoded = rec.decoded;
    return r;
}

bool decoded(PassRun const &r, Sent const &s)
{
    return std::any_of(r.decoded.begin(), r.decoded.end(), [&](zelcore::events::Decoded const &d) {
        return d.data == s.text && std::fabs(d.frequency - s.frequency) < 3.0 && std::fabs(d.dt - s.dt) < 0.1;
    });
}

} // namespace

TEST(ChannelPasses, SearchPassesRunWhileTheyReport)
{
    std::mt19937_64 rng(63);
    // Nothing decodes: one search pass (and the weak pass).
    const PassRun one = run_with_x({});
    EXPECT_TRUE(one.decoded.empty());
    // One frame decodes in the first pass; the second finds nothing new.
    const Sent lone{readable_text(rng, 0), 0, 800.0, 0.0};
    const PassRun two = run_with_x({{lone, -10.0}});
    EXPECT_TRUE(decoded(two, lone));
    // A weak frame 15 Hz from a strong one decodes only once the strong one is removed, in the
    // second pass, so a third pass runs.
    const Sent strong{readable_text(rng, 0), 0, 800.0, 0.0}, weak{readable_text(rng, 0), 0, 815.0, 0.2};
    const PassRun three = run_with_x({{strong, 0.0}, {weak, -14.0}});
    EXPECT_TRUE(decoded(three, strong));
    EXPECT_TRUE(decoded(three, weak));
    EXPECT_EQ(three.decoded.size(), 2u);

    const int step = two.x_events - one.x_events;
    EXPECT_GT(step, 0);
    EXPECT_EQ(three.x_events - two.x_events, step)
        << "events at the undecodable signal: " << one.x_events << ", " << two.x_events << ", " << three.x_events;
}
