#pragma once
// The spectrum step of the main window: run for every block the detector writes into the
// decode buffer. It measures the input level for the signal meter, computes a 16384-point
// power spectrum of the newest samples for the waterfall, keeps the averaged spectra of
// specData for the spectrum trace, and then hands the sample count to the decode scheduler.
#include "SpectrumData.h"

#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>

struct dec_data_t;
class QMutex;
class SignalMeter;
class WideGraph;

class SpectrumStep
{
public:
    static constexpr int kFftSize = 16384;
    static constexpr int kBins = kSpecDataBins; // 6827
    static constexpr int kBlock = 3096;         // samples of one detector block
    static constexpr float kBinWidth = 12000.0f / kFftSize;
    using Spectrum = std::array<float, kBins>;

    explicit SpectrumStep(dec_data_t &buffer, SpecData &spec = specData);

    // What the main window tells the step.
    void setPeriodSeconds(int seconds) { periodSeconds_ = seconds; }
    void setCurrentSubmode(int submode) { currentSubmode_ = submode; }
    void setMonitoring(bool on) { monitoring_ = on; }
    void setRxGain(int gain) { rxGain_ = gain; }
    void setSignalMeter(SignalMeter *meter);
    void setWideGraph(WideGraph *wideGraph);
    // The lock under which the detector writes the buffer and its write position; null when
    // nothing else writes it.
    void setBufferLock(QMutex *lock) { bufferLock_ = lock; }
    // The decode scheduler, called with the sample count after every block.
    void setDecode(std::function<void(int)> decode) { decode_ = std::move(decode); }

    // One step for the detector's sample count k (0..720000). Never throws: when FFTW cannot
    // allocate or plan, a warning is logged, the display is skipped and decoding still runs.
    void operator()(qint64 k);

    int spectrumStep() const { return spectrumStep_; }
    float rxLevel() const { return rxLevel_; }
    float rxPeak() const { return rxPeak_; }
    float binWidth() const { return binWidth_; }
    Spectrum const &lastSpectrum() const { return s_; }

    // Makes the next FFT allocation fail, to exercise the failure path.
    void failNextAllocationForTesting() { failAllocation_ = true; }

private:
    void computeSpectrum(qint64 k);
    // At the minute's roll-over: zeroes the old minute's samples past what the detector has
    // written of the new one (at least k).
    void clearOldMinute(std::int32_t k);

    dec_data_t &buffer_;
    SpecData &spec_;
    int periodSeconds_ = 60;
    int currentSubmode_ = 0;
    bool monitoring_ = false;
    int rxGain_ = 0;
    QMutex *bufferLock_ = nullptr;
    QPointer<SignalMeter> meter_;
    QPointer<WideGraph> wideGraph_;
    std::function<void(int)> decode_;

    int spectrumStep_ = 0;
    float rxLevel_ = 0;
    float rxPeak_ = 0;
    float binWidth_ = 0;

    std::int32_t k0_ = 999999999;
    std::int32_t lastCycle_ = -1;
    std::int32_t ja_ = 0;
    std::array<float, kBins> ssum_{};
    Spectrum s_{};
    std::array<std::int16_t, kFftSize> previousFftTail_{};
    bool havePreviousTail_ = false;
    bool failAllocation_ = false;
};

// Baseline removal: divides by a running percentile of the spectrum.
void flat1(float const *in, int n, int width, float *out);
// Moving sum over 2 * (width / 2) + 1 values.
void smo(float const *in, float *out, int n, int width);
