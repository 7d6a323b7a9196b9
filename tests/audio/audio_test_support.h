#pragma once
// Helpers of the audio tests: a fixed test clock, tone analysis and private PulseAudio devices.
#include "DriftingDateTime.h"
#include "qt_wait.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMediaDevices>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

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

// A null sink of this test's own on the test PulseAudio server (QV_PULSE_SINK names the
// server's shared one, set by test.sh), with its monitor as a capture source: nothing another
// test process plays reaches this test's recordings, so sound tests run side by side. The
// modules are unloaded again when the object goes.
class PrivateSoundDevices
{
public:
    PrivateSoundDevices()
    {
        if (qEnvironmentVariableIsEmpty("QV_PULSE_SINK"))
            return;
        static int serial = 0;
        const QString sink = QString("qv_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
        const QString source = sink + "_rx";
        if (!load({"module-null-sink", "sink_name=" + sink, "rate=48000", "channels=2",
                   "sink_properties=device.description=" + sink}) ||
            !load({"module-remap-source", "master=" + sink + ".monitor", "source_name=" + source,
                   "source_properties=device.description=" + source}))
            return;
        // the media device lists follow the server's announcements
        if (!qvtest::waitFor([&] {
                output_ = find(QMediaDevices::audioOutputs(), sink.toUtf8());
                input_ = find(QMediaDevices::audioInputs(), source.toUtf8());
                return !output_.isNull() && !input_.isNull();
            }))
            error_ = sink + " or its source never showed among the media devices";
    }

    ~PrivateSoundDevices()
    {
        for (auto i = modules_.size(); i > 0; --i)
            QProcess::execute("pactl", {"unload-module", modules_[i - 1]});
    }

    PrivateSoundDevices(PrivateSoundDevices const &) = delete;
    PrivateSoundDevices &operator=(PrivateSoundDevices const &) = delete;

    QAudioDevice output() const { return output_; }
    QAudioDevice input() const { return input_; }
    // Why the devices are missing.
    QString error() const { return error_; }

private:
    // Loads a module; a server busy with many streams may refuse connections for a while.
    bool load(QStringList const &arguments)
    {
        QDeadlineTimer deadline{30000};
        for (;;) {
            QProcess pactl;
            pactl.start("pactl", QStringList{"load-module"} + arguments);
            const bool finished = pactl.waitForFinished(30000);
            if (finished && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0) {
                modules_ << QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
                return true;
            }
            const QString why = QString::fromLocal8Bit(pactl.readAllStandardError()).trimmed();
            if (!finished || !why.contains("Connection refused") || deadline.hasExpired()) {
                error_ = "pactl load-module " + arguments.join(' ') + ": " + why;
                return false;
            }
            QThread::msleep(20);
        }
    }

    static QAudioDevice find(QList<QAudioDevice> const &devices, QByteArray const &id)
    {
        for (const auto &d : devices)
            if (d.id() == id)
                return d;
        return {};
    }

    QStringList modules_;
    QString error_;
    QAudioDevice output_;
    QAudioDevice input_;
};

} // namespace audiotest

#define QV_REQUIRE_PULSE(out, in)                                                                                      \
    const audiotest::PrivateSoundDevices qv_sound_devices;                                                             \
    const QAudioDevice out = qv_sound_devices.output();                                                                \
    const QAudioDevice in = qv_sound_devices.input();                                                                  \
    if (qEnvironmentVariableIsEmpty("QV_PULSE_SINK"))                                                                  \
        GTEST_SKIP() << "no PulseAudio test server (QV_PULSE_SINK unset; test.sh starts one)";                         \
    ASSERT_FALSE(out.isNull() || in.isNull()) << qv_sound_devices.error().toStdString();
