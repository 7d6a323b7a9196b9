/*
 * Feeds 16-bit input at 48 kHz to a Detector and checks the 12 kHz samples it leaves in the global
 * dec_data. Four input frames pass through a low-pass filter to make one output, and outputs are
 * stored in blocks at dec_data.kin, with framesWritten reporting the new position. That position
 * comes from the test clock plus the drift, at 12 samples per millisecond of the minute, so a test
 * sets the clock and drift before it makes or resets a detector. A full minute is 720,000 samples.
 */
#include "Detector.h"
#include "audio_test_support.h"
#include "dec_data.h"

#include <QSignalSpy>

#include <cmath>
#include <gtest/gtest.h>
#include <numeric>
#include <vector>

using audiotest::TestClock;

namespace {

// Outputs per block: 3096 / 12 = 258 ms, gathered from 4 * 3096 = 12,384 input frames.
constexpr int kBlock = 3096;

// The clock is a member, so it outlives the detectors, which are local to the test bodies, and its
// destructor sets the drift back to 0 for the next test.
struct DetectorTest : ::testing::Test
{
    TestClock clock;

    // A detector opened for writing, its position derived from `msInMinute`.
    std::unique_ptr<Detector> makeDetector(qint64 msInMinute, AudioDevice::Channel ch = AudioDevice::Mono,
                                           unsigned block = kBlock)
    {
        // The clock has to be set before initialize(), which derives the write position from it.
        clock.now = audiotest::kMidnight + msInMinute;
        auto d = std::make_unique<Detector>(12000, 60);
        d->setBlockSize(block);
        EXPECT_TRUE(d->initialize(QIODevice::WriteOnly, ch));
        return d;
    }

    static qint64 writeMono(Detector &d, std::vector<std::int16_t> const &s)
    {
        return d.write(reinterpret_cast<const char *>(s.data()), qint64(s.size() * 2));
    }
};

std::vector<std::int16_t> constant(std::size_t n, std::int16_t v) { return std::vector<std::int16_t>(n, v); }

} // namespace

// Index 48 - k mirrors the 49 coefficients about number 24. Their sum is the gain for a constant
// input, so later tests expect 1056 from an input of 1000.
TEST_F(DetectorTest, CoefficientsAreSymmetricWithTheirKnownSum)
{
    double sum = 0;
    for (std::size_t k = 0; k < Detector::kTaps; ++k) {
        EXPECT_FLOAT_EQ(Detector::LOWPASS[k], Detector::LOWPASS[48 - k]) << k;
        sum += Detector::LOWPASS[k];
    }
    EXPECT_NEAR(sum, 1.0561989, 1e-6);
}

TEST_F(DetectorTest, PositionFollowsTheDriftCorrectedTimeInTheMinute)
{
    struct Case
    {
        qint64 ms;
        qint64 drift;
        int kin;
    };
    // The drift is added before the minute is taken: 10,000 + 500 ms gives 10,500 * 12 = 126,000.
    // With -10,001 the time falls 1 ms before midnight, so the position wraps to 59,999 * 12 =
    // 719,988.
    for (Case c : {Case{0, 0, 0}, Case{1, 0, 12}, Case{10'000, 0, 120'000}, Case{59'999, 0, 719'988},
                   Case{10'000, 500, 126'000}, Case{10'000, -10'001, 719'988}, Case{3'600'000 + 250, 0, 3'000}}) {
        DriftingDateTimeSingleton::getSingleton()->setDriftInner(c.drift);
        auto d = makeDetector(c.ms);
        EXPECT_EQ(dec_data.kin, c.kin) << c.ms << " drift " << c.drift;
        // Adding one day keeps the dividend positive, since % on a negative number gives a
        // negative result in C++: -1 ms becomes second 59.
        EXPECT_EQ(d->secondInPeriod(), unsigned(((c.ms + c.drift + 86'400'000) % 86'400'000) / 1000 % 60));
    }
}

TEST_F(DetectorTest, FirstBlockAfterAResetLandsAtTheClockPosition)
{
    auto d = makeDetector(10'000);
    QSignalSpy spy(d.get(), &Detector::framesWritten);
    // Position reset later in the minute (as at a resume): 12 samples per millisecond.
    clock.now += 2'345;
    EXPECT_TRUE(d->reset());
    ASSERT_EQ(dec_data.kin, 12'345 * 12);
    const int start = dec_data.kin;

    EXPECT_EQ(writeMono(*d, constant(4 * kBlock - 1, 1000)), qint64(2 * (4 * kBlock - 1)));
    EXPECT_EQ(spy.count(), 0) << "no block before 12384 input samples";
    writeMono(*d, constant(1, 1000));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toLongLong(), start + kBlock);
    EXPECT_EQ(dec_data.kin, start + kBlock);
    EXPECT_EQ(dec_data.samples[start - 1], 0);
    // Direct-current gain is the coefficient sum once the delay line is full.
    EXPECT_EQ(dec_data.samples[start + 100], std::int16_t(std::lround(1000 * 1.0561989)));
    EXPECT_EQ(dec_data.samples[start + kBlock - 1], std::int16_t(std::lround(1000 * 1.0561989)));
    EXPECT_EQ(dec_data.samples[start + kBlock], 0);
}

TEST_F(DetectorTest, BlockThatDoesNotFitIsDroppedButSignalled)
{
    // 716,904 = 720,000 - 3096: the last block that would fit exactly is refused.
    struct Case
    {
        qint64 ms;
        int kinBefore;
        int kinAfter;
    };
    // One millisecond decides: 716,904 + 3096 is exactly 720,000 and is refused, while 716,892 +
    // 3096 = 719,988 is stored. The signal comes in both cases, with an unchanged position after a
    // refusal.
    for (Case c : {Case{59'742, 716'904, 716'904}, Case{59'741, 716'892, 716'892 + kBlock}}) {
        auto d = makeDetector(c.ms);
        ASSERT_EQ(dec_data.kin, c.kinBefore);
        QSignalSpy spy(d.get(), &Detector::framesWritten);
        writeMono(*d, constant(4 * kBlock, 500));
        ASSERT_EQ(spy.count(), 1) << c.ms;
        EXPECT_EQ(spy.at(0).at(0).toLongLong(), c.kinAfter);
        EXPECT_EQ(dec_data.kin, c.kinAfter);
        EXPECT_EQ(dec_data.samples[c.kinBefore + 10] != 0, c.kinAfter != c.kinBefore);
    }
}

TEST_F(DetectorTest, InputBeyondTheMinuteIsDroppedAndTheFullLengthReturned)
{
    auto d = makeDetector(59'999, AudioDevice::Mono, 2);
    ASSERT_EQ(dec_data.kin, 719'988);
    QSignalSpy spy(d.get(), &Detector::framesWritten);
    // Room for 48 input frames; blocks of 2 outputs are written while kin < 719,998.
    EXPECT_EQ(writeMono(*d, constant(1000, 100)), 2000);
    // Five blocks take kin from 719,988 to 719,998. The sixth would reach 720,000, so it is
    // dropped but still signalled.
    EXPECT_EQ(spy.count(), 6);
    EXPECT_EQ(dec_data.kin, 719'998);
    EXPECT_EQ(spy.last().at(0).toLongLong(), 719'998);
}

TEST_F(DetectorTest, RollOverFlushesWholeGroupsAndKeepsTheRemainder)
{
    auto d = makeDetector(59'500);
    const int kin = dec_data.kin;
    QSignalSpy spy(d.get(), &Detector::framesWritten);
    // Ten inputs are two groups of four, with two left over, far too few to complete a block.
    writeMono(*d, constant(10, 4000));
    EXPECT_EQ(spy.count(), 0);

    // The minute begins again: 2 outputs flushed, 2 input samples kept, kin restarts at 0.
    clock.now = audiotest::kMidnight + 60'000 + 20;
    // An empty write is enough to make the detector notice that the minute has begun again.
    writeMono(*d, {});
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toLongLong(), kin + 2);
    EXPECT_NE(dec_data.samples[kin], 0);
    EXPECT_NE(dec_data.samples[kin + 1], 0);
    EXPECT_EQ(dec_data.samples[kin + 2], 0);
    // The new minute starts at 0 and not at 240, the place that the clock's 20 ms would give.
    EXPECT_EQ(dec_data.kin, 0);

    // The kept two samples count towards the first block of the new minute.
    writeMono(*d, constant(4 * kBlock - 3, 4000));
    EXPECT_EQ(spy.count(), 1);
    writeMono(*d, constant(1, 4000));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toLongLong(), kBlock);
}

TEST_F(DetectorTest, ChannelChoicePicksTheRightSampleOfEachFrame)
{
    struct Case
    {
        AudioDevice::Channel channel;
        std::int16_t expected;
    };
    const std::int16_t left = 1000, right = -2000;
    for (Case c : {Case{AudioDevice::Left, left}, Case{AudioDevice::Both, left}, Case{AudioDevice::Right, right}}) {
        auto d = makeDetector(1'000, c.channel);
        const int start = dec_data.kin;
        std::vector<std::int16_t> frames;
        for (int i = 0; i < 4 * kBlock; ++i) {
            frames.push_back(left);
            frames.push_back(right);
        }
        EXPECT_EQ(d->write(reinterpret_cast<const char *>(frames.data()), qint64(frames.size() * 2)),
                  qint64(frames.size() * 2));
        EXPECT_EQ(dec_data.kin, start + kBlock);
        EXPECT_EQ(dec_data.samples[start + 500], std::int16_t(std::lround(c.expected * 1.0561989))) << c.channel;
    }
}

TEST_F(DetectorTest, LoudInputSaturatesInsteadOfWrapping)
{
    for (int sign : {1, -1}) {
        auto d = makeDetector(5'000, AudioDevice::Mono, 200);
        const int start = dec_data.kin;
        // Align full-scale input with the coefficients' signs at output 100: |sum| ~ 1.74 full scale.
        std::vector<std::int16_t> in(4 * 200, 0);
        // Output 100 is made when input 4 * 100 + 3 = 403 arrives, so its 49 coefficients cover
        // inputs 355 to 403.
        const int newest = 4 * 100 + 3;
        for (int k = 0; k < 49; ++k) {
            const bool positive = (Detector::LOWPASS[k] >= 0) == (sign > 0);
            in[newest - 48 + k] = positive ? 32767 : -32768;
        }
        writeMono(*d, in);
        ASSERT_EQ(dec_data.kin, start + 200);
        EXPECT_EQ(dec_data.samples[start + 100], sign > 0 ? 32767 : -32768);
    }
}

// Above 6000 Hz a tone would fold back into the 12 kHz output: 9000 and 15000 Hz would both appear
// at 3000 Hz. The filter therefore has to remove them before three of four samples are dropped.
TEST_F(DetectorTest, LowPassPassesTheAudioBandAndStopsAliases)
{
    struct Case
    {
        double frequency;
        double minDb;
        double maxDb;
    };
    for (Case c : {Case{500, -0.5, 0.5}, Case{1500, -0.5, 0.5}, Case{3000, -0.5, 0.5}, Case{4500, -0.6, 0.5},
                   Case{5000, -5.5, -3.9}, Case{6500, -200, -40}, Case{9000, -200, -40}, Case{15000, -200, -40}}) {
        auto d = makeDetector(2'000, AudioDevice::Mono, 3000);
        const int start = dec_data.kin;
        std::vector<std::int16_t> in(4 * 3000);
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] =
                std::int16_t(std::lround(10000.0 * std::sin(2 * std::numbers::pi * c.frequency * double(i) / 48000)));
        writeMono(*d, in);
        ASSERT_EQ(dec_data.kin, start + 3000);
        // Skips the first 100 outputs, in which the filter is still filling, and stops 100 before
        // the end.
        const double out = audiotest::rms(dec_data.samples + start + 100, 2800);
        // The floor of 1e-3 avoids the logarithm of 0 and limits the result to about -137 dB, so a
        // lower bound of -200 cannot fail.
        const double db = 20 * std::log10(std::max(out, 1e-3) / (10000.0 / std::sqrt(2.0)));
        EXPECT_GE(db, c.minDb) << c.frequency;
        EXPECT_LE(db, c.maxDb) << c.frequency;
    }
}

TEST_F(DetectorTest, DriftChangeRotatesSamplesWithThePosition)
{
    auto d = makeDetector(10'000);
    ASSERT_EQ(dec_data.kin, 120'000);
    // A pattern that repeats after 20,011 places, so a shift by 1,200 samples cannot pass for the
    // original layout.
    for (int i = 0; i < qv::kDecodeSamples; ++i)
        dec_data.samples[i] = std::int16_t(i % 20011);

    // 120,000 -> 118,800: everything moves 1,200 places towards index 0, the front wraps.
    DriftingDateTimeSingleton::getSingleton()->setDriftInner(-100);
    d->resetBufferPosition();
    EXPECT_EQ(dec_data.kin, 118'800);
    EXPECT_EQ(dec_data.samples[118'799], std::int16_t(119'999 % 20011));
    EXPECT_EQ(dec_data.samples[0], std::int16_t(1'200 % 20011));
    EXPECT_EQ(dec_data.samples[720'000 - 1'200], 0);
    EXPECT_EQ(dec_data.samples[719'999], std::int16_t(1'199 % 20011));

    // And back: the original layout returns.
    DriftingDateTimeSingleton::getSingleton()->setDriftInner(0);
    d->resetBufferPosition();
    EXPECT_EQ(dec_data.kin, 120'000);
    for (int i : {0, 1, 1'199, 1'200, 119'999, 719'999})
        EXPECT_EQ(dec_data.samples[i], std::int16_t(i % 20011)) << i;
}

// A drift change while a block is being gathered: the gathered input stays and the audio goes
// on without a gap or a jump; only the change of the clock moves the samples. A resume (reset)
// drops it, as it is from before the pause.
TEST_F(DetectorTest, DriftChangeKeepsTheInputOfTheBlockBeingGathered)
{
    auto d = makeDetector(10'000);
    QSignalSpy spy(d.get(), &Detector::framesWritten);
    writeMono(*d, constant(2 * 4 * kBlock + 3000, 1000)); // two blocks and 750 samples gathered
    ASSERT_EQ(dec_data.kin, 120'000 + 2 * kBlock);
    clock.now += 578; // the time that audio took; then the drift moves by +100 ms
    DriftingDateTimeSingleton::getSingleton()->setDriftInner(100);
    d->resetBufferPosition();
    const int fresh = (10'578 + 100) * 12;
    // The clock position is 10,678 * 12 = 128,136. The 750 outputs still being gathered belong
    // before it, so writing goes on at 127,386.
    EXPECT_EQ(dec_data.kin, fresh - 750);
    const std::int16_t dc = std::int16_t(std::lround(1000 * 1.0561989));
    // The samples written before moved by the change only: they end where the kept ones begin.
    EXPECT_EQ(dec_data.samples[fresh - 751], dc);
    EXPECT_EQ(dec_data.samples[fresh - 751 - 2 * kBlock + 100], dc);
    EXPECT_EQ(dec_data.samples[fresh - 751 - 2 * kBlock - 1], 0);
    writeMono(*d, constant(4 * kBlock - 3000, 1000));
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(dec_data.kin, fresh - 750 + kBlock);
    for (int i = fresh - 760; i < fresh - 750 + kBlock; ++i)
        ASSERT_EQ(dec_data.samples[i], dc) << i; // no gap at the seam

    // A resume drops what was gathered before the pause.
    writeMono(*d, constant(3000, 1000));
    EXPECT_TRUE(d->reset());
    const int resumed = dec_data.kin;
    EXPECT_EQ(resumed, fresh);
    // Had the 3000 inputs from before the reset been kept, these 9384 would complete a block of
    // 12,384 and a fourth signal would come.
    writeMono(*d, constant(4 * kBlock - 3000, 1000));
    EXPECT_EQ(spy.count(), 3) << "a whole block again after the resume";
    DriftingDateTimeSingleton::getSingleton()->setDriftInner(0);
}

// A reset wipes the samples and takes the position from the clock again, but leaves the other
// fields of dec_data alone. It fails once the detector is closed.
TEST_F(DetectorTest, ResetClearsTheBufferAndRepositions)
{
    auto d = makeDetector(30'000);
    writeMono(*d, constant(4 * kBlock, 3000));
    const int written = dec_data.kin - kBlock;
    ASSERT_NE(dec_data.samples[written + 50], 0);
    dec_data.period_start = 123456;
    clock.now += 1'000;
    EXPECT_TRUE(d->reset());
    EXPECT_EQ(dec_data.kin, 31'000 * 12);
    EXPECT_EQ(dec_data.samples[written + 50], 0);
    EXPECT_EQ(dec_data.period_start, 123456) << "parameter block untouched";
    d->close();
    EXPECT_FALSE(d->reset());
}

TEST_F(DetectorTest, BlockSizeIsBoundedAndAShrinkDropsAPartialBlockThatNoLongerFits)
{
    auto d = makeDetector(1'000, AudioDevice::Mono, 5000);
    EXPECT_EQ(d->blockSize(), Detector::kMaxBlockSize);
    // A block of 0 outputs would never advance, so the size is raised to 1, just as 5000 is cut to
    // the maximum.
    d->setBlockSize(0);
    EXPECT_EQ(d->blockSize(), 1u);

    d->setBlockSize(100);
    QSignalSpy spy(d.get(), &Detector::framesWritten);
    writeMono(*d, constant(300, 1)); // 300 of 400 gathered
    d->setBlockSize(50);             // 300 >= 200: discarded
    writeMono(*d, constant(199, 1));
    EXPECT_EQ(spy.count(), 0);
    writeMono(*d, constant(1, 1));
    EXPECT_EQ(spy.count(), 1);
}

// The detector only takes audio in: read() returns -1, the error value of QIODevice, rather than
// 0.
TEST_F(DetectorTest, ReadingGivesNothing)
{
    auto d = makeDetector(0);
    char buf[8];
    EXPECT_EQ(d->read(buf, sizeof buf), -1);
    EXPECT_TRUE(d->isSequential());
}
