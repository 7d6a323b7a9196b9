/*
 * Turns the sample buffer into spectra as it fills. Each call gets the write position, measures
 * the level of the samples added since the last call, transforms the latest window and adds its
 * power to a running sum. The raw powers go to the wide graph, the mean of the sum to SpecData,
 * and every tenth step also renews the flattened curve there. A position that moves backwards
 * marks a new minute: the tail of the old one is saved first, then its leftovers are cleared. The
 * decode callback runs last.
 */
#include "SpectrumStep.h"

#include "SignalMeter.h"
#include "WideGraph.h"
#include "ZELSubmode.h"
#include "dec_data.h"
#include "zelcore/fft.hpp"

#include <QLoggingCategory>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <fftw3.h>
#include <stdexcept>
#include <vector>

namespace {
Q_LOGGING_CATEGORY(decoderLog, "decoder.zel", QtWarningMsg)

constexpr int kSmoothingTable[7] = {1, 2, 4, 9, 18, 36, 72};
constexpr int kBinsUsed = 6826; // bins 0..6825

// FFTW buffer and plan, released (with the planner lock held) whatever happens.
class FftWork
{
public:
    explicit FftWork(bool failAllocation)
    {
        std::lock_guard lock{zelcore::fft::planner_mutex()};
        // A real-to-complex transform yields size / 2 + 1 complex values. That is two floats more
        // than the real input needs, so input and output can share this buffer.
        data_ = failAllocation ? nullptr : fftwf_alloc_complex(SpectrumStep::kFftSize / 2 + 1);
        if (!data_)
            throw std::runtime_error("Failed to allocate FFT data");
        // FFTW_ESTIMATE keeps planning cheap and the results repeatable.
        plan_ = fftwf_plan_dft_r2c_1d(SpectrumStep::kFftSize, input(), data_, FFTW_ESTIMATE);
        // A constructor that throws gets no destructor call, so the buffer has to be freed here.
        if (!plan_) {
            fftwf_free(data_);
            data_ = nullptr;
            throw std::runtime_error("Failed to create FFT plan");
        }
    }
    ~FftWork()
    {
        // FFTW's planner functions, plan destruction included, are not thread-safe; executing a
        // plan is, which is why execute() takes no lock.
        std::lock_guard lock{zelcore::fft::planner_mutex()};
        if (plan_)
            fftwf_destroy_plan(plan_);
        if (data_)
            fftwf_free(data_);
    }
    FftWork(FftWork const &) = delete;
    FftWork &operator=(FftWork const &) = delete;

    // Overlays the output buffer: execute() overwrites the samples, so they must be filled in
    // again before another run.
    float *input() { return reinterpret_cast<float *>(data_); }
    fftwf_complex const *output() const { return data_; }
    void execute() { fftwf_execute(plan_); }

private:
    fftwf_complex *data_ = nullptr;
    fftwf_plan plan_ = nullptr;
};

float binPower(float re, float im)
{
    // An infinite part yields plus infinity even if the other part is NaN, where the sum of
    // squares would give NaN.
    if (std::isinf(re))
        return std::abs(re);
    if (std::isinf(im))
        return std::abs(im);
    return (re * re + im * im) * (1.0f / 268435456.0f); // 2^-28
}
} // namespace

// Divides each value by a local median. Every 20 bins a window of width values is ranked and its
// median fills 20 slots around the centre: for width 40 and i = 0, in[1..40] sets slots 11 to 30,
// and i = 20 continues at 31.
void flat1(float const *in, int n, int width, float *out)
{
    int const h = width / 2;
    int const ib = n - h - 1;
    std::vector<float> work(std::max(8192, n), 0.0f);
    std::vector<float> window;
    if (h < ib) {
        int const rank = std::max(0, std::min(width - 1, int(std::lround(0.5 * width))));
        for (int i = 0; i + h + 1 <= ib; i += 20) {
            int const from = i + 1;
            int const to = std::min(n, i + width + 1);
            window.assign(in + from, in + to);
            if (window.empty())
                continue;
            auto const r = std::min<std::size_t>(std::size_t(rank), window.size() - 1);
            std::nth_element(window.begin(), window.begin() + std::ptrdiff_t(r), window.end());
            float const value = window[r];
            for (int j = std::max(0, i + h - 9); j <= std::min(int(work.size()) - 1, i + h + 10); ++j)
                work[std::size_t(j)] = value;
        }
    }
    // The edges have no full window around them, so they take the nearest baseline value inside.
    for (int j = 0; j <= h && j < n; ++j)
        work[std::size_t(j)] = work[std::size_t(std::min(h + 1, int(work.size()) - 1))];
    if (ib >= 0)
        for (int j = ib + 1; j < n; ++j)
            work[std::size_t(j)] = work[std::size_t(ib)];
    float top = 0;
    bool found = false;
    for (int j = n / 10; j < 9 * n / 10; ++j) {
        if (!found || work[std::size_t(j)] > top)
            top = work[std::size_t(j)];
        found = true;
    }
    // Keeps the divisor above zero where the baseline is 0 but the middle of the spectrum is not.
    // All-zero input still gives 0 / 0; the caller turns that NaN into 0.
    float const e = 0.001f * top;
    for (int i = 0; i < n; ++i)
        out[i] = in[i] / (work[std::size_t(i)] + e);
}

// Writes the sum, not the mean, of 2 * (width / 2) + 1 neighbours: five for width 4. The caller
// rescales afterwards, so the factor does not matter there. in and out must be different arrays,
// since later sums still read earlier inputs.
void smo(float const *in, float *out, int n, int width)
{
    int const b = width / 2;
    for (int i = b; i < n - b; ++i) {
        float sum = 0;
        for (int j = i - b; j <= i + b; ++j)
            sum += in[j];
        out[i] = sum;
    }
    if (width > 1) {
        for (int i = 0; i < std::min(b, n); ++i)
            out[i] = 0;
        for (int i = std::max(0, n - b); i < n; ++i)
            out[i] = 0;
    }
}

SpectrumStep::SpectrumStep(dec_data_t &buffer, SpecData &spec) : buffer_{buffer}, spec_{spec} {}

void SpectrumStep::setSignalMeter(SignalMeter *meter) { meter_ = meter; }

void SpectrumStep::setWideGraph(WideGraph *wideGraph) { wideGraph_ = wideGraph; }

void SpectrumStep::clearOldMinute(std::int32_t k)
{
    // k comes queued: the detector may have written more of the new minute since. Its write
    // position, read under its lock, is where the old minute's samples begin, and holding the
    // lock keeps it from writing while they are cleared.
    QMutexLocker lock{bufferLock_};
    std::int32_t const from = std::clamp(std::max(k, buffer_.kin), 0, qv::kDecodeSamples);
    std::fill(buffer_.samples + from, buffer_.samples + qv::kDecodeSamples, std::int16_t(0));
}

void SpectrumStep::operator()(qint64 kin)
{
    auto const k = std::int32_t(std::clamp<qint64>(kin, 0, qv::kDecodeSamples));
    // This value of k0_ means that there is no earlier position: the step count is estimated from
    // k, and the level measurement below finds an empty interval.
    if (k0_ == 999999999) {
        spectrumStep_ = 2 * int(k / 6192.0);
        ja_ = k;
        k0_ = k;
    }
    int const smoothing = wideGraph_ ? wideGraph_->smoothYellow() : 1;
    int const cycle = ZEL::Submode::computeCycleForDecode(currentSubmode_, k);
    if (cycle != lastCycle_) {
        qCDebug(decoderLog) << "period loop, resetting ssum";
        ssum_.fill(0.0f);
    }
    lastCycle_ = cycle;
    // For a period of 15 s this is 2 * (180000 / 6192) = 2 * 29 = 58. The wrap comes before the
    // increment, so the later division by spectrumStep_ sees at least 1.
    int const modulus = 2 * (periodSeconds_ * 12000 / 6192);
    spectrumStep_ = modulus > 0 ? spectrumStep_ % modulus : 0;
    // Returns with k0_ untouched, so the next call can still compare against the old minute's last
    // position and save its tail. Neither the display nor the decode callback runs.
    if (k < 2048) {
        spectrumStep_ = 0;
        ja_ = k;
        return;
    }
    if (k < k0_) {
        if (k0_ <= qv::kDecodeSamples) {
            // Must precede clearOldMinute(), which zeroes these samples from k on. The copy is
            // aligned to the end, so a shorter tail has zeros in front.
            previousFftTail_.fill(0);
            int const count = std::min(k0_, kFftSize);
            std::copy(buffer_.samples + (k0_ - count), buffer_.samples + k0_, previousFftTail_.end() - count);
            havePreviousTail_ = true;
        }
        ja_ = 0;
        ssum_.fill(0.0f);
        spectrumStep_ = 0;
        if (k <= qv::kDecodeSamples - 1)
            clearOldMinute(k);
    }
    float const gain = std::pow(10.0f, 0.1f * float(rxGain_));
    if (k > k0_) {
        double sq = 0;
        int largest = 0;
        for (int i = k0_; i < k; ++i) {
            int const v = buffer_.samples[i];
            sq += double(v) * v;
            largest = std::max(largest, std::abs(v));
        }
        // Mean power in dB relative to one sample unit: samples all at +100 or -100 give 40 for
        // both level and peak. Silence is reported as 0, as the logarithm of 0 is minus infinity.
        rxLevel_ = sq > 0 ? float(10.0 * std::log10(sq / (k - k0_))) : 0.0f;
        rxPeak_ = largest > 0 ? float(20.0 * std::log10(double(largest))) : 0.0f;
    } else {
        rxLevel_ = 0;
        rxPeak_ = 0;
    }
    k0_ = k;
    ja_ += kBlock;

    bool display = true;
    try {
        // The exchange resets the flag, so a requested failure happens once and the next step runs
        // normally.
        FftWork fft{std::exchange(failAllocation_, false)};
        float *in = fft.input();
        for (int m = 0; m < kFftSize; ++m) {
            // Negative positions reach into the previous minute: p = -1 reads index kFftSize - 1,
            // the last saved sample. Positions from k on count as silence.
            int const p = ja_ - kFftSize + m;
            float v = 0;
            if (p >= 0 && p < k)
                v = buffer_.samples[p];
            else if (p < 0 && havePreviousTail_)
                v = previousFftTail_[std::size_t(kFftSize + p)];
            in[m] = 0.1f * v;
        }
        ++spectrumStep_;
        fft.execute();
        binWidth_ = kBinWidth;
        fftwf_complex const *out = fft.output();
        for (int j = 0; j < kBinsUsed; ++j) {
            float const power = binPower(out[j][0], out[j][1]);
            // Only s_ carries the receive gain; the sum, and with it everything in spec_, does not
            // depend on it.
            s_[std::size_t(j)] = gain * 1000.0f * power;
            ssum_[std::size_t(j)] += power;
        }
    } catch (std::exception const &e) {
        qCWarning(decoderLog) << "Spectrum step skipped:" << e.what();
        display = false;
    }

    if (display) {
        for (int j = 0; j < kBinsUsed; ++j)
            spec_.cumulative[j] = ssum_[std::size_t(j)] / float(spectrumStep_);
        if (spectrumStep_ % 10 == 0) {
            // A smoothing of 3 gives t = 4, hence a baseline window of 4 * 40 = 160 bins and two
            // passes of five-bin sums.
            int const t = kSmoothingTable[std::clamp(smoothing, 1, 7) - 1];
            flat1(spec_.cumulative, kBinsUsed, 4 * std::min(10 * t, 150), spec_.linear_avg);
            if (t >= 2) {
                std::array<float, kBins> tmp{};
                smo(spec_.linear_avg, tmp.data(), kBinsUsed, t);
                smo(tmp.data(), spec_.linear_avg, kBinsUsed, t);
            }
            std::fill(spec_.linear_avg, spec_.linear_avg + 250, 0.0f);
            int const ia = int(500.0f / binWidth_);
            int const ib = int(2700.0f / binWidth_);
            // The floor is searched between 500 and 2700 Hz only, the maximum over all used bins.
            // Bins below the floor come out negative and are cut to 0.
            float smin = spec_.linear_avg[ia];
            for (int j = ia; j < ib; ++j)
                smin = std::min(smin, spec_.linear_avg[j]);
            float smax = spec_.linear_avg[0];
            for (int j = 0; j < kBinsUsed; ++j)
                smax = std::max(smax, spec_.linear_avg[j]);
            float const scale = smax > smin ? 50.0f / (smax - smin) : 0.0f;
            for (int j = 0; j < kBins; ++j) {
                float const v = (spec_.linear_avg[j] - smin) * scale;
                spec_.linear_avg[j] = std::isnan(v) ? 0.0f : std::max(v, 0.0f);
            }
        }
    }
    // Also done after a skipped spectrum, so that a failure does not shift the next window.
    ja_ = k;
    if (display && spectrumStep_ >= 1) {
        if (meter_)
            meter_->setValue(rxLevel_, rxPeak_);
        if (monitoring_ && wideGraph_)
            wideGraph_->dataSink(s_, binWidth_);
    }
    // Runs even if the spectrum failed, so decoding does not depend on the display.
    if (decode_)
        decode_(k);
}
