// The spectrum step: sample counts, levels, the FFT window across a minute wrap, the averaged
// spectra, and what it hands to the meter, the waterfall and the decode scheduler.
#include "Detector.h"
#include "SignalMeter.h"
#include "SpectrumStep.h"
#include "WideGraph.h"
#include "audio_test_support.h"
#include "dec_data.h"

#include <QLabel>
#include <QObject>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {
constexpr double kPi = 3.14159265358979323846;

struct Rig
{
    Rig()
    {
        step.setPeriodSeconds(15);
        step.setCurrentSubmode(0);
        step.setDecode([this](int k) { decodes.push_back(k); });
    }
    void tone(int from, int to, int bin, double amplitude)
    {
        for (int i = from; i < to; ++i)
            buffer->samples[i] = std::int16_t(std::lround(amplitude * std::sin(2 * kPi * bin * i / 16384.0)));
    }
    std::unique_ptr<dec_data_t> buffer = std::make_unique<dec_data_t>();
    std::unique_ptr<SpecData> spec = std::make_unique<SpecData>();
    SpectrumStep step{*buffer, *spec};
    std::vector<int> decodes;
};

int peakBin(SpectrumStep::Spectrum const &s) { return int(std::max_element(s.begin(), s.end()) - s.begin()); }
} // namespace

TEST(SpectrumStep, FirstCallsAndShortCounts)
{
    for (auto [k, expected] : {std::pair{3096, 1}, {12384, 5}}) {
        Rig rig;
        for (int j = 0; j < SpectrumStep::kBins; ++j)
            ASSERT_EQ(rig.spec->cumulative[j] + rig.spec->linear_avg[j], 0.0f);
        rig.tone(0, k, 100, 1000);
        rig.step(k);
        EXPECT_EQ(rig.step.spectrumStep(), expected) << k; // 2 * int(k / 6192), then this step
        EXPECT_EQ(rig.step.rxLevel(), 0.0f);               // no level on the first call
        EXPECT_EQ(rig.step.rxPeak(), 0.0f);
        EXPECT_EQ(rig.decodes, std::vector<int>{k});
        EXPECT_FLOAT_EQ(rig.step.binWidth(), 0.732421875f);
    }
    Rig rig;
    rig.step(2047);
    EXPECT_TRUE(rig.decodes.empty());
    EXPECT_EQ(rig.step.spectrumStep(), 0);
    EXPECT_EQ(rig.step.binWidth(), 0.0f); // no FFT ran
}

TEST(SpectrumStep, LevelsAndSpectrumOfATone)
{
    Rig rig;
    rig.tone(0, 40000, 2048, 1000); // 1500 Hz
    rig.step(3096 * 5);
    rig.step(3096 * 6);
    EXPECT_NEAR(rig.step.rxLevel(), 10 * std::log10(1000.0 * 1000.0 / 2), 0.05);
    EXPECT_NEAR(rig.step.rxPeak(), 20 * std::log10(1000.0), 0.01);
    EXPECT_EQ(peakBin(rig.step.lastSpectrum()), 2048);
    // Power per bin: (re^2 + im^2) * 2^-28 with the samples scaled by 0.1; s holds 1000 times it.
    double const bin = 0.1 * 1000 * 16384 / 2;
    EXPECT_NEAR(rig.step.lastSpectrum()[2048], 1000 * bin * bin / 268435456.0, 1e-3 * 2.5e6);
    // cumulative = running sum / step count; the first call's window still reached past k.
    float const power = rig.step.lastSpectrum()[2048] / 1000;
    float const sum = rig.spec->cumulative[2048] * float(rig.step.spectrumStep());
    EXPECT_GT(sum, 1.01f * power);
    EXPECT_LT(sum, 2.0f * power);
    EXPECT_EQ(rig.spec->cumulative[6826], 0.0f);
}

TEST(SpectrumStep, SilenceGivesZeroLevelsAndFlatAverage)
{
    Rig rig;
    for (int n = 1; n <= 20; ++n)
        rig.step(3096 * n);
    EXPECT_EQ(rig.step.rxLevel(), 0.0f);
    EXPECT_EQ(rig.step.rxPeak(), 0.0f);
    for (int j = 0; j < SpectrumStep::kBins; ++j)
        ASSERT_EQ(rig.spec->linear_avg[j], 0.0f) << j;
    EXPECT_EQ(rig.decodes.size(), 20u);
}

TEST(SpectrumStep, MinuteWrapReachesBackIntoThePreviousMinute)
{
    Rig rig;
    rig.tone(690000, 720000, 1000, 2000);
    rig.tone(0, 710000, 3000, 50); // the rest of the minute and the start of the new one
    rig.step(710000);
    rig.step(713096);
    rig.step(716192);
    EXPECT_GT(rig.step.rxLevel(), 0.0f);
    std::fill(rig.buffer->samples, rig.buffer->samples + 3096, std::int16_t(0)); // new minute: silence
    rig.step(3096);
    EXPECT_EQ(rig.step.rxLevel(), 0.0f);
    EXPECT_EQ(rig.step.spectrumStep(), 1);
    EXPECT_EQ(peakBin(rig.step.lastSpectrum()), 1000); // the tail of the old minute
    EXPECT_EQ(rig.buffer->samples[5000], 0);           // the rest of the buffer was cleared
    EXPECT_EQ(rig.buffer->samples[719999], 0);
    // The running average restarted with the new minute.
    EXPECT_NEAR(rig.spec->cumulative[1000] * 1000, rig.step.lastSpectrum()[1000], 1e-3 * rig.step.lastSpectrum()[1000]);
}

// The count of a block reaches the step queued from the audio thread. When the step of the
// minute's roll-over runs late, the detector has captured more of the new minute by then: the
// step clears the old minute's samples from the detector's write position, so no sample captured
// since the roll-over is lost.
TEST(SpectrumStep, LateMinuteWrapKeepsEverySampleCapturedSinceTheRollOver)
{
    audiotest::TestClock clock;
    clock.now = audiotest::kMidnight + 59'000;
    Detector detector{12000, 60};
    detector.setBlockSize(SpectrumStep::kBlock);
    ASSERT_TRUE(detector.initialize(QIODevice::WriteOnly, AudioDevice::Mono));
    std::vector<qint64> queued; // the counts as they wait for the GUI thread
    QObject::connect(&detector, &Detector::framesWritten, [&](qint64 k) { queued.push_back(k); });
    std::vector<std::int16_t> const block(4 * SpectrumStep::kBlock, 1000);
    auto const capture = [&](int blocks) {
        for (int i = 0; i < blocks; ++i)
            detector.write(reinterpret_cast<char const *>(block.data()), qint64(block.size() * 2));
    };

    SpectrumStep step{dec_data};
    step.setBufferLock(detector.getMutex());
    step.setPeriodSeconds(15);
    capture(2); // the end of the old minute, handled on time
    for (qint64 k : std::exchange(queued, {}))
        step(k);
    int const oldMinute = dec_data.kin - 1;
    ASSERT_NE(dec_data.samples[oldMinute], 0);

    clock.now += 1'000; // the new minute: five blocks come before the GUI thread runs
    capture(5);
    ASSERT_EQ(queued.size(), 5u);
    ASSERT_EQ(dec_data.kin, 5 * SpectrumStep::kBlock);
    std::vector<std::int16_t> const captured(dec_data.samples, dec_data.samples + dec_data.kin);
    ASSERT_EQ(std::count(captured.begin(), captured.end(), std::int16_t(0)), 0);
    for (qint64 k : std::exchange(queued, {}))
        step(k);

    std::size_t zeroed = 0;
    for (std::size_t i = 0; i < captured.size(); ++i)
        zeroed += dec_data.samples[i] != captured[i];
    EXPECT_EQ(zeroed, 0u) << "captured samples of the new minute erased";
    EXPECT_EQ(dec_data.samples[oldMinute], 0) << "the old minute's samples stay";
    EXPECT_EQ(dec_data.samples[qv::kDecodeSamples - 1], 0);
    EXPECT_EQ(step.spectrumStep(), 5);
}

TEST(SpectrumStep, MeterAndDecodeAlwaysWaterfallOnlyWhileMonitoring)
{
    QTemporaryDir dir;
    QSettings settings{dir.filePath("s.ini"), QSettings::IniFormat};
    WideGraph wg{&settings};
    SignalMeter meter;
    Rig rig;
    rig.step.setWideGraph(&wg);
    rig.step.setSignalMeter(&meter);
    rig.tone(0, 30000, 2048, 3000);
    rig.step(3096 * 4);
    rig.step(3096 * 5);
    EXPECT_EQ(meter.valueLabel()->text(), QString::number(rig.step.rxLevel(), 'f', 0));
    EXPECT_EQ(wg.row()[100], 0.0f); // not monitoring: nothing reached the waterfall
    rig.step.setMonitoring(true);
    rig.step(3096 * 6);
    EXPECT_NE(wg.row()[100], 0.0f);
    EXPECT_EQ(rig.decodes.size(), 3u);

    // A failing FFT allocation skips the display but still hands the block to decoding.
    meter.setValue(-7, 0);
    auto const row = wg.row();
    rig.step.failNextAllocationForTesting();
    rig.step(3096 * 7);
    EXPECT_EQ(rig.decodes.back(), 3096 * 7);
    EXPECT_EQ(meter.valueLabel()->text(), "-7");
    EXPECT_EQ(wg.row(), row);
    rig.step(3096 * 8); // and the next block is back to normal
    EXPECT_NE(meter.valueLabel()->text(), "-7");
}

TEST(SpectrumStep, SmoothingSpreadsTheAverage)
{
    for (auto [smoothing, width] : {std::pair{1, 1}, {2, 5}}) {
        QTemporaryDir dir;
        QSettings settings{dir.filePath("s.ini"), QSettings::IniFormat};
        settings.setValue("WideGraph/SmoothYellow", smoothing);
        WideGraph wg{&settings};
        ASSERT_EQ(wg.smoothYellow(), smoothing);
        Rig rig;
        rig.step.setWideGraph(&wg);
        for (int i = 0; i < 60000; ++i) // noise floor plus a tone exactly on bin 2000
            rig.buffer->samples[i] =
                std::int16_t((i * 7919 % 61) - 30 + std::lround(500 * std::sin(2 * kPi * 2000 * i / 16384.0)));
        for (int n = 6; n < 16 && rig.step.spectrumStep() < 10; ++n)
            rig.step(3096 * n);
        ASSERT_EQ(rig.step.spectrumStep(), 10);
        int wide = 0;
        for (int j = 1990; j <= 2010; ++j)
            wide += rig.spec->linear_avg[j] > 5.0f;
        EXPECT_EQ(wide, width) << smoothing;
        EXPECT_NEAR(*std::max_element(rig.spec->linear_avg, rig.spec->linear_avg + 6827), 50.0f, 1e-3);
        for (int j = 0; j < 250; ++j)
            ASSERT_EQ(rig.spec->linear_avg[j], 0.0f);
    }
}

TEST(SpectrumStep, RandomSampleCountsStayInBounds)
{
    Rig rig;
    std::mt19937 rng{9};
    for (int i = 0; i < qv::kDecodeSamples; i += 7)
        rig.buffer->samples[i] = std::int16_t(int(rng() % 65536) - 32768);
    rig.step.setCurrentSubmode(8);
    rig.step.setPeriodSeconds(4);
    for (int i = 0; i < 150; ++i) {
        qint64 const k = i % 3 == 0 ? qint64(rng() % 800000) - 40000 : qint64(rng() % 720001);
        rig.step(k);
    }
    EXPECT_LE(rig.decodes.size(), 150u);
    for (int k : rig.decodes) {
        EXPECT_GE(k, 2048);
        EXPECT_LE(k, qv::kDecodeSamples);
    }
    for (int j = 0; j < SpectrumStep::kBins; ++j) {
        ASSERT_FALSE(std::isnan(rig.spec->cumulative[j])) << j;
        ASSERT_TRUE(std::isfinite(rig.spec->linear_avg[j])) << j;
    }
}
