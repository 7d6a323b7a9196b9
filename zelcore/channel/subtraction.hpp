#pragma once
// Subtraction and SNR: a decoded frame's replica is aligned to the period samples, its complex
// amplitude is smoothed by a raised-cosine filter and the resulting waveform is removed, so that
// weaker signals beneath it become decodable. The re-subtraction round puts the strong removed
// signals back and removes them again with the shorter filter. Also the SNR of a decoded frame
// in the 2500 Hz reference bandwidth.
#include "zelcore/channel/profiles.hpp"
#include "zelcore/channel/records.hpp"
#include "zelcore/fft.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

namespace zelcore::detail {

template <class Profile>
class Subtraction
{
public:
    static constexpr int NSPS = Profile::NSPS;
    static constexpr int NMAX = Profile::NMAX;
    static constexpr int P6 = Profile::P6;
    static constexpr int NUSE = Profile::NUSE;
    static constexpr int NHSYM = Profile::NHSYM;
    using Samples = std::array<float, NMAX>;
    using Filter = std::array<cfloat, NMAX>;

    // One removed signal of this period.
    struct Subtracted
    {
        float freq = 0.0f;
        float dt = 0.0f; // s from the period's first sample
        std::array<int, 79> tones{};
        std::size_t start = 0;
        std::vector<float> waveform; // what was removed; dropped below keep_snr_min()
        float snr = 0.0f;
    };

    std::vector<Subtracted> subtracted;
    alignas(64) Filter subtract_filter{};
    alignas(64) Filter resubtract_filter{};
    alignas(64) std::array<cfloat, NMAX> subtract_work{};
    std::unique_ptr<fft::Complex> subtract_forward_plan;
    std::unique_ptr<fft::Complex> subtract_backward_plan;
    std::vector<cfloat> reference_buffer; // the replica of the removal at hand, kept for its memory

    Subtraction()
    {
        subtract_forward_plan = std::make_unique<fft::Complex>(NMAX, subtract_work.data(), subtract_work.data(), true);
        subtract_backward_plan =
            std::make_unique<fft::Complex>(NMAX, subtract_work.data(), subtract_work.data(), false);
        build_subtraction_filter(Profile::FILTER_WIDTH, subtract_filter);
        build_subtraction_filter(Profile::RESUBTRACT_WIDTH, resubtract_filter);
    }

    Subtraction(Subtraction const &) = delete;
    Subtraction &operator=(Subtraction const &) = delete;

    // Removes the frame with `tones` at `frequency`, found at `fine_dt`, from `samples` and
    // records it; its SNR follows with set_last_snr.
    void remove(Samples &samples, std::array<int, 79> const &tones, float frequency, float fine_dt)
    {
        std::vector<cfloat> &reference = reference_buffer;
        make_reference(tones, frequency, reference);
        const int g = align_reference(samples, reference, fine_dt);
        Subtracted rec;
        rec.freq = frequency;
        rec.dt = g >= 0 ? (static_cast<float>(g) + 0.25f) / 12000.0f : (static_cast<float>(g) - 0.25f) / 12000.0f;
        rec.tones = tones;
        rec.start = static_cast<std::size_t>(std::max(0, static_cast<int>(rec.dt * 12000.0f)));
        rec.snr = -99.0f;
        subtract_reference(samples, reference, rec.dt, subtract_filter, &rec.waveform);
        subtracted.push_back(std::move(rec));
    }

    // The SNR of the latest removal; its waveform is kept only from keep_snr_min() up.
    void set_last_snr(float snr)
    {
        Subtracted &rec = subtracted.back();
        rec.snr = snr;
        if (rec.snr < keep_snr_min())
            std::vector<float>().swap(rec.waveform);
    }

    // Whether a removal takes part in the re-subtraction round.
    static bool qualifies(Subtracted const &r) { return r.snr >= keep_snr_min(); }

    bool any_qualifies() const { return std::any_of(subtracted.begin(), subtracted.end(), qualifies); }

    // Puts the qualifying removed signals back and removes them again with the shorter filter.
    void resubtract_strong(Samples &samples)
    {
        for (auto const &r : subtracted)
            if (qualifies(r))
                for (std::size_t i = 0; i < r.waveform.size(); ++i)
                    samples[r.start + i] += r.waveform[i];
        for (auto const &r : subtracted)
            if (qualifies(r)) {
                make_reference(r.tones, r.freq, reference_buffer);
                subtract_reference(samples, reference_buffer, r.dt, resubtract_filter, nullptr);
            }
    }

    // ---- SNR -------------------------------------------------------------------------------
    // SNR of a decoded frame in the 2500 Hz reference bandwidth. P is the power of the decoded
    // tone bins and xbase * noise_scale the noise part of P, so q is the signal-to-noise ratio
    // in one tone bin (bandwidth SPACING); 10 log10(2500 / SPACING) refers it to 2500 Hz.
    inline static const float SNR_REFERENCE_DB = static_cast<float>(10.0 * std::log10(NSPS * 2500.0 / 12000.0));

    static float frame_snr(Attempt const &a, std::array<int, 79> const &tones)
    {
        float P = 0.0f;
        int measured = 0;
        for (int k = 0; k < 79; ++k) {
            const float m = a.tone_mag[tones[k]][k];
            P += m * m;
            const int p = a.shift + k * P6;
            if (static_cast<unsigned>(p) <= static_cast<unsigned>(NUSE - P6))
                ++measured;
        }
        // Symbols beyond the usable baseband were measured as zeros and carry no noise either.
        const float noise = a.xbase * noise_scale() * (static_cast<float>(std::max(measured, 1)) / 79.0f);
        const float q = P / noise - 1.0f;
        return std::max(-60.0f, 10.0f * std::log10(std::max(q, 1.259e-10f)) - SNR_REFERENCE_DB);
    }

    // Noise of the tone bins relative to `xbase`. White noise of variance s^2 per sample gives
    // each search-spectrum column the bin power s^2 * sum(window^2) (the window sums to
    // 2 NSPS / 300), and `baseline` sums NHSYM - 4 columns. In the baseband (scaled by
    // 1/sqrt(NFFT1 * NBASE)) the same noise has variance s^2 per complex sample, so a P6-point
    // symbol bin carries P6 * s^2, divided by 1000^2 in `tone_mag`; 79 symbols are summed.
    // `xbase` takes the profile's baseline offset off the baseline; it is put back here.
    static float noise_scale()
    {
        static const float scale = [] {
            constexpr double a0 = 0.3635819, a1 = 0.4891775, a2 = 0.1365995, a3 = 0.0106411;
            const double n = 2.0 * NSPS;
            const double gain = 1.0 / (300.0 * a0);
            const double energy = gain * gain * n * (a0 * a0 + (a1 * a1 + a2 * a2 + a3 * a3) / 2.0);
            const double tone_noise = 79.0 * P6 / (1e6 * (NHSYM - 4) * energy);
            return static_cast<float>(tone_noise * std::pow(10.0, Profile::BASELINE_OFFSET / 10.0));
        }();
        return scale;
    }

    // A removal keeps its waveform, and the re-subtraction round takes it, from the level that
    // the profile's offset baseline alone reads as -10 dB (P = xbase * (1 + 10^2.2)); here it is
    // restated on the calibrated scale of frame_snr, so those decisions keep their level.
    static float keep_snr_min()
    {
        static const float level =
            static_cast<float>(10.0 * std::log10((1.0 + std::pow(10.0, 2.2)) / noise_scale() - 1.0) - SNR_REFERENCE_DB);
        return level;
    }

    // ---- Replica, alignment and removal ------------------------------------------------------
    static std::vector<cfloat> make_reference(std::array<int, 79> const &tones, float freq)
    {
        std::vector<cfloat> ref;
        make_reference(tones, freq, ref);
        return ref;
    }

    static void make_reference(std::array<int, 79> const &tones, float freq, std::vector<cfloat> &ref)
    {
        ref.resize(79 * NSPS);
        float phi = 0.0f;
        const float omega = (freq * kTwoPi) / 12000.0f;
        for (int k = 0; k < 79; ++k) {
            const float delta = (static_cast<float>(tones[k]) * kTwoPi) / static_cast<float>(NSPS) + omega;
            for (int m = 0; m < NSPS; ++m) {
                ref[k * NSPS + m] = cfloat(std::cos(phi), std::sin(phi));
                phi = std::fmod(phi + delta, kTwoPi);
            }
        }
    }

    // Alignment power of the replica at start sample p: per symbol the power of its correlation,
    // summed over the symbols in order. Symbols wholly inside the period go four at a time, each
    // with its own sum in sample order, so that the four sums run side by side.
    static double alignment_power(Samples const &samples, std::vector<cfloat> const &r, int p)
    {
        double total = 0.0;
        auto inside = [&](int k) { return p + k * NSPS >= 0 && p + k * NSPS + NSPS <= NMAX; };
        for (int k = 0; k < 79;) {
            if (k + 4 <= 79 && inside(k) && inside(k + 3)) {
                const float *s0 = samples.data() + p + k * NSPS;
                const cfloat *r0 = r.data() + k * NSPS;
                float re[4] = {0.0f, 0.0f, 0.0f, 0.0f}, im[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                for (int m = 0; m < NSPS; ++m)
                    for (int j = 0; j < 4; ++j) {
                        const float x = s0[j * NSPS + m];
                        const cfloat c = r0[j * NSPS + m];
                        re[j] += x * c.real();
                        im[j] += x * -c.imag();
                    }
                for (int j = 0; j < 4; ++j)
                    total += static_cast<double>(re[j] * re[j] + im[j] * im[j]);
                k += 4;
                continue;
            }
            const int base = p + k * NSPS;
            const int m0 = std::max(0, -base);
            const int m1 = std::min(NSPS, NMAX - base);
            cfloat c(0.0f, 0.0f);
            for (int m = m0; m < m1; ++m)
                c += samples[base + m] * std::conj(r[k * NSPS + m]);
            total += static_cast<double>(c.real() * c.real() + c.imag() * c.imag());
            ++k;
        }
        return total;
    }

    // Start sample of the replica with the highest alignment power near `fine_dt`.
    static int align_reference(Samples const &samples, std::vector<cfloat> const &r, float fine_dt)
    {
        constexpr decoder::data::ReplicaSearch search = Profile::params.replica;
        const int b = static_cast<int>(std::lroundf(fine_dt * 12000.0f));
        double best = alignment_power(samples, r, b);
        int g = b;
        for (int o = -search.coarse; o <= search.coarse; o += search.step) {
            const double c = alignment_power(samples, r, b + o);
            if (c > best) {
                best = c;
                g = b + o;
            }
        }
        const int d = g;
        for (int j = -search.fine; j <= search.fine; ++j) {
            if (j == 0)
                continue;
            const double c = alignment_power(samples, r, d + j);
            if (c > best) {
                best = c;
                g = d + j;
            }
        }
        return g;
    }

    // Removes the replica, started at `dt`, with its amplitude smoothed by `filter`; the
    // removed waveform goes to `removed` when given.
    void subtract_reference(Samples &samples, std::vector<cfloat> const &reference, float dt, Filter const &filter,
                            std::vector<float> *removed)
    {
        const int c = static_cast<int>(dt * 12000.0f);
        const std::size_t skip = c < 0 ? static_cast<std::size_t>(-static_cast<long long>(c)) : 0;
        const int start = std::max(c, 0);
        if (skip >= reference.size() || start > NMAX - 1)
            return;
        const std::size_t n = std::min(static_cast<std::size_t>(NMAX - start), reference.size() - skip);
        for (std::size_t i = 0; i < n; ++i)
            subtract_work[i] = samples[start + i] * std::conj(reference[skip + i]);
        std::fill(subtract_work.begin() + n, subtract_work.end(), cfloat(0.0f, 0.0f));
        subtract_forward_plan->execute();
        for (int i = 0; i < NMAX; ++i)
            subtract_work[i] *= filter[i];
        subtract_backward_plan->execute();
        if (removed)
            removed->resize(n, 0.0f);
        for (std::size_t i = 0; i < n; ++i) {
            const float v = 2.0f * (subtract_work[i] * reference[skip + i]).real();
            samples[start + i] -= v;
            if (removed)
                (*removed)[i] = v;
        }
    }

    // The transformed raised-cosine smoothing filter of `width` samples, unit sum, 1/NMAX.
    void build_subtraction_filter(int width, Filter &filter)
    {
        std::fill(filter.begin(), filter.end(), cfloat(0.0f, 0.0f));
        float sum = 0.0f;
        for (int i = -width / 2; i <= width / 2; ++i) {
            const float c = std::cos((static_cast<float>(i) * 3.1415927f) / static_cast<float>(width));
            const float h = c * c;
            filter[i >= 0 ? i : NMAX + i] = cfloat(h, 0.0f);
            sum += h;
        }
        const float inv = 1.0f / sum;
        for (auto &v : filter)
            v = cfloat(v.real() * inv, v.imag() * inv);
        subtract_forward_plan->execute(filter.data(), filter.data());
        const float invn = 1.0f / static_cast<float>(NMAX);
        for (auto &v : filter)
            v = cfloat(v.real() * invn, v.imag() * invn);
    }
};

} // namespace zelcore::detail
