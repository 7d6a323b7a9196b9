#pragma once
// The input detector: takes 48 kHz capture data, keeps one channel, low-pass filters and
// decimates it by 4 into the shared decode buffer at the position that matches the time
// within the minute of the drift-corrected clock.
#include "AudioDevice.h"

#include <QMutex>

#include <cstddef>

class Detector : public AudioDevice
{
    Q_OBJECT
public:
    static constexpr std::size_t kTaps = 49;
    static constexpr unsigned kMaxBlockSize = 3584;
    static constexpr unsigned kDownSample = 4;
    static const float LOWPASS[kTaps];

    Detector(unsigned frameRate, unsigned period, QObject *parent = nullptr);

    // Guards the decode buffer's samples and write position; the decode scheduler holds it
    // while it fills the parameter block and while a decode request copies the record.
    QMutex *getMutex() { return &lock; }

    unsigned getPeriod() const { return period; }
    void setPeriod(unsigned seconds) { period = seconds ? seconds : 1; }
    unsigned blockSize() const { return static_cast<unsigned>(block_size); }

    // Second within the period on the drift-corrected clock.
    unsigned secondInPeriod() const;

    // Re-derives the write position from the clock (after a drift change), keeping the gathered
    // samples, also those of the block not yet complete, at their distance from it.
    void resetBufferPosition();
    // Zeroes the samples of the decode buffer (not its parameter block).
    void resetBufferContent();
    void clear();
    bool reset() override;

signals:
    // Emitted with the lock held: listeners on other threads get it queued and must not wait
    // for the lock in a direct connection.
    void framesWritten(qint64 kin);

public slots:
    // Output samples per block, 1 to 3584. A partial block that no longer fits is discarded.
    void setBlockSize(unsigned n);

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override;

private:
    static qint64 nowMs();
    // With the lock held: the position from the clock; `keepGathered` keeps the partial block.
    void reposition(bool keepGathered);
    unsigned secondInPeriodAt(qint64 ms) const;
    // Four input samples in, one output sample out; saturated to 16 bits.
    std::int16_t filterStep(const std::int16_t *in);

    unsigned frame_rate;
    unsigned period;
    QMutex lock;
    const float *coefficients = LOWPASS;
    float fir_state[kTaps];
    std::int16_t input_block[kDownSample * kMaxBlockSize];
    std::size_t block_fill = 0;
    std::size_t block_size = kMaxBlockSize;
    int last_second = 0;
};
