// The SNR that a decode reports is the signal power over the noise power in 2500 Hz, in every
// submode: frames synthesised at a known SNR in white noise come back within 1.5 dB of it, and
// a window shorter than the period reports what the whole period reports.
#include "support/channel_harness.hpp"
#include "zelcore/legacy_decoder.hpp"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace zeltest;

namespace {

struct Case
{
    const char *name;
    SubmodeInfo m;
    double snr; // dB in 2500 Hz
};

// Three frames per period, apart in frequency and time offset, at the case's SNR; their
// reported SNRs in the order sent. `window` samples of the period are decoded (0: all).
std::vector<int> reported_snr(Case const &c, std::uint64_t seed, int window = 0)
{
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.snr) + " dB");
    constexpr double kSigma = 100.0;
    constexpr long kStart = 120000;
    std::mt19937_64 rng(seed);
    std::vector<double> ring(kRing, 0.0);
    add_noise(ring, kSigma, seed, kStart, c.m.period * kRate);
    const Sent sent[] = {{readable_text(rng, 3), 3, 610.0, 0.0},
                         {readable_text(rng, 3), 3, 1230.0, 0.2},
                         {readable_text(rng, 3), 3, 1870.0, -0.1}};
    std::uniform_real_distribution<double> phase(0.0, 2.0 * M_PI);
    for (auto const &s : sent)
        add_frame(ring, c.m, kStart, s, amplitude_for_snr(c.snr, kSigma), phase(rng));

    zelcore::DecodeState st = make_state(to_int16(ring), c.m, static_cast<int>(kStart));
    if (window > 0)
        st.sizes[c.m.index] = window;
    Recorder rec;
    zelcore::legacy_decode(st, rec.callback());

    std::vector<int> snr;
    for (auto const &s : sent) {
        const zelcore::events::Decoded *hit = nullptr;
        for (auto const &d : rec.decoded)
            if (d.data == s.text && std::fabs(d.frequency - s.frequency) < 3000.0 / c.m.nsps)
                hit = &d;
        EXPECT_NE(hit, nullptr) << "frame at " << s.frequency << " Hz not decoded";
        if (hit)
            snr.push_back(hit->snr);
    }
    return snr;
}

void check_reported_snr(Case const &c, std::uint64_t seed)
{
    for (int snr : reported_snr(c, seed))
        EXPECT_NEAR(snr, c.snr, 1.5);
}

const Case kCases[] = {
    {"Normal", kNormal, -10}, {"Fast", kFast, -10},     {"Turbo", kTurbo, -10},
    {"Slow", kSlow, -10},     {"Ultra", kUltra, -10},   {"Normal", kNormal, 0},
    {"Ultra", kUltra, 0},     {"Normal", kNormal, -18}, {"Ultra", kUltra, -11},
};

} // namespace

TEST(ChannelSnr, ReportedSnrMatchesTheSynthesisedSnrInEverySubmode)
{
    std::uint64_t seed = 7001;
    for (auto const &c : kCases)
        check_reported_snr(c, seed++);
}

// Turbo and Ultra decode a window shorter than the period (the frame, its start delay and half
// a second): the spectra past its end hold no noise. The same frames report on average what the
// whole period reports (the reports are whole dB; the window's noise share alone is 1.1-1.2 dB).
TEST(ChannelSnr, TheApplicationsShorterWindowReportsWhatTheWholePeriodReports)
{
    struct Window
    {
        Case c;
        int samples;
    };
    const Window windows[] = {{{"Turbo", kTurbo, -10}, 54600}, {{"Ultra", kUltra, -8}, 37536}};
    for (auto const &w : windows) {
        SCOPED_TRACE(w.c.name);
        double difference = 0.0;
        int frames = 0;
        for (std::uint64_t seed = 7101; seed < 7105; ++seed) {
            const std::vector<int> whole = reported_snr(w.c, seed);
            const std::vector<int> part = reported_snr(w.c, seed, w.samples);
            ASSERT_EQ(whole.size(), part.size());
            for (std::size_t i = 0; i < whole.size(); ++i) {
                difference += part[i] - whole[i];
                ++frames;
            }
        }
        EXPECT_LE(std::fabs(difference / frames), 0.5) << "over " << frames << " frames";
    }
}
