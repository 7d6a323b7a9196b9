/*
 * Generates the transmit audio on demand. start works out from the clock how much silence to send
 * or how much of the signal to skip, opens the device and hands it to the sound output, which then
 * pulls samples through readData. m_state goes from Idle to Synchronizing while silence is due,
 * then to Active, and back to Idle on a stop or close. Since start reads the tuning flag,
 * tune(true) has to come before it to get a steady tone.
 */
#include "Modulator.h"

#include "DriftingDateTime.h"
#include "SoundOutput.h"
#include "ZELSubmode.h"
#include "itone.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

Q_LOGGING_CATEGORY(modulator_zel, "modulator.zel", QtWarningMsg)

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
} // namespace

Modulator::Modulator(QObject *parent) : AudioDevice(parent) {}

const char *Modulator::stateName(int state)
{
    switch (state) {
    case Synchronizing:
        return "Synchronizing";
    case Active:
        return "Active";
    default:
        return "??What??";
    }
}

void Modulator::closeInner()
{
    // stream is a QPointer and becomes null if the output is destroyed, so it is tested before
    // use. quick_close keeps its last value until stop, tune(false) or start sets it again, so a
    // plain close() follows that choice.
    if (stream) {
        if (quick_close)
            stream->reset();
        else
            stream->stop();
    }
    m_state.exchange(Idle);
    AudioDevice::close();
}

void Modulator::close() { closeInner(); }

void Modulator::setAudioFrequency(double frequency) { audioFrequency = frequency; }

void Modulator::start(double frequency, int submode, double tx_delay, SoundOutput *output, AudioDevice::Channel channel)
{
    const int current = m_state.load();
    if (current != Idle) {
        qCDebug(modulator_zel) << "Modulator does not find itself in state idle, but" << stateName(current)
                               << "so calling stop()";
        quick_close = false;
        if (stream)
            stream->stop();
        m_state.exchange(Idle);
        AudioDevice::close();
    }

    quick_close = false;
    audioFrequency = frequency;
    samples_per_symbol = ZEL::Submode::samplesForOneSymbol(submode);
    tone_spacing = ZEL::Submode::toneSpacing(submode);
    amplitude = 32767.0;
    last_frequency = 0.0;
    phase = 0.0;
    silent_frames = 0;
    sample_index = 0;
    // Matches no real symbol number, so the first sample computes phase_step.
    last_symbol = 0xFFFFFFFFu;

    if (tuning) {
        qCDebug(modulator_zel) << "Modulator finds it is tuning.";
    } else {
        const quint32 P = quint32(ZEL::Submode::period(submode)) * 1000u;
        const quint32 D = quint32(ZEL::Submode::startDelayMS(submode));
        const qint64 now =
            DriftingDateTime::systemMSecsSinceEpoch() + DriftingDateTimeSingleton::getSingleton()->drift();
        quint32 ms = quint32(((now % P) + P) % P);
        // Take P = 15000, D = 500 and tx_delay = 0.2. At ms = 14900 the start belongs to the next
        // period: 600 ms of silence, 28800 frames. At ms = 200 the remaining 300 ms of delay are
        // sent as 14400 silent frames. At ms = 2500 the first 2000 ms of signal, 96000 samples,
        // are skipped. The 32-bit products hold for spans up to 89478 ms.
        if (tx_delay * 1000.0 + ms >= P) {
            silent_frames = (P - ms + D) * 48000u / 1000u;
            qCDebug(modulator_zel) << "Sending" << (P - ms) << "ms silence for TX delay.";
        } else if (ms < D) {
            silent_frames = (D - ms) * 48000u / 1000u;
            qCDebug(modulator_zel) << "Starting" << ms << "ms late into transmission, skipping some of the" << D
                                   << "ms start delay";
        } else {
            sample_index = (ms - D) * 48000u / 1000u;
            qCWarning(modulator_zel) << "Starting" << ms
                                     << "ms late into transmission, cutting away initial symbol(s).";
        }
    }

    initialize(QIODevice::ReadOnly, channel);

    if (silent_frames > 0) {
        m_state.exchange(Synchronizing);
        qCDebug(modulator_zel) << "Symbol transmission to start after" << (silent_frames / 48000.0 * 1000.0)
                               << "ms of silence.";
    } else {
        m_state.exchange(Active);
        qCDebug(modulator_zel) << "Symbol transmission to start immediately.";
    }

    stream = output;
    // Comes last because the output may pull at once, and readData returns 0 while the state is
    // still Idle.
    if (stream)
        stream->restart(this);
    else
        qCDebug(modulator_zel) << "Modulator::start: no audio output stream assigned";
}

void Modulator::stop(bool quick)
{
    quick_close = quick;
    closeInner();
}

void Modulator::tune(bool state)
{
    tuning = state;
    if (!state) {
        quick_close = true;
        if (stream)
            stream->reset();
        m_state.exchange(Idle);
        AudioDevice::close();
    }
}

qint64 Modulator::readData(char *data, qint64 maxSize)
{
    if (maxSize <= 0)
        return 0;
    const Channel ch = channel();
    const qint64 frameBytes = bytesPerFrame(ch);
    const qint64 frames = maxSize / frameBytes;
    qint64 produced = 0;

    const int current = m_state.load();
    if (current != Active && current != Synchronizing)
        return 0;

    if (current == Synchronizing) {
        // Silence may end inside a request: with 300 silent frames left and 1000 requested, the
        // other 700 are filled with signal in the same call.
        if (silent_frames > 0) {
            const qint64 n = std::min(silent_frames, frames);
            std::memset(data, 0, size_t(n * frameBytes));
            produced += n;
            silent_frames -= n;
            if (silent_frames == 0)
                m_state.exchange(Active);
        }
    }

    quint32 i0, i1;
    if (tuning) {
        i0 = i1 = quint32(samples_per_symbol * 9999.0);
    } else {
        // A symbol lasts 4 * samples_per_symbol output samples, so 316 is the end of symbol 79.
        // With samples_per_symbol at 1920, i1 is 606720 and i0 is 606589; the last 130 samples
        // fade by 0.98 each, to about 7 percent, which avoids a click. When tuning, i0 equals i1
        // and there is no fade.
        i0 = quint32(samples_per_symbol * 315.932);
        i1 = quint32(samples_per_symbol * 316.0);
    }

    while (sample_index < i1 && produced < frames) {
        const quint32 symbol = tuning ? 0u : quint32(sample_index / (4.0 * samples_per_symbol));
        if (symbol != last_symbol || audioFrequency != last_frequency) {
            phase_step = (itone[symbol] * tone_spacing + audioFrequency) * kTwoPi / double(kOutputRate);
            last_symbol = symbol;
            last_frequency = audioFrequency;
        }
        // The phase carries over when the tone or frequency changes, so the waveform has no jump.
        // One subtraction is enough as long as the frequency stays below 48 kHz.
        phase += phase_step;
        if (phase > kTwoPi)
            phase -= kTwoPi;
        if (sample_index > i0)
            amplitude *= 0.98;
        const auto sample = static_cast<qint16>(std::lround(amplitude * std::sin(phase)));
        qint16 frame[2] = {0, 0};
        switch (ch) {
        case Mono:
        case Left:
            frame[0] = sample;
            break;
        case Right:
            frame[1] = sample;
            break;
        case Both:
            frame[0] = frame[1] = sample;
            break;
        }
        std::memcpy(data + produced * frameBytes, frame, size_t(frameBytes));
        ++sample_index;
        ++produced;
    }

    // After the last symbol this keeps delivering silence and the state stays Active until the
    // modulator is stopped or closed.
    if (produced < frames) {
        std::memset(data + produced * frameBytes, 0, size_t((frames - produced) * frameBytes));
        produced = frames;
    }
    return produced * frameBytes;
}
