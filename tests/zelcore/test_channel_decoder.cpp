// Unit tests of the channel decoder's stages: tables, period loading, candidate search, noise
// baseline, reports, synchronisation, symbol metrics, ladder limits and subtraction.
#include "support/channel_harness.hpp"
#include "zelcore/legacy_decoder.hpp"

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

using namespace zeltest;
namespace zd = zelcore::detail;

namespace {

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

// One decoder object per profile for the whole test program (they are large).
template <class D>
D &decoder()
{
    static std::unique_ptr<D> d = std::make_unique<D>();
    return *d;
}

template <class D>
void load(D &d, std::vector<double> const &ring, long start)
{
    auto st = make_state(to_int16(ring), info_of<D>(), static_cast<int>(start));
    d.load_samples(st, static_cast<int>(start), D::NMAX);
}

// Symbol powers `level` on each data symbol's tone and 1 on the others: a symbol score of about
// 58 (8 level^2 / (level^2 + 7) - 1) / sqrt(58 * 7/9).
template <class A>
void hold_tones(A &a, std::array<int, 79> const &tones, float level = 3.0f)
{
    for (int k = 0; k < 58; ++k)
        for (int t = 0; t < 8; ++t)
            a.data_mag[t][k] = t == tones[zd::data_symbol(k)] ? level : 1.0f;
}

} // namespace

// ---- Tables ---------------------------------------------------------------------------------

template <class D>
class ChannelProfileTest : public ::testing::Test
{
};
using AllDecoders =
    ::testing::Types<zd::NormalDecoder, zd::FastDecoder, zd::TurboDecoder, zd::SlowDecoder, zd::UltraDecoder>;
TYPED_TEST_SUITE(ChannelProfileTest, AllDecoders);

TYPED_TEST(ChannelProfileTest, TablesFollowTheProfile)
{
    using D = TypeParam;
    auto &d = decoder<D>();
    const auto &taper = D::Sync::kTaper;
    ASSERT_EQ(taper.size(), static_cast<std::size_t>(2 * (D::NDD + 1)));
    EXPECT_FLOAT_EQ(taper[0], 0.0f);
    EXPECT_FLOAT_EQ(taper[D::NDD], 1.0f);
    EXPECT_FLOAT_EQ(taper[D::NDD + 1], 1.0f);
    EXPECT_NEAR(taper.back(), 0.0f, 1e-7f);

    const double sum = std::accumulate(d.search.window.begin(), d.search.window.end(), 0.0);
    EXPECT_NEAR(sum, 2.0 * D::NSPS / 300.0, 1e-4 * sum);

    for (int a = 0; a < 3; ++a)
        for (int j = 0; j < 7; ++j) {
            EXPECT_EQ(d.sync.costas_waves[a][j][0], zd::cfloat(1.0f, 0.0f));
            // Each phasor completes its tone's whole cycles over one symbol.
            const int tone = (*D::kCostas)[a][j];
            const float ph = 2.0f * 3.14159265f * tone * 1.0f / D::P6;
            EXPECT_NEAR(d.sync.costas_waves[a][j][1].real(), std::cos(ph), 1e-5f);
        }
    const bool same = (*D::kCostas)[0] == (*D::kCostas)[1] && (*D::kCostas)[1] == (*D::kCostas)[2];
    EXPECT_EQ(same, D::SUBMODE == 0);

    // The filters convolve with a unit-sum window.
    for (auto const *f : {&d.subtraction.subtract_filter, &d.subtraction.resubtract_filter}) {
        double taps = 0.0;
        for (int j = -f->width / 2; j <= f->width / 2; ++j)
            taps += f->tap(j);
        EXPECT_NEAR(taps, 1.0, 1e-9);
    }
    const bool filters_equal = d.subtraction.subtract_filter.width == d.subtraction.resubtract_filter.width;
    EXPECT_EQ(filters_equal, D::SUBMODE == 2 || D::SUBMODE == 8);
}

// The candidates of one analysis from its spectra by the plain sums: per lag each array's Costas
// and tone power added symbol by symbol, the largest set score (no score for a set with nothing
// in it), the first best lag and the first best separated local maximum, normalised; with half
// bins, each bin but the last followed by the one half a bin over.
template <class D>
std::pair<std::vector<zd::Candidate>, std::vector<zd::Candidate>> plain_starts(typename D::Search const &s)
{
    constexpr int P8 = D::Search::P8, NHSYM = D::Search::NHSYM, J0 = D::Search::J0;
    const auto &cs = *D::kCostas;
    const int ia = static_cast<int>(std::lround(s.best_starts.front().freq / D::Search::DF));
    constexpr int grids = D::Search::kGrids;
    const int entries = static_cast<int>(s.best_starts.size());
    int g = 0;
    auto power = [&](int bin, int m) {
        return (g == 0 ? s.spectra.data() : s.half_spectra.data())[static_cast<std::size_t>(bin) * NHSYM + m];
    };
    std::vector<zd::Candidate> best, second;
    std::vector<float> curve(2 * P8 + 1);
    for (int gi = 0; gi < entries; ++gi) {
        const int i = ia + gi / grids;
        g = gi % grids;
        for (int L = -P8; L <= P8; ++L) {
            float a[3] = {0.0f, 0.0f, 0.0f}, t[3] = {0.0f, 0.0f, 0.0f};
            for (int n = 0; n < 3; ++n)
                for (int k = 0; k < 7; ++k) {
                    const int m = L + J0 + 4 * k + 144 * n;
                    if (m < 0 || m >= NHSYM)
                        continue;
                    a[n] += power(i + 2 * cs[n][k], m);
                    float tones = 0.0f;
                    for (int q = 0; q < 7; ++q)
                        tones += power(i + 2 * q, m);
                    t[n] += tones;
                }
            const float as[3] = {a[0] + a[1] + a[2], a[0] + a[1], a[1] + a[2]};
            const float ts[3] = {t[0] + t[1] + t[2], t[0] + t[1], t[1] + t[2]};
            float score = -INFINITY;
            bool any = false, bad = false;
            for (int k = 0; k < 3; ++k) {
                if (as[k] == 0.0f && ts[k] == 0.0f)
                    continue;
                const float v = as[k] / ((ts[k] - as[k]) / 6.0f);
                if (std::isnan(v))
                    bad = true;
                else if (!any || v > score)
                    score = v;
                any = true;
            }
            curve[L + P8] = !any || bad || !std::isfinite(score) ? -INFINITY : score;
        }
        int best_lag = -P8;
        float top = -INFINITY;
        for (int L = -P8; L <= P8; ++L)
            if (std::isfinite(curve[L + P8]) && curve[L + P8] > top) {
                top = curve[L + P8];
                best_lag = L;
            }
        auto dt = [](int lag) { return static_cast<float>(lag + J0 + 2) * D::STEP_SECONDS - D::START_DELAY; };
        const float freq = (static_cast<float>(i) + 0.5f * static_cast<float>(g)) * D::Search::DF;
        best.push_back(zd::Candidate{freq, dt(best_lag), top});
        bool found = false;
        int second_lag = 0;
        float next = -INFINITY;
        for (int L = -P8; L <= P8; ++L) {
            const float v = curve[L + P8];
            if (std::abs(L - best_lag) < 4 || (L > -P8 && v < curve[L - 1 + P8]) || (L < P8 && v < curve[L + 1 + P8]))
                continue;
            if (!found || v > next) {
                found = true;
                next = v;
                second_lag = L;
            }
        }
        if (found && std::isfinite(next))
            second.push_back(zd::Candidate{freq, dt(second_lag), next});
    }
    std::vector<float> scores;
    for (auto const &c : best)
        scores.push_back(c.sync);
    const std::size_t at = 4 * scores.size() / 10;
    std::nth_element(scores.begin(), scores.begin() + at, scores.end());
    for (auto *list : {&best, &second})
        for (auto &c : *list)
            c.sync /= scores[at];
    std::stable_sort(second.begin(), second.end(), [](auto const &x, auto const &y) { return x.sync > y.sync; });
    return {best, second};
}

TYPED_TEST(ChannelProfileTest, CandidateAnalysisHasThePlainSumsBits)
{
    // Whole periods and windows cut short (zeros after them: lags whose arrays lie partly or
    // wholly outside, sets with nothing in them), with a frame in one.
    using D = TypeParam;
    auto &d = decoder<D>();
    const SubmodeInfo m = info_of<D>();
    auto bits = [](zd::Candidate const &c) {
        std::array<std::uint32_t, 3> u;
        std::memcpy(u.data(), &c.freq, 4);
        std::memcpy(u.data() + 1, &c.dt, 4);
        std::memcpy(u.data() + 2, &c.sync, 4);
        return u;
    };
    for (const double share : {1.0, 0.55, 0.3}) {
        std::vector<double> ring(kRing, 0.0);
        add_noise(ring, 300, 21);
        if (share == 0.55) {
            std::mt19937_64 rng(3);
            add_frame(ring, m, 0, Sent{readable_text(rng, 0), 0, 1200.0, 0.1}, 60.0, 0.3);
        }
        const int count = static_cast<int>(share * D::NMAX);
        auto st = make_state(to_int16(ring), m, 0);
        d.load_samples(st, 0, count);
        d.search.analyse(d.samples, 100, 4000);
        ASSERT_TRUE(d.search.analysed) << share;
        const auto [best, second] = plain_starts<D>(d.search);
        ASSERT_EQ(d.search.best_starts.size(), best.size()) << share;
        ASSERT_EQ(d.search.second_starts.size(), second.size()) << share;
        for (std::size_t k = 0; k < best.size(); ++k)
            ASSERT_EQ(bits(d.search.best_starts[k]), bits(best[k])) << share << " bin " << k;
        for (std::size_t k = 0; k < second.size(); ++k)
            ASSERT_EQ(bits(d.search.second_starts[k]), bits(second[k])) << share << " second " << k;
    }
}

TYPED_TEST(ChannelProfileTest, SyncScoresSideBySideHaveTheSingleScoresBits)
{
    // The sync search's scores of many starts or tweaks at once against one score at a time,
    // at starts whose arrays run off either end of the usable baseband; and the frequency
    // correction's turns, kept per tweak, against their products taken anew.
    using D = TypeParam;
    auto &d = decoder<D>();
    std::mt19937 rng(4);
    std::normal_distribution<float> g(0.0f, 1.0f);
    for (int n = 0; n < D::NBASE; ++n)
        d.sync.baseband[n] = zd::cfloat(g(rng), g(rng));
    d.sync.split_baseband();
    auto same = [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    const int ends[] = {-3 * D::P6 - 5, -7, 0, 301, D::NUSE - 79 * D::P6 + 9, D::NUSE - 40 * D::P6 - 3};
    for (const float tweak : {0.0f, 1.5f, -2.5f})
        for (const int first : ends)
            for (const int count : {D::Sync::kMaxStarts, 17, 9, 3}) {
                float out[D::Sync::kMaxStarts];
                d.sync.alignment_scores(first, count, tweak, out);
                for (int l = 0; l < count; ++l)
                    ASSERT_TRUE(same(out[l], d.sync.alignment_score(first + l, tweak)))
                        << "start " << first + l << " tweak " << tweak << " count " << count;
            }
    for (const int start : ends)
        for (int o = -2; o <= 2; ++o) {
            float out[D::Sync::kTweaks];
            d.sync.tweak_scores(start, o, out);
            for (int k = 0; k < D::Sync::kTweaks; ++k)
                ASSERT_TRUE(same(out[k], d.sync.alignment_score(start, D::Sync::grid_tweak(k, o))))
                    << "start " << start << " tweak " << k << " offset " << o;
        }
    for (int round = 0; round < 2; ++round) // 20 tweaks: the kept turns are dropped on the way
        for (int k = 0; k < 20; ++k) {
            const float tweak = 0.25f * static_cast<float>(k) - 2.5f;
            auto const &w = d.sync.turn(tweak);
            const float theta = tweak * static_cast<float>(-2.0 * 3.141592653589793 / D::FBASE);
            const zd::cfloat r(std::cos(theta), std::sin(theta));
            zd::cfloat want(1.0f, 0.0f);
            for (int n = 0; n < D::NUSE; ++n) {
                want = zd::times(want, r);
                ASSERT_EQ(std::memcmp(&w[n], &want, sizeof want), 0) << "tweak " << tweak << " sample " << n;
            }
        }
}

// ---- Period loading ----------------------------------------------------------------------------

TEST(ChannelDriver, PeriodWrapsRoundTheRingAndShortCountsLeaveZeros)
{
    auto &d = decoder<zd::UltraDecoder>();
    zelcore::DecodeState st;
    st.samples.resize(kRing);
    for (int i = 0; i < kRing; ++i)
        st.samples[i] = static_cast<std::int16_t>(i % 30000);
    d.load_samples(st, kRing - 100, 48000);
    EXPECT_EQ(d.samples[0], static_cast<float>((kRing - 100) % 30000));
    EXPECT_EQ(d.samples[99], static_cast<float>((kRing - 1) % 30000));
    EXPECT_EQ(d.samples[100], 0.0f); // ring sample 0
    EXPECT_EQ(d.samples[101], 1.0f);
    EXPECT_EQ(d.samples[47999], static_cast<float>(47899 % 30000));

    d.load_samples(st, 1000, 500);
    EXPECT_EQ(d.samples[499], 1499.0f);
    for (int i = 500; i < zd::UltraDecoder::NMAX; ++i)
        ASSERT_EQ(d.samples[i], 0.0f) << i;
}

// ---- Candidate search --------------------------------------------------------------------------

// The search spectra against a direct transform of the windowed columns: every column block and
// its last, partial one, bins across the band and, with half bins, the bins half a bin over.
TYPED_TEST(ChannelProfileTest, SearchSpectraAreTheWindowedColumnsPowers)
{
    using D = TypeParam;
    using S = typename D::Search;
    auto &d = decoder<D>();
    std::vector<double> ring(kRing, 0.0);
    add_noise(ring, 300, 17);
    load(d, ring, 0);
    d.search.analyse(d.samples, 100, 4000);
    ASSERT_TRUE(d.search.analysed);
    const int columns = S::NHSYM - 4;
    for (const int j : {0, 1, 15, 16, 33, columns - 5, columns - 1})
        for (const int b : {40, 41, S::NSPS / 3, S::NSPS / 2 + 1})
            for (int g = 0; g < S::kGrids; ++g) {
                std::complex<double> sum = 0.0;
                const double f = (b + 0.5 * g) / (2.0 * S::NSPS);
                for (int k = 0; k < 2 * S::NSPS; ++k)
                    sum += static_cast<double>(d.search.window[k]) *
                           static_cast<double>(d.samples[static_cast<std::size_t>(j) * S::NSTEP + k]) *
                           std::polar(1.0, -2.0 * M_PI * f * k);
                const float *grid = g == 0 ? d.search.spectra.data() : d.search.half_spectra.data();
                const double got = grid[static_cast<std::size_t>(b) * S::NHSYM + j];
                EXPECT_NEAR(got, std::norm(sum), 1e-3 * std::norm(sum) + 1e-6)
                    << "column " << j << " bin " << b << "+" << g;
            }
}

TEST(ChannelSearch, RejectedArgumentsLeaveSpectraAndBaselineUntouched)
{
    auto &d = decoder<zd::NormalDecoder>();
    d.search.spectra.fill(7.0f);
    d.search.baseline.fill(3.0f);
    for (auto [lo, hi] : {std::pair{4911, 5000}, {1000, 1000}, {1000, 900}, {-100, 0}}) {
        EXPECT_TRUE(d.find_candidates(lo, hi, 1.5f, INFINITY).empty()) << lo << " " << hi;
        EXPECT_EQ(d.search.spectra[12345], 7.0f);
        EXPECT_EQ(d.search.baseline[500], 3.0f);
    }
}

TEST(ChannelSearch, BandMappingSetsTheBaselineBins)
{
    auto &d = decoder<zd::NormalDecoder>();
    std::vector<double> ring(kRing, 0.0);
    add_noise(ring, 300, 3);
    load(d, ring, 0);
    struct Case
    {
        int fmin, fmax, first, last; // expected baseline bins (3.125 Hz each)
    };
    for (Case c :
         {Case{20, 80, 32, 51}, Case{4880, 4950, 1549, 1571}, Case{0, 5000, 32, 1571}, Case{500, 2500, 160, 800}}) {
        d.find_candidates(c.fmin, c.fmax, 1.5f, INFINITY);
        int first = -1, last = -1;
        for (int b = 0; b < zd::NormalDecoder::NSPS; ++b)
            if (d.search.baseline[b] != 0.0f) {
                if (first < 0)
                    first = b;
                last = b;
            }
        EXPECT_EQ(first, c.first) << c.fmin << "-" << c.fmax;
        EXPECT_EQ(last, c.last) << c.fmin << "-" << c.fmax;
    }
    // 4910..5100 collapses to one bin: spectra computed, no list, power sums left in baseline.
    d.search.spectra.fill(-1.0f);
    EXPECT_TRUE(d.find_candidates(4910, 5100, 1.5f, INFINITY).empty());
    EXPECT_NE(d.search.spectra[0], -1.0f);
    EXPECT_GT(d.search.baseline[10], 1000.0f); // a power sum, not a level in dB
}

TEST(ChannelSearch, SilenceGivesNoCandidates)
{
    auto &d = decoder<zd::FastDecoder>();
    d.samples.fill(0.0f);
    EXPECT_TRUE(d.find_candidates(0, 5000, 1.5f, INFINITY).empty());
    EXPECT_TRUE(d.find_candidates(0, 5000, 1.2f, 1.5f).empty());
}

TYPED_TEST(ChannelProfileTest, SyntheticSignalIsTheStrongestCandidate)
{
    using D = TypeParam;
    auto &d = decoder<D>();
    const SubmodeInfo m = info_of<D>();
    std::mt19937_64 rng(77 + m.submode);
    std::vector<double> ring(kRing, 0.0);
    add_noise(ring, 300, 41 + m.submode);
    const double f = 1234.5, dt = 0.13;
    add_frame(ring, m, 50000, Sent{readable_text(rng, 0), 0, f, dt}, amplitude_for_snr(-12, 300), 0.3);
    load(d, ring, 50000);
    auto list = d.find_candidates(0, 5000, 1.5f, INFINITY);
    ASSERT_FALSE(list.empty());
    ASSERT_LE(list.size(), 300u);
    // Lags that leave most Costas symbols outside the period make noisy scores in the short
    // submodes, so only the long ones are sure to rank the signal first.
    auto hit = std::find_if(list.begin(), list.end(), [&](zd::Candidate const &c) {
        return std::fabs(c.freq - f) <= D::DF && std::fabs(c.dt - dt) <= D::STEP_SECONDS + 1e-4;
    });
    ASSERT_NE(hit, list.end());
    EXPECT_GE(hit->sync, 1.5f);
    if (D::SUBMODE == 0 || D::SUBMODE == 1 || D::SUBMODE == 4) {
        EXPECT_EQ(hit, list.begin());
    }
    for (auto const &c : list)
        EXPECT_GE(c.sync, 1.5f);
}

// A frame halfway between two search bins against the same frame on a bin: with half bins it is
// found at its own frequency and scores nearly as high (on the bins alone about 0.55-0.7 as high).
template <class D>
void check_frame_between_bins()
{
    auto &d = decoder<D>();
    const SubmodeInfo m = info_of<D>();
    std::mt19937_64 rng(5 + m.submode);
    const std::string text = readable_text(rng, 0);
    const double on_bin = std::round(1000.0 / D::DF) * D::DF, between = on_bin + 0.5 * D::DF;
    auto best_near = [&](double f, double snr) {
        std::vector<double> ring(kRing, 0.0);
        add_noise(ring, 300, 9 + m.submode);
        add_frame(ring, m, 50000, Sent{text, 0, f, 0.1}, amplitude_for_snr(snr, 300), 0.3);
        load(d, ring, 50000);
        zd::Candidate found{0.0f, 0.0f, 0.0f};
        for (auto const &c : d.find_candidates(0, 5000, 1.2f, INFINITY))
            if (std::fabs(c.freq - f) <= D::DF && std::fabs(c.dt - 0.1) <= 2 * D::STEP_SECONDS && c.sync > found.sync)
                found = c;
        return found;
    };
    for (const double snr : {-10.0, -6.0}) {
        const zd::Candidate a = best_near(on_bin, snr), b = best_near(between, snr);
        EXPECT_NEAR(a.freq, on_bin, 0.25 * D::DF) << snr;
        EXPECT_NEAR(b.freq, between, 0.25 * D::DF) << snr;
        EXPECT_GE(b.sync, 0.8f * a.sync) << snr << " dB: " << b.sync << " between, " << a.sync << " on a bin";
    }
}

TEST(ChannelSearch, FrameBetweenTwoBinsScoresAsOnABinInUltra) { check_frame_between_bins<zd::UltraDecoder>(); }

TEST(ChannelSearch, PickingMergesNeighboursAndKeepsTiesInFrequencyOrder)
{
    auto &d = decoder<zd::NormalDecoder>();
    using C = zd::Candidate;
    // Normal: neighbours within 4 Hz and less than 0.16 s merge.
    std::vector<C> best{{100.0f, 0.0f, 5.0f},   {103.125f, 0.1f, 4.0f}, {106.25f, 0.0f, 3.0f},
                        {109.375f, 0.2f, 3.0f}, {112.5f, 0.0f, 3.0f},   {115.625f, 0.0f, 2.0f}};
    std::vector<C> out;
    d.search.pick_best_starts(best, 1.5f, INFINITY, out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].freq, 100.0f);   // 103.125 suppressed by it
    EXPECT_EQ(out[1].freq, 106.25f);  // equal scores: ascending frequency
    EXPECT_EQ(out[2].freq, 109.375f); // its dt is 0.2 s from 106.25's
    EXPECT_EQ(out[3].freq, 112.5f);   // 115.625 merged into 112.5

    // The weak band: a spot at or above its top is not returned but still suppresses.
    out.clear();
    std::vector<C> weak{{100.0f, 0.0f, 2.0f}, {103.125f, 0.0f, 1.3f}, {200.0f, 0.0f, 1.3f}};
    d.search.pick_best_starts(weak, 1.2f, 1.5f, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].freq, 200.0f);

    // Second starts near a best start, or near a stronger second start, are dropped.
    std::vector<C> seconds{{100.0f, 0.05f, 3.0f}, {300.0f, 1.0f, 2.5f}, {302.0f, -1.0f, 2.0f}, {400.0f, 0.0f, 1.7f}};
    std::vector<C> result{{100.0f, 0.0f, 5.0f}};
    d.search.pick_second_starts(seconds, 1.5f, INFINITY, result);
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[1].freq, 300.0f);
    EXPECT_EQ(result[2].freq, 400.0f);
}

TEST(ChannelSearch, NearestFirstOrderAroundTheAudioOffset)
{
    using C = zd::Candidate;
    std::vector<C> list{{1490.0f, 0, 2}, {1510.0f, 0, 2}, {1495.0f, 0, 2}, {1505.0f, 0, 2},
                        {1500.0f, 0, 2}, {2000.0f, 0, 9}, {1000.0f, 0, 9}};
    zd::NormalDecoder::Search::sort_nearest_first(list, 1500.0f);
    const float want[] = {1500.0f, 1495.0f, 1505.0f, 1490.0f, 1510.0f, 1000.0f, 2000.0f};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(list[i].freq, want[i]) << i;
}

// ---- Noise baseline ------------------------------------------------------------------------------

TEST(ChannelBaseline, EqualPowerSumsGiveAFlatBaseline)
{
    auto &d = decoder<zd::NormalDecoder>();
    d.search.baseline.fill(1.0e6f); // 60 dB
    d.search.fit_baseline(32, 1571);
    for (int b = 32; b <= 1571; ++b)
        ASSERT_NEAR(d.search.baseline[b], 60.65f, 1e-3f) << b;
    EXPECT_EQ(d.search.baseline[31], 0.0f);
    EXPECT_EQ(d.search.baseline[1572], 0.0f);
    // Node windows of the 15-s profile.
    EXPECT_NEAR(d.search.fit_nodes[0], 10.9208, 1e-4);
    EXPECT_NEAR(d.search.fit_nodes[5], 630.0792, 1e-4);
}

TEST(ChannelBaseline, FittedCurveIsStretchedOverTheBand)
{
    auto &d = decoder<zd::NormalDecoder>();
    // A level rising linearly over the fitted range 160..800; evaluated over 32..1571 the curve's
    // ends take the fitted range's ends.
    for (int b = 0; b < zd::NormalDecoder::NSPS; ++b)
        d.search.baseline[b] = std::pow(10.0f, (40.0f + 0.01f * (b - 160)) / 10.0f);
    d.search.fit_baseline(32, 1571);
    auto poly = [&](double x) {
        double v = 0, p = 1;
        for (double c : d.search.fit_coeffs) {
            v += c * p;
            p *= x;
        }
        return static_cast<float>(v) + 0.65f;
    };
    EXPECT_FLOAT_EQ(d.search.baseline[32], poly(0.0));
    EXPECT_FLOAT_EQ(d.search.baseline[1571], poly(640.0));
    EXPECT_NEAR(d.search.baseline[32], 40.65f, 0.3f);
    EXPECT_NEAR(d.search.baseline[1571], 47.05f, 0.6f);
}

TEST(ChannelBaseline, PeriodSpectrumRepeatsAndPadsWithZeros)
{
    auto &d = decoder<zd::NormalDecoder>();
    std::vector<double> ring(kRing, 0.0);
    add_noise(ring, 300, 9);
    load(d, ring, 0);
    d.prepare_baseband();
    const auto first = d.sync.period_spectrum;
    d.prepare_baseband();
    EXPECT_TRUE(first == d.sync.period_spectrum);
    for (int i = zd::NormalDecoder::NMAX; i < zd::NormalDecoder::NFFT1; ++i)
        ASSERT_EQ(d.sync.padded_samples[i], 0.0f);
    EXPECT_EQ(d.sync.period_spectrum.size(), 96001u);
}

// ---- Reports -------------------------------------------------------------------------------------

TEST(ChannelReport, DuplicatesAreSuppressedUnlessBetter)
{
    using D = zd::NormalDecoder;
    auto &d = decoder<D>();
    zelcore::DecodeState st;
    st.utc = 123415;
    Recorder rec;
    auto cb = rec.callback();
    struct Step
    {
        int type;
        const char *text;
        float snr;
        bool allow_better;
        bool emitted;
    };
    const Step steps[] = {
        {0, "HELLOWORLD00", -10.4f, false, true}, // first report
        {0, "HELLOWORLD00", -9.6f, true, false},  // rounds to the same -10
        {0, "HELLOWORLD00", -9.4f, false, false}, // better, but not allowed
        {0, "HELLOWORLD00", -8.6f, true, true},   // -9 > -10
        {1, "HELLOWORLD00", -20.0f, false, true}, // other type bits: another frame
        {0, "HELLOWORLD00", -30.0f, true, false}, // worse
    };
    D::Period period;
    period.state = &st;
    period.callback = &cb;
    d.reports.reported.clear();
    std::size_t events = 0;
    for (auto const &s : steps) {
        const bool r = d.report(period, zd::Frame{s.type, s.text}, 1000.0f + events, 0.5f, 30, s.snr, s.allow_better);
        EXPECT_EQ(r, s.emitted) << s.snr;
        if (r)
            ++events;
        ASSERT_EQ(rec.decoded.size(), events);
    }
    EXPECT_EQ(period.frames.size(), 2u);
    EXPECT_EQ(d.reports.reported.size(), 3u);
    EXPECT_EQ((period.frames.at(zd::Frame{0, "HELLOWORLD00"})), -9);
    const auto &e = rec.decoded[0];
    EXPECT_EQ(e.utc, 123415);
    EXPECT_EQ(e.snr, -10);
    EXPECT_FLOAT_EQ(e.dt, 0.0f);
    EXPECT_FLOAT_EQ(d.reports.reported[0].dt, 0.5f);
    EXPECT_FLOAT_EQ(e.quality, 0.5f);
    EXPECT_EQ(e.submode, 0);
    EXPECT_EQ(e.data, "HELLOWORLD00");
    EXPECT_EQ(rec.decoded[1].snr, -9);
}

TEST(ChannelReport, SnrRoundsHalvesAwayFromZero)
{
    using D = zd::UltraDecoder;
    auto &d = decoder<D>();
    zelcore::DecodeState st;
    Recorder rec;
    auto cb = rec.callback();
    D::Period period;
    period.state = &st;
    period.callback = &cb;
    d.report(period, zd::Frame{0, "AAAAAAAAAAAA"}, 500.0f, 0.3f, 0, -12.5f, true);
    d.report(period, zd::Frame{0, "BBBBBBBBBBBB"}, 500.0f, 0.3f, 61, 7.5f, true);
    ASSERT_EQ(rec.decoded.size(), 2u);
    EXPECT_EQ(rec.decoded[0].snr, -13);
    EXPECT_EQ(rec.decoded[1].snr, 8);
    EXPECT_NEAR(rec.decoded[0].dt, 0.2f, 1e-6f);
    EXPECT_EQ(rec.decoded[0].submode, 8);
    EXPECT_LT(rec.decoded[1].quality, 0.0f);
}

// ---- Synchronisation -------------------------------------------------------------------------------

// A strong frame and a candidate a little off in time and `off` Hz low in frequency.
template <class D>
void check_synchronisation(double off)
{
    auto &d = decoder<D>();
    const SubmodeInfo m = info_of<D>();
    std::mt19937_64 rng(5 + m.submode);
    std::vector<double> ring(kRing, 0.0);
    add_noise(ring, 30, 8);
    const double f = 1500.0 + 0.3 * D::SPACING, dt = -0.05;
    const std::string text = readable_text(rng, 0);
    add_frame(ring, m, 0, Sent{text, 0, f, dt}, amplitude_for_snr(10, 30), 2.0);
    load(d, ring, 0);
    d.find_candidates(0, 5000, 1.5f, INFINITY);
    d.prepare_baseband();
    AttemptRig<D> rig;
    auto &a = rig.reset(static_cast<float>(f - off), static_cast<float>(dt + 0.3 * D::NSPS / 12000.0));
    auto frame = d.run_steps(a);
    ASSERT_TRUE(a.synced);
    const double true_index = (m.delay + dt) * D::FBASE;
    EXPECT_NEAR(a.shift, true_index, 1.0) << "submode " << m.submode << ", " << off << " Hz off";
    // Within a twentieth of a tone spacing (two steps of the tweak refinement): the symbols
    // keep all but a few thousandths of their power.
    EXPECT_NEAR(a.frequency, f, 0.05 * D::SPACING) << "submode " << m.submode << ", " << off << " Hz off";
    const int whole = (D::NUSE - a.shift) / D::P6; // symbols inside the usable baseband
    if (whole >= 79)
        EXPECT_EQ(a.costas_count, 21);
    else
        EXPECT_GE(a.costas_count, 14);
    ASSERT_TRUE(frame.has_value()) << "submode " << m.submode;
    EXPECT_EQ(frame->text, text);
    EXPECT_EQ(frame->type_bits, 0);
}

// A candidate is off by at most half a search bin (DF); 0.45 DF is 0.7 Hz in Slow, 7 Hz in Ultra.
template <class D>
void check_synchronisation()
{
    for (double off : {1.2, 0.45 * D::DF})
        check_synchronisation<D>(off);
}

TEST(ChannelSync, CleanFrameIsFoundInTimeAndFrequency)
{
    check_synchronisation<zd::NormalDecoder>();
    check_synchronisation<zd::FastDecoder>();
    check_synchronisation<zd::TurboDecoder>();
    check_synchronisation<zd::SlowDecoder>();
    check_synchronisation<zd::UltraDecoder>();
}

// Mean distance, in symbols, of the start the fine sync finds from the true start, over frames
// at `snr` (near the submode's threshold) whose candidates are off as the candidate search
// leaves them: up to an eighth of a symbol in time and half a search bin in frequency.
template <class D>
double mean_start_error(double snr)
{
    auto &d = decoder<D>();
    const SubmodeInfo m = info_of<D>();
    constexpr int kFrames = 24;
    double sum = 0.0;
    for (int k = 0; k < kFrames; ++k) {
        std::mt19937_64 rng(200 + k);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        std::vector<double> ring(kRing, 0.0);
        add_noise(ring, 300, 60 + k);
        const double f = 800.0 + 1000.0 * u(rng), dt = -0.2 + 0.4 * u(rng);
        add_frame(ring, m, 0, Sent{readable_text(rng, 0), 0, f, dt}, amplitude_for_snr(snr, 300), 6.28 * u(rng));
        load(d, ring, 0);
        d.find_candidates(0, 5000, 1.5f, INFINITY);
        d.prepare_baseband();
        AttemptRig<D> rig;
        const double symbol = D::NSPS / 12000.0;
        auto &a = rig.reset(static_cast<float>(f + D::DF * (u(rng) - 0.5)),
                            static_cast<float>(dt + symbol * (u(rng) - 0.5) / 4.0));
        d.run_steps(a);
        sum += std::fabs(a.shift - (m.delay + dt) * D::FBASE) / D::P6;
    }
    return sum / kFrames;
}

// Near the threshold a start a twentieth of a symbol off costs as much as half a decibel. The
// starts found from the Costas arrays' symbol powers alone were off by 0.034 symbols on average
// here (0.024 to 0.050 by submode); refined by their coherent score, by 0.017.
TEST(ChannelSync, WeakFramesAreFoundInTime)
{
    const double errors[] = {
        mean_start_error<zd::NormalDecoder>(-21.0), mean_start_error<zd::FastDecoder>(-19.0),
        mean_start_error<zd::TurboDecoder>(-16.0),  mean_start_error<zd::SlowDecoder>(-24.0),
        mean_start_error<zd::UltraDecoder>(-14.0),
    };
    double sum = 0.0;
    for (double e : errors) {
        EXPECT_LT(e, 0.04);
        sum += e;
    }
    EXPECT_LT(sum / 5.0, 0.025);
}

// A baseband made with a delay of one whole sample is the plain baseband one sample on (the
// delay's phase ramp is exact for whole samples), in a submode with and one without a taper
// reaching bin 0.
template <class D>
void check_delayed_baseband()
{
    auto &d = decoder<D>();
    std::vector<double> ring(kRing, 0.0);
    add_noise(ring, 300, 21);
    load(d, ring, 0);
    d.prepare_baseband();
    const float f = 1234.5f;
    d.sync.make_baseband(f);
    const auto plain = d.sync.baseband;
    d.sync.make_baseband(f, 1.0f);
    double err = 0.0, power = 0.0;
    for (int n = 0; n + 1 < D::NBASE; ++n) {
        err += std::norm(d.sync.baseband[n] - plain[n + 1]);
        power += std::norm(plain[n + 1]);
    }
    EXPECT_LT(err, 1e-8 * power) << "submode " << D::SUBMODE;
}

TEST(ChannelSync, DelayedBasebandIsTheBasebandLater)
{
    check_delayed_baseband<zd::NormalDecoder>();
    check_delayed_baseband<zd::UltraDecoder>();
}

TEST(ChannelSync, SilenceLeavesShiftAndTweakAtZero)
{
    using D = zd::NormalDecoder;
    auto &d = decoder<D>();
    d.samples.fill(0.0f);
    d.search.baseline.fill(0.0f);
    d.prepare_baseband();
    AttemptRig<D> rig;
    auto &a = rig.reset(1000.0f, 0.2f);
    EXPECT_FALSE(d.run_steps(a).has_value());
    EXPECT_TRUE(a.synced);
    EXPECT_EQ(a.shift, 0);
    EXPECT_EQ(a.tweak, 0.0f);
    EXPECT_EQ(a.costas_count, 3); // tone 0 wins every empty symbol: one hit per array
    EXPECT_FLOAT_EQ(a.xbase, 1e-4f);
}

TEST(ChannelSync, FrequenciesOutsideTheCutOutAreSkipped)
{
    using D = zd::UltraDecoder;
    auto &d = decoder<D>();
    d.samples.fill(0.0f);
    d.prepare_baseband();
    AttemptRig<D> rig;
    for (float f : {NAN, INFINITY, -5.0f, 6000.0f - 8.0f * D::SPACING, 7000.0f}) {
        auto &a = rig.reset(f, 0.0f);
        EXPECT_FALSE(d.run_steps(a).has_value());
        EXPECT_FALSE(a.synced) << f;
    }
    // A candidate just below 1.5 spacings still synchronises (shorter cut-out from bin 0).
    auto &a = rig.reset(20.0f, 0.0f);
    d.run_steps(a);
    EXPECT_TRUE(a.synced);
}

TEST(ChannelSync, SyncGateAndCandidateEvents)
{
    // A clean Turbo frame sends one kind-0 event with its Costas count, then a kind-1 event.
    using D = zd::TurboDecoder;
    auto &d = decoder<D>();
    std::mt19937_64 rng(99);
    std::vector<double> ring(kRing, 0.0);
    add_noise(ring, 100, 1);
    add_frame(ring, kTurbo, 0, Sent{readable_text(rng, 0), 0, 800.0, 0.0}, amplitude_for_snr(5, 100), 0.0);
    load(d, ring, 0);
    d.find_candidates(0, 5000, 1.5f, INFINITY);
    d.prepare_baseband();
    AttemptRig<D> rig;
    std::vector<zelcore::events::SyncState> syncs;
    rig.callback = [&](zelcore::events::Variant const &v) {
        if (auto s = std::get_if<zelcore::events::SyncState>(&v))
            syncs.push_back(*s);
    };
    auto &a = rig.reset(800.0f, 0.0f, true);
    ASSERT_TRUE(d.run_steps(a).has_value());
    ASSERT_EQ(syncs.size(), 2u);
    EXPECT_EQ(syncs[0].type, 0);
    EXPECT_EQ(syncs[0].sync.count, 21);
    EXPECT_EQ(syncs[0].submode, 2);
    EXPECT_EQ(syncs[1].type, 1);
    EXPECT_NEAR(syncs[1].dt, 0.1f, 0.01f);

    // Noise only far from the signal: the gate rejects without an event.
    syncs.clear();
    auto &b = rig.reset(3000.0f, 1.0f, true);
    EXPECT_FALSE(d.run_steps(b).has_value());
    EXPECT_LE(b.costas_count, 6);
    EXPECT_TRUE(syncs.empty());
}

// ---- Symbol metrics and soft bits -----------------------------------------------------------------

TEST(ChannelMetrics, SoftBitMetricsFollowTheToneBits)
{
    zd::Llr llr{};
    llr.fill(9.0f);
    std::array<double, 8> m{};
    m.fill(-1000.0);
    m[5] = 0.0;
    zd::soft_bit_metrics(m, 0.0, llr, 3);
    EXPECT_EQ(llr[9], 20.0f);
    EXPECT_EQ(llr[10], -20.0f);
    EXPECT_EQ(llr[11], 20.0f);
    EXPECT_EQ(llr[8], 9.0f);
    EXPECT_EQ(llr[12], 9.0f);

    m.fill(2.0);
    zd::soft_bit_metrics(m, 2.0, llr, 0);
    EXPECT_EQ(llr[0], 0.0f);
    EXPECT_EQ(llr[1], 0.0f);
    EXPECT_EQ(llr[2], 0.0f);
    m.fill(0.0);
    m[6] = 1.0;
    zd::soft_bit_metrics(m, 1e6, llr, 57);
    EXPECT_EQ(llr[171], 0.0f);
    EXPECT_EQ(llr[172], 0.0f);
    EXPECT_EQ(llr[173], 0.0f);
}

TEST(ChannelMetrics, FlatAndEmptySymbolsGiveZeroMetrics)
{
    using D = zd::FastDecoder;
    auto &d = decoder<D>();
    AttemptRig<D> rig;
    auto &a = rig.reset(1000.0f, 0.0f);
    a.llr_scale = 2.83f;
    D::Metric::build_block_llr(a, 3, a.block3_llr);
    for (float v : a.block3_llr)
        ASSERT_EQ(v, 0.0f);
    D::Metric::build_spread(a, d.deep, d.sync);
    EXPECT_TRUE(a.spread_tried);
    EXPECT_FALSE(a.spread_ready);

    // Equal magnitudes: both peak families vanish, and the normalisation keeps the zeros.
    auto &b = rig.reset(1000.0f, 0.0f);
    for (auto &row : b.tone_mag)
        for (float &v : row)
            v = 3.0f;
    b.costas_count = 21;
    D::Metric::symbol_metrics(b, d.deep, d.sync);
    for (int i = 0; i < 174; ++i) {
        ASSERT_EQ(b.peak_llr[i], 0.0f);
        ASSERT_EQ(b.log_peak_llr[i], 0.0f);
    }
    EXPECT_EQ(b.weak_symbols, 0);
    EXPECT_EQ(b.strong_symbols, 58);
}

TEST(ChannelMetrics, BlockMetricsOfNoiselessSymbolsGiveTheSentBits)
{
    using D = zd::NormalDecoder;
    auto &d = decoder<D>();
    std::mt19937_64 rng(3);
    const auto tones = encode(kNormal, readable_text(rng, 2), 2);
    AttemptRig<D> rig;
    auto &a = rig.reset(1000.0f, 0.0f);
    for (int n = 0; n < 79; ++n) {
        a.tone_bin[tones[n]][n] = zd::cfloat(0.6f, 0.8f); // coherent from symbol to symbol
        a.tone_mag[tones[n]][n] = 1.0f;
        a.below_power[n] = a.above_power[n] = 0.01f;
        for (int t = 0; t < 8; ++t)
            if (t != tones[n]) {
                a.tone_bin[t][n] = zd::cfloat(0.1f, 0.0f);
                a.tone_mag[t][n] = 0.1f;
            }
    }
    a.costas_count = 21;
    ASSERT_TRUE(D::Metric::symbol_metrics(a, d.deep, d.sync));
    D::Metric::build_block_llr(a, 3, a.block3_llr);
    D::Metric::build_block_llr(a, 2, a.block2_llr);
    D::Metric::build_spread(a, d.deep, d.sync);
    ASSERT_TRUE(a.spread_ready);
    EXPECT_EQ(a.spread_costas_hits, 21);
    for (int k = 0; k < 58; ++k) {
        const int t = tones[zd::data_symbol(k)];
        for (int b = 0; b < 3; ++b) {
            const bool one = (t >> (2 - b)) & 1;
            for (const zd::Llr *l : {&a.peak_llr, &a.log_peak_llr, &a.block3_llr, &a.block2_llr, &a.spread_llr})
                ASSERT_EQ((*l)[3 * k + b] > 0.0f, one) << "symbol " << k << " bit " << b;
        }
    }
}

// The metrics' magnitude must carry the library's bits, or decodes would change: random parts
// over the whole exponent range, halves of overflow, subnormals, zeros, and the special values.
TEST(ChannelMetrics, MagnitudeHasTheLibrarysBits)
{
    auto bits_of = [](float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    std::vector<std::pair<float, float>> cases;
    std::mt19937_64 rng(11);
    for (int i = 0; i < 200000; ++i) {
        std::uint32_t u[2] = {static_cast<std::uint32_t>(rng()), static_cast<std::uint32_t>(rng())};
        if (i % 2)
            for (auto &w : u) // near unity, where the signal's values lie
                w = (w & 0x807fffffu) | ((110u + (w >> 24) % 40u) << 23);
        float f[2];
        std::memcpy(f, u, sizeof f);
        cases.emplace_back(f[0], f[1]);
    }
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float big = std::numeric_limits<float>::max();
    const float sub = std::numeric_limits<float>::denorm_min();
    for (auto c : std::vector<std::pair<float, float>>{{0.0f, 0.0f},
                                                       {-0.0f, 0.0f},
                                                       {3.0f, -4.0f},
                                                       {big, big},
                                                       {big, -1.0f},
                                                       {sub, sub},
                                                       {sub, -3.0f * sub},
                                                       {inf, nan},
                                                       {nan, -inf},
                                                       {nan, 1.0f},
                                                       {-inf, 2.0f}})
        cases.push_back(c);
    for (auto [re, im] : cases) {
        const float want = std::hypot(re, im);
        const float got = zd::magnitude(re, im);
        const float of_complex = zd::magnitude(zd::cfloat(re, im));
        if (std::isnan(want)) {
            ASSERT_TRUE(std::isnan(got) && std::isnan(of_complex)) << re << " " << im;
        } else {
            ASSERT_EQ(bits_of(got), bits_of(want)) << re << " " << im;
            ASSERT_EQ(bits_of(of_complex), bits_of(std::abs(zd::cfloat(re, im)))) << re << " " << im;
        }
    }
    // The block form, two at a time: the same bits, the special values mixed in among the
    // ordinary ones, and an odd count that leaves a tail.
    std::vector<zd::cfloat> values;
    for (auto [re, im] : cases)
        values.emplace_back(re, im);
    if (values.size() % 2 == 0)
        values.emplace_back(1.0f, 2.0f);
    std::vector<float> block(values.size());
    zd::magnitudes(values.data(), block.data(), static_cast<int>(values.size()));
    for (std::size_t k = 0; k < values.size(); ++k) {
        const float want = zd::magnitude(values[k]);
        if (std::isnan(want))
            ASSERT_TRUE(std::isnan(block[k])) << k;
        else
            ASSERT_EQ(bits_of(block[k]), bits_of(want)) << values[k].real() << " " << values[k].imag();
    }
}

// The written-out complex product: the operator's bits where the product is finite, over random
// values of many magnitudes and both signs, zeros among them.
TEST(ChannelMetrics, ComplexProductHasTheOperatorsBits)
{
    std::mt19937_64 rng(5);
    auto value = [&rng] {
        std::uint32_t u = static_cast<std::uint32_t>(rng());
        u = (u & 0x807fffffu) | ((87u + (u >> 24) % 80u) << 23); // 2^-40 to 2^40: products stay finite
        float f;
        std::memcpy(&f, &u, sizeof f);
        return rng() % 16 == 0 ? 0.0f : f;
    };
    for (int i = 0; i < 200000; ++i) {
        const zd::cfloat a(value(), value()), b(value(), value());
        const zd::cfloat want = a * b, got = zd::times(a, b);
        ASSERT_EQ(std::memcmp(&want, &got, sizeof want), 0) << a << " " << b;
    }
}

TEST(ChannelMetrics, BatchedSymbolTransformsHaveTheSingleTransformsBits)
{
    // The symbol spectra of a frame are taken in one batched transform; each must equal the
    // same symbol transformed alone, bit for bit, at every symbol length of the five profiles.
    std::mt19937 rng(9);
    std::normal_distribution<float> noise(0.0f, 3.0f);
    struct Buffers
    {
        alignas(64) std::array<zd::cfloat, 79 * 32> batch; // aligned as the decoder's
        alignas(64) std::array<zd::cfloat, 32> one;
    };
    auto buffers = std::make_unique<Buffers>();
    auto &batch = buffers->batch;
    auto &one = buffers->one;
    for (const int n : {32, 20, 12}) {
        auto batched = std::make_unique<zelcore::fft::Complex>(n, 79, batch.data(), batch.data(), true);
        auto single = std::make_unique<zelcore::fft::Complex>(n, one.data(), one.data(), true);
        for (int round = 0; round < 20; ++round) {
            for (int k = 0; k < 79 * n; ++k)
                batch[k] = zd::cfloat(noise(rng), noise(rng));
            const std::vector<zd::cfloat> input(batch.begin(), batch.begin() + 79 * n);
            batched->execute();
            for (int s = 0; s < 79; ++s) {
                std::copy(input.begin() + s * n, input.begin() + (s + 1) * n, one.begin());
                single->execute();
                ASSERT_EQ(std::memcmp(one.data(), batch.data() + s * n, sizeof(zd::cfloat) * n), 0)
                    << "length " << n << ", symbol " << s;
            }
        }
    }
}

TEST(ChannelMetrics, BlockSoftBitsFollowTheirDefinition)
{
    // Per bit the largest magnitude of the tone bins' sum over the tone combinations with the
    // bit set less the largest with it clear, the sums taken symbol by symbol; random bins, and
    // an infinite one.
    using D = zd::NormalDecoder;
    AttemptRig<D> rig;
    auto &a = rig.reset(1000.0f, 0.0f);
    a.llr_scale = 2.83f;
    auto plain = [&a](int n) {
        zd::Llr llr{};
        for (int half = 0; half < 2; ++half)
            for (int e = 0; e < 29; e += n) {
                const int L = std::min(n, 29 - e), first = (half == 0 ? 7 : 43) + e;
                float one[9], zero[9];
                std::fill(one, one + 9, -1.0f);
                std::fill(zero, zero + 9, -1.0f);
                for (int j = 0; j < 1 << (3 * L); ++j) {
                    zd::cfloat sum(0.0f, 0.0f);
                    for (int i = 0; i < L; ++i)
                        sum += a.tone_bin[(j >> (3 * (L - 1 - i))) & 7][first + i];
                    const float mag = std::abs(sum);
                    for (int c = 0; c < 3 * L; ++c) {
                        float &m = (j >> (3 * L - 1 - c)) & 1 ? one[c] : zero[c];
                        m = std::max(m, mag);
                    }
                }
                for (int c = 0; c < 3 * L; ++c)
                    llr[(half == 0 ? 0 : 87) + 3 * e + c] = one[c] - zero[c];
            }
        D::Metric::normalise(llr, a.llr_scale);
        return llr;
    };
    std::mt19937 rng(8);
    std::normal_distribution<float> g(0.0f, 1.0f);
    for (int round = 0; round < 4; ++round) {
        for (auto &tone : a.tone_bin)
            for (auto &bin : tone)
                bin = zd::cfloat(g(rng), g(rng));
        if (round == 3)
            a.tone_bin[5][50] = zd::cfloat(INFINITY, 1.0f);
        for (const int n : {2, 3}) {
            zd::Llr got{};
            D::Metric::build_block_llr(a, n, got);
            const zd::Llr want = plain(n);
            ASSERT_EQ(std::memcmp(got.data(), want.data(), sizeof got), 0) << "round " << round << ", blocks of " << n;
        }
    }
}

TEST(ChannelLadder, ErrorLimitsOfTheBeliefPropagationTries)
{
    struct Case
    {
        int trial, errors;
        float fine_sync;
        bool rejected;
    };
    for (Case c : {Case{0, 36, 2.0f, false}, Case{0, 36, 1.99f, true}, Case{0, 35, 1.0f, false},
                   Case{1, 59, 3.0f, false}, Case{1, 60, 3.0f, true}, Case{2, 39, 3.0f, false}, Case{2, 40, 3.0f, true},
                   Case{3, 30, 3.0f, false}, Case{3, 31, 3.0f, true}, Case{4, 39, 3.0f, false},
                   Case{5, 39, 3.0f, false}, Case{5, 40, 3.0f, true}, Case{0, -1, 3.0f, true}}) {
        EXPECT_EQ(zd::ladder_rejects(c.trial, c.errors, c.fine_sync), c.rejected)
            << "try " << c.trial << " errors " << c.errors << " sync " << c.fine_sync;
    }
}

TEST(ChannelLadder, LongTryDrawsOnTheBudgetOnlyWithGoodSync)
{
    using D = zd::FastDecoder;
    auto &d = decoder<D>();
    AttemptRig<D> rig;
    for (auto [count, budget, after] : {std::tuple{8, 5, 5}, {9, 0, 0}, {9, 1, 0}}) {
        rig.budget = budget;
        auto &a = rig.reset(1000.0f, 0.0f);
        a.costas_count = count;
        std::mt19937_64 rng(count);
        std::normal_distribution<float> g(0.0f, 1.0f);
        for (float &v : a.base_llr)
            v = g(rng);
        a.peak_llr = a.log_peak_llr = a.base_llr;
        a.llr_scale = 2.83f;
        rig.options.round = D::Round::weak_search;
        d.decoding_ladder(a);
        EXPECT_EQ(rig.budget, after) << "count " << count << " budget " << budget;
    }
    rig.options.round = D::Round::search;
}

// A candidate with fewer than eight Costas hits skips the tries between the peak soft bits and
// the block ones: a frame that only the log-peak soft bits hold decodes with eight hits, not
// with seven.
TEST(ChannelLadder, CandidatesWithFewCostasHitsSkipTheMiddleTries)
{
    using D = zd::FastDecoder;
    auto &d = decoder<D>();
    std::mt19937_64 rng(8);
    const auto tones = encode(kFast, readable_text(rng, 0), 0);
    AttemptRig<D> rig;
    rig.options.round = D::Round::search;
    for (auto [count, decodes] : {std::pair{7, false}, {8, true}}) {
        auto &a = rig.reset(1000.0f, 0.2f);
        a.costas_count = count;
        a.measured_symbols = 79;
        for (int m = 0; m < 58; ++m)
            for (int b = 0; b < 3; ++b)
                a.log_peak_llr[3 * m + b] = (tones[zd::data_symbol(m)] >> (2 - b)) & 1 ? 3.0f : -3.0f;
        a.peak_llr = a.base_llr = zd::Llr{};
        a.llr_scale = 2.83f;
        hold_tones(a, tones);
        const auto frame = d.decoding_ladder(a);
        ASSERT_EQ(frame.has_value(), decodes) << "count " << count;
        if (frame) {
            EXPECT_EQ(frame->text, zelcore::decoder::decode_message(frame_bits(tones)));
        }
    }
}

// Whether a frame whose single-symbol soft bits alone hold it (belief propagation has nothing to
// work on and no long try) decodes in the round with the given Costas hits: only the
// ordered-statistics entries can decode it.
template <class D>
bool decodes_by_ordered_statistics(typename D::Round round, int costas, float level = 3.0f)
{
    auto &d = decoder<D>();
    std::mt19937_64 rng(12);
    const auto tones = encode(info_of<D>(), readable_text(rng, 0), 0);
    AttemptRig<D> rig;
    rig.options.round = round;
    rig.budget = 0;
    auto &a = rig.reset(1000.0f, 0.2f);
    a.costas_count = costas;
    a.measured_symbols = 79;
    for (int m = 0; m < 58; ++m)
        for (int b = 0; b < 3; ++b)
            a.base_llr[3 * m + b] = (tones[zd::data_symbol(m)] >> (2 - b)) & 1 ? 3.0f : -3.0f;
    a.peak_llr = a.log_peak_llr = zd::Llr{};
    a.llr_scale = 2.83f;
    hold_tones(a, tones, level);
    const auto frame = d.decoding_ladder(a);
    if (frame) {
        EXPECT_EQ(frame->text, zelcore::decoder::decode_message(frame_bits(tones)));
    }
    return frame.has_value();
}

// The search and re-subtraction rounds take the ordered-statistics entries; the weak search takes
// them only with twelve Costas hits or more.
TEST(ChannelLadder, OrderedStatisticsDecodeInTheSearchRounds)
{
    using Fast = zd::FastDecoder;
    using R = Fast::Round;
    EXPECT_TRUE(decodes_by_ordered_statistics<Fast>(R::search, 10));
    EXPECT_TRUE(decodes_by_ordered_statistics<Fast>(R::resubtract, 10));
    EXPECT_FALSE(decodes_by_ordered_statistics<Fast>(R::weak_search, 11));
    EXPECT_TRUE(decodes_by_ordered_statistics<Fast>(R::weak_search, 12));
    EXPECT_TRUE(decodes_by_ordered_statistics<zd::NormalDecoder>(R::search, 10));
    EXPECT_FALSE(decodes_by_ordered_statistics<zd::NormalDecoder>(R::weak_search, 11));
    EXPECT_TRUE(decodes_by_ordered_statistics<zd::NormalDecoder>(R::weak_search, 12));
    EXPECT_TRUE(decodes_by_ordered_statistics<zd::TurboDecoder>(R::weak_search, 12));
    EXPECT_TRUE(decodes_by_ordered_statistics<zd::SlowDecoder>(R::weak_search, 12));
    EXPECT_FALSE(decodes_by_ordered_statistics<zd::UltraDecoder>(R::weak_search, 11));
    EXPECT_TRUE(decodes_by_ordered_statistics<zd::UltraDecoder>(R::weak_search, 12));
}

// A decode counts only where the symbol powers hold its codeword well enough: the same soft bits
// decode with powers of score 12 and not with powers of score 9.5, which noise reaches.
TEST(ChannelLadder, DecodesNeedTheSymbolScore)
{
    using D = zd::NormalDecoder;
    std::mt19937_64 rng(12);
    const auto tones = encode(kNormal, readable_text(rng, 0), 0);
    zd::CodewordBits cw{};
    for (int m = 0; m < 58; ++m)
        for (int b = 0; b < 3; ++b)
            cw[3 * m + b] = static_cast<std::int8_t>((tones[zd::data_symbol(m)] >> (2 - b)) & 1);
    AttemptRig<D> rig;
    for (auto [level, score] : {std::pair{1.725f, 12.0f}, {1.577f, 9.5f}}) {
        auto &a = rig.reset(1000.0f, 0.2f);
        hold_tones(a, tones, level);
        EXPECT_NEAR(zd::frame_score(a, cw), score, 0.05f);
        EXPECT_EQ(decodes_by_ordered_statistics<D>(D::Round::search, 10, level), score > zd::kFrameScore)
            << "score " << score;
    }
}

namespace {

// A period of white noise only, as the bench makes them: wrapping round the ring or from sample
// 240,000 on.
zelcore::DecodeState noise_period(SubmodeInfo const &m, std::uint64_t seed, bool wrap)
{
    const int nmax = m.period * kRate;
    const long start = wrap ? kRing - nmax / 3 : 240000;
    std::vector<double> ring(kRing, 0.0);
    add_noise(ring, 300.0, seed, start, nmax);
    return make_state(to_int16(ring), m, static_cast<int>(start));
}

} // namespace

// A Slow period of white noise in which ordered statistics on the single-symbol soft bits once
// found a codeword past its gates (a frame of nine Costas hits, 1977.6 Hz, reported at -28 dB):
// it decodes nothing.
TEST(ChannelLadder, NoiseWithNineCostasHitsDecodesNothing)
{
    zelcore::DecodeState st = noise_period(kSlow, 6003937, true);
    Recorder plain;
    zelcore::legacy_decode(st, plain.callback());
    EXPECT_TRUE(plain.decoded.empty()) << plain.decoded.front().data;
}

// Slow periods of white noise in which ordered statistics once found a codeword past its gates,
// at a candidate of fewer than 13 Costas hits: partly measured (frames lying partly before the
// period) or whole at distances of 0.063-0.075. They decode nothing.
TEST(ChannelLadder, SlowNoiseWithFewCostasHitsDecodesNothing)
{
    struct Case
    {
        std::uint64_t seed;
        bool wrap; // the period wraps round the ring
        const char *text;
    };
    const Case cases[] = {
        {8003927, true, "7J906MtxApPl"},  {8007428, false, "Z1GemNCdumRt"}, {10001627, false, "18blCpgnNEn8"},
        {14001794, true, "956Ruol1+7PF"}, {14002274, true, "DT-5syZLfdxY"}, {16004191, true, "n6cJjsJoGdT1"},
    };
    for (Case const &c : cases) {
        zelcore::DecodeState st = noise_period(kSlow, c.seed, c.wrap);
        Recorder plain;
        zelcore::legacy_decode(st, plain.callback());
        EXPECT_TRUE(plain.decoded.empty()) << c.seed << " (once " << c.text << "): " << plain.decoded.front().data;
    }
}

// ---- Acceptance ------------------------------------------------------------------------------------

TEST(ChannelAcceptance, SenderTimeAgainstKnownOffsets)
{
    auto &d = decoder<zd::NormalDecoder>();
    zd::MessageBits bits{};
    bits[1] = bits[2] = 1; // directed
    const std::uint32_t call = 0x0ABCDEF;
    for (int i = 0; i < 28; ++i)
        bits[3 + i] = (call >> (27 - i)) & 1;
    d.hints.call_offsets = {{call, 0.3f}};
    EXPECT_TRUE(d.hints.sender_time_ok(bits, 1.75f));
    EXPECT_FALSE(d.hints.sender_time_ok(bits, 1.85f));
    d.hints.call_offsets = {{call, NAN}};
    EXPECT_TRUE(d.hints.sender_time_ok(bits, 9.0f));
    bits[2] = 0; // compound directed: always passes
    d.hints.call_offsets = {{call, 0.3f}};
    EXPECT_TRUE(d.hints.sender_time_ok(bits, 9.0f));
    d.hints.call_offsets.clear();
}

// ---- Subtraction -------------------------------------------------------------------------------------

namespace {

// Power of `x` around `f0` .. f0 + bandwidth over the frame's span, by direct DFT.
double band_power(const float *x, int n, double f0, double bw)
{
    double total = 0.0;
    for (double f = f0; f <= f0 + bw; f += 12000.0 / n) {
        double re = 0, im = 0;
        for (int i = 0; i < n; ++i) {
            const double p = 2 * M_PI * f * i / 12000.0;
            re += x[i] * std::cos(p);
            im -= x[i] * std::sin(p);
        }
        total += re * re + im * im;
    }
    return total;
}

} // namespace

TEST(ChannelSubtraction, DecodedSignalIsRemovedAndANeighbourIsKept)
{
    using D = zd::UltraDecoder;
    auto &d = decoder<D>();
    std::mt19937_64 rng(17);
    const std::string text = readable_text(rng, 0);
    Sent s{text, 0, 1000.3, 0.05};
    Sent n{readable_text(rng, 0), 0, 1500.0, 0.0}; // two bandwidths (500 Hz) higher
    std::vector<double> ring(kRing, 0.0), neighbour(kRing, 0.0);
    add_frame(ring, kUltra, 0, s, 3000.0, 0.4);
    add_frame(neighbour, kUltra, 0, n, 3000.0, 1.1);
    for (int i = 0; i < kRing; ++i)
        ring[i] += neighbour[i];
    load(d, ring, 0);
    std::vector<float> before(d.samples.begin(), d.samples.end());
    d.subtraction.subtracted.clear();

    const auto tones = encode(kUltra, text, 0);
    auto ref = D::Removal::make_reference(tones, static_cast<float>(s.frequency));
    ASSERT_EQ(ref.size(), 79u * D::NSPS);
    const float fine_dt = static_cast<float>((0.1 + s.dt) * 1);
    const int g = d.subtraction.align_reference(d.samples, ref, fine_dt);
    EXPECT_NEAR(g, (0.1 + s.dt) * 12000, 2);
    const float rec_dt = (g + 0.25f) / 12000.0f;
    std::vector<float> removed;
    d.subtraction.subtract_reference(d.samples, ref, rec_dt, d.subtraction.subtract_filter, &removed);
    ASSERT_FALSE(removed.empty());

    const int span0 = g + 2000, span = 24000; // inside the frame, away from its ramps
    std::vector<float> after(d.samples.begin(), d.samples.end());
    const double p_before = band_power(before.data() + span0, span, s.frequency, 250);
    const double p_after = band_power(after.data() + span0, span, s.frequency, 250);
    EXPECT_LT(p_after, p_before * 1e-3) << "residual only " << 10 * std::log10(p_after / p_before) << " dB down";
    // The neighbour's samples are what they were: the removed waveform carries none of it.
    double diff = 0, ref_power = 0;
    for (int i = span0; i < span0 + span; ++i) {
        const double expect = before[i] - (ring[i] - neighbour[i]);
        diff += std::pow(after[i] - expect, 2);
        ref_power += std::pow(neighbour[i], 2);
    }
    EXPECT_LT(diff, ref_power * 1e-3);
    const double q_before = band_power(before.data() + span0, span, n.frequency, 250);
    const double q_after = band_power(after.data() + span0, span, n.frequency, 250);
    EXPECT_NEAR(q_after / q_before, 1.0, 0.01);
}

// The sliding-sum smoothing equals the direct convolution with the taps, the input zero outside
// its span: spans shorter than, equal to and longer than the window, both filter widths.
TEST(ChannelSubtraction, AlignmentPowerHasTheOneSymbolSumsBits)
{
    // The replica's alignment power with four or eight symbols side by side against each
    // symbol's correlation alone (clipped to the period), at starts that put symbols off either
    // end.
    using D = zd::FastDecoder;
    auto &d = decoder<D>();
    std::mt19937 rng(6);
    std::normal_distribution<float> g(0.0f, 100.0f);
    for (float &v : d.samples)
        v = g(rng);
    std::array<int, 79> tones{};
    for (int &t : tones)
        t = static_cast<int>(rng() % 8);
    const auto r = D::Removal::make_reference(tones, 1234.5f);
    d.subtraction.replica_lanes.build(r);
    constexpr int N = D::NSPS, M = D::NMAX;
    for (const int p : {-9 * N - 3, -4 * N, -1, 0, 17, M - 79 * N, M - 79 * N + 5 * N + 1, M - 60 * N}) {
        double want = 0.0;
        for (int k = 0; k < 79; ++k) {
            const int base = p + k * N;
            zd::cfloat c(0.0f, 0.0f);
            for (int m = std::max(0, -base); m < std::min(N, M - base); ++m)
                c += d.samples[base + m] * std::conj(r[k * N + m]);
            want += static_cast<double>(c.real() * c.real() + c.imag() * c.imag());
        }
        const double got = D::Removal::alignment_power(d.samples, r, d.subtraction.replica_lanes, p);
        ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "start " << p;
    }
}

TEST(ChannelSubtraction, SmoothingIsTheConvolutionWithTheTaps)
{
    using D = zd::FastDecoder;
    auto &d = decoder<D>();
    std::mt19937_64 rng(5);
    std::normal_distribution<float> g(0.0f, 1000.0f);
    for (auto const *f : {&d.subtraction.subtract_filter, &d.subtraction.resubtract_filter})
        for (int n : {1, 7, f->width / 2, f->width + 1, 3 * f->width + 13}) {
            std::vector<zd::cfloat> x(static_cast<std::size_t>(n));
            for (auto &v : x)
                v = zd::cfloat(g(rng), g(rng));
            std::vector<zd::cfloat> y(x.size());
            int calls = 0, last = -1;
            D::Removal::smooth(x.data(), n, *f, [&](int i, zd::cfloat v) {
                ++calls;
                EXPECT_EQ(i, last + 1);
                last = i;
                y[static_cast<std::size_t>(i)] = v;
            });
            ASSERT_EQ(calls, n);
            double worst = 0.0;
            for (int i = 0; i < n; i += std::max(1, n / 97)) {
                std::complex<double> e(0.0, 0.0);
                for (int j = -f->width / 2; j <= f->width / 2; ++j)
                    if (i - j >= 0 && i - j < n)
                        e += f->tap(j) * std::complex<double>(x[static_cast<std::size_t>(i - j)]);
                worst = std::max(worst, std::abs(std::complex<double>(y[static_cast<std::size_t>(i)]) - e));
            }
            EXPECT_LT(worst, 1e-3) << "width " << f->width << " span " << n;
        }
}

TEST(ChannelSubtraction, SignalsOutsideTheBufferChangeNothing)
{
    using D = zd::UltraDecoder;
    auto &d = decoder<D>();
    std::vector<double> ring(kRing, 0.0);
    add_noise(ring, 100, 2);
    load(d, ring, 0);
    const std::vector<float> before(d.samples.begin(), d.samples.end());
    std::array<int, 79> tones{};
    auto ref = D::Removal::make_reference(tones, 1000.0f);
    std::vector<float> removed{1.0f};
    d.subtraction.subtract_reference(d.samples, ref, D::NMAX / 12000.0f + 0.001f, d.subtraction.subtract_filter,
                                     &removed);
    d.subtraction.subtract_reference(d.samples, ref, -(79.0f * D::NSPS + 10) / 12000.0f, d.subtraction.subtract_filter,
                                     &removed);
    EXPECT_EQ(removed.size(), 1u);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), d.samples.begin()));

    // A start before the buffer removes only the overlapping part.
    d.subtraction.subtract_reference(d.samples, ref, -5.25f / 12000.0f, d.subtraction.subtract_filter, &removed);
    EXPECT_EQ(removed.size(), 79u * D::NSPS - 5);
}

TEST(ChannelSubtraction, FinishComputesTheSnrAndKeepsStrongWaveforms)
{
    using D = zd::TurboDecoder;
    auto &d = decoder<D>();
    std::mt19937_64 rng(23);
    const std::string text = readable_text(rng, 1);
    std::vector<double> ring(kRing, 0.0);
    add_noise(ring, 100, 4);
    add_frame(ring, kTurbo, 0, Sent{text, 1, 1200.0, 0.0}, amplitude_for_snr(15, 100), 0.0);
    const std::string weak_text = readable_text(rng, 0);
    add_frame(ring, kTurbo, 0, Sent{weak_text, 0, 2400.0, 0.0}, amplitude_for_snr(0, 100), 0.0);
    load(d, ring, 0);
    d.find_candidates(0, 5000, 1.5f, INFINITY);
    d.prepare_baseband();
    d.subtraction.subtracted.clear();
    AttemptRig<D> rig;
    rig.options.subtract = true;
    auto &a = rig.reset(1200.0f, 0.0f);
    auto frame = d.run_steps(a);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->text, text);
    EXPECT_EQ(frame->type_bits, 1);
    ASSERT_EQ(d.subtraction.subtracted.size(), 1u);
    const auto &rec = d.subtraction.subtracted[0];
    EXPECT_EQ(rec.snr, a.snr);
    EXPECT_GE(rec.snr, D::Removal::keep_snr_min());
    EXPECT_FALSE(rec.waveform.empty());
    EXPECT_EQ(rec.start, static_cast<std::size_t>(rec.dt * 12000.0f));
    EXPECT_NEAR(rec.dt, 0.1, 0.002);

    // A signal reported below the keep level is removed, but its waveform is not kept.
    auto &w = rig.reset(2400.0f, 0.0f);
    ASSERT_TRUE(d.run_steps(w).has_value());
    ASSERT_EQ(d.subtraction.subtracted.size(), 2u);
    EXPECT_LT(d.subtraction.subtracted[1].snr, D::Removal::keep_snr_min());
    EXPECT_TRUE(d.subtraction.subtracted[1].waveform.empty());
    d.subtraction.subtracted.pop_back();

    // Without subtraction: samples and list unchanged.
    const std::vector<float> before(d.samples.begin(), d.samples.end());
    rig.options.subtract = false;
    auto &b = rig.reset(1200.0f, 0.0f);
    d.prepare_baseband();
    d.run_steps(b);
    EXPECT_EQ(d.subtraction.subtracted.size(), 1u);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), d.samples.begin()));

    // No power above the noise reference: the floor.
    auto &c = rig.reset(1200.0f, 0.0f);
    c.xbase = 1.0f;
    std::array<int, 79> tones{};
    EXPECT_EQ(D::Removal::frame_snr(c, tones), -60.0f);
}

// ---- Hostile audio -------------------------------------------------------------------------------

TEST(ChannelRobustness, RandomAndExtremeAudioNeverBreaksADecode)
{
    // Full-scale noise, impulses, DC, square waves and clipped tones: the decoders must finish
    // without faults and report nothing that is not a readable frame.
    std::mt19937_64 rng(4242);
    auto run = [&](auto &dec, int pattern) {
        std::vector<std::int16_t> ring(kRing);
        std::uniform_int_distribution<int> full(-32768, 32767);
        for (int i = 0; i < kRing; ++i) {
            switch (pattern) {
            case 0:
                ring[i] = static_cast<std::int16_t>(full(rng));
                break;
            case 1:
                ring[i] = (rng() % 997 == 0) ? 32767 : 0;
                break;
            case 2:
                ring[i] = -32768;
                break;
            case 3:
                ring[i] = ((i / 7) % 2) ? 32767 : -32768;
                break;
            default:
                ring[i] = static_cast<std::int16_t>(std::clamp(40000.0 * std::sin(i * 0.523), -32768.0, 32767.0));
                break;
            }
        }
        zelcore::DecodeState st;
        st.samples = std::move(ring);
        st.low_frequency = 0;
        st.high_frequency = 5000;
        st.frequency = 1500;
        st.sync_events = true;
        st.deep = pattern % 2 == 1;
        Recorder rec;
        auto cb = rec.callback();
        const auto n = dec.decode_period(st, cb, static_cast<int>(rng() % kRing), 1 + static_cast<int>(rng() % 100000));
        EXPECT_EQ(n, rec.decoded.size());
        for (auto const &d : rec.decoded)
            EXPECT_EQ(d.data.size(), 12u);
        for (auto const &s : rec.syncs)
            EXPECT_TRUE(std::isfinite(s.frequency) && std::isfinite(s.dt));
    };
    for (int pattern = 0; pattern < 5; ++pattern) {
        run(decoder<zd::UltraDecoder>(), pattern);
        run(decoder<zd::TurboDecoder>(), pattern);
    }
}

// ---- Re-subtraction round ------------------------------------------------------------------------

TEST(ChannelResubtraction, RoundRestoresTheSamplesAndSkipsWeakRecords)
{
    using D = zd::FastDecoder;
    auto &d = decoder<D>();
    std::mt19937_64 rng(31);
    std::vector<double> ring(kRing, 0.0);
    add_noise(ring, 100, 6);
    const std::string strong = readable_text(rng, 0);
    add_frame(ring, kFast, 0, Sent{strong, 0, 1000.0, 0.0}, amplitude_for_snr(15, 100), 0.0);
    load(d, ring, 0);
    d.find_candidates(0, 5000, 1.5f, INFINITY);
    d.prepare_baseband();
    d.subtraction.subtracted.clear();
    d.reports.reported.clear();
    AttemptRig<D> rig;
    rig.options.subtract = true;
    auto &a = rig.reset(1000.0f, 0.0f);
    ASSERT_TRUE(d.run_steps(a).has_value());
    ASSERT_EQ(d.subtraction.subtracted.size(), 1u);
    ASSERT_GE(d.subtraction.subtracted[0].snr, -10.0f);

    zelcore::DecodeState st;
    st.low_frequency = 0;
    st.high_frequency = 5000;
    Recorder rec;
    auto cb = rec.callback();
    D::Period period;
    period.state = &st;
    period.callback = &cb;
    const std::vector<float> before(d.samples.begin(), d.samples.end());
    d.resubtract_round(period);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), d.samples.begin()));
    EXPECT_EQ(d.subtraction.subtracted.size(), 1u);
    EXPECT_EQ(period.long_bp_budget, 32);

    // Only records below -10 dB: no candidate search at all.
    d.subtraction.subtracted[0].snr = -10.5f;
    d.search.spectra.fill(-1.0f);
    d.resubtract_round(period);
    EXPECT_EQ(d.search.spectra[100], -1.0f);
    d.subtraction.subtracted.clear();
}

// ---- A-priori hints --------------------------------------------------------------------------------

#include "zelcore/protocol/varicode.hpp"

namespace {
std::uint32_t call_number(const char *call)
{
    bool portable = false;
    return zelcore::protocol::varicode::pack_callsign(call, &portable) | (portable ? (1u << 28) : 0u);
}
} // namespace

TEST(ChannelHints, PatternsFollowTheOwnAndHeardCallsigns)
{
    using D = zd::NormalDecoder;
    auto &d = decoder<D>();
    const std::uint32_t own = call_number("W2XYZ"), A = call_number("K1ABC"), B = call_number("G4DEF"),
                        C = call_number("JA1GHI");
    zelcore::DecodeState st;
    st.my_call = own;
    st.heard_calls = {A, own | (1u << 28), B, A | (1u << 28), C, 0};
    st.heard_call_dts = {0.3f, 0.1f, NAN, 0.2f, 0.4f};
    st.heard_call_masks = {1, 1, 1, 1, 2}; // C heard in Fast only
    st.heard_texts = {0x123456789ull | (1ull << 55), 0x123456789ull, 77};
    st.heard_text_dts = {0.5f};
    d.hints.hint_patterns.clear();
    d.hints.hint_calls.clear();
    d.hints.call_offsets.clear();
    d.hints.setup(st);
    ASSERT_EQ(d.hints.hint_calls, (std::vector<std::uint32_t>{A, B}));
    ASSERT_EQ(d.hints.call_offsets.size(), 2u); // A (0.3) and C (0.4); B has no finite offset
    EXPECT_EQ(d.hints.call_offsets[0].first, A);
    EXPECT_EQ(d.hints.call_offsets[1].first, C);
    ASSERT_EQ(d.hints.hint_patterns.size(), 7u); // A>own, B>own, any>own, A>any, B>any, two compound values
    EXPECT_EQ(d.hints.hint_patterns[0], D::Hints::directed_hint(A, own));
    EXPECT_EQ(d.hints.hint_patterns[1], D::Hints::directed_hint(B, own));
    EXPECT_EQ(d.hints.hint_patterns[2], D::Hints::directed_hint(0, own));
    EXPECT_EQ(d.hints.hint_patterns[3], D::Hints::directed_hint(A, 0));
    EXPECT_EQ(d.hints.hint_patterns[4], D::Hints::directed_hint(B, 0));
    ASSERT_EQ(d.hints.text_offsets.size(), 1u);
    EXPECT_EQ(d.hints.text_offsets[0].first, 0x123456789ull);

    const auto open = D::Hints::directed_hint(0, 0);
    for (int i = 0; i < 87; ++i) {
        const bool fixed = i <= 2 || i == 72 || i == 74;
        EXPECT_EQ(open[i] >= 0, fixed) << i;
    }

    // Ultra counts an entry heard in Ultra by mask bit 256, not 16.
    auto &u = decoder<zd::UltraDecoder>();
    zelcore::DecodeState su;
    su.heard_calls = {A, B};
    su.heard_call_masks = {16, 256};
    u.hints.hint_patterns.clear();
    u.hints.hint_calls.clear();
    u.hints.call_offsets.clear();
    u.hints.setup(su);
    EXPECT_EQ(u.hints.hint_calls, (std::vector<std::uint32_t>{B}));
    d.hints.hint_patterns.clear();
    d.hints.hint_calls.clear();
    d.hints.call_offsets.clear();
    d.hints.text_offsets.clear();
}

TEST(ChannelHints, AnsweredStationsAreLearntOnceFromHeartbeatAnswers)
{
    using D = zd::NormalDecoder;
    auto &d = decoder<D>();
    d.hints.answered_calls.clear();
    d.hints.answered_patterns.clear();
    const std::uint32_t Y = call_number("W2XYZ") & 0x0FFFFFFF;
    auto bits_of = [](std::string const &text) { return frame_bits(encode(kNormal, text, 3)); };
    d.hints.learn_answered_station(bits_of(directed_text(call_number("K1ABC"), Y, 29, 12)));
    d.hints.learn_answered_station(bits_of(directed_text(call_number("G4DEF"), Y, 29, 20)));
    d.hints.learn_answered_station(bits_of(directed_text(call_number("G4DEF"), call_number("K1ABC"), 25, 20)));
    ASSERT_EQ(d.hints.answered_calls, (std::vector<std::uint32_t>{Y}));
    ASSERT_EQ(d.hints.answered_patterns.size(), 1u);
    const auto &p = d.hints.answered_patterns[0];
    EXPECT_EQ(p[59], 1);
    EXPECT_EQ(p[62], 0);
    EXPECT_EQ(p[63], 1);
    EXPECT_EQ(p[64], 0);
    EXPECT_EQ(p[73], 1);
    EXPECT_EQ(p[3], -1); // sender open
    d.hints.answered_calls.clear();
    d.hints.answered_patterns.clear();
}

TEST(ChannelHints, APrioriChecksRefuseChangedBitsAndStrayNumbers)
{
    using D = zd::NormalDecoder;
    auto &d = decoder<D>();
    const std::uint32_t from = call_number("K1ABC"), to = call_number("W2XYZ");
    struct Case
    {
        int command, number;
        bool accepted;
    };
    for (Case c : {Case{25, 9, true}, Case{29, 9, true}, Case{3, 0, true}, Case{3, 9, false}}) {
        const auto tones = encode(kNormal, directed_text(from, to, c.command, c.number), 3);
        AttemptRig<D> rig;
        auto &a = rig.reset(1000.0f, 0.5f);
        a.bits = frame_bits(tones);
        zd::Llr X{};
        for (int m = 0; m < 58; ++m)
            for (int b = 0; b < 3; ++b) {
                const bool one = (tones[zd::data_symbol(m)] >> (2 - b)) & 1;
                a.codeword[3 * m + b] = one;
                X[3 * m + b] = one ? 3.0f : -3.0f;
            }
        const float S = 174 * 3.0f;
        ASSERT_TRUE(zelcore::decoder::crc_ok(a.bits));
        const auto pattern = D::Hints::directed_hint(from, to);
        EXPECT_EQ(d.hints.apriori_checks(a, pattern, X, S), c.accepted) << c.command << " " << c.number;
        // One imposed bit that came back different refuses the decode.
        auto wrong = pattern;
        wrong[10] = static_cast<std::int8_t>(1 - a.bits[10]);
        EXPECT_FALSE(d.hints.apriori_checks(a, wrong, X, S));
    }
}

TEST(ChannelHints, LikelihoodMetricsOnlyForUnevenOrBurstyNoise)
{
    using D = zd::FastDecoder;
    AttemptRig<D> rig;
    auto fill = [&](typename D::Attempt &a, double tone3_gain, int burst_symbol) {
        std::mt19937_64 rng(12);
        std::normal_distribution<float> g(0.0f, 1.0f);
        const auto &cs = *D::kCostas;
        for (int n = 0; n < 79; ++n)
            for (int t = 0; t < 8; ++t) {
                float s =
                    (t == 3 ? static_cast<float>(std::sqrt(tone3_gain)) : 1.0f) * (n == burst_symbol ? 4.0f : 1.0f);
                a.tone_bin[t][n] = zd::cfloat(s * g(rng), s * g(rng));
            }
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 7; ++i)
                a.tone_bin[cs[j][i]][36 * j + i] += zd::cfloat(3.0f, 0.0f);
        a.costas_count = 21;
    };
    zd::Llr out{};
    auto &even = rig.reset(1000.0f, 0.0f);
    fill(even, 1.0, -1);
    EXPECT_FALSE(D::Metric::likelihood_metrics(even, out)) << "even white noise";
    auto &uneven = rig.reset(1000.0f, 0.0f);
    fill(uneven, 10.0, -1);
    EXPECT_TRUE(D::Metric::likelihood_metrics(uneven, out)) << "one noisy tone";
    auto &burst = rig.reset(1000.0f, 0.0f);
    fill(burst, 1.0, 20);
    EXPECT_TRUE(D::Metric::likelihood_metrics(burst, out)) << "impulsive data symbol";
    auto &costas_burst = rig.reset(1000.0f, 0.0f);
    fill(costas_burst, 1.0, 37);
    EXPECT_FALSE(D::Metric::likelihood_metrics(costas_burst, out)) << "a burst on a Costas symbol is not impulsive";
    burst.costas_count = 8;
    EXPECT_FALSE(D::Metric::likelihood_metrics(burst, out));
}

// A Normal period of white noise in which the a-priori pass once decoded a frame starting 2 s
// early (176 Hz, nine Costas hits), from the open-addressee pattern of the one heard call: with
// the own call and that heard call it decodes nothing.
TEST(ChannelHints, NoiseBeforeThePeriodDecodesNothingWithHints)
{
    zelcore::DecodeState st = noise_period(kNormal, 4000407, true);
    st.my_call = call_number("W2XYZ");
    st.heard_calls = {call_number("K9UA")};
    st.heard_call_dts = {NAN};
    st.heard_call_masks = {0x117u};
    Recorder hinted;
    zelcore::legacy_decode(st, hinted.callback());
    EXPECT_TRUE(hinted.decoded.empty()) << hinted.decoded.front().data;
}

TEST(ChannelHints, HintedSearchDecodesFramesBelowTheWeakSearch)
{
    // Weak Ultra frames directed from heard stations to this station: the hinted search takes
    // the candidates scoring 1.0 to 1.2, below every search round, and the a-priori pass decodes
    // some of them, each a frame that was sent; with no hint pattern it tries nothing.
    using D = zd::UltraDecoder;
    auto &d = decoder<D>();
    const char *calls[] = {"K1ABC", "G4DEF", "JA1GHI", "DL2JKL", "F5MNO", "VK3PQR", "PY2STU", "EA4VWX"};
    const std::uint32_t own = call_number("W2XYZ");
    std::vector<std::uint32_t> heard;
    for (auto c : calls)
        heard.push_back(call_number(c));
    std::mt19937_64 rng(12);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    int decoded = 0;
    for (int p = 0; p < 8; ++p) {
        std::vector<double> ring(kRing, 0.0);
        add_noise(ring, 300, 700 + p);
        std::vector<Sent> sent;
        for (int i = 0; i < 8; ++i) {
            Sent s{directed_text(heard[i], own & 0x0FFFFFFFu, 25, static_cast<int>(rng() % 60)), 3,
                   250.0 + 280.0 * i + 100 * u(rng), 0.4 * u(rng) - 0.2};
            add_frame(ring, kUltra, 0, s, amplitude_for_snr(-15.5, 300), 6.0 * u(rng));
            sent.push_back(s);
        }
        for (bool hints : {true, false}) {
            zelcore::DecodeState st = make_state(to_int16(ring), kUltra, 0);
            if (hints) {
                st.my_call = own;
                st.heard_calls = heard;
            }
            load(d, ring, 0);
            d.reports.reported.clear();
            d.subtraction.subtracted.clear();
            d.hints.begin_period();
            d.hints.setup(st);
            Recorder rec;
            auto cb = rec.callback();
            D::Period period;
            period.state = &st;
            period.callback = &cb;
            d.hinted_search(period);
            if (!hints) {
                EXPECT_TRUE(rec.decoded.empty()) << "period " << p;
                continue;
            }
            EXPECT_FALSE(d.search.pick(1.0f, 1.2f).empty());
            for (auto const &got : rec.decoded) {
                const bool known = std::any_of(sent.begin(), sent.end(), [&](Sent const &s) {
                    return s.text == got.data && std::fabs(s.frequency - got.frequency) < 16.0 &&
                           std::fabs(s.dt - got.dt) < 0.1;
                });
                EXPECT_TRUE(known) << got.data << " at " << got.frequency;
                decoded += known;
            }
        }
    }
    std::printf("hinted search: %d of 64 frames at -15.5 dB\n", decoded);
    EXPECT_GE(decoded, 3);
}
