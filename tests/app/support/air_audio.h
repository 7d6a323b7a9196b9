#pragma once
// What a sound card would deliver from the air: 48 kHz audio of seeded white noise with ZEL
// frames built by the real message framing and frame encoder, sent as continuous-phase 8-FSK by
// the tests' own transmitter model (tests/zelcore/support) at their period start plus the
// submode's start delay.
#include "Varicode.h"
#include "ZELEncoder.h"
#include "ZELSubmode.h"
#include "zel_signal.hpp"

#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

namespace airtest {

inline constexpr int kAudioRate = 48000;

// One frame on the air.
struct OnAir
{
    QString frame; // 12 frame characters
    int bits = 0;  // frame-type bits
    int submode = 0;
    double offsetHz = 1000;   // tone 0
    qint64 periodStartMs = 0; // UTC ms of the period the frame is sent in
    double snrDb = -10;       // in 2500 Hz
    double lateSeconds = 0;   // sent this much after its start delay
};

// The frames of a message as the transmit side builds them.
inline QList<QPair<QString, int>> messageFrames(QString const &myCall, QString const &myGrid, QString const &selected,
                                                QString const &text, int submode, bool forceIdentify = false)
{
    return Varicode::buildMessageFrames(myCall, myGrid, selected, text, forceIdentify, false, submode);
}

class AirAudio
{
public:
    // Audio from `startMs` for `seconds`, noise of `sigma` (48 kHz samples) from `seed`.
    AirAudio(qint64 startMs, int seconds, double sigma, std::uint64_t seed)
        : start_(startMs), sigma_(sigma), rng_(seed ^ 0x5bd1e995u), buffer_(std::size_t(seconds) * kAudioRate, 0.0)
    {
        zeltest::add_noise(buffer_, sigma, seed, 0, long(buffer_.size()));
    }

    void add(OnAir const &f)
    {
        zeltest::Fsk s;
        int tones[79];
        const QByteArray latin = f.frame.toLatin1();
        ZEL::encode(f.bits, ZEL::Costas::array[ZEL::Submode::costas(f.submode) ? 1 : 0], latin.constData(), tones);
        for (int i = 0; i < 79; ++i)
            s.tones[std::size_t(i)] = tones[i];
        s.rate = kAudioRate;
        s.nsps = ZEL::Submode::samplesForOneSymbol(f.submode) * (kAudioRate / 12000);
        s.frequency = f.offsetHz;
        s.amplitude = zeltest::amplitude_for_snr(f.snrDb, sigma_, kAudioRate);
        const double startSeconds =
            (f.periodStartMs - start_) / 1000.0 + ZEL::Submode::startDelayMS(f.submode) / 1000.0 + f.lateSeconds;
        if (startSeconds < 0)
            throw std::runtime_error("frame before the audio starts");
        s.start = startSeconds * kAudioRate;
        s.phase = std::uniform_real_distribution<double>(0, 6.283185307179586)(rng_);
        // Only the frame's own span: add_fsk wraps at the buffer's end.
        if (s.start + 79.0 * s.nsps > double(buffer_.size()))
            throw std::runtime_error("frame past the audio's end");
        zeltest::add_fsk(buffer_, s);
    }

    qint64 startMs() const { return start_; }
    std::size_t size() const { return buffer_.size(); }
    // Samples [from, from + count) as 16-bit mono; throws when one would clip.
    std::vector<std::int16_t> pcm(std::size_t from, std::size_t count) const
    {
        std::vector<std::int16_t> out(count);
        for (std::size_t i = 0; i < count; ++i) {
            const double v = std::round(from + i < buffer_.size() ? buffer_[from + i] : 0.0);
            if (v > 32767.0 || v < -32768.0)
                throw std::runtime_error("air audio clips");
            out[i] = static_cast<std::int16_t>(v);
        }
        return out;
    }

private:
    qint64 start_;
    double sigma_;
    std::mt19937_64 rng_;
    std::vector<double> buffer_;
};

} // namespace airtest
