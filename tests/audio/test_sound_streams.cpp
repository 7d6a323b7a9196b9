#include "Detector.h"
#include "DriftingDateTime.h"
#include "Modulator.h"
#include "SoundInput.h"
#include "SoundOutput.h"
#include "ZELEncoder.h"
#include "ZELSubmode.h"
#include "audio_test_support.h"
#include "dec_data.h"
#include "itone.h"
#include "qt_wait.h"
#include "zelcore/legacy_decoder.hpp"

#include <QAudioSink>
#include <QAudioSource>
#include <QSignalSpy>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Stands for the main window's signals to the audio objects.
class Driver : public QObject
{
    Q_OBJECT
signals:
    void startAudioInputStream(QAudioDevice const &, int framesPerBuffer, AudioDevice *sink, AudioDevice::Channel);
    void suspendAudioInputStream();
    void resumeAudioInputStream();
    void finished();
    void initializeAudioOutputStream(QAudioDevice const &, unsigned channels, unsigned msBuffered);
    void sendMessage(double audioFrequency, int submode, double tx_delay, SoundOutput *stream, AudioDevice::Channel);
    void endTransmitMessage(bool quick);
    void FFTSize(unsigned);
};

QStringList texts(QSignalSpy const &spy)
{
    QStringList out;
    for (auto const &args : spy)
        out << args.at(0).toString();
    return out;
}

} // namespace

// --- Without a sound server -------------------------------------------------------------

TEST(SoundOutputTest, RestartWithoutADeviceReportsOnceUntilAStreamStarts)
{
    SoundOutput out;
    QSignalSpy errors(&out, &SoundOutput::error);
    out.restart(nullptr);
    out.restart(nullptr);
    EXPECT_EQ(texts(errors), QStringList{"No audio output device configured."});
    EXPECT_EQ(out.audioSink(), nullptr);
}

// Without a device (none chosen yet) the text says so, whatever the format.
TEST(SoundOutputTest, RefusedFormatsAreReportedAndLeaveNoDevice)
{
    SoundOutput out;
    QSignalSpy errors(&out, &SoundOutput::error);
    out.setDeviceFormat(QAudioDevice(), QAudioFormat());
    out.setFormat(QAudioDevice(), 1, 100);
    EXPECT_EQ(texts(errors), (QStringList{"No audio output device configured.", "No audio output device configured."}));
    EXPECT_FALSE(out.format().isValid());
    out.restart(nullptr);
    EXPECT_EQ(errors.count(), 3);
    // Nothing to suspend, resume, reset or stop: all quiet.
    out.suspend();
    out.resume();
    out.reset();
    out.stop();
    EXPECT_EQ(errors.count(), 3);
}

TEST(SoundOutputTest, AttenuationIsDecibelsOfTheVolume)
{
    SoundOutput out;
    EXPECT_NEAR(out.attenuation(), 0.0, 1e-12);
    out.setAttenuation(20);
    EXPECT_NEAR(out.attenuation(), 20.0, 1e-9);
    out.setAttenuation(6.5);
    EXPECT_NEAR(out.attenuation(), 6.5, 1e-9);
    out.resetAttenuation();
    EXPECT_NEAR(out.attenuation(), 0.0, 1e-12);
}

TEST(SoundInputTest, NullDeviceIsRefusedWithoutAStream)
{
    audiotest::TestClock clock;
    Detector detector(12000, 60);
    SoundInput in;
    QSignalSpy errors(&in, &SoundInput::error);
    in.start(QAudioDevice(), 1200, &detector, AudioDevice::Mono);
    EXPECT_EQ(texts(errors), QStringList{"No audio input device configured."});
    EXPECT_EQ(in.audioSource(), nullptr);
    EXPECT_FALSE(detector.isOpen());
    in.suspend();
    in.stop();
    EXPECT_EQ(errors.count(), 1);
}

// --- Through the PulseAudio test devices ------------------------------------------------

TEST(SoundDevicesTest, OutputBufferLengthAndVolumeApplyToTheStream)
{
    QV_REQUIRE_PULSE(outDev, inDev);
    audiotest::TestClock clock;
    Modulator mod;
    for (unsigned channels : {1u, 2u}) {
        SoundOutput out;
        QSignalSpy errors(&out, &SoundOutput::error);
        out.setAttenuation(20);
        out.setFormat(outDev, channels, 100);
        ASSERT_EQ(errors.count(), 0) << texts(errors).join("; ").toStdString();
        mod.tune(true);
        mod.start(1500, 2, 0, &out, channels == 1 ? AudioDevice::Mono : AudioDevice::Both);
        ASSERT_NE(out.audioSink(), nullptr);
        // The server adjusts the size once playing: compare with a stream asked for 100 ms
        // (9,600 bytes a channel) directly.
        {
            QAudioSink direct(outDev, out.format());
            direct.setBufferSize(qsizetype(9600 * channels));
            EXPECT_EQ(out.format().bytesForDuration(100'000), qint32(9600 * channels));
            Modulator source;
            source.tune(true);
            source.start(1500, 2, 0, nullptr, channels == 1 ? AudioDevice::Mono : AudioDevice::Both);
            direct.start(&source);
            EXPECT_EQ(out.audioSink()->bufferSize(), direct.bufferSize());
            direct.stop();
        }
        EXPECT_NEAR(out.audioSink()->volume(), 0.1, 1e-6);
        EXPECT_TRUE(qvtest::waitFor([&] { return out.audioSink()->state() == QAudio::ActiveState; }));
        mod.tune(false);
        EXPECT_EQ(out.audioSink()->state(), QAudio::StoppedState);
        EXPECT_EQ(mod.state(), Modulator::Idle);
        EXPECT_EQ(errors.count(), 0) << texts(errors).join("; ").toStdString();
    }

    // Buffer length 0: the platform's own buffer size.
    SoundOutput out;
    out.setFormat(outDev, 1, 0);
    mod.tune(true);
    mod.start(1500, 2, 0, &out, AudioDevice::Mono);
    Modulator source;
    source.tune(true);
    source.start(1500, 2, 0, nullptr, AudioDevice::Mono);
    QAudioSink plain(outDev, out.format());
    plain.start(&source);
    EXPECT_EQ(out.audioSink()->bufferSize(), plain.bufferSize());
    plain.stop();
    mod.tune(false);
}

TEST(SoundDevicesTest, SuspendAndResumeOnlyActOnTheMatchingState)
{
    QV_REQUIRE_PULSE(outDev, inDev);
    audiotest::TestClock clock;
    Modulator mod;
    SoundOutput out;
    out.setFormat(outDev, 1);
    mod.tune(true);
    mod.start(1000, 0, 0, &out, AudioDevice::Mono);
    ASSERT_TRUE(qvtest::waitFor([&] { return out.audioSink()->state() == QAudio::ActiveState; }));
    out.resume(); // not suspended: nothing
    EXPECT_EQ(out.audioSink()->state(), QAudio::ActiveState);
    out.suspend();
    EXPECT_EQ(out.audioSink()->state(), QAudio::SuspendedState);
    out.suspend(); // not active: nothing
    EXPECT_EQ(out.audioSink()->state(), QAudio::SuspendedState);
    out.resume();
    EXPECT_EQ(out.audioSink()->state(), QAudio::ActiveState);
    QSignalSpy status(&out, &SoundOutput::status);
    QSignalSpy errors(&out, &SoundOutput::error);
    mod.stop(true);
    EXPECT_EQ(out.audioSink()->state(), QAudio::StoppedState);
    EXPECT_TRUE(texts(status).contains("Stopped"));
    EXPECT_EQ(errors.count(), 0) << texts(errors).join("; ").toStdString();
    mod.tune(false);
}

TEST(SoundDevicesTest, TwoChannelCaptureFeedsTheDetectorAndResumeClearsTheBuffer)
{
    QV_REQUIRE_PULSE(outDev, inDev);
    // A clock that stands still mid-period: a period boundary between the two blocks would cut
    // the first one short.
    audiotest::TestClock clock;
    clock.now += 30'000;
    Detector detector(12000, 60);
    detector.setBlockSize(3096);
    SoundInput in;
    QSignalSpy errors(&in, &SoundInput::error);
    QSignalSpy status(&in, &SoundInput::status);
    QSignalSpy blocks(&detector, &Detector::framesWritten);
    in.start(inDev, 1200, &detector, AudioDevice::Both);
    ASSERT_NE(in.audioSource(), nullptr);
    EXPECT_EQ(in.audioSource()->format().channelCount(), 2);
    EXPECT_EQ(in.audioSource()->format().sampleRate(), 48000);
    EXPECT_EQ(in.audioSource()->format().sampleFormat(), QAudioFormat::Int16);
    EXPECT_EQ(detector.channel(), AudioDevice::Both);
    ASSERT_TRUE(qvtest::waitFor([&] { return blocks.count() >= 2; }));
    EXPECT_TRUE(texts(status).contains("Receiving"));
    EXPECT_EQ(blocks.at(1).at(0).toLongLong() - blocks.at(0).at(0).toLongLong(), 3096);

    in.suspend();
    EXPECT_EQ(in.audioSource()->state(), QAudio::SuspendedState);
    {
        QMutexLocker lock(detector.getMutex());
        std::fill(std::begin(dec_data.samples), std::end(dec_data.samples), std::int16_t(77));
    }
    in.resume();
    {
        QMutexLocker lock(detector.getMutex());
        EXPECT_TRUE(std::all_of(std::begin(dec_data.samples), std::end(dec_data.samples),
                                [](std::int16_t v) { return v != 77; }));
    }
    EXPECT_EQ(errors.count(), 0) << texts(errors).join("; ").toStdString();
    in.stop();
    EXPECT_EQ(in.audioSource(), nullptr);
    EXPECT_FALSE(detector.isOpen());
}

TEST(SoundDevicesTest, InputWithoutASinkReportsIt)
{
    QV_REQUIRE_PULSE(outDev, inDev);
    SoundInput in;
    QSignalSpy errors(&in, &SoundInput::error);
    in.start(inDev, 1200, nullptr, AudioDevice::Mono);
    EXPECT_EQ(texts(errors), QStringList{"Failed to initialize audio sink device"});
    in.stop();
}

// A frame's tones through the modulator, the null sink, its monitor, the capture stream and
// the detector come back into the decode buffer on schedule and symbol by symbol, and the
// decoder core decodes the frame from there. The audio objects run on their own thread and are
// driven by queued signals, as in the program.
TEST(SoundDevicesTest, FrameLoopsBackIntoTheDecodeBuffer)
{
    QV_REQUIRE_PULSE(outDev, inDev);
    DriftingDateTime::setSystemClockForTesting({});
    DriftingDateTimeSingleton::getSingleton()->setDriftInner(0);
    constexpr int kTurbo = 2;
    const int sps = ZEL::Submode::samplesForOneSymbol(kTurbo);
    const double spacing = ZEL::Submode::toneSpacing(kTurbo);
    const qint64 period = ZEL::Submode::period(kTurbo) * 1000;
    const double base = 1200.0;

    char message[29] = "HELLO+WORLD1                ";
    ZEL::encode(3, ZEL::Costas::array[std::size_t(ZEL::Submode::costas(kTurbo))], message, itone);
    std::vector<int> sent(itone, itone + qv::kFrameTones);

    QThread audio;
    auto *detector = new Detector(12000, 60);
    auto *in = new SoundInput;
    auto *mod = new Modulator;
    auto *out = new SoundOutput;
    for (QObject *o : std::initializer_list<QObject *>{detector, in, mod, out}) {
        o->moveToThread(&audio);
        QObject::connect(&audio, &QThread::finished, o, &QObject::deleteLater);
    }
    Driver window;
    QObject::connect(&window, &Driver::startAudioInputStream, in, &SoundInput::start);
    QObject::connect(&window, &Driver::suspendAudioInputStream, in, &SoundInput::suspend);
    QObject::connect(&window, &Driver::resumeAudioInputStream, in, &SoundInput::resume);
    QObject::connect(&window, &Driver::finished, in, &SoundInput::stop);
    QObject::connect(&window, &Driver::initializeAudioOutputStream, out, &SoundOutput::setFormat);
    QObject::connect(&window, &Driver::sendMessage, mod, &Modulator::start);
    QObject::connect(&window, &Driver::endTransmitMessage, mod, &Modulator::stop);
    QObject::connect(&window, &Driver::FFTSize, detector, &Detector::setBlockSize);
    QSignalSpy inErrors(in, &SoundInput::error);
    QSignalSpy outErrors(out, &SoundOutput::error);
    QSignalSpy blocks(detector, &Detector::framesWritten);
    audio.start();
    emit window.FFTSize(3096);
    emit window.startAudioInputStream(inDev, 1200, detector, AudioDevice::Mono);
    // A second of output buffer (the program's output buffer setting): a test machine busy with
    // other work may leave this thread unscheduled for longer than the default buffer lasts, and
    // the frame would come back with a gap in it.
    emit window.initializeAudioOutputStream(outDev, 1, 1000);
    ASSERT_TRUE(qvtest::waitFor([&] { return blocks.count() >= 1; }));
    // As after a transmission: the write position is taken afresh from the clock.
    emit window.suspendAudioInputStream();
    emit window.resumeAudioInputStream();

    // In the first half of a period, so that the modulator sees the same next period even when
    // the machine is slow to pass the message on.
    ASSERT_TRUE(qvtest::waitFor([&] { return DriftingDateTime::currentMSecsSinceEpoch() % period < period / 2; },
                                int(period) + 30000));
    // A transmit delay of a whole period always waits for the next boundary.
    const qint64 now = DriftingDateTime::currentMSecsSinceEpoch();
    const qint64 frameStart = now - now % period + period + ZEL::Submode::startDelayMS(kTurbo);
    emit window.sendMessage(base, kTurbo, double(period) / 1000.0, out, AudioDevice::Mono);
    ASSERT_TRUE(qvtest::waitFor([&] { return mod->state() == Modulator::Synchronizing; }));
    const qint64 frameEnd = frameStart + qint64(ZEL::Submode::dataDuration(kTurbo) * 1000);
    ASSERT_TRUE(qvtest::waitFor([&] { return DriftingDateTime::currentMSecsSinceEpoch() > frameEnd + 800; },
                                int(frameEnd + 30000 - now)));
    EXPECT_EQ(mod->state(), Modulator::Active);
    emit window.endTransmitMessage(false);
    ASSERT_TRUE(qvtest::waitFor([&] { return mod->state() == Modulator::Idle; }));
    EXPECT_EQ(inErrors.count(), 0) << texts(inErrors).join("; ").toStdString();
    EXPECT_EQ(outErrors.count(), 0) << texts(outErrors).join("; ").toStdString();

    std::vector<std::int16_t> captured;
    int kin;
    {
        QMutexLocker lock(detector->getMutex());
        captured.assign(std::begin(dec_data.samples), std::end(dec_data.samples));
        kin = dec_data.kin;
    }
    emit window.finished();
    ASSERT_TRUE(QMetaObject::invokeMethod(
        in, [] {}, Qt::BlockingQueuedConnection)); // after the stop
    audio.quit();
    ASSERT_TRUE(audio.wait(30000));

    const int expected = int((frameStart % 60'000) * 12);
    const int frameLength = 79 * sps;
    ASSERT_GE(kin, expected + frameLength) << "capture did not reach the end of the frame";

    // Find the frame: the offset where the symbols' strongest tones stand out most.
    auto score = [&](int offset) {
        double sum = 0;
        for (int k = 0; k < 79; k += 3) {
            double share = 0;
            audiotest::strongestTone(captured.data() + offset + k * sps, std::size_t(sps), base, spacing, 12000.0,
                                     &share);
            sum += share;
        }
        return sum;
    };
    const int lo = std::max(0, expected - 6000), hi = std::min(qv::kDecodeSamples - frameLength, expected + 12000);
    int best = lo;
    double bestScore = -1;
    for (int offset = lo; offset <= hi; offset += 30)
        if (double s = score(offset); s > bestScore)
            bestScore = s, best = offset;
    for (int offset = std::max(lo, best - 30); offset <= std::min(hi, best + 30); offset += 2)
        if (double s = score(offset); s > bestScore)
            bestScore = s, best = offset;

    const double latencyMs = (best - expected) / 12.0;
    std::printf("frame found %.1f ms after its scheduled start (sample %d of the minute)\n", latencyMs, best);
    // Only roughly on schedule: the sound server takes its time to restart the capture after the
    // resume (all of it shows as an early frame), up to a few hundred milliseconds on a busy
    // machine. Where the modulator and the detector place the frame to the sample is the
    // business of their own tests.
    EXPECT_GE(latencyMs, -300.0);
    EXPECT_LE(latencyMs, 750.0);

    std::vector<int> received;
    for (int k = 0; k < 79; ++k)
        received.push_back(
            audiotest::strongestTone(captured.data() + best + k * sps, std::size_t(sps), base, spacing, 12000.0));
    EXPECT_EQ(received, sent);

    // Silence before the first symbol (the modulator waited), tone level in the frame. A frame
    // at the start of a minute has the samples before it at the end of the buffer.
    std::vector<std::int16_t> lead;
    for (int i = best - 2400; i < best - 240; ++i)
        lead.push_back(captured[std::size_t((i + qv::kDecodeSamples) % qv::kDecodeSamples)]);
    const double before = audiotest::rms(lead.data(), lead.size());
    const double during = audiotest::rms(captured.data() + best, std::size_t(frameLength));
    EXPECT_GT(during, 10000.0);
    EXPECT_LT(before, during / 100.0) << "frame at " << best;

    // And the decoder core reads the frame from the buffer.
    zelcore::DecodeState state;
    state.samples = captured;
    state.kin = kin;
    state.utc = 0;
    state.frequency = int(base);
    state.low_frequency = 0;
    state.high_frequency = 5000;
    state.nsubmodes = 0x04;
    state.starts[2] = int(((frameStart - ZEL::Submode::startDelayMS(kTurbo)) % 60'000) * 12);
    state.sizes[2] = ZEL::Submode::samplesPerPeriod(kTurbo);
    std::vector<zelcore::events::Decoded> decoded;
    zelcore::legacy_decode(state, [&](zelcore::events::Variant const &v) {
        if (auto d = std::get_if<zelcore::events::Decoded>(&v))
            decoded.push_back(*d);
    });
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0].data, "HELLO+WORLD1");
    EXPECT_EQ(decoded[0].type, 3);
    EXPECT_EQ(decoded[0].submode, kTurbo);
    EXPECT_NEAR(decoded[0].frequency, base, 2.0);
    EXPECT_NEAR(decoded[0].dt, latencyMs / 1000.0, 0.05);
}

#include "test_sound_streams.moc"
