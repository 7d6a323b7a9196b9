// Prints the CPU time the detector (filter and decimation into the decode buffer) and the
// modulator (8-FSK synthesis) need for one second of 48 kHz audio.
#include "Detector.h"
#include "DriftingDateTime.h"
#include "Modulator.h"
#include "itone.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <numbers>
#include <vector>

namespace {

// CPU time of the whole process, summed over its threads: sleeping costs nothing, and work handed
// to another thread still counts. Only the difference of two calls means anything.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Milliseconds since the epoch at a UTC midnight. It is a whole multiple of 60 000, so periods of
// 4, 6, 10, 15 and 30 s all begin exactly here.
constexpr qint64 kMidnight = 1'767'225'600'000;
std::atomic<qint64> clockMs{kMidnight};

// For example, 0.6 s of CPU for 120 s of audio prints 5.000 ms and 200x.
void report(const char *what, double cpu, double audioSeconds)
{
    std::printf("%-34s %8.3f ms CPU per second of audio (%7.0fx real time)\n", what, cpu * 1000.0 / audioSeconds,
                audioSeconds / cpu);
}

void benchDetector(AudioDevice::Channel channel, const char *label)
{
    constexpr int kFramesPerWrite = 1200; // the capture stream's default buffer
    constexpr int kSeconds = 120;
    const int width = channel == AudioDevice::Mono ? 1 : 2;
    std::vector<std::int16_t> chunk(std::size_t(kFramesPerWrite * width));
    // The integer division i / width gives both samples of a stereo frame the same value: with
    // width 2, i = 6 and 7 are both frame 3.
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = std::int16_t(8000.0 * std::sin(2 * std::numbers::pi * 1500.0 * double(i / width) / 48000.0));

    clockMs = kMidnight;
    Detector detector(12000, 60);
    detector.setBlockSize(3096);
    detector.initialize(QIODevice::WriteOnly, channel);
    qint64 blocks = 0;
    QObject::connect(&detector, &Detector::framesWritten, [&](qint64) { ++blocks; });

    const int writes = kSeconds * 48000 / kFramesPerWrite;
    const double start = cpuSeconds();
    for (int w = 0; w < writes; ++w) {
        // Set before the write, so the time is that of the chunk's first frame: 25 ms more per
        // write. Multiplying before dividing, in 64 bits, keeps it exact.
        clockMs = kMidnight + qint64(w) * kFramesPerWrite * 1000 / 48000; // the clock follows the audio
        detector.write(reinterpret_cast<const char *>(chunk.data()), qint64(chunk.size() * 2));
    }
    const double cpu = cpuSeconds() - start;
    report(label, cpu, kSeconds);
    std::printf("%-34s %lld blocks of 3096 samples\n", "", static_cast<long long>(blocks));
}

void benchModulator(int submode, AudioDevice::Channel channel, const char *label)
{
    // Steps through 1, 4, 7, 2, 5, 0, 3, 6 and repeats, so all eight tones occur and no two
    // neighbouring symbols are equal.
    for (int i = 0; i < 79; ++i)
        itone[i] = (i * 3 + 1) % 8;
    Modulator mod;
    mod.tune(true); // a steady tone keeps the synthesis running for the whole measurement
    clockMs = kMidnight;
    mod.start(1500.0, submode, 0.0, nullptr, channel);
    const qint64 frameBytes = AudioDevice::bytesPerFrame(channel);
    std::vector<char> buffer(std::size_t(4800 * frameBytes)); // 100 ms pulls
    constexpr int kSeconds = 60;                              // shorter than the tune tone of every submode
    const double start = cpuSeconds();
    qint64 produced = 0;
    for (int i = 0; i < kSeconds * 10; ++i)
        produced += mod.read(buffer.data(), qint64(buffer.size()));
    const double cpu = cpuSeconds() - start;
    // Divides by the audio read() really returned, not by the 60 s requested.
    report(label, cpu, double(produced / frameBytes) / 48000.0);
    mod.tune(false);

    // A frame with its symbol changes, then silence: the cost of one whole frame.
    mod.start(1500.0, submode, 0.0, nullptr, channel);
    const double frameStart = cpuSeconds();
    qint64 frameProduced = 0;
    // Symbol lengths are in 12 kHz samples; the 4 converts them to 48 kHz. Normal gives 79 * 4 *
    // 1920 = 606720 frames, or 12.64 s, which takes 127 pulls of 4800. Submodes other than 2 and 8
    // use 1920.
    const qint64 frameSamples = qint64(std::lround(79.0 * 4 * (submode == 2 ? 600 : submode == 8 ? 384 : 1920)));
    while (frameProduced < frameSamples * frameBytes)
        frameProduced += mod.read(buffer.data(), qint64(buffer.size()));
    const double frameCpu = cpuSeconds() - frameStart;
    std::printf("%-34s %8.3f ms CPU for one frame\n", "", frameCpu * 1000.0);
    mod.stop();
}

} // namespace

int main()
{
    // Installed before the first run, so that each benchmark moves this clock just by storing to
    // clockMs.
    DriftingDateTime::setSystemClockForTesting([] { return clockMs.load(); });
    benchDetector(AudioDevice::Mono, "detector, mono capture");
    benchDetector(AudioDevice::Both, "detector, stereo capture");
    benchModulator(0, AudioDevice::Mono, "modulator Normal, mono");
    benchModulator(2, AudioDevice::Both, "modulator Turbo, stereo");
    benchModulator(8, AudioDevice::Mono, "modulator Ultra, mono");
    DriftingDateTime::setSystemClockForTesting({});
    return 0;
}
