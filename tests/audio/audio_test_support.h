#pragma once
// Helpers of the audio tests: a fixed test clock, tone analysis and PulseAudio devices.
#include "DriftingDateTime.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QString>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace audiotest {

// Midnight UTC of some day: positions within the minute follow directly from offsets.
constexpr qint64 kMidnight = 1'767'225'600'000; // 2026-01-01T00:00:00Z

// Replaces the computer's clock for the life of the object; `now` can be changed at will.
struct TestClock
{
    qint64 now = kMidnight;
    TestClock()
    {
        DriftingDateTimeSingleton::getSingleton()->setDriftInner(0);
        DriftingDateTime::setSystemClockForTesting([this] { return now; });
    }
    ~TestClock()
    {
        DriftingDateTime::setSystemClockForTesting({});
        DriftingDateTimeSingleton::getSingleton()->setDriftInner(0);
    }
    TestClock(TestClock const &) = delete;
    TestClock &operator=(TestClock const &) = delete;
};

// Power of one frequency over samples [begin, begin + n) at the given rate.
template <typename T>
double goertzel(const T *samples, std::size_t n, double frequency, double rate)
{
    const double w = 2.0 * std::numbers::pi * frequency / rate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double s0 = double(samples[i]) + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The strongest of eight tones (base + k * spacing) over one symbol.
template <typename T>
int strongestTone(const T *samples, std::size_t n, double base, double spacing, double rate, double *share = nullptr)
{
    int best = 0;
    double bestPower = -1.0, total = 0.0;
    for (int k = 0; k < 8; ++k) {
        const double p = goertzel(samples, n, base + k * spacing, rate);
        total += p;
        if (p > bestPower) {
            bestPower = p;
            best = k;
        }
    }
    if (share)
        *share = total > 0 ? bestPower / total : 0.0;
    return best;
}

template <typename T>
double rms(const T *samples, std::size_t n)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        sum += double(samples[i]) * double(samples[i]);
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

// The PulseAudio devices named by QV_PULSE_SINK / QV_PULSE_SOURCE, null when absent.
inline QAudioDevice pulseOutput()
{
    const QByteArray id = qgetenv("QV_PULSE_SINK");
    if (id.isEmpty())
        return {};
    for (const auto &d : QMediaDevices::audioOutputs())
        if (d.id() == id)
            return d;
    return {};
}

inline QAudioDevice pulseInput()
{
    const QByteArray id = qgetenv("QV_PULSE_SOURCE");
    if (id.isEmpty())
        return {};
    for (const auto &d : QMediaDevices::audioInputs())
        if (d.id() == id)
            return d;
    return {};
}

} // namespace audiotest

#define QV_REQUIRE_PULSE(out, in)                                                                                      \
    const QAudioDevice out = audiotest::pulseOutput();                                                                 \
    const QAudioDevice in = audiotest::pulseInput();                                                                   \
    if (out.isNull() || in.isNull())                                                                                   \
        GTEST_SKIP() << "PulseAudio test devices absent (set QV_PULSE_SINK/QV_PULSE_SOURCE, "                          \
                        "e.g. through test.sh)";
