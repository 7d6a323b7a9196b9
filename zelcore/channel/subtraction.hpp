#pragma once
// Subtraction and SNR: a decoded frame's replica is aligned to the period samples, its complex
// amplitude is smoothed by a raised-cosine filter and the resulting waveform is removed, so that
// weaker signals beneath it become decodable. The re-subtraction round puts the strong removed
// signals back and removes them again with the shorter filter. Also the SNR of a decoded frame
// in the 2500 Hz reference bandwidth.
//
// The smoothing runs in the time domain over the frame's span alone: a raised-cosine window is
// a constant plus one cosine, so its convolution is three sliding sums, updated sample by
// sample, rather than two transforms of the whole period.
#include "zelcore/channel/profiles.hpp"
#include "zelcore/channel/records.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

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

    // Raised-cosine smoothing window of `width` (even) samples: taps (1 + cos(w j)) / width for
    // |j| <= width / 2, w = 2 pi / width, unit sum; cos(w r) and sin(w r) per r < width.
    struct Filter
    {
        int width = 0;
        std::vector<double> cos_w, sin_w;

        explicit Filter(int w) : width(w), cos_w(static_cast<std::size_t>(w)), sin_w(static_cast<std::size_t>(w))
        {
            for (int r = 0; r < w; ++r) {
                const double angle = 2.0 * 3.141592653589793 * r / w;
                cos_w[static_cast<std::size_t>(r)] = std::cos(angle);
                sin_w[static_cast<std::size_t>(r)] = std::sin(angle);
            }
        }
        double tap(int j) const { return (1.0 + std::cos(2.0 * 3.141592653589793 * j / width)) / width; }
    };
    static_assert(Profile::FILTER_WIDTH % 2 == 0 && Profile::RESUBTRACT_WIDTH % 2 == 0);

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
    const Filter subtract_filter{Profile::FILTER_WIDTH};
    const Filter resubtract_filter{Profile::RESUBTRACT_WIDTH};
    std::vector<cfloat> mixed;            // the samples turned down by the replica, kept for its memory
    std::vector<cfloat> reference_buffer; // the replica of the removal at hand, kept for its memory

    Subtraction() = default;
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

    //
    // A window shorter than the period: the spectra columns past its end hold no noise, so the
    // baseline, and with it xbase, counts only `window_share` of the noise of a whole period;
    // and only the symbols measured inside the window carry noise.
    static float frame_snr(Attempt const &a, std::array<int, 79> const &tones, float window_share = 1.0f)
    {
        float P = 0.0f;
        for (int k = 0; k < 79; ++k) {
            const float m = a.tone_mag[tones[k]][k];
            P += m * m;
        }
        const float noise = a.xbase / std::max(window_share, 1e-3f) * noise_scale() *
                            (static_cast<float>(std::max(a.measured_symbols, 1)) / 79.0f);
        const float q = P / noise - 1.0f;
        return std::max(-60.0f, 10.0f * std::log10(std::max(q, 1.259e-10f)) - SNR_REFERENCE_DB);
    }

    // The share of a whole period's noise that the search spectra of a window of `samples`
    // hold: per column (2 NSPS samples from j NSTEP on, NHSYM - 4 of them) the window energy
    // of its samples inside the window.
    static float window_share(int samples)
    {
        static const std::vector<double> energy = [] { // energy[k]: the first k window samples
            constexpr double a0 = 0.3635819, a1 = 0.4891775, a2 = 0.1365995, a3 = 0.0106411;
            constexpr int N = 2 * NSPS;
            std::vector<double> e(N + 1, 0.0);
            for (int i = 0; i < N; ++i) {
                const double x = 2.0 * 3.141592653589793 * i / N;
                const double w = a0 - a1 * std::cos(x) + a2 * std::cos(2.0 * x) - a3 * std::cos(3.0 * x);
                e[static_cast<std::size_t>(i + 1)] = e[static_cast<std::size_t>(i)] + w * w;
            }
            return e;
        }();
        constexpr int N = 2 * NSPS;
        constexpr int NSTEP = NSPS / 4;
        double held = 0.0;
        for (int j = 0; j <= NHSYM - 5; ++j)
            held += energy[static_cast<std::size_t>(std::clamp(samples - j * NSTEP, 0, N))];
        return static_cast<float>(held / ((NHSYM - 4) * energy[N]));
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

    // fmod(x, 2 pi) without the library call where it is a plain subtraction: from 2 pi to
    // 4 pi, x - 2 pi is exact (the operands lie within a factor of two), as fmod is.
    static float wrap_phase(float x)
    {
        if (x >= 0.0f && x < kTwoPi)
            return x;
        if (x >= kTwoPi && x < 2.0f * kTwoPi)
            return x - kTwoPi;
        return std::fmod(x, kTwoPi);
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
                phi = wrap_phase(phi + delta);
            }
        }
    }

    // Alignment power of the replica at start sample p: per symbol the power of its correlation,
    // summed over the symbols in order. Each symbol's correlation is summed in sample order; the
    // symbols wholly inside the period go four at a time, one per lane (ReplicaLanes).
    struct ReplicaLanes
    {
        static constexpr int kGroups = 79 / 4; // symbols 4g..4g+3; the last three go alone
        std::vector<float> re, im;             // [group][sample][lane]

        void build(std::vector<cfloat> const &r)
        {
            re.resize(static_cast<std::size_t>(kGroups) * NSPS * 4);
            im.resize(re.size());
            for (int g = 0; g < kGroups; ++g)
                for (int m = 0; m < NSPS; ++m)
                    for (int j = 0; j < 4; ++j) {
                        const cfloat c = r[static_cast<std::size_t>((4 * g + j) * NSPS + m)];
                        const std::size_t at = (static_cast<std::size_t>(g) * NSPS + m) * 4 + j;
                        re[at] = c.real();
                        im[at] = -c.imag();
                    }
        }
    };
    ReplicaLanes replica_lanes;

    static double alignment_power(Samples const &samples, std::vector<cfloat> const &r, ReplicaLanes const &lanes,
                                  int p)
    {
        float re[79], im[79];
        auto inside = [&](int k) { return p + k * NSPS >= 0 && p + k * NSPS + NSPS <= NMAX; };
        // One symbol, clipped to the period.
        auto single = [&](int k) {
            const int base = p + k * NSPS;
            const int m0 = std::max(0, -base);
            const int m1 = std::min(NSPS, NMAX - base);
            cfloat c(0.0f, 0.0f);
            for (int m = m0; m < m1; ++m)
                c += samples[base + m] * std::conj(r[k * NSPS + m]);
            re[k] = c.real();
            im[k] = c.imag();
        };
        for (int g = 0; g < ReplicaLanes::kGroups; ++g) {
            const int k = 4 * g;
#if defined(__SSE2__)
            if (g + 1 < ReplicaLanes::kGroups && inside(k) && inside(k + 7)) {
                group_pair_correlation(samples.data() + p + k * NSPS, lanes, g, re + k, im + k);
                ++g;
                continue;
            }
#endif
            if (inside(k) && inside(k + 3))
                group_correlation(samples.data() + p + k * NSPS, lanes, g, re + k, im + k);
            else
                for (int j = 0; j < 4; ++j)
                    single(k + j);
        }
        for (int k = 4 * ReplicaLanes::kGroups; k < 79; ++k)
            single(k);
        double total = 0.0;
        for (int k = 0; k < 79; ++k)
            total += static_cast<double>(re[k] * re[k] + im[k] * im[k]);
        return total;
    }

    // The correlations of four consecutive symbols starting at s0, side by side: lane j sums
    // s0[j * NSPS + m] times the conjugated replica over m in order, as one symbol alone would.
    static void group_correlation(float const *s0, ReplicaLanes const &lanes, int g, float *re_out, float *im_out)
    {
        float const *lr = lanes.re.data() + static_cast<std::size_t>(g) * NSPS * 4;
        float const *li = lanes.im.data() + static_cast<std::size_t>(g) * NSPS * 4;
#if defined(__SSE2__)
        static_assert(NSPS % 4 == 0);
        __m128 re = _mm_setzero_ps(), im = _mm_setzero_ps();
        for (int m = 0; m < NSPS; m += 4) {
            __m128 x0 = _mm_loadu_ps(s0 + m);
            __m128 x1 = _mm_loadu_ps(s0 + NSPS + m);
            __m128 x2 = _mm_loadu_ps(s0 + 2 * NSPS + m);
            __m128 x3 = _mm_loadu_ps(s0 + 3 * NSPS + m);
            _MM_TRANSPOSE4_PS(x0, x1, x2, x3); // xq holds sample m + q of the four symbols
            __m128 const xs[4] = {x0, x1, x2, x3};
            for (int q = 0; q < 4; ++q) {
                re = _mm_add_ps(re, _mm_mul_ps(xs[q], _mm_loadu_ps(lr + 4 * (m + q))));
                im = _mm_add_ps(im, _mm_mul_ps(xs[q], _mm_loadu_ps(li + 4 * (m + q))));
            }
        }
        _mm_storeu_ps(re_out, re);
        _mm_storeu_ps(im_out, im);
#else
        float re[4] = {0.0f, 0.0f, 0.0f, 0.0f}, im[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int m = 0; m < NSPS; ++m)
            for (int j = 0; j < 4; ++j) {
                const float x = s0[j * NSPS + m];
                re[j] += x * lr[4 * m + j];
                im[j] += x * li[4 * m + j];
            }
        std::copy(re, re + 4, re_out);
        std::copy(im, im + 4, im_out);
#endif
    }

#if defined(__SSE2__)
    // group_correlation of groups g and g + 1 (symbols 4g..4g+7 from s0) at once: the same sums,
    // two chains side by side.
    static void group_pair_correlation(float const *s0, ReplicaLanes const &lanes, int g, float *re_out, float *im_out)
    {
        float const *lr = lanes.re.data() + static_cast<std::size_t>(g) * NSPS * 4;
        float const *li = lanes.im.data() + static_cast<std::size_t>(g) * NSPS * 4;
        float const *s1 = s0 + 4 * NSPS;
        float const *lr1 = lr + NSPS * 4, *li1 = li + NSPS * 4;
        __m128 re0 = _mm_setzero_ps(), im0 = _mm_setzero_ps(), re1 = _mm_setzero_ps(), im1 = _mm_setzero_ps();
        for (int m = 0; m < NSPS; m += 4) {
            __m128 x0 = _mm_loadu_ps(s0 + m);
            __m128 x1 = _mm_loadu_ps(s0 + NSPS + m);
            __m128 x2 = _mm_loadu_ps(s0 + 2 * NSPS + m);
            __m128 x3 = _mm_loadu_ps(s0 + 3 * NSPS + m);
            __m128 y0 = _mm_loadu_ps(s1 + m);
            __m128 y1 = _mm_loadu_ps(s1 + NSPS + m);
            __m128 y2 = _mm_loadu_ps(s1 + 2 * NSPS + m);
            __m128 y3 = _mm_loadu_ps(s1 + 3 * NSPS + m);
            _MM_TRANSPOSE4_PS(x0, x1, x2, x3);
            _MM_TRANSPOSE4_PS(y0, y1, y2, y3);
            __m128 const xs[4] = {x0, x1, x2, x3};
            __m128 const ys[4] = {y0, y1, y2, y3};
            for (int q = 0; q < 4; ++q) {
                re0 = _mm_add_ps(re0, _mm_mul_ps(xs[q], _mm_loadu_ps(lr + 4 * (m + q))));
                im0 = _mm_add_ps(im0, _mm_mul_ps(xs[q], _mm_loadu_ps(li + 4 * (m + q))));
                re1 = _mm_add_ps(re1, _mm_mul_ps(ys[q], _mm_loadu_ps(lr1 + 4 * (m + q))));
                im1 = _mm_add_ps(im1, _mm_mul_ps(ys[q], _mm_loadu_ps(li1 + 4 * (m + q))));
            }
        }
        _mm_storeu_ps(re_out, re0);
        _mm_storeu_ps(im_out, im0);
        _mm_storeu_ps(re_out + 4, re1);
        _mm_storeu_ps(im_out + 4, im1);
    }
#endif

    // Start sample of the replica with the highest alignment power near `fine_dt`.
    int align_reference(Samples const &samples, std::vector<cfloat> const &r, float fine_dt)
    {
        constexpr decoder::data::ReplicaSearch search = Profile::params.replica;
        replica_lanes.build(r);
        const int b = static_cast<int>(std::lroundf(fine_dt * 12000.0f));
        double best = alignment_power(samples, r, replica_lanes, b);
        int g = b;
        for (int o = -search.coarse; o <= search.coarse; o += search.step) {
            const double c = alignment_power(samples, r, replica_lanes, b + o);
            if (c > best) {
                best = c;
                g = b + o;
            }
        }
        const int d = g;
        for (int j = -search.fine; j <= search.fine; ++j) {
            if (j == 0)
                continue;
            const double c = alignment_power(samples, r, replica_lanes, d + j);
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
        mixed.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            mixed[i] = samples[start + i] * std::conj(reference[skip + i]);
        if (removed)
            removed->resize(n, 0.0f);
        smooth(mixed.data(), static_cast<int>(n), filter, [&](int i, cfloat y) {
            const float v = 2.0f * (y * reference[skip + i]).real();
            samples[start + i] -= v;
            if (removed)
                (*removed)[i] = v;
        });
    }

    // The convolution of x[0..n) (zero outside) with the filter's taps, handed to out(i, y) for
    // each i in order. Over the window [i - width/2, i + width/2], with cos(w (i - m)) split,
    //   y(i) = (A + cos(w i) C + sin(w i) S) / width,
    // A = sum x[m], C = sum x[m] cos(w m), S = sum x[m] sin(w m), each a running sum in double
    // precision that takes in the sample entering the window and drops the one leaving it.
    template <class Out>
    static void smooth(cfloat const *x, int n, Filter const &filter, Out &&out)
    {
        const int width = filter.width;
        const int half = width / 2;
        double const *cw = filter.cos_w.data();
        double const *sw = filter.sin_w.data();
        double ar = 0.0, ai = 0.0, cr = 0.0, ci = 0.0, sr = 0.0, si = 0.0;
        auto take = [&](int m, int r) {
            const double xr = x[m].real(), xi = x[m].imag();
            ar += xr;
            ai += xi;
            cr += xr * cw[r];
            ci += xi * cw[r];
            sr += xr * sw[r];
            si += xi * sw[r];
        };
        auto drop = [&](int m, int r) {
            const double xr = x[m].real(), xi = x[m].imag();
            ar -= xr;
            ai -= xi;
            cr -= xr * cw[r];
            ci -= xi * cw[r];
            sr -= xr * sw[r];
            si -= xi * sw[r];
        };
        const double scale = 1.0 / width;
        auto emit = [&](int i, int r) {
            const double yr = ar + cw[r] * cr + sw[r] * sr;
            const double yi = ai + cw[r] * ci + sw[r] * si;
            out(i, cfloat(static_cast<float>(yr * scale), static_cast<float>(yi * scale)));
        };
        auto next = [width](int r) { return r + 1 == width ? 0 : r + 1; };

        for (int m = 0; m <= std::min(half, n - 1); ++m)
            take(m, m % width);
        // i: output sample, its index mod width r; ra and rd those of the samples i + half
        // (entering) and i - half - 1 (leaving).
        int r = 0, ra = half % width, rd = (width - half - 1) % width;
        emit(0, r);
        for (int i = 1; i < n; ++i) {
            r = next(r);
            ra = next(ra);
            rd = next(rd);
            if (i + half < n)
                take(i + half, ra);
            if (i - half - 1 >= 0)
                drop(i - half - 1, rd);
            emit(i, r);
        }
    }
};

} // namespace zelcore::detail
