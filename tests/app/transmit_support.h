// Test-side instruments of the transmit road: a second rigctld client that polls the rig's PTT,
// and a capture of what went on the air (the remap source of a private null sink) that the test
// decimates to 12 kHz itself and decodes with the decoder core.
#pragma once
#include "DriftingDateTime.h"
#include "zelcore/decoder/decode_state.hpp"
#include "zelcore/events.hpp"
#include "zelcore/legacy_decoder.hpp"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QByteArray>
#include <QIODevice>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpSocket>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace txtest {

// Milliseconds on the drift-corrected clock.
inline qint64 nowMs() { return DriftingDateTime::currentMSecsSinceEpoch(); }

// Asks rigctld for the PTT state ("t") every 20 ms on a thread of its own and records each change.
class PttPoller
{
public:
    struct Change
    {
        qint64 atMs;
        bool on;
    };

    explicit PttPoller(quint16 port) : port_(port)
    {
        thread_ = std::thread([this] { run(); });
    }
    ~PttPoller()
    {
        stop_ = true;
        thread_.join();
    }
    PttPoller(PttPoller const &) = delete;
    PttPoller &operator=(PttPoller const &) = delete;

    bool connected() const { return connected_; }
    int polls() const { return polls_; }
    bool on() const { return on_; }
    std::vector<Change> changes() const
    {
        QMutexLocker lock(&mutex_);
        return changes_;
    }
    // The first change to `on` at or after fromMs; 0 when none.
    qint64 firstChange(bool on, qint64 fromMs) const
    {
        for (auto const &c : changes())
            if (c.on == on && c.atMs >= fromMs)
                return c.atMs;
        return 0;
    }
    // The PTT state at an instant, as the last poll before it saw it.
    bool onAt(qint64 ms) const
    {
        bool state = false;
        for (auto const &c : changes()) {
            if (c.atMs > ms)
                break;
            state = c.on;
        }
        return state;
    }
    // Whether PTT was on at any poll in [fromMs, toMs).
    bool onDuring(qint64 fromMs, qint64 toMs) const
    {
        bool state = false;
        for (auto const &c : changes()) {
            if (c.atMs >= toMs)
                break;
            if (c.atMs >= fromMs && c.on)
                return true;
            state = c.on;
        }
        return state;
    }

private:
    void run()
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port_);
        if (!socket.waitForConnected(30000))
            return;
        connected_ = true;
        QByteArray pending;
        while (!stop_) {
            socket.write("t\n");
            socket.flush();
            qint64 const asked = nowMs();
            QByteArray line;
            while (!stop_ && !pending.contains('\n')) {
                if (!socket.waitForReadyRead(1000)) {
                    if (socket.state() != QAbstractSocket::ConnectedState) {
                        connected_ = false;
                        return;
                    }
                    continue;
                }
                pending += socket.readAll();
            }
            int const eol = pending.indexOf('\n');
            if (eol < 0)
                break;
            line = pending.left(eol).trimmed();
            pending.remove(0, eol + 1);
            ++polls_;
            if (line == "0" || line == "1") {
                bool const on = line == "1";
                if (on != on_ || polls_ == 1) {
                    QMutexLocker lock(&mutex_);
                    changes_.push_back({asked, on});
                }
                on_ = on;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    quint16 port_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> connected_{false};
    std::atomic<bool> on_{false};
    std::atomic<int> polls_{0};
    mutable QMutex mutex_;
    std::vector<Change> changes_;
};

// Records 48 kHz mono from a capture device, keeps every sample with an estimate of the clock
// time of the first one, and decimates to the decoder's 12 kHz ring on request.
class AirCapture : public QIODevice
{
public:
    static constexpr int kRate = 48000;

    explicit AirCapture(QAudioDevice const &device)
    {
        QAudioFormat format;
        format.setSampleRate(kRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        source_ = std::make_unique<QAudioSource>(device, format);
        source_->setBufferSize(kRate / 10 * 2); // 100 ms
        open(QIODevice::WriteOnly);
        source_->start(this);
    }
    ~AirCapture() override
    {
        source_->stop();
        close();
    }

    QString error() const { return source_->error() == QAudio::NoError ? QString() : QStringLiteral("capture error"); }
    qint64 samples() const
    {
        QMutexLocker lock(&mutex_);
        return qint64(samples_.size());
    }
    // Clock time of sample 0 (the earliest time consistent with every delivery).
    qint64 startMs() const
    {
        QMutexLocker lock(&mutex_);
        return startMs_;
    }
    // Clock time of the last sample captured.
    qint64 endMs() const
    {
        QMutexLocker lock(&mutex_);
        return startMs_ + qint64(samples_.size()) * 1000 / kRate;
    }

    // The samples of [fromMs, toMs) at 48 kHz.
    std::vector<std::int16_t> span(qint64 fromMs, qint64 toMs) const
    {
        QMutexLocker lock(&mutex_);
        qint64 const a = std::clamp<qint64>((fromMs - startMs_) * kRate / 1000, 0, qint64(samples_.size()));
        qint64 const b = std::clamp<qint64>((toMs - startMs_) * kRate / 1000, a, qint64(samples_.size()));
        return {samples_.begin() + a, samples_.begin() + b};
    }

    // The first instant from fromMs on where 5 ms of audio reach the level; 0 when none.
    qint64 firstSoundMs(qint64 fromMs, qint64 toMs, double level = 3000.0) const
    {
        auto const s = span(fromMs, toMs);
        int const window = kRate / 200;
        for (std::size_t i = 0; i + window <= s.size(); i += window / 5) {
            double sum = 0;
            for (int k = 0; k < window; ++k)
                sum += double(s[i + k]) * s[i + k];
            if (std::sqrt(sum / window) >= level) {
                // refine to the first loud sample
                for (std::size_t k = i; k < i + window; ++k)
                    if (std::abs(int(s[k])) >= level)
                        return fromMs + qint64(k) * 1000 / kRate;
                return fromMs + qint64(i) * 1000 / kRate;
            }
        }
        return 0;
    }

    // Root mean square of [fromMs, toMs).
    double rms(qint64 fromMs, qint64 toMs) const
    {
        auto const s = span(fromMs, toMs);
        double sum = 0;
        for (auto v : s)
            sum += double(v) * v;
        return s.empty() ? 0.0 : std::sqrt(sum / double(s.size()));
    }

    // Decodes one transmit period of a submode that starts at periodStartMs (a boundary).
    std::vector<zelcore::events::Decoded> decodePeriod(int submodeIndex, int submodeMask, int samplesPerPeriod,
                                                       qint64 periodStartMs, int lowHz = 0, int highHz = 5000) const
    {
        zelcore::DecodeState state;
        state.samples.assign(720000, 0);
        // The period and one second either side into the ring, at their place in the minute.
        qint64 const from = periodStartMs - 1000;
        qint64 const to = periodStartMs + qint64(samplesPerPeriod) * 1000 / 12000 + 1000;
        auto const wide = span(from, to);
        auto const narrow = decimate(wide);
        qint64 const base = ((from % 60000) + 60000) % 60000 * 12;
        for (std::size_t i = 0; i < narrow.size(); ++i)
            state.samples[std::size_t((base + qint64(i)) % 720000)] = narrow[i];
        state.kin = int((((to % 60000) + 60000) % 60000) * 12);
        state.low_frequency = lowHz;
        state.high_frequency = highHz;
        state.frequency = 1500;
        state.nsubmodes = submodeMask;
        state.starts[std::size_t(submodeIndex)] = int((((periodStartMs % 60000) + 60000) % 60000) * 12);
        state.sizes[std::size_t(submodeIndex)] = samplesPerPeriod;
        std::vector<zelcore::events::Decoded> decoded;
        zelcore::legacy_decode(state, [&](zelcore::events::Variant const &v) {
            if (auto d = std::get_if<zelcore::events::Decoded>(&v))
                decoded.push_back(*d);
        });
        return decoded;
    }

    // Low-pass (windowed sinc, 4.8 kHz) and every fourth sample.
    static std::vector<std::int16_t> decimate(std::vector<std::int16_t> const &in)
    {
        static std::vector<double> const taps = [] {
            int const n = 97;
            std::vector<double> h(n);
            double const fc = 4800.0 / kRate;
            double sum = 0;
            for (int i = 0; i < n; ++i) {
                double const m = i - (n - 1) / 2.0;
                double const sinc = m == 0 ? 2 * fc : std::sin(2 * std::numbers::pi * fc * m) / (std::numbers::pi * m);
                double const w = 0.54 - 0.46 * std::cos(2 * std::numbers::pi * i / (n - 1));
                h[std::size_t(i)] = sinc * w;
                sum += h[std::size_t(i)];
            }
            for (auto &v : h)
                v /= sum;
            return h;
        }();
        std::vector<std::int16_t> out;
        int const half = int(taps.size()) / 2;
        for (std::size_t i = 0; i < in.size(); i += 4) {
            double acc = 0;
            for (std::size_t k = 0; k < taps.size(); ++k) {
                long const j = long(i) + long(k) - half;
                if (j >= 0 && j < long(in.size()))
                    acc += taps[k] * in[std::size_t(j)];
            }
            out.push_back(std::int16_t(std::clamp(acc, -32768.0, 32767.0)));
        }
        return out;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(char const *data, qint64 size) override
    {
        qint64 const arrived = nowMs();
        QMutexLocker lock(&mutex_);
        auto const *s = reinterpret_cast<std::int16_t const *>(data);
        samples_.insert(samples_.end(), s, s + size / 2);
        qint64 const start = arrived - qint64(samples_.size()) * 1000 / kRate;
        startMs_ = std::min(startMs_, start);
        return size;
    }

private:
    std::unique_ptr<QAudioSource> source_;
    mutable QMutex mutex_;
    std::vector<std::int16_t> samples_;
    qint64 startMs_ = std::numeric_limits<qint64>::max();
};

} // namespace txtest
