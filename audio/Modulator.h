#pragma once
// The transmit modulator: continuous-phase 8-FSK of the 79 tones in `itone`, pulled by the
// sound output at 48 kHz, aligned to the submode's period and start delay on the
// drift-corrected clock. Tune mode sends one steady tone instead.
#include "AudioDevice.h"

#include <QPointer>

#include <atomic>

class SoundOutput;

class Modulator : public AudioDevice
{
    Q_OBJECT
public:
    enum State { Synchronizing = 0, Active = 1, Idle = 2 };
    Q_ENUM(State)

    static constexpr int kOutputRate = 48000;

    explicit Modulator(QObject *parent = nullptr);

    // Read directly from the GUI thread; a start is asked for only when Idle.
    State state() const { return static_cast<State>(m_state.load()); }
    bool isTuning() const { return tuning; }
    double frequency() const { return audioFrequency; }

    qint64 bytesAvailable() const override { return 8000; }
    void close() override;

public slots:
    void setAudioFrequency(double audioFrequency);
    void start(double audioFrequency, int submode, double tx_delay, SoundOutput *stream, AudioDevice::Channel channel);
    void stop(bool quick = false);
    void tune(bool state = true);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    static const char *stateName(int state);
    void closeInner();

    QPointer<SoundOutput> stream;
    std::atomic<int> m_state{Idle};
    bool quick_close = false;
    bool tuning = false;
    double audioFrequency = 0.0;
    double last_frequency = 0.0;
    double tone_spacing = 0.0;
    double phase = 0.0;
    double phase_step = 0.0;
    double amplitude = 32767.0;
    double samples_per_symbol = 0.0;
    qint64 silent_frames = 0;
    quint32 sample_index = 0;
    quint32 last_symbol = 0xFFFFFFFFu;
};
