#pragma once
// Symbol metrics and soft bits of one decode attempt, from the tone spectra that fine sync
// measured: peak and log-peak bit ratios with their amplitude weights and normalisation, block
// metrics over 2 or 3 coherent symbols, the spread metrics (neighbouring tones, and in Normal
// and Slow the wide measurement), and the likelihood metrics of the hinted-spots round.
#include "zelcore/channel/fine_sync.hpp"
#include "zelcore/channel/profiles.hpp"
#include "zelcore/channel/records.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace zelcore::detail {

// The three bit ratios of data symbol `symbol` from its eight tone metrics (log-sum-exp of
// the tones carrying a 1 against those carrying a 0, clamped to +-20).
void soft_bit_metrics(std::array<double, 8> const &metrics, double reference, Llr &llr, int symbol);

template <class Profile>
struct Metrics
{
    static constexpr int SUBMODE = Profile::SUBMODE;

    // Peak and log-peak soft bits of the data symbols, amplitude weights and the counts of weak
    // and strong symbols; step 2 normalises by the median of the other tones, step 3 weights by
    // amplitude. False when the attempt ends here: in Normal and Slow an attempt with at most 6
    // Costas hits goes on only when the spread measurement finds more.
    static bool symbol_metrics(Attempt &a, bool deep, FineSync<Profile> &sync)
    {
        const int step = a.options->step;
        for (int t = 0; t < 8; ++t)
            for (int k = 0; k < 58; ++k)
                a.data_mag[t][k] = a.tone_mag[t][data_symbol(k)];

        for (int k = 0; k < 58; ++k) {
            float m[8], l[8];
            for (int t = 0; t < 8; ++t) {
                m[t] = a.data_mag[t][k];
                l[t] = std::log(m[t] + 1e-32f);
            }
            peak_bits(m, &a.peak_llr[3 * k]);
            peak_bits(l, &a.log_peak_llr[3 * k]);
        }

        // Amplitude weights.
        float e[79], s[79], wgt[79];
        for (int n = 0; n < 79; ++n) {
            float P = 0.0f, sum = 0.0f;
            for (int t = 0; t < 8; ++t) {
                const float p = a.tone_mag[t][n] * a.tone_mag[t][n];
                P = std::max(P, p);
                sum += p;
            }
            e[n] = P - 5.0f * (sum - P) / 7.0f;
        }
        for (int n = 0; n < 79; ++n) {
            double acc = 0.0;
            int cnt = 0;
            for (int j = std::max(n - 3, 0); j <= std::min(n + 3, 78); ++j) {
                acc += e[j];
                ++cnt;
            }
            const double mean = acc / cnt;
            s[n] = mean > 0.0 ? static_cast<float>(std::sqrt(mean)) : 0.0f;
        }
        float sorted[79];
        std::copy(s, s + 79, sorted);
        std::nth_element(sorted, sorted + 58, sorted + 79);
        const float R = sorted[58];
        a.weak_symbols = 0;
        if (R > 0.0f) {
            for (int n = 0; n < 79; ++n) {
                wgt[n] = std::min(s[n] / R, 1.0f);
                if (wgt[n] < 0.5f)
                    ++a.weak_symbols;
            }
        } else {
            for (float &w : wgt)
                w = 1.0f;
        }
        a.strong_symbols = 0;
        for (int k = 0; k < 58; ++k)
            if (wgt[data_symbol(k)] >= 0.5f)
                ++a.strong_symbols;

        if (step == 3) {
            for (int k = 0; k < 58; ++k) {
                const float w = wgt[data_symbol(k)];
                for (int b = 0; b < 3; ++b) {
                    a.peak_llr[3 * k + b] *= w;
                    a.log_peak_llr[3 * k + b] *= w;
                }
            }
        }

        a.llr_scale = deep ? 6.0f : 2.83f;

        if (step == 2) {
            float v[58];
            for (int k = 0; k < 58; ++k) {
                int best = 0;
                for (int t = 1; t < 8; ++t)
                    if (a.data_mag[t][k] > a.data_mag[best][k])
                        best = t;
                float others[7];
                int c = 0;
                for (int t = 0; t < 8; ++t)
                    if (t != best)
                        others[c++] = a.data_mag[t][k];
                std::nth_element(others, others + 3, others + 7);
                v[k] = others[3];
            }
            for (int k = 0; k < 58; ++k) {
                const int first = k <= 28 ? 0 : 29;
                const int last = k <= 28 ? 28 : 57;
                double acc = 0.0;
                int cnt = 0;
                for (int j = std::max(k - 1, first); j <= std::min(k + 1, last); ++j) {
                    acc += v[j];
                    ++cnt;
                }
                const double mk = acc / cnt;
                if (mk > 0.0 && std::isfinite(mk)) {
                    const float m = static_cast<float>(mk);
                    for (int b = 0; b < 3; ++b) {
                        a.peak_llr[3 * k + b] /= m;
                        a.log_peak_llr[3 * k + b] /= m;
                    }
                }
            }
        }

        normalise(a.peak_llr, a.llr_scale);
        normalise(a.log_peak_llr, a.llr_scale);
        a.base_llr = a.peak_llr;

        if constexpr (Profile::kFitCandidate) {
            if (a.costas_count <= 6) {
                build_spread(a, deep, sync);
                if (!a.spread_ready || a.spread_costas_hits <= 6)
                    return false;
                if (a.sync_events)
                    send_candidate(a, SUBMODE);
            }
        }
        return true;
    }

    static void peak_bits(const float *v, float *out)
    {
        out[0] = std::max({v[4], v[5], v[6], v[7]}) - std::max({v[0], v[1], v[2], v[3]});
        out[1] = std::max({v[2], v[3], v[6], v[7]}) - std::max({v[0], v[1], v[4], v[5]});
        out[2] = std::max({v[1], v[3], v[5], v[7]}) - std::max({v[0], v[2], v[4], v[6]});
    }

    // The single-symbol and both block soft bits summed and normalised (the block soft bits
    // already built): each block size errs in other places, and the sum orders the bits better
    // than any one.
    static void build_blend(Attempt const &a, Llr &out)
    {
        for (int i = 0; i < 174; ++i)
            out[i] = a.base_llr[i] + a.block2_llr[i] + a.block3_llr[i];
        normalise(out, a.llr_scale);
    }

    // Scales the 174 values to standard deviation `scale`; all zero when the spread vanishes.
    static void normalise(Llr &x, float scale)
    {
        float sum = 0.0f, sq = 0.0f;
        for (float v : x) {
            sum += v;
            sq += v * v;
        }
        const float mu = sum / 174.0f;
        const float q = sq / 174.0f;
        const float var = q - mu * mu > 0.0f ? q - mu * mu : q;
        const float sigma = std::sqrt(var);
        if (!(sigma > 1e-12f) || !std::isfinite(sigma)) {
            x.fill(0.0f);
            return;
        }
        for (float &v : x)
            v = (v / sigma) * scale;
    }

    // Soft bits from the magnitudes of coherent sums over blocks of `n` data symbols.
    static void build_block_llr(Attempt const &a, int n, Llr &llr)
    {
        for (int half = 0; half < 2; ++half) {
            const int first_symbol = half == 0 ? 7 : 43;
            const int base = half == 0 ? 0 : 87;
            for (int e = 0; e < 29; e += n)
                block_soft_bits(a, first_symbol + e, std::min(n, 29 - e), &llr[base + 3 * e]);
        }
        normalise(llr, a.llr_scale);
    }

    // The 3 L soft bits of the L (at most 3) symbols from `first`: for each bit, the largest
    // magnitude of the sum of the tone bins over the tone combinations with the bit set, less
    // the largest with it clear.
    static void block_soft_bits(Attempt const &a, int first, int L, float *out)
    {
        const int combos = 1 << (3 * L);
        // The sums of the combinations, the symbols added in order from zero; combination j
        // holds the tone of symbol i in bits 3 (L - 1 - i) up. Each level extends the sums of
        // the level before by one symbol's tones.
        cfloat sum[512], prefix[64];
        sum[0] = cfloat(0.0f, 0.0f);
        for (int i = 0, count = 1; i < L; ++i, count *= 8) {
            std::copy(sum, sum + count, prefix);
            for (int p = 0; p < count; ++p)
                for (int t = 0; t < 8; ++t)
                    sum[8 * p + t] = prefix[p] + a.tone_bin[t][first + i];
        }
        float mag[512];
        magnitudes(sum, mag, combos);
        // The largest magnitude per symbol and tone, then per bit (the order of taking the
        // largest does not matter; a NaN magnitude is passed over either way).
        float largest[3][8];
        for (int i = 0; i < L; ++i)
            std::fill(largest[i], largest[i] + 8, -1.0f);
        for (int j = 0; j < combos; ++j)
            for (int i = 0; i < L; ++i) {
                float &m = largest[i][(j >> (3 * (L - 1 - i))) & 7];
                m = std::max(m, mag[j]);
            }
        for (int i = 0; i < L; ++i)
            for (int q = 0; q < 3; ++q) {
                float one = -1.0f, zero = -1.0f;
                for (int t = 0; t < 8; ++t) {
                    if ((t >> (2 - q)) & 1)
                        one = std::max(one, largest[i][t]);
                    else
                        zero = std::max(zero, largest[i][t]);
                }
                out[3 * i + q] = one - zero;
            }
    }

    // Spread metrics: each tone's power with its neighbours' weighted by the measured spreading
    // of the Costas tones (in Normal and Slow from the wide measurement when it applies); fills
    // spread_llr, spread_metrics, spread_ratio and spread_costas_hits once per attempt.
    static void build_spread(Attempt &a, bool deep, FineSync<Profile> &sync)
    {
        if (a.spread_tried)
            return;
        a.spread_tried = true;
        const auto &cs = *Profile::kCostas;

        auto P = [&](int t, int s) -> double {
            if (t < 0)
                return a.below_power[s];
            if (t > 7)
                return a.above_power[s];
            const cfloat v = a.tone_bin[t][s];
            return static_cast<double>(v.real() * v.real() + v.imag() * v.imag());
        };

        double signal = 0.0, spread = 0.0, noise = 0.0;
        int noise_count = 0;
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 7; ++k) {
                const int s = 36 * j + k;
                const int f = cs[j][k];
                signal += P(f, s);
                spread += (P(f - 1, s) + P(f + 1, s)) / 2.0;
                for (int t = 0; t < 8; ++t) {
                    if (std::abs(t - f) >= 2) {
                        noise += P(t, s);
                        ++noise_count;
                    }
                }
            }
        }
        const double N = noise_count > 0 ? noise / noise_count : 0.0;
        if (!(N > 0.0))
            return;
        const double xs = std::max(signal / 21.0 - N, 0.0) / N;
        const double xn = std::max(spread / 21.0 - N, 0.0) / N;
        a.spread_ratio = xs > 0.0 ? static_cast<float>(xn / xs) : 0.0f;
        const double H = deep ? 2.5 : 1.4;
        const double signal_weight = H * xs / (xs + 1.0) / N;
        const double neighbour_weight = H * xn / (xn + 1.0) / N;

        // Wide measurement (Normal and Slow).
        constexpr int kLow = FineSync<Profile>::kWide.low;
        constexpr int kD = FineSync<Profile>::kWide.taps;
        bool use_wide = false;
        double coeff[kD + 1] = {};
        typename FineSync<Profile>::WideRows wide_powers;
        if constexpr (Profile::kFitCandidate) {
            wide_powers.assign(79, {});
            use_wide = sync.wide_powers(a, wide_powers) && wide_coefficients(wide_powers, coeff);
        }
        auto Q = [&](int s, int t) -> double { return wide_powers[s][t - kLow]; };

        auto tone_metrics = [&](int s, std::array<double, 8> &out) {
            for (int t = 0; t < 8; ++t) {
                if (use_wide) {
                    double v = coeff[0] * Q(s, t);
                    for (int d = 1; d <= kD; ++d)
                        v += coeff[d] * (Q(s, t - d) + Q(s, t + d));
                    out[t] = v;
                } else {
                    out[t] = signal_weight * P(t, s) + neighbour_weight * (P(t - 1, s) + P(t + 1, s));
                }
            }
        };

        std::array<double, 8> m{};
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 7; ++k) {
                tone_metrics(36 * j + k, m);
                int best = 0;
                for (int t = 1; t < 8; ++t)
                    if (m[t] > m[best])
                        best = t;
                if (best == cs[j][k])
                    ++a.spread_costas_hits;
            }
        }
        for (int d = 0; d < 58; ++d) {
            tone_metrics(data_symbol(d), m);
            const double R = *std::max_element(m.begin(), m.end());
            for (int t = 0; t < 8; ++t)
                a.spread_metrics[8 * d + t] = static_cast<float>(m[t] - R);
            soft_bit_metrics(m, R, a.spread_llr, d);
        }
        a.spread_ready = true;
    }

    // Tap weights of the wide measurement from the Costas symbols' powers; returns whether the
    // first neighbours carry enough of the signal (at least a fifth) for it to be used.
    template <class Coeffs>
    static bool wide_coefficients(typename FineSync<Profile>::WideRows const &wide_powers, Coeffs &coeff)
    {
        constexpr int kLow = FineSync<Profile>::kWide.low;
        constexpr int kHigh = FineSync<Profile>::kWide.high;
        constexpr int kD = FineSync<Profile>::kWide.taps;
        constexpr int kNoiseDistance = FineSync<Profile>::kWide.noise_distance;
        const auto &cs = *Profile::kCostas;
        double signal = 0.0, noise = 0.0;
        double spread[kD + 1] = {};
        int noise_count = 0;
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 7; ++k) {
                const int s = 36 * j + k;
                const int f = cs[j][k];
                signal += wide_powers[s][f - kLow];
                for (int d = 1; d <= kD; ++d)
                    spread[d] +=
                        (static_cast<double>(wide_powers[s][f - d - kLow]) + wide_powers[s][f + d - kLow]) / 2.0;
                for (int t = kLow; t <= kHigh; ++t) {
                    if (std::abs(t - f) >= kNoiseDistance) {
                        noise += wide_powers[s][t - kLow];
                        ++noise_count;
                    }
                }
            }
        }
        const double M = noise_count > 0 ? noise / noise_count : 0.0;
        if (!(M > 0.0))
            return false;
        double x[kD + 1];
        x[0] = std::max(signal / 21.0 - M, 0.0) / M;
        for (int d = 1; d <= kD; ++d)
            x[d] = std::max(spread[d] / 21.0 - M, 0.0) / M;
        for (int d = 0; d <= kD; ++d)
            coeff[d] = x[d] / (x[d] + 1.0) / M;
        return x[0] > 0.0 && x[1] / x[0] >= 0.2;
    }

    // Exact per-tone log-likelihoods under a Gaussian signal in Gaussian noise, with per-tone
    // noise powers and a per-symbol noise factor. Returns false when a gate fails.
    static bool likelihood_metrics(Attempt const &a, Llr &out)
    {
        if (a.costas_count < 9)
            return false;
        double P[8][79];
        for (int t = 0; t < 8; ++t)
            for (int n = 0; n < 79; ++n) {
                const double x = a.tone_bin[t][n].real(), y = a.tone_bin[t][n].imag();
                P[t][n] = x * x + y * y;
                if (!std::isfinite(P[t][n]))
                    return false;
            }
        const auto &cs = *Profile::kCostas;
        auto costas_tone = [&](int n) -> int {
            for (int j = 0; j < 3; ++j)
                if (n >= 36 * j && n < 36 * j + 7)
                    return cs[j][n - 36 * j];
            return -1;
        };
        auto rank = [](std::vector<double> &v, std::size_t r) {
            std::nth_element(v.begin(), v.begin() + r, v.end());
            return v[r];
        };
        double N[8];
        std::vector<double> list;
        list.reserve(79);
        for (int t = 0; t < 8; ++t) {
            list.clear();
            for (int n = 0; n < 79; ++n)
                if (costas_tone(n) != t)
                    list.push_back(P[t][n]);
            N[t] = rank(list, list.size() / 2) / 0.6931471805599453;
        }
        std::vector<double> tones(N, N + 8);
        const double N0 = rank(tones, 4);
        if (!(N0 > 2.2250738585072014e-308) || !std::isfinite(N0))
            return false;
        for (double &v : N) {
            const double u = 0.85 * v + 0.15 * N0;
            v = u < 0.25 * N0 ? 0.25 * N0 : std::min(u, 64.0 * N0);
        }
        list.clear();
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 7; ++i) {
                const int n = 36 * j + i, c = cs[j][i];
                list.push_back(std::max(0.0, P[c][n] - N[c]));
            }
        const double S = rank(list, 10);
        if (!(S > 0.0) || !std::isfinite(S))
            return false;
        double g[79];
        for (int n = 0; n < 79; ++n) {
            const int c = costas_tone(n);
            list.clear();
            for (int t = 0; t < 8; ++t)
                if (t != c)
                    list.push_back(P[t][n] / N[t]);
            const double div = list.size() == 7 ? 0.7595238095238095 : 0.6345238095238095;
            g[n] = rank(list, 3) / div;
        }
        std::vector<double> gs(g, g + 79);
        const double G = rank(gs, 39);
        if (!(G > 0.0) || !std::isfinite(G))
            return false;
        double f[79];
        bool impulsive = false;
        for (int n = 0; n < 79; ++n) {
            double r = g[n] / G - 2.0;
            r = r > 0.0 ? 0.75 * r : 0.0;
            f[n] = r < 31.0 ? r + 1.0 : 32.0;
            if (costas_tone(n) < 0 && f[n] >= 2.0)
                impulsive = true;
        }
        if (!impulsive) {
            const double hi = *std::max_element(N, N + 8), lo = *std::min_element(N, N + 8);
            if (!(hi >= 2.5 * lo))
                return false;
        }
        out.fill(0.0f);
        for (int k = 0; k < 58; ++k) {
            const int n = data_symbol(k);
            std::array<double, 8> m{};
            for (int t = 0; t < 8; ++t) {
                const double sigma2 = f[n] * N[t];
                m[t] = (S / (S + sigma2)) * (P[t][n] / sigma2) - std::log1p(S / sigma2);
            }
            soft_bit_metrics(m, *std::max_element(m.begin(), m.end()), out, k);
        }
        return true;
    }
};

} // namespace zelcore::detail
