#pragma once
// Fine synchronisation and symbol spectra of one decode attempt: the period spectrum, the
// downsampled baseband around a candidate, the time and frequency search on the Costas arrays,
// the frequency correction, and the tone spectra of the 79 symbols with their Costas count.
// Also the wide symbol powers of the spread measurement (Normal and Slow).
#include "zelcore/channel/profiles.hpp"
#include "zelcore/channel/records.hpp"
#include "zelcore/fft.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <immintrin.h>
#include <memory>
#include <vector>

namespace zelcore::detail {

template <class Profile>
class FineSync
{
public:
    static constexpr int P6 = Profile::P6;
    static constexpr int NDD = Profile::NDD;
    static constexpr int NBASE = Profile::NBASE;
    static constexpr int NUSE = Profile::NUSE;
    static constexpr int NFFT1 = Profile::NFFT1;
    static constexpr int NMAX = Profile::NMAX;
    static constexpr float FBASE = Profile::FBASE;
    static constexpr float SPACING = Profile::SPACING;
    static constexpr float DF1 = Profile::DF1;
    static constexpr int kBaseband = decoder::data::kMaxBaseband; // baseband buffers' length

    // Highest tone-0 frequency whose cut-out band still lies within the period spectrum.
    static constexpr float kHighestFrequency = 6000.0f - 8.5f * SPACING;

    // Raised-cosine edges of a cut-out band: rising over NDD + 1 bins, then falling.
    static std::array<float, 2 * (NDD + 1)> make_taper()
    {
        std::array<float, 2 * (NDD + 1)> t{};
        for (int i = 0; i <= NDD; ++i) {
            const float a = std::cos(static_cast<float>(i) * 3.14159265f / static_cast<float>(NDD));
            t[i] = (1.0f - a) * 0.5f;
            t[NDD + 1 + i] = (1.0f + a) * 0.5f;
        }
        return t;
    }
    inline static const std::array<float, 2 * (NDD + 1)> kTaper = make_taper();

    // Wide spread measurement: tone offsets kept per symbol.
    static constexpr decoder::data::WideBand kWide = Profile::params.wide;
    static constexpr int kWideOffsets = kWide.high - kWide.low + 1;
    using WideRows = std::vector<std::array<float, kWideOffsets>>;

    std::array<std::array<std::array<cfloat, P6>, 7>, 3> costas_waves{};
    alignas(64) std::array<cfloat, 79 * P6> symbol_spectra{}; // a frame's symbols, transformed at once
    alignas(64) std::array<cfloat, NFFT1 / 2 + 1> period_spectrum{};
    alignas(64) std::array<cfloat, kBaseband> baseband{};
    std::vector<float> padded_samples;
    alignas(64) std::array<cfloat, kBaseband> wide_baseband{}; // work buffer of the wide measurement

    std::unique_ptr<fft::RealForward> period_plan;
    std::unique_ptr<fft::Complex> baseband_plan;
    std::unique_ptr<fft::Complex> symbols_plan;

    // Samples of the decode window, from the period start; later samples are zeros.
    int window_samples = NMAX;

    FineSync()
    {
        padded_samples.assign(NFFT1, 0.0f);
        phasor_cache.reserve(64); // never reallocates: references stay valid until it is cleared
        period_plan = std::make_unique<fft::RealForward>(NFFT1, padded_samples.data(), period_spectrum.data());
        baseband_plan = std::make_unique<fft::Complex>(NBASE, baseband.data(), baseband.data(), false);
        symbols_plan = std::make_unique<fft::Complex>(P6, 79, symbol_spectra.data(), symbol_spectra.data(), true);

        // Unit phasors of each Costas tone over one downsampled symbol.
        for (int a = 0; a < 3; ++a) {
            for (int j = 0; j < 7; ++j) {
                const float dphi = static_cast<float>((*Profile::kCostas)[a][j]) * kTwoPi / static_cast<float>(P6);
                float phase = 0.0f;
                for (int n = 0; n < P6; ++n) {
                    costas_waves[a][j][n] = cfloat(std::cos(phase), std::sin(phase));
                    phase = std::fmod(phase + dphi, kTwoPi);
                }
            }
        }
    }

    FineSync(FineSync const &) = delete;
    FineSync &operator=(FineSync const &) = delete;

    // The period spectrum: the samples zero-padded to NFFT1 and transformed. Samples equal bit
    // for bit to those of the spectrum at hand leave it as it is (the padding stays zero, and
    // the transform keeps its input).
    void prepare(std::array<float, NMAX> const &samples)
    {
        if (std::memcmp(padded_samples.data(), samples.data(), sizeof(float) * NMAX) == 0)
            return;
        std::copy(samples.begin(), samples.end(), padded_samples.begin());
        period_plan->execute();
    }

    // The NBASE-point baseband of tone 0 at `frequency`, scaled to the input's sample variance,
    // advanced by `delay` samples (a fraction of one; the frame's start between two samples).
    void make_baseband(float frequency, float delay = 0.0f)
    {
        downsample(frequency, baseband, delay);
        baseband_plan->execute();
        const float scale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(NFFT1) * NBASE));
        for (int n = 0; n < NBASE; ++n)
            baseband[n] *= scale;
    }

    // Cuts the band of tone 0 at `frequency` out of the period spectrum into `out` and leaves it
    // rotated so that tone 0 lies at bin 0, ready for the inverse transform; a `delay` turns each
    // bin by its share of the delay's phase ramp.
    void downsample(float frequency, std::array<cfloat, kBaseband> &out, float delay = 0.0f) const
    {
        const int b0 = round_int(frequency / DF1);
        int ia = round_int((frequency - 1.5f * SPACING) / DF1);
        if (ia < 0)
            ia = 0;
        const int ib = std::min(round_int((frequency + 8.5f * SPACING) / DF1), NFFT1 / 2);
        std::fill(out.begin(), out.begin() + NBASE, cfloat(0.0f, 0.0f));
        const int count = std::min(ib - ia + 1, NBASE);
        const int nt = std::min(NDD + 1, count);
        // Cut-out bin i lands at i - rot, round the end.
        const Rotation at(b0 - ia);
        for (int i = 0; i < count; ++i)
            out[at(i)] = period_spectrum[ia + i];
        for (int i = 0; i < nt; ++i)
            out[at(i)] *= kTaper[i];
        for (int i = 0; i < nt; ++i)
            out[at(count - nt + i)] *= kTaper[NDD + 1 + (NDD + 1 - nt) + i];
        if (delay != 0.0f) {
            // Bin i holds baseband frequency i - rot (the cut-out reaches less than half the
            // baseband's band above tone 0): its turn is 2 pi (i - rot) delay / NBASE, taken
            // by steps.
            const double step = 2.0 * 3.141592653589793 * static_cast<double>(delay) / NBASE;
            const std::complex<double> r = std::polar(1.0, step);
            std::complex<double> w = std::polar(1.0, -step * at.rot);
            for (int i = 0; i < count; ++i) {
                out[at(i)] *= cfloat(w);
                w *= r;
            }
        }
    }

    // Where bin i of a cut-out goes once the cut-out is rotated left by `rot` within NBASE bins
    // (not rotated unless 0 < rot < NBASE).
    struct Rotation
    {
        int rot;
        explicit Rotation(int r) : rot(r > 0 && r < NBASE ? r : 0) {}
        int operator()(int i) const { return i >= rot ? i - rot : i - rot + NBASE; }
    };

    // Start sample, shift, tweak and fine dt of the attempt. Normal and Slow re-fit with the
    // wide score (step 1 always, otherwise when the neighbouring tones score as high).
    void synchronise(Attempt &a, bool deep)
    {
        split_baseband();
        const int i0 = round_int((a.dt + Profile::START_DELAY) * FBASE);
        if constexpr (Profile::kFitCandidate) {
            sync_search(a, i0, a.options->step == 1);
            if (a.options->step != 1 && !deep) {
                const float s0 = alignment_score(a.start, a.tweak);
                const float sp = alignment_score(a.start, a.tweak + SPACING);
                const float sm = alignment_score(a.start, a.tweak - SPACING);
                if (s0 > 0.0f && (sp + sm) * 0.5f / s0 >= 0.5f)
                    sync_search(a, i0, true);
            }
        } else {
            sync_search(a, i0, false);
        }
    }

    // The turn by -tweak of usable baseband sample n: the step exp(-2 pi i tweak / FBASE) taken
    // n + 1 times, each the product of the one before and the step. Kept per tweak (the sync
    // search takes its tweaks from a few steps), as making it is a chain of dependent products.
    struct Turn
    {
        float tweak;
        std::vector<cfloat> w;
    };
    std::vector<Turn> turns;

    std::vector<cfloat> const &turn(float tweak)
    {
        for (auto const &t : turns)
            if (t.tweak == tweak)
                return t.w;
        if (turns.size() >= 16)
            turns.clear();
        Turn &t = turns.emplace_back();
        t.tweak = tweak;
        t.w.resize(NUSE);
        const float theta = tweak * static_cast<float>(-2.0 * 3.141592653589793 / FBASE);
        const cfloat r(std::cos(theta), std::sin(theta));
        cfloat w(1.0f, 0.0f);
        for (int n = 0; n < NUSE; ++n) {
            w = times(w, r);
            t.w[static_cast<std::size_t>(n)] = w;
        }
        return t.w;
    }

    // Turns the usable baseband by -tweak and moves the attempt onto the corrected time and
    // frequency, with its fine sync score.
    void correct_frequency(Attempt &a)
    {
        std::vector<cfloat> const &w = turn(a.tweak);
        for (int n = 0; n < NUSE; ++n)
            baseband[n] = times(baseband[n], w[static_cast<std::size_t>(n)]);
        a.dt = a.fine_dt;
        a.frequency = a.frequency + a.tweak;
        a.fine_sync = alignment_score(a.start, 0.0f);
        a.synced = true;
    }

    // The 79 symbols of a frame starting at baseband sample `shift` into the symbol spectra
    // (zeros for a symbol outside the usable baseband), ready for their transforms.
    void cut_symbols(std::array<cfloat, kBaseband> const &from, int shift)
    {
        for (int n = 0; n < 79; ++n) {
            const int p = shift + n * P6;
            cfloat *to = symbol_spectra.data() + n * P6;
            if (static_cast<unsigned>(p) <= static_cast<unsigned>(NUSE - P6))
                std::copy(from.begin() + p, from.begin() + p + P6, to);
            else
                std::fill(to, to + P6, cfloat(0.0f, 0.0f));
        }
    }

    // Symbol spectra, Costas count and the number of symbols measured inside the window.
    void measure_symbols(Attempt &a)
    {
        a.measured_symbols = 0;
        for (int n = 0; n < 79; ++n) {
            const int p = a.shift + n * P6;
            if (static_cast<unsigned>(p) <= static_cast<unsigned>(NUSE - P6) &&
                static_cast<long long>(p + P6) * Profile::NDOWN <= window_samples)
                ++a.measured_symbols;
        }
        cut_symbols(baseband, a.shift);
        symbols_plan->execute();
        for (int n = 0; n < 79; ++n) {
            const cfloat *spectrum = symbol_spectra.data() + n * P6;
            // Scaled in contiguous runs, several divisions at a time, then stored by tone.
            float mag[8], parts[16];
            magnitudes(spectrum, mag, 8);
            const float *raw = reinterpret_cast<const float *>(spectrum);
            for (int j = 0; j < 16; ++j)
                parts[j] = raw[j] / 1000.0f;
            for (int t = 0; t < 8; ++t)
                mag[t] /= 1000.0f;
            for (int t = 0; t < 8; ++t) {
                a.tone_mag[t][n] = mag[t];
                a.tone_bin[t][n] = cfloat(parts[2 * t], parts[2 * t + 1]);
            }
            const cfloat lo(spectrum[P6 - 1].real() / 1000.0f, spectrum[P6 - 1].imag() / 1000.0f);
            const cfloat hi(spectrum[8].real() / 1000.0f, spectrum[8].imag() / 1000.0f);
            a.below_power[n] = lo.real() * lo.real() + lo.imag() * lo.imag();
            a.above_power[n] = hi.real() * hi.real() + hi.imag() * hi.imag();
        }
        a.costas_count = 0;
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 7; ++i) {
                const int n = 36 * j + i;
                int kstar = 0;
                for (int t = 1; t < 8; ++t)
                    if (a.tone_mag[t][n] > a.tone_mag[kstar][n])
                        kstar = t;
                if (kstar == (*Profile::kCostas)[j][i])
                    ++a.costas_count;
            }
        }
    }

    // Wide symbol powers from a re-made baseband over a wider cut-out (Normal and Slow); false
    // when the band is too short for its two tapers.
    bool wide_powers(Attempt const &a, WideRows &wide)
    {
        static_assert(P6 == 32);
        constexpr float kBelow = kWide.below * SPACING;
        constexpr float kAbove = kWide.above * SPACING;
        constexpr int kLow = kWide.low;
        constexpr int kHigh = kWide.high;

        const float F = a.frequency - a.tweak;
        const int lo = std::max(0, round_int((F - kBelow) / DF1));
        const int hi = std::min(NFFT1 / 2, round_int((F + kAbove) / DF1));
        const int centre = round_int(F / DF1);
        const int count = hi - lo + 1;
        if (count < 2 * (NDD + 1) || count > NBASE)
            return false; // band too short for the two tapers

        auto &buf = wide_baseband;
        std::fill(buf.begin(), buf.begin() + NBASE, cfloat(0.0f, 0.0f));
        const Rotation at(centre - lo);
        for (int i = 0; i < count; ++i)
            buf[at(i)] = period_spectrum[lo + i];
        for (int i = 0; i <= NDD; ++i)
            buf[at(i)] *= kTaper[i];
        for (int i = 0; i <= NDD; ++i)
            buf[at(count - (NDD + 1) + i)] *= kTaper[NDD + 1 + i];
        baseband_plan->execute(buf.data(), buf.data());
        const float scale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(NFFT1) * NBASE));
        std::vector<cfloat> const &ph = turn(a.tweak);
        for (int k = 0; k < NBASE; ++k) {
            buf[k] *= scale;
            if (k < NUSE)
                buf[k] = times(buf[k], ph[static_cast<std::size_t>(k)]);
        }
        cut_symbols(buf, a.shift);
        symbols_plan->execute();
        for (int s = 0; s < 79; ++s) {
            const cfloat *sym = symbol_spectra.data() + 32 * s;
            // The band's bins in a row, scaled several divisions at a time.
            float parts[2 * (kHigh - kLow + 1)];
            for (int t = kLow; t <= kHigh; ++t) {
                parts[2 * (t - kLow)] = sym[(t + 32) % 32].real();
                parts[2 * (t - kLow) + 1] = sym[(t + 32) % 32].imag();
            }
            for (float &v : parts)
                v /= 1000.0f;
            for (int t = kLow; t <= kHigh; ++t) {
                const float re = parts[2 * (t - kLow)], im = parts[2 * (t - kLow) + 1];
                wide[s][t - kLow] = re * re + im * im;
            }
        }
        return true;
    }

    // ---- Costas alignment scores -------------------------------------------------------------
    // Per tweak value, the conjugated products of the shift's phasors e^(j*angle_k) over one
    // downsampled symbol with each Costas tone's phasors, conj(w[k] * costas[k]); the few tweak
    // values an attempt uses are kept so that they are computed once.
    static constexpr int kCostasSymbols = 21;
    using CostasPhasors = std::array<std::array<cfloat, P6>, kCostasSymbols>;
    struct Phasors
    {
        float tweak;
        CostasPhasors q;
        std::array<std::array<float, P6>, kCostasSymbols> q_re, q_im;
    };
    mutable std::vector<Phasors> phasor_cache;

    // conj(w[k] * costas[k]) of `tweak` for the 21 Costas symbols.
    void costas_phasors(float tweak, CostasPhasors &q) const
    {
        std::array<cfloat, P6> w;
        if (tweak == 0.0f) {
            w.fill(cfloat(1.0f, 0.0f));
        } else {
            const float a = tweak * static_cast<float>(2.0 * 3.141592653589793 / FBASE);
            float angle = 0.0f;
            for (int k = 0; k < P6; ++k) {
                w[k] = cfloat(std::cos(angle), std::sin(angle));
                angle = std::fmod(angle + a, kTwoPi);
                if (angle < 0.0f)
                    angle += kTwoPi;
            }
        }
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 7; ++i)
                for (int k = 0; k < P6; ++k)
                    q[7 * j + i][k] = std::conj(w[k] * costas_waves[j][i][k]);
    }

    Phasors const &phasors(float tweak) const
    {
        for (auto const &p : phasor_cache)
            if (p.tweak == tweak)
                return p;
        if (phasor_cache.size() >= 64)
            phasor_cache.clear();
        Phasors &p = phasor_cache.emplace_back();
        p.tweak = tweak;
        costas_phasors(tweak, p.q);
        for (int n = 0; n < kCostasSymbols; ++n)
            for (int k = 0; k < P6; ++k) {
                p.q_re[n][k] = p.q[n][k].real();
                p.q_im[n][k] = p.q[n][k].imag();
            }
        return p;
    }

    // The correlation of symbol i of Costas array j of a frame from baseband index `start` with
    // its tone through the phasors `q`; false when the symbol lies outside the usable baseband.
    bool costas_correlation(CostasPhasors const &q, int start, int j, int i, cfloat &acc) const
    {
        const int p = start + (36 * j + i) * P6;
        if (static_cast<unsigned>(p) > static_cast<unsigned>(NUSE - P6))
            return false;
        acc = cfloat(0.0f, 0.0f);
        const auto &qs = q[7 * j + i];
        for (int k = 0; k < P6; ++k)
            acc += times(qs[k], baseband[p + k]);
        return true;
    }

    // Costas power at baseband index `start` with the frequency shifted by `tweak`.
    float alignment_score(int start, float tweak) const
    {
        auto const &q = phasors(tweak).q;
        float score = 0.0f;
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 7; ++i) {
                cfloat acc;
                if (costas_correlation(q, start, j, i, acc))
                    score += acc.real() * acc.real() + acc.imag() * acc.imag();
            }
        }
        return score;
    }

    // The three Costas arrays' powers, each of the coherent sum of its seven symbols' tone
    // correlations at `tweak`. A symbol holds whole cycles of every tone, so the phase carries
    // on from symbol to symbol but for the tweak's own turn, which each symbol's term takes
    // back; the sum over seven symbols tells frequencies and starts apart several times finer
    // than the symbols' powers.
    float coherent_score(int start, float tweak) const
    {
        float score = 0.0f;
        coherent_scores(start, 1, tweak, &score);
        return score;
    }

    // The start within `reach` samples of `start` with the largest coherent score at `tweak`,
    // `start` itself on equal scores.
    int refine_start(int start, float tweak, int reach) const
    {
        float score[kMaxStarts];
        coherent_scores(start - reach, 2 * reach + 1, tweak, score);
        float best = score[reach];
        int chosen = start;
        for (int l = 0; l <= 2 * reach; ++l) {
            if (score[l] > best) {
                best = score[l];
                chosen = start - reach + l;
            }
        }
        return chosen;
    }

    // Where between samples the coherent score peaks around the attempt's start: the vertex of
    // the parabola through the scores at the start and either side, within half a sample.
    float start_fraction(Attempt const &a) const
    {
        float score[3];
        coherent_scores(a.start - 1, 3, a.tweak, score);
        const float curve = score[0] - 2.0f * score[1] + score[2];
        if (!(curve < 0.0f))
            return 0.0f;
        return std::clamp(0.5f * (score[0] - score[2]) / curve, -0.5f, 0.5f);
    }

    // The tweak within half a grid step of `tweak` (in quarter steps) with the largest coherent
    // score, `tweak` itself on equal scores. The quarter steps are taken on one lattice, so that
    // the refinements of an attempt and of the next ones meet the same tweaks and their phasors.
    float refine_tweak(int start, float tweak) const
    {
        float best = coherent_score(start, tweak);
        float chosen = tweak;
        const float base = std::round(tweak / kQuarterStep);
        for (int m = -2; m <= 2; ++m) {
            if (m == 0)
                continue;
            const float t = (base + static_cast<float>(m)) * kQuarterStep;
            const float c = coherent_score(start, t);
            if (c > best) {
                best = c;
                chosen = t;
            }
        }
        return chosen;
    }

    // The baseband as separate real and imaginary parts for alignment_scores; taken before a
    // sync search, while the baseband is the one make_baseband left.
    // (Eight floats of zero padding for alignment_scores' last lanes.)
    alignas(64) std::array<float, kBaseband + 8> baseband_re{};
    alignas(64) std::array<float, kBaseband + 8> baseband_im{};

    void split_baseband()
    {
        for (int n = 0; n < NBASE; ++n) {
            baseband_re[n] = baseband[n].real();
            baseband_im[n] = baseband[n].imag();
        }
    }

    // alignment_score(first + l, tweak) for l < count into out[l], with the same sums in the
    // same order; the starts run side by side over contiguous samples.
    static constexpr int kMaxStarts = 32;
    void alignment_scores(int first, int count, float tweak, float *out) const
    {
        auto const &ph = phasors(tweak);
        for (int l = 0; l < count; ++l)
            out[l] = 0.0f;
        alignas(16) float acc_re[kMaxStarts], acc_im[kMaxStarts];
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 7; ++i) {
                int l0 = 0;
                const int n = costas_sums(ph, first, count, 7 * j + i, (36 * j + i) * P6, l0, acc_re, acc_im);
                for (int l = 0; l < n; ++l)
                    out[l0 + l] += acc_re[l] * acc_re[l] + acc_im[l] * acc_im[l];
            }
        }
    }

    // coherent_score(first + l, tweak) for l < count into out[l].
    void coherent_scores(int first, int count, float tweak, float *out) const
    {
        auto const &ph = phasors(tweak);
        const float turn_per_symbol = tweak * static_cast<float>(2.0 * 3.141592653589793 / FBASE) * P6;
        cfloat back[7];
        for (int i = 0; i < 7; ++i)
            back[i] = std::polar(1.0f, -turn_per_symbol * static_cast<float>(i));
        for (int l = 0; l < count; ++l)
            out[l] = 0.0f;
        alignas(16) float acc_re[kMaxStarts], acc_im[kMaxStarts];
        for (int j = 0; j < 3; ++j) {
            float sum_re[kMaxStarts] = {}, sum_im[kMaxStarts] = {};
            for (int i = 0; i < 7; ++i) {
                int l0 = 0;
                const int n = costas_sums(ph, first, count, 7 * j + i, (36 * j + i) * P6, l0, acc_re, acc_im);
                const float br = back[i].real(), bi = back[i].imag();
                for (int l = 0; l < n; ++l) {
                    sum_re[l0 + l] += acc_re[l] * br - acc_im[l] * bi;
                    sum_im[l0 + l] += acc_re[l] * bi + acc_im[l] * br;
                }
            }
            for (int l = 0; l < count; ++l)
                out[l] += sum_re[l] * sum_re[l] + sum_im[l] * sum_im[l];
        }
    }

    // The correlations of Costas symbol `n` (at `offset` samples into a frame) with its tone for
    // the starts first + l, l < count, whose symbol lies wholly inside the usable baseband: those
    // from l0 on, their number returned, into acc_re and acc_im from index 0.
    int costas_sums(Phasors const &ph, int first, int count, int n, int offset, int &l0, float *acc_re,
                    float *acc_im) const
    {
        const int p0 = first + offset;
        l0 = std::max(0, -p0);
        const int l1 = std::min(count, NUSE - P6 - p0 + 1);
        if (l0 >= l1)
            return 0;
        // Four or eight starts at a time, their sums kept in registers over the symbol's
        // samples; lanes past the last start are dropped (the arrays are padded for them).
        const float *q_re = ph.q_re[n].data();
        const float *q_im = ph.q_im[n].data();
        const float *br = baseband_re.data() + (p0 + l0);
        const float *bi = baseband_im.data() + (p0 + l0);
        const int m = l1 - l0;
        int b = 0;
        for (; b + 4 < m; b += 8) {
            __m128 r0 = _mm_setzero_ps(), i0 = _mm_setzero_ps(), r1 = _mm_setzero_ps(), i1 = _mm_setzero_ps();
            for (int k = 0; k < P6; ++k) {
                const __m128 qr = _mm_set1_ps(q_re[k]), qi = _mm_set1_ps(q_im[k]);
                const __m128 x0 = _mm_loadu_ps(br + b + k), y0 = _mm_loadu_ps(bi + b + k);
                const __m128 x1 = _mm_loadu_ps(br + b + k + 4), y1 = _mm_loadu_ps(bi + b + k + 4);
                r0 = _mm_add_ps(r0, _mm_sub_ps(_mm_mul_ps(qr, x0), _mm_mul_ps(qi, y0)));
                i0 = _mm_add_ps(i0, _mm_add_ps(_mm_mul_ps(qr, y0), _mm_mul_ps(qi, x0)));
                r1 = _mm_add_ps(r1, _mm_sub_ps(_mm_mul_ps(qr, x1), _mm_mul_ps(qi, y1)));
                i1 = _mm_add_ps(i1, _mm_add_ps(_mm_mul_ps(qr, y1), _mm_mul_ps(qi, x1)));
            }
            _mm_store_ps(acc_re + b, r0);
            _mm_store_ps(acc_im + b, i0);
            _mm_store_ps(acc_re + b + 4, r1);
            _mm_store_ps(acc_im + b + 4, i1);
        }
        if (b < m) {
            __m128 r0 = _mm_setzero_ps(), i0 = _mm_setzero_ps();
            for (int k = 0; k < P6; ++k) {
                const __m128 qr = _mm_set1_ps(q_re[k]), qi = _mm_set1_ps(q_im[k]);
                const __m128 x0 = _mm_loadu_ps(br + b + k), y0 = _mm_loadu_ps(bi + b + k);
                r0 = _mm_add_ps(r0, _mm_sub_ps(_mm_mul_ps(qr, x0), _mm_mul_ps(qi, y0)));
                i0 = _mm_add_ps(i0, _mm_add_ps(_mm_mul_ps(qr, y0), _mm_mul_ps(qi, x0)));
            }
            _mm_store_ps(acc_re + b, r0);
            _mm_store_ps(acc_im + b, i0);
        }
        return m;
    }

    // The tweak search's eleven tweaks, a fifth of a search bin apart: they span one bin either
    // side, twice the largest error of a candidate's frequency. Each is moved by one of the wide
    // score's offsets of -2 to 2 tone spacings, formed as wide_score forms them.
    static constexpr int kTweaks = 11;
    static constexpr float kTweakStep = Profile::DF / 5.0f;
    static constexpr float kQuarterStep = 0.25f * kTweakStep;
    static float grid_tweak(int k, int offset)
    {
        const float t = kTweakStep * static_cast<float>(k - kTweaks / 2);
        switch (offset) {
        case -2:
            return t - 2.0f * SPACING;
        case -1:
            return t - SPACING;
        case 1:
            return t + SPACING;
        case 2:
            return t + 2.0f * SPACING;
        default:
            return t;
        }
    }

    // The phasors of the eleven tweaks of one offset side by side, twelve lanes a sample (the
    // last repeats the eleventh); made once per decoder.
    struct TweakGrid
    {
        std::array<float, kCostasSymbols * P6 * 12> re, im;
    };
    mutable std::array<std::unique_ptr<TweakGrid>, 5> tweak_grids;

    TweakGrid const &tweak_grid(int offset) const
    {
        auto &grid = tweak_grids[static_cast<std::size_t>(offset + 2)];
        if (!grid) {
            auto g = std::make_unique<TweakGrid>();
            for (int k = 0; k < 12; ++k) {
                Phasors const &p = phasors(grid_tweak(std::min(k, kTweaks - 1), offset));
                for (int n = 0; n < kCostasSymbols; ++n)
                    for (int m = 0; m < P6; ++m) {
                        g->re[static_cast<std::size_t>((n * P6 + m) * 12 + k)] = p.q_re[n][m];
                        g->im[static_cast<std::size_t>((n * P6 + m) * 12 + k)] = p.q_im[n][m];
                    }
            }
            grid = std::move(g);
        }
        return *grid;
    }

    // alignment_score(start, grid_tweak(k, offset)) for the eleven k into out[k], with the same
    // sums in the same order, the tweaks side by side.
    void tweak_scores(int start, int offset, float *out) const
    {
        TweakGrid const &g = tweak_grid(offset);
        __m128 score[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 7; ++i) {
                const int p = start + (36 * j + i) * P6;
                if (static_cast<unsigned>(p) > static_cast<unsigned>(NUSE - P6))
                    continue;
                __m128 acc_re[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
                __m128 acc_im[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
                const float *q_re = g.re.data() + static_cast<std::size_t>((7 * j + i) * P6 * 12);
                const float *q_im = g.im.data() + static_cast<std::size_t>((7 * j + i) * P6 * 12);
                for (int k = 0; k < P6; ++k) {
                    const __m128 br = _mm_set1_ps(baseband[p + k].real()), bi = _mm_set1_ps(baseband[p + k].imag());
                    for (int l = 0; l < 3; ++l) {
                        const __m128 qr = _mm_loadu_ps(q_re + 12 * k + 4 * l), qi = _mm_loadu_ps(q_im + 12 * k + 4 * l);
                        acc_re[l] = _mm_add_ps(acc_re[l], _mm_sub_ps(_mm_mul_ps(qr, br), _mm_mul_ps(qi, bi)));
                        acc_im[l] = _mm_add_ps(acc_im[l], _mm_add_ps(_mm_mul_ps(qr, bi), _mm_mul_ps(qi, br)));
                    }
                }
                for (int l = 0; l < 3; ++l)
                    score[l] = _mm_add_ps(
                        score[l], _mm_add_ps(_mm_mul_ps(acc_re[l], acc_re[l]), _mm_mul_ps(acc_im[l], acc_im[l])));
            }
        }
        float all[12];
        for (int l = 0; l < 3; ++l)
            _mm_storeu_ps(all + 4 * l, score[l]);
        std::copy(all, all + kTweaks, out);
    }

    // Five scores a tone spacing apart weighted 1 4 6 4 1, summed in double.
    static float weighted(float m2, float m1, float c, float p1, float p2)
    {
        double sum = 0.0;
        sum += static_cast<double>(m2) * (1.0 / 16.0);
        sum += static_cast<double>(m1) * (4.0 / 16.0);
        sum += static_cast<double>(c) * (6.0 / 16.0);
        sum += static_cast<double>(p1) * (4.0 / 16.0);
        sum += static_cast<double>(p2) * (1.0 / 16.0);
        return static_cast<float>(sum);
    }

    // alignment_scores or their wide scores for starts first..first+count-1.
    void scores(int first, int count, float t, bool wide, float *out) const
    {
        if (!wide) {
            alignment_scores(first, count, t, out);
            return;
        }
        float s[5][kMaxStarts];
        alignment_scores(first, count, t - 2.0f * SPACING, s[0]);
        alignment_scores(first, count, t - SPACING, s[1]);
        alignment_scores(first, count, t, s[2]);
        alignment_scores(first, count, t + SPACING, s[3]);
        alignment_scores(first, count, t + 2.0f * SPACING, s[4]);
        for (int l = 0; l < count; ++l)
            out[l] = weighted(s[0][l], s[1][l], s[2][l], s[3][l], s[4][l]);
    }

    // Coarse shift around i0, tweak on the grid and refined by the coherent score, then the
    // fine shift.
    void sync_search(Attempt &a, int i0, bool wide) const
    {
        constexpr float inv_fbase = 1.0f / FBASE;
        static_assert(P6 / 2 + 1 <= kMaxStarts);
        float block[kMaxStarts];
        a.start = i0;
        a.shift = 0;
        float best = 0.0f;
        scores(i0 - P6 / 4, P6 / 2 + 1, 0.0f, wide, block);
        for (int l = 0; l <= P6 / 2; ++l) {
            if (block[l] > best) {
                best = block[l];
                a.shift = i0 - P6 / 4 + l;
            }
        }
        a.fine_dt = static_cast<float>(a.shift) * inv_fbase;
        a.start = round_int(a.fine_dt * FBASE);
        best = 0.0f;
        a.tweak = 0.0f;
        float tweak_score[kTweaks];
        if (!wide) {
            tweak_scores(a.start, 0, tweak_score);
        } else {
            float s[5][kTweaks];
            for (int o = -2; o <= 2; ++o)
                tweak_scores(a.start, o, s[o + 2]);
            for (int k = 0; k < kTweaks; ++k)
                tweak_score[k] = weighted(s[0][k], s[1][k], s[2][k], s[3][k], s[4][k]);
        }
        for (int k = 0; k < kTweaks; ++k) {
            if (tweak_score[k] > best) {
                best = tweak_score[k];
                a.tweak = grid_tweak(k, 0);
            }
        }
        a.tweak = refine_tweak(a.start, a.tweak);
        best = 0.0f;
        int istar = a.start;
        scores(a.start - P6 / 8, 2 * (P6 / 8) + 1, a.tweak, wide, block);
        for (int l = 0; l <= 2 * (P6 / 8); ++l) {
            if (block[l] > best) {
                best = block[l];
                istar = a.start - P6 / 8 + l;
            }
        }
        place_start(a, istar);
    }

    // Puts the attempt's start, in whole baseband samples, at `start`.
    static void place_start(Attempt &a, int start)
    {
        a.shift = start;
        a.fine_dt = static_cast<float>(start) * (1.0f / FBASE);
        a.start = start;
    }

    // The start and the tweak by the coherent score, in turns until neither moves (at most
    // kAlignRounds turns): summed over seven symbols, it places a frame's start several times
    // finer than the symbols' powers, and near the threshold a start a twentieth of a symbol off
    // cost as much as half a decibel. Returns whether either moved.
    bool refine_alignment(Attempt &a) const
    {
        const int searched = a.start;
        const float searched_tweak = a.tweak;
        int istar = a.start;
        for (int round = 0; round < kAlignRounds; ++round) {
            const int start = refine_start(istar, a.tweak, round == 0 ? P6 / 8 : 2);
            const float tweak = refine_tweak(start, a.tweak);
            const bool settled = start == istar && tweak == a.tweak;
            istar = start;
            a.tweak = tweak;
            if (settled)
                break;
        }
        place_start(a, istar);
        return a.start != searched || a.tweak != searched_tweak;
    }
    static constexpr int kAlignRounds = 5;
};

} // namespace zelcore::detail
