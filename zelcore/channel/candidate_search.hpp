#pragma once
// Candidate search and noise baseline: quarter-symbol power spectra of the period, the Costas
// correlation per frequency bin and lag (where the profile asks, also half a bin over), the
// 40th-percentile normalisation, the picking of the best and second-best starts, and the fitted
// noise baseline that gives each candidate its noise reference.
#include "zelcore/channel/profiles.hpp"
#include "zelcore/channel/records.hpp"
#include "zelcore/fft.hpp"

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <immintrin.h>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

namespace zelcore::detail {

template <class Profile>
class CandidateSearch
{
public:
    static constexpr int NSPS = Profile::NSPS;
    static constexpr int NHSYM = Profile::NHSYM;
    static constexpr int NSTEP = Profile::NSTEP;
    static constexpr int NMAX = Profile::NMAX;
    static constexpr int P8 = Profile::P8;
    static constexpr int J0 = Profile::J0;
    static constexpr float DF = Profile::DF;
    static constexpr float MERGE_DF = Profile::MERGE_DF;
    static constexpr float MERGE_DT = Profile::MERGE_DT;
    static constexpr int kMaxCandidates = 300;
    // With half bins the 2 NSPS windowed samples are transformed zero-padded to twice the
    // length: its even bins are the search bins, its odd bins lie half a bin over.
    static constexpr bool kHalfBins = Profile::kHalfBins;
    static constexpr int kGrids = kHalfBins ? 2 : 1;
    static constexpr int kTransform = 2 * kGrids * NSPS;

    std::array<float, 2 * NSPS> window{};
    alignas(64) std::array<float, kTransform> windowed{}; // zero past 2 NSPS
    alignas(64) std::array<cfloat, kTransform / 2 + 1> search_fft{};
    std::array<float, NSPS * NHSYM> spectra{};                      // bin-major: spectra[b * NHSYM + j]
    std::array<float, kHalfBins ? NSPS * NHSYM : 0> half_spectra{}; // the bins half a bin over
    static constexpr int kColumnBlock = 16;
    std::array<float, kColumnBlock * kGrids * NSPS> column_power{}; // a block of spectra columns
    std::array<float, NSPS> baseline{};
    double fit_nodes[6];
    double fit_levels[6];
    double fit_matrix[6][6];
    double fit_coeffs[6];
    std::unique_ptr<fft::RealForward> search_plan;
    std::vector<float> peak_curve; // the score curve's separated local maxima

    CandidateSearch()
    {
        search_plan = std::make_unique<fft::RealForward>(kTransform, windowed.data(), search_fft.data());

        // Scaled Blackman-Nuttall window, terms added with compensated summation.
        constexpr int N = 2 * NSPS;
        float sum = 0.0f;
        for (int i = 0; i < N; ++i) {
            const float fi = static_cast<float>(i);
            const float terms[4] = {0.3635819f, -0.4891775f * std::cos(fi * (2.0f * 3.14159265f) / N),
                                    0.1365995f * std::cos(fi * (4.0f * 3.14159265f) / N),
                                    -0.0106411f * std::cos(fi * (6.0f * 3.14159265f) / N)};
            float s = 0.0f, c = 0.0f;
            for (float term : terms) {
                const float y = term - c;
                const float t = s + y;
                c = (t - s) - y;
                s = t;
            }
            window[i] = s;
            sum += s;
        }
        const float scale = static_cast<float>(N) / (300.0f * sum);
        for (float &w : window)
            w *= scale;
    }

    CandidateSearch(CandidateSearch const &) = delete;
    CandidateSearch &operator=(CandidateSearch const &) = delete;

    // The best and second-best start of every bin of the latest analysis, normalised, and
    // whether it gave any.
    std::vector<Candidate> best_starts;
    std::vector<Candidate> second_starts;
    bool analysed = false;

    // Candidates between `fmin` and `fmax` Hz whose normalised score lies in
    // [sync_min, sync_max), best starts first; fills `spectra` and `baseline` on the way.
    std::vector<Candidate> find_candidates(std::array<float, NMAX> const &samples, int fmin, int fmax, float sync_min,
                                           float sync_max)
    {
        analyse(samples, fmin, fmax);
        return pick(sync_min, sync_max);
    }

    // The candidates of the latest analysis whose normalised score lies in [sync_min, sync_max).
    std::vector<Candidate> pick(float sync_min, float sync_max)
    {
        std::vector<Candidate> result;
        if (!analysed)
            return result;
        pick_best_starts(best_starts, sync_min, sync_max, result);
        if (!second_starts.empty() && result.size() < kMaxCandidates)
            pick_second_starts(second_starts, sync_min, sync_max, result);
        return result;
    }

    // Spectra, baseline and the normalised best and second-best starts of the band.
    void analyse(std::array<float, NMAX> const &samples, int fmin, int fmax)
    {
        analysed = false;
        best_starts.clear();
        second_starts.clear();
        const long long width = static_cast<long long>(fmax) - static_cast<long long>(fmin);
        if (fmin > 4910 || width <= 0 || fmax <= 0)
            return;

        // Power spectra at quarter-symbol steps; power sums per bin.
        // A block of columns at a time, written into the bin-major spectra row by row.
        baseline.fill(0.0f);
        for (int j0 = 0; j0 <= NHSYM - 5; j0 += kColumnBlock) {
            const int count = std::min(kColumnBlock, NHSYM - 4 - j0);
            for (int c = 0; c < count; ++c) {
                const float *x = samples.data() + static_cast<std::size_t>(j0 + c) * NSTEP;
                for (int k = 0; k < 2 * NSPS; ++k)
                    windowed[k] = window[k] * x[k];
                search_plan->execute();
                // Each bin's sum over the columns in column order, many bins at a time.
                float *column = column_power.data() + static_cast<std::size_t>(c) * kGrids * NSPS;
                power_of(search_fft.data(), column, kGrids * NSPS);
                for (int b = 0; b < NSPS; ++b)
                    baseline[b] += column[kGrids * b];
            }
            transpose_block(j0, count);
        }

        // Search band.
        long long hi = fmax;
        if (width < 100 && fmin < 100)
            hi = width + 100;
        long long lo = std::max<long long>(fmin, 100);
        if (width < 100 && hi > 4910)
            lo = 4910 - width;
        hi = std::min<long long>(hi, 4910);
        const int ia = std::max(0, round_int(static_cast<float>(lo) / DF));
        const int ib = round_int(static_cast<float>(hi) / DF);
        if (ib > NSPS - 15 || ib <= ia)
            return;

        fit_baseline(ia, ib);

        // Costas correlation per bin and lag, in ascending frequency (a bin, then the one half a
        // bin over, up to the band's top bin).
        best_starts.reserve(static_cast<std::size_t>(kGrids * (ib - ia + 1)));
        std::vector<float> score_curve(2 * P8 + 1);
        const auto &cs = *Profile::kCostas;
        std::vector<float> tone_sum(NHSYM); // power of the seven tone positions per column
        // Costas power and tone power of each array per lag, summed over its seven symbols in
        // symbol order; laid out per lag so that the sums run over contiguous columns.
        std::vector<float> costas_power(3 * (2 * P8 + 1)), tone_power(3 * (2 * P8 + 1));
        std::vector<float> set_score(3 * (2 * P8 + 1));
        peak_curve.resize(2 * P8 + 1);
        for (int gi = kGrids * ia; gi <= kGrids * ib; ++gi) {
            const int i = gi / kGrids, g = gi % kGrids;
            const float *const grid = g == 0 ? spectra.data() : half_spectra.data();
            const float *rows[7];
            for (int t = 0; t < 7; ++t)
                rows[t] = grid + static_cast<std::size_t>(i + 2 * t) * NHSYM;
            // One pass per column, the seven rows added in row order (as seven passes would).
            for (int m = 0; m < NHSYM; ++m)
                tone_sum[m] =
                    0.0f + rows[0][m] + rows[1][m] + rows[2][m] + rows[3][m] + rows[4][m] + rows[5][m] + rows[6][m];
            for (int n = 0; n < 3; ++n) {
                float *a_n = costas_power.data() + n * (2 * P8 + 1) + P8;
                float *t_n = tone_power.data() + n * (2 * P8 + 1) + P8;
                // Column m = L + offset of lag L; columns outside the period add nothing.
                const float *row[7], *sums[7];
                int lo[7], hi[7];
                for (int k = 0; k < 7; ++k) {
                    const int offset = J0 + 4 * k + 144 * n;
                    lo[k] = std::max(-P8, -offset);
                    hi[k] = std::min(P8, NHSYM - 1 - offset);
                    row[k] = rows[cs[n][k]] + offset;
                    sums[k] = tone_sum.data() + offset;
                }
                // Lags at which all seven symbols lie inside: one pass, the symbols added in
                // order (as seven passes would); the offsets grow with k.
                const int all_lo = lo[0], all_hi = hi[6];
                for (int L = all_lo; L <= all_hi; ++L)
                    a_n[L] = 0.0f + row[0][L] + row[1][L] + row[2][L] + row[3][L] + row[4][L] + row[5][L] + row[6][L];
                for (int L = all_lo; L <= all_hi; ++L)
                    t_n[L] =
                        0.0f + sums[0][L] + sums[1][L] + sums[2][L] + sums[3][L] + sums[4][L] + sums[5][L] + sums[6][L];
                // The other lags, one pass per symbol over the lags it lies inside at (in symbol
                // order, as at the lags above).
                const auto edge = [&](int from, int to) {
                    if (from > to)
                        return;
                    std::fill(a_n + from, a_n + to + 1, 0.0f);
                    std::fill(t_n + from, t_n + to + 1, 0.0f);
                    for (int k = 0; k < 7; ++k) {
                        const int first = std::max(from, lo[k]), last = std::min(to, hi[k]);
                        for (int L = first; L <= last; ++L)
                            a_n[L] += row[k][L];
                        for (int L = first; L <= last; ++L)
                            t_n[L] += sums[k][L];
                    }
                };
                edge(-P8, std::min(all_lo - 1, P8));
                edge(std::max(all_hi + 1, std::max(all_lo, -P8)), P8);
            }
            // The scores of the sets {0,1,2}, {0,1} and {1,2} at every lag, in loops without
            // branches so that the divisions run several lags at a time.
            constexpr int kLags = 2 * P8 + 1;
            const float *a0 = costas_power.data(), *a1 = a0 + kLags, *a2 = a1 + kLags;
            const float *t0 = tone_power.data(), *t1 = t0 + kLags, *t2 = t1 + kLags;
            float *const sets[3] = {set_score.data(), set_score.data() + kLags, set_score.data() + 2 * kLags};
            for (int j = 0; j < kLags; ++j) {
                const float as = a0[j] + a1[j] + a2[j];
                sets[0][j] = as / (((t0[j] + t1[j] + t2[j]) - as) / 6.0f);
            }
            for (int j = 0; j < kLags; ++j) {
                const float as = a0[j] + a1[j];
                sets[1][j] = as / (((t0[j] + t1[j]) - as) / 6.0f);
            }
            for (int j = 0; j < kLags; ++j) {
                const float as = a1[j] + a2[j];
                sets[2][j] = as / (((t1[j] + t2[j]) - as) / 6.0f);
            }
            // Largest score of the three sets, the first of equals; not finite is no score. A set
            // whose sums are both zero has none: its score is 0/0, so lags with a NaN score are
            // done again one at a time below (rare: sets wholly outside the window).
            // (_mm_max_ps(a, b) is a > b ? a : b.)
            const __m128 abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
            const __m128 largest = _mm_set1_ps(std::numeric_limits<float>::max());
            const __m128 none = _mm_set1_ps(kMinusInf);
            __m128 nan_lanes = _mm_setzero_ps();
            int j = 0;
            for (; j + 4 <= kLags; j += 4) {
                const __m128 s0 = _mm_loadu_ps(sets[0] + j), s1 = _mm_loadu_ps(sets[1] + j),
                             s2 = _mm_loadu_ps(sets[2] + j);
                const __m128 score = _mm_max_ps(s2, _mm_max_ps(s1, s0));
                nan_lanes =
                    _mm_or_ps(nan_lanes, _mm_or_ps(_mm_cmpunord_ps(s0, s0),
                                                   _mm_or_ps(_mm_cmpunord_ps(s1, s1), _mm_cmpunord_ps(s2, s2))));
                const __m128 finite = _mm_cmple_ps(_mm_and_ps(score, abs_mask), largest);
                _mm_storeu_ps(score_curve.data() + j,
                              _mm_or_ps(_mm_and_ps(finite, score), _mm_andnot_ps(finite, none)));
            }
            bool any_nan = _mm_movemask_ps(nan_lanes) != 0;
            for (; j < kLags; ++j) {
                const float s0 = sets[0][j], s1 = sets[1][j], s2 = sets[2][j];
                float score = s0;
                score = s1 > score ? s1 : score;
                score = s2 > score ? s2 : score;
                any_nan |= std::isnan(s0) || std::isnan(s1) || std::isnan(s2);
                score_curve[j] = std::isfinite(score) ? score : kMinusInf;
            }
            if (any_nan)
                for (int j = 0; j < kLags; ++j) {
                    if (!(std::isnan(sets[0][j]) || std::isnan(sets[1][j]) || std::isnan(sets[2][j])))
                        continue;
                    const bool empty[3] = {a0[j] + a1[j] + a2[j] == 0.0f && t0[j] + t1[j] + t2[j] == 0.0f,
                                           a0[j] + a1[j] == 0.0f && t0[j] + t1[j] == 0.0f,
                                           a1[j] + a2[j] == 0.0f && t1[j] + t2[j] == 0.0f};
                    float score = kMinusInf;
                    bool any = false;
                    bool bad = false;
                    for (int k = 0; k < 3; ++k) {
                        if (empty[k])
                            continue;
                        const float s = sets[k][j];
                        if (std::isnan(s))
                            bad = true;
                        else if (!any || s > score)
                            score = s;
                        any = true;
                    }
                    if (!any || bad || !std::isfinite(score))
                        score = kMinusInf;
                    score_curve[j] = score;
                }
            // The first lag of the largest score (scores are finite or minus infinity).
            const int best_j = first_largest(score_curve.data(), kLags);
            const int best_lag = best_j < 0 ? -P8 : best_j - P8;
            const float best = best_j < 0 ? kMinusInf : score_curve[best_j];
            const float freq = (static_cast<float>(i) + 0.5f * static_cast<float>(g)) * DF;
            best_starts.push_back(Candidate{
                freq, static_cast<float>(best_lag + J0 + 2) * Profile::STEP_SECONDS - Profile::START_DELAY, best});

            // Best clearly separated local maximum of the score curve: the lags at least four
            // from the best whose score is no less than either neighbour's, the first of the
            // largest.
            float *const peaks = peak_curve.data();
            const int near_lo = best_lag + P8 - 3, near_hi = best_lag + P8 + 3;
            peaks[0] = score_curve[0] >= score_curve[1] ? score_curve[0] : kMinusInf;
            for (int j = 1; j < kLags - 1; ++j) {
                const float v = score_curve[j];
                peaks[j] = (v >= score_curve[j - 1]) & (v >= score_curve[j + 1]) ? v : kMinusInf;
            }
            peaks[kLags - 1] = score_curve[kLags - 1] >= score_curve[kLags - 2] ? score_curve[kLags - 1] : kMinusInf;
            for (int j = std::max(near_lo, 0); j <= std::min(near_hi, kLags - 1); ++j)
                peaks[j] = kMinusInf;
            const int second_j = first_largest(peaks, kLags);
            if (second_j >= 0)
                second_starts.push_back(Candidate{
                    freq, static_cast<float>(second_j - P8 + J0 + 2) * Profile::STEP_SECONDS - Profile::START_DELAY,
                    peaks[second_j]});
        }

        // Normalise to the 40th-percentile score.
        std::vector<float> scores(best_starts.size());
        for (std::size_t k = 0; k < best_starts.size(); ++k)
            scores[k] = best_starts[k].sync;
        const std::size_t pidx = 4 * scores.size() / 10;
        std::nth_element(scores.begin(), scores.begin() + pidx, scores.end());
        const float v = scores[pidx];
        if (!std::isfinite(v) || v <= 1e-12f)
            return;
        for (auto &c : best_starts)
            c.sync /= v;
        for (auto &c : second_starts)
            c.sync /= v;
        // In the order the picking of second starts takes them, strongest first, ties in
        // frequency order.
        std::stable_sort(second_starts.begin(), second_starts.end(),
                         [](Candidate const &a, Candidate const &b) { return a.sync > b.sync; });
        analysed = true;
    }

    // Copies a block of `count` columns of power (entry s of a column: bin s / kGrids of grid
    // s % kGrids) into the grids' rows from column j0 on, four columns and entries at a time.
    void transpose_block(int j0, int count)
    {
        static_assert(NSPS % 4 == 0);
        constexpr int kEntries = kGrids * NSPS;
        const auto row = [&](int entry) {
            return (entry % kGrids == 0 ? spectra.data() : half_spectra.data()) +
                   static_cast<std::size_t>(entry / kGrids) * NHSYM + j0;
        };
        const float *const block = column_power.data();
        int c = 0;
        for (; c + 4 <= count; c += 4) {
            const float *const c0 = block + static_cast<std::size_t>(c) * kEntries;
            for (int e = 0; e < kEntries; e += 4) {
                __m128 r0 = _mm_loadu_ps(c0 + e), r1 = _mm_loadu_ps(c0 + kEntries + e),
                       r2 = _mm_loadu_ps(c0 + 2 * kEntries + e), r3 = _mm_loadu_ps(c0 + 3 * kEntries + e);
                _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
                _mm_storeu_ps(row(e) + c, r0);
                _mm_storeu_ps(row(e + 1) + c, r1);
                _mm_storeu_ps(row(e + 2) + c, r2);
                _mm_storeu_ps(row(e + 3) + c, r3);
            }
        }
        for (; c < count; ++c)
            for (int e = 0; e < kEntries; ++e)
                row(e)[c] = block[static_cast<std::size_t>(c) * kEntries + e];
    }

    // out[b] = |in[b]|^2 for b < n, as re * re + im * im, four bins at a time.
    static void power_of(const cfloat *in, float *out, int n)
    {
        const float *f = reinterpret_cast<const float *>(in);
        int b = 0;
        for (; b + 4 <= n; b += 4) {
            const __m128 lo = _mm_loadu_ps(f + 2 * b), hi = _mm_loadu_ps(f + 2 * b + 4);
            const __m128 re = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 im = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
            _mm_storeu_ps(out + b, _mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im)));
        }
        for (; b < n; ++b)
            out[b] = in[b].real() * in[b].real() + in[b].imag() * in[b].imag();
    }

    // The index of the first of the largest of `n` values (none NaN), or -1 when all are minus
    // infinity.
    static int first_largest(const float *x, int n)
    {
        __m128 lanes = _mm_set1_ps(kMinusInf);
        int j = 0;
        for (; j + 4 <= n; j += 4)
            lanes = _mm_max_ps(lanes, _mm_loadu_ps(x + j));
        float m[4];
        _mm_storeu_ps(m, lanes);
        float largest = std::max(std::max(m[0], m[1]), std::max(m[2], m[3]));
        for (; j < n; ++j)
            largest = std::max(largest, x[j]);
        if (!(largest > kMinusInf))
            return -1;
        for (int k = 0; k < n; ++k)
            if (x[k] == largest)
                return k;
        return -1;
    }

    // Best starts are in ascending frequency order, one per bin (and half bin).
    void pick_best_starts(std::vector<Candidate> const &best, float sync_min, float sync_max,
                          std::vector<Candidate> &out) const
    {
        std::vector<int> order(best.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return best[a].sync > best[b].sync; });
        std::vector<char> used(best.size(), 0);
        const int reach = kGrids * (static_cast<int>(std::ceil(MERGE_DF / DF)) + 1);
        for (int idx : order) {
            if (used[idx])
                continue;
            const Candidate &c = best[idx];
            if (!std::isfinite(c.sync) || c.sync < sync_min)
                break;
            if (c.sync < sync_max)
                out.push_back(c);
            if (out.size() >= kMaxCandidates)
                break;
            const int lo = std::max(0, idx - reach);
            const int hi = std::min(static_cast<int>(best.size()) - 1, idx + reach);
            for (int k = lo; k <= hi; ++k) {
                if (std::fabs(best[k].freq - c.freq) <= MERGE_DF && std::fabs(best[k].dt - c.dt) < MERGE_DT)
                    used[k] = 1;
            }
        }
    }

    // Second starts are strongest first, ties in ascending bin order.
    void pick_second_starts(std::vector<Candidate> const &seconds, float sync_min, float sync_max,
                            std::vector<Candidate> &out) const
    {
        const std::size_t best_count = out.size();
        std::vector<char> used(seconds.size(), 0);
        for (std::size_t s = 0; s < seconds.size(); ++s) {
            if (used[s])
                continue;
            const Candidate c = seconds[s];
            if (!std::isfinite(c.sync) || c.sync < sync_min)
                break;
            for (std::size_t k = s + 1; k < seconds.size(); ++k)
                if (std::fabs(seconds[k].freq - c.freq) <= MERGE_DF)
                    used[k] = 1;
            if (c.sync < sync_max) {
                bool near = false;
                for (std::size_t k = 0; k < best_count; ++k) {
                    if (std::fabs(out[k].freq - c.freq) <= MERGE_DF && std::fabs(out[k].dt - c.dt) < MERGE_DT) {
                        near = true;
                        break;
                    }
                }
                if (!near) {
                    out.push_back(c);
                    if (out.size() >= kMaxCandidates)
                        break;
                }
            }
        }
    }

    // Nearest-first order around the audio offset `c`, candidates within 10 Hz first.
    static void sort_nearest_first(std::vector<Candidate> &list, float c)
    {
        std::sort(list.begin(), list.end(), [c](Candidate const &a, Candidate const &b) {
            const float da = std::fabs(a.freq - c);
            const float db = std::fabs(b.freq - c);
            const bool na = da < 10.0f;
            const bool nb = db < 10.0f;
            if (na != nb)
                return na;
            if (da != db)
                return da < db;
            return a.freq < b.freq;
        });
    }

    // ---- Noise baseline --------------------------------------------------------------------
    static constexpr int FIT_B0 = static_cast<int>(500.0f / DF + 0.5f);
    static constexpr int FIT_LAST = static_cast<int>(2500.0f / DF + 0.5f);
    static constexpr int FIT_N = FIT_LAST - FIT_B0 + 1;

    // Turns the power sums into dB, fits a fifth-order curve through the 10th-percentile levels
    // of six node windows over 500..2500 Hz and evaluates it, stretched, over bins ia..ib.
    void fit_baseline(int ia, int ib)
    {
        constexpr int N = FIT_N;
        constexpr int w = N / 12;
        for (int b = FIT_B0; b < FIT_B0 + N; ++b)
            baseline[b] = 10.0f * std::log10(std::max(1e-30f, baseline[b]));

        std::vector<float> win;
        win.reserve(2 * w + 1);
        for (int k = 0; k < 6; ++k) {
            fit_nodes[k] = (N / 2.0) * (1.0 - std::cos((2 * k + 1) * 3.141592653589793 / 12.0));
            const int r = static_cast<int>(std::lround(fit_nodes[k]));
            const int lo = std::max(0, r - w);
            const int hi = std::min(N, r + w);
            win.assign(baseline.begin() + FIT_B0 + lo, baseline.begin() + FIT_B0 + hi);
            const std::size_t idx = win.size() / 10;
            std::nth_element(win.begin(), win.begin() + idx, win.end());
            fit_levels[k] = static_cast<double>(win[idx]);
        }

        Eigen::Matrix<double, 6, 6> A;
        Eigen::Matrix<double, 6, 1> y;
        for (int k = 0; k < 6; ++k) {
            double p = 1.0;
            for (int c = 0; c < 6; ++c) {
                fit_matrix[k][c] = p;
                A(k, c) = p;
                p *= fit_nodes[k];
            }
            y(k) = fit_levels[k];
        }
        const Eigen::Matrix<double, 6, 1> coeffs = A.colPivHouseholderQr().solve(y);
        for (int c = 0; c < 6; ++c)
            fit_coeffs[c] = coeffs(c);

        baseline.fill(0.0f);
        for (int b = ia; b <= ib; ++b) {
            const float x = static_cast<float>(b - ia) * static_cast<float>(N - 1) / static_cast<float>(ib - ia);
            const double xd = x;
            double v = fit_coeffs[5];
            for (int c = 4; c >= 0; --c)
                v = v * xd + fit_coeffs[c];
            baseline[b] = static_cast<float>(v) + 0.65f;
        }
    }

    // Noise reference of a candidate at `frequency`: its baseline bin without the profile's
    // offset, as a power.
    float noise_reference(float frequency) const
    {
        const int bb = std::clamp(round_int(frequency / (Profile::SPACING / 2.0f)), 0, NSPS - 1);
        return std::pow(10.0f, (baseline[bb] - Profile::BASELINE_OFFSET) * 0.1f);
    }
};

} // namespace zelcore::detail
