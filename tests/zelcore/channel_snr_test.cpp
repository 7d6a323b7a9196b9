// The SNR that a decode reports is the signal power over the noise power in 2500 Hz, in every
// submode: frames synthesised at a known SNR in white noise come back within 1.5 dB of it.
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

// Three frames per period, apart in frequency and time offset, at the case's SNR.
void check_reported_snr(Case const &c, std::uint64_t seed)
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
    Recorder rec;
    zelcore::legacy_decode(st, rec.callback());

    for (auto const &s : sent) {
        const zelcore::events::Decoded *hit = nullptr;
        for (auto const &d : rec.decoded)
            if (d.data == s.text && std::fabs(d.frequency - s.frequency) < 3000.0 / c.m.nsps)
                hit = &d;
        ASSERT_NE(hit, nullptr) << "frame at " << s.frequency << " Hz not decoded";
        EXPECT_NEAR(hit->snr, c.snr, 1.5) << "frame at " << s.frequency << " Hz";
    }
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
