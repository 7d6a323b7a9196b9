/*
 * Drives the modulator the way an audio sink would: sets a test clock, fills the global tone
 * table, starts a transmission and pulls 16-bit samples through read(). The samples are then
 * checked for leading silence, tone per symbol, phase, amplitude and channel layout. Successive
 * reads continue one stream, so a test that reads twice sees adjoining stretches. The clock and
 * the tone table must be set before start(), because both shape the first samples.
 */
#include "Modulator.h"
#include "audio_test_support.h"
#include "itone.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

using audiotest::TestClock;

namespace {

constexpr int kNormal = 0, kTurbo = 2, kUltra = 8;

struct ModulatorTest : ::testing::Test
{
    TestClock clock;
    Modulator mod;

    void SetUp() override
    {
        // Neighbouring symbols differ by 5 modulo 8, so a symbol that is skipped or repeated shows
        // up as a wrong tone. For example, symbol 12 gets 63 % 8 = 7 and symbol 13 gets 68 % 8 =
        // 4. Tests that overwrite the global table rely on this refill before the next one.
        for (int i = 0; i < qv::kFrameTones; ++i)
            itone[i] = (i * 5 + 3) % 8;
    }

    // Starts at `msInPeriod` of a period that begins at the test clock's midnight.
    void startAt(qint64 msInPeriod, int submode, double txDelay, double frequency = 1500.0,
                 AudioDevice::Channel ch = AudioDevice::Mono)
    {
        clock.now = audiotest::kMidnight + msInPeriod;
        mod.start(frequency, submode, txDelay, nullptr, ch);
    }

    // Returns interleaved samples, so a two-channel layout gives two values per frame: 2,000
    // frames become 4,000 values. A failed read (-1) yields an empty vector.
    std::vector<std::int16_t> readFrames(qint64 frames, AudioDevice::Channel ch = AudioDevice::Mono)
    {
        const qint64 width = AudioDevice::bytesPerFrame(ch) / 2;
        std::vector<std::int16_t> out(std::size_t(frames * width));
        const qint64 got = mod.read(reinterpret_cast<char *>(out.data()), qint64(out.size() * 2));
        out.resize(std::size_t(std::max<qint64>(got, 0) / 2));
        return out;
    }

    // Gives the index of the first tone sample, or s.size() if everything is silent.
    static std::size_t firstNonZero(std::vector<std::int16_t> const &s)
    {
        return std::size_t(std::find_if(s.begin(), s.end(), [](std::int16_t v) { return v != 0; }) - s.begin());
    }
};

} // namespace

TEST_F(ModulatorTest, StartAlignsTheFirstSymbolToPeriodAndStartDelay)
{
    struct Case
    {
        int submode;
        qint64 ms;
        double txDelay;
        std::size_t silence; // silent frames before the first tone sample
        qint64 toneSamples;  // samples of tone that follow
        Modulator::State state;
    };
    // 79 symbols of 7,680 samples at 48 kHz: 1920 * 316 = 606,720.
    const qint64 normalFrame = 1920 * 316;
    for (Case c : {
             // Transmit delay reaches into the next period: wait for its boundary plus 500 ms.
             Case{kNormal, 14'900, 0.2, 28'800, normalFrame, Modulator::Synchronizing},
             // Within the start delay: only its rest is waited for.
             Case{kNormal, 300, 0.2, 9'600, normalFrame, Modulator::Synchronizing},
             // Late: 2000 ms = 96,000 samples (12.5 symbols) are cut away, the end stays on time.
             Case{kNormal, 2'500, 0.2, 0, normalFrame - 96'000, Modulator::Active},
             Case{kTurbo, 100, 0.0, 0, 600 * 316, Modulator::Active},
             Case{kUltra, 3'990, 0.02, 110 * 48, 384 * 316, Modulator::Synchronizing},
         }) {
        startAt(c.ms, c.submode, c.txDelay);
        EXPECT_EQ(mod.state(), c.state) << c.ms;
        // The 5,000 extra frames reach past the end of the tone, so the backward search below can
        // find where it stops.
        const auto s = readFrames(qint64(c.silence) + c.toneSamples + 5000);
        EXPECT_EQ(firstNonZero(s), c.silence) << c.submode << " at " << c.ms;
        EXPECT_EQ(mod.state(), Modulator::Active);
        // The frame ends with the last symbol: after it only silence.
        std::size_t last = s.size();
        while (last > 0 && s[last - 1] == 0)
            --last;
        EXPECT_LE(last, c.silence + std::size_t(c.toneSamples)) << c.submode << " at " << c.ms;
        // A sine may round to zero on its final samples, so up to four trailing zeros are
        // tolerated. With 9,600 silent and 606,720 tone samples, `last` must lie between 616,317
        // and 616,320.
        EXPECT_GT(last, c.silence + std::size_t(c.toneSamples) - 5) << c.submode << " at " << c.ms;
        mod.stop();
        EXPECT_EQ(mod.state(), Modulator::Idle);
    }
}

TEST_F(ModulatorTest, LateStartBeginsPartWayThroughTheFrame)
{
    startAt(2'500, kNormal, 0.2);
    // Exactly one symbol length, but it straddles two symbols: symbol 12 starts at sample 92,160,
    // so a start at 96,000 leaves its second half (3,840 samples), followed by the first half of
    // symbol 13.
    const auto s = readFrames(4 * 1920);
    // Sample 96,000 lies in symbol 12 (7,680 samples per symbol at 48 kHz).
    const double spacing = 6.25;
    EXPECT_EQ(audiotest::strongestTone(s.data() + 3840, 3840, 1500.0, spacing, 48000.0), itone[13]);
    EXPECT_EQ(audiotest::strongestTone(s.data(), 3840, 1500.0, spacing, 48000.0), itone[12]);
}

TEST_F(ModulatorTest, SilenceAndTonesShareOneBuffer)
{
    startAt(300, kNormal, 0.2);
    const auto s = readFrames(9'600 + 1'000);
    ASSERT_EQ(s.size(), 10'600u);
    EXPECT_TRUE(std::all_of(s.begin(), s.begin() + 9'600, [](std::int16_t v) { return v == 0; }));
    // A sine sampled at its zero crossings rarely rounds to exactly 0, so a few zeros are allowed.
    EXPECT_EQ(std::count(s.begin() + 9'600, s.end(), std::int16_t(0)) < 10, true);
    EXPECT_EQ(mod.state(), Modulator::Active);
}

TEST_F(ModulatorTest, EverySymbolCarriesItsToneWithoutPhaseJumps)
{
    startAt(100, kTurbo, 0.0, 1000.0);
    const int sps = 600 * 4;
    const auto s = readFrames(sps * 79);
    ASSERT_EQ(s.size(), std::size_t(sps * 79));
    for (int k = 0; k < 79; ++k)
        EXPECT_EQ(audiotest::strongestTone(s.data() + k * sps, sps, 1000.0, 20.0, 48000.0), itone[k]) << k;
    // Continuous phase: consecutive samples never differ by more than the highest tone allows.
    const double maxStep = 32767.0 * 2 * std::numbers::pi * (1000.0 + 7 * 20.0) / 48000.0 + 2;
    for (std::size_t i = 1; i < s.size(); ++i)
        ASSERT_LE(std::abs(int(s[i]) - int(s[i - 1])), maxStep) << i;
}

TEST_F(ModulatorTest, FrequencyChangeMidSymbolKeepsThePhase)
{
    // With one tone throughout, the only change in pitch comes from setAudioFrequency().
    std::fill(std::begin(itone), std::end(itone), 0);
    startAt(500, kNormal, 0.0, 1000.0);
    // Both reads together take 5,000 samples, fewer than the 7,680 of the first symbol, so the
    // change falls inside a symbol and no symbol boundary interferes.
    auto a = readFrames(1'000);
    mod.setAudioFrequency(2000.0);
    auto b = readFrames(4'000);
    // Reference: one phase accumulator whose step changes after sample 1000.
    double phase = 0;
    for (int i = 0; i < 5'000; ++i) {
        const double f = i < 1'000 ? 1000.0 : 2000.0;
        // The phase advances before the sine is taken, so the first sample is already one step in:
        // 32767 * sin(2 pi * 1000 / 48000) is about 4,277, not 0.
        phase += f * 2 * std::numbers::pi / 48000.0;
        if (phase > 2 * std::numbers::pi)
            phase -= 2 * std::numbers::pi;
        const auto expected = std::int16_t(std::lround(32767.0 * std::sin(phase)));
        const std::int16_t got = i < 1'000 ? a[std::size_t(i)] : b[std::size_t(i - 1'000)];
        ASSERT_NEAR(got, expected, 1) << i;
    }
    // The base is lowered by seven spacings to 1,956.25 Hz, which puts index 7 exactly on 2,000
    // Hz.
    EXPECT_EQ(audiotest::strongestTone(b.data() + 1000, 3000, 2000.0 - 7 * 6.25, 6.25, 48000.0), 7);
    EXPECT_DOUBLE_EQ(mod.frequency(), 2000.0);
}

TEST_F(ModulatorTest, FrameEndsWithARampAndThenSilenceWhileStayingActive)
{
    startAt(100, kUltra, 0.0);
    // 384 * 315.932 = 121,317.888 is cut to 121,317, and the frame ends at 121,344. The ramp fills
    // the 26 samples strictly between them.
    const quint32 i0 = quint32(384 * 315.932), i1 = 384 * 316;
    const auto s = readFrames(i1 + 1'000);
    ASSERT_EQ(s.size(), i1 + 1'000u);
    // Before the ramp: full amplitude somewhere in the last symbol.
    const auto peak = *std::max_element(s.begin() + (i1 - 1536), s.begin() + i0);
    EXPECT_GT(peak, 32000);
    // 26 ramp samples, each bounded by 32767 x 0.98^n.
    EXPECT_EQ(i1 - i0 - 1, 26u);
    // The bound falls from about 32,112 at the first ramp sample to about 19,400 at the last
    // (0.98^26 is about 0.59).
    for (quint32 n = i0 + 1; n < i1; ++n)
        ASSERT_LE(std::abs(int(s[n])), 32767.0 * std::pow(0.98, n - i0) + 0.5) << n;
    EXPECT_TRUE(std::all_of(s.begin() + i1, s.end(), [](std::int16_t v) { return v == 0; }));
    // Later reads: full buffers of silence, still Active.
    const auto more = readFrames(4'000);
    EXPECT_EQ(more.size(), 4'000u);
    EXPECT_TRUE(std::all_of(more.begin(), more.end(), [](std::int16_t v) { return v == 0; }));
    EXPECT_EQ(mod.state(), Modulator::Active);
}

TEST_F(ModulatorTest, ChannelLayouts)
{
    struct Case
    {
        AudioDevice::Channel channel;
        bool left;
        bool right;
    };
    for (Case c : {Case{AudioDevice::Left, true, false}, Case{AudioDevice::Right, false, true},
                   Case{AudioDevice::Both, true, true}}) {
        startAt(100, kTurbo, 0.0, 1500.0, c.channel);
        const auto s = readFrames(2'000, c.channel);
        ASSERT_EQ(s.size(), 4'000u);
        int leftNonZero = 0, rightNonZero = 0;
        for (std::size_t i = 0; i < s.size(); i += 2) {
            leftNonZero += s[i] != 0;
            rightNonZero += s[i + 1] != 0;
            if (c.left && c.right) {
                ASSERT_EQ(s[i], s[i + 1]);
            }
        }
        // Of 2,000 frames, a sounding channel may have some zeros at sine crossings, hence 1,900.
        // A muted channel must be exactly zero, which the checks for == 0 demand.
        EXPECT_EQ(leftNonZero > 1900, c.left) << c.channel;
        EXPECT_EQ(rightNonZero > 1900, c.right) << c.channel;
        EXPECT_EQ(leftNonZero == 0, !c.left) << c.channel;
        EXPECT_EQ(rightNonZero == 0, !c.right) << c.channel;
        mod.stop(true);
    }
}

TEST_F(ModulatorTest, IdleGivesNothingAndAvailabilityIsConstant)
{
    EXPECT_EQ(mod.state(), Modulator::Idle);
    EXPECT_EQ(mod.bytesAvailable(), 8000);
    char buf[64];
    EXPECT_EQ(mod.read(buf, sizeof buf), -1) << "closed device";
    startAt(100, kTurbo, 0.0);
    EXPECT_EQ(mod.bytesAvailable(), 8000);
    // An open device answers an empty request with 0, which keeps it distinct from the -1 of a
    // closed one.
    EXPECT_EQ(mod.read(buf, 0), 0);
    EXPECT_EQ(mod.write(buf, 4), -1);
    mod.stop();
    EXPECT_EQ(mod.state(), Modulator::Idle);
    EXPECT_EQ(mod.bytesAvailable(), 8000);
}

TEST_F(ModulatorTest, StartWhileSendingStopsFirstAndStartsAfresh)
{
    // Leaves 28,800 samples of silence pending. If the second start kept any of them, the first
    // sample read below would be zero.
    startAt(14'900, kNormal, 0.2);
    ASSERT_EQ(mod.state(), Modulator::Synchronizing);
    startAt(2'500, kNormal, 0.2);
    EXPECT_EQ(mod.state(), Modulator::Active);
    const auto s = readFrames(100);
    EXPECT_EQ(firstNonZero(s), 0u);
}

TEST_F(ModulatorTest, TuneSendsOneSteadyToneUntilSwitchedOff)
{
    // Tuning takes its pitch from the first table entry: 1,000 + 2 * 31.25 = 1,062.5 Hz.
    itone[0] = 2;
    mod.tune(true);
    EXPECT_TRUE(mod.isTuning());
    // No alignment: tone at once, whatever the time in the period.
    startAt(7'777, kUltra, 0.0, 1000.0);
    EXPECT_EQ(mod.state(), Modulator::Active);
    const auto s = readFrames(384 * 4 * 100); // 100 Ultra symbols; far past one frame's length
    ASSERT_EQ(s.size(), 384u * 4 * 100);
    EXPECT_GT(*std::max_element(s.end() - 2000, s.end()), 32000) << "no ramp, no end";
    double share = 0;
    // The window starts at 150,000, beyond the 121,344 samples of a normal Ultra frame, and holds
    // exactly 34 cycles of the tone, so nearly all energy falls on index 2.
    EXPECT_EQ(audiotest::strongestTone(s.data() + 150'000, 1536, 1000.0, 31.25, 48000.0, &share), 2);
    EXPECT_GT(share, 0.9);
    // Switching tuning off also ends the transmission and closes the device, without a call to
    // stop().
    mod.tune(false);
    EXPECT_FALSE(mod.isTuning());
    EXPECT_EQ(mod.state(), Modulator::Idle);
    EXPECT_FALSE(mod.isOpen());
}
