// The lane kernels of tanh_block (one template, built four lanes wide for every processor and
// eight lanes wide for those with 256-bit integer vectors) and of atanh_block.
#include "zelcore/decoder/ldpc_kernels.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// The lane helpers pass eight-lane vectors by value; they are always inlined into the function
// that runs them (at every optimisation level), so the calling convention of a separate call,
// which differs between the two builds, never applies.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace zelcore::decoder::kernels {

namespace {

// The vector types of W lanes.
template <int W>
struct Lanes;
template <>
struct Lanes<4>
{
    typedef float F __attribute__((vector_size(16)));
    typedef std::int32_t I __attribute__((vector_size(16)));
    typedef std::uint32_t U __attribute__((vector_size(16)));
};
template <>
struct Lanes<8>
{
    typedef float F __attribute__((vector_size(32)));
    typedef std::int32_t I __attribute__((vector_size(32)));
    typedef std::uint32_t U __attribute__((vector_size(32)));
};

// fast_tanh over n values, W at a time. Needs IEEE single-precision arithmetic without
// contraction into fused multiply-adds (neither build enables them). A block holding a NaN goes
// through fast_tanh itself.
template <int W>
__attribute__((always_inline)) inline void tanh_lanes(const float *y, float *out, int n)
{
    using F = typename Lanes<W>::F;
    using I = typename Lanes<W>::I;
    using U = typename Lanes<W>::U;
    auto bits = [](float v) __attribute__((always_inline))
    {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        return static_cast<std::int32_t>(u);
    };
    auto splat = [](float v) __attribute__((always_inline))
    {
        F r;
        for (int j = 0; j < W; ++j)
            r[j] = v;
        return r;
    };
    auto isplat = [](std::int32_t v) __attribute__((always_inline))
    {
        I r;
        for (int j = 0; j < W; ++j)
            r[j] = v;
        return r;
    };
    auto as_float = [](I v) __attribute__((always_inline))
    {
        F f;
        std::memcpy(&f, &v, sizeof f);
        return f;
    };
    auto as_int = [](F v) __attribute__((always_inline))
    {
        I i;
        std::memcpy(&i, &v, sizeof i);
        return i;
    };
    auto pick = [&](I mask, F a, F b) __attribute__((always_inline))
    {
        return as_float((mask & as_int(a)) | (~mask & as_int(b)));
    };
    auto ipick = [](I mask, I a, I b) __attribute__((always_inline)) { return (mask & a) | (~mask & b); };
    // Adds to a float's exponent field, in unsigned arithmetic (the lanes not selected may wrap).
    auto scaled = [&](F f, U add) __attribute__((always_inline))
    {
        return as_float(__builtin_convertvector(__builtin_convertvector(as_int(f), U) + add, I));
    };

    float ln2_hi_f, ln2_lo_f, invln2_f, q_f[5];
    {
        const std::uint32_t u[8] = {0x3f317180u, 0x3717f7d1u, 0x3fb8aa3bu, 0xbd088889u,
                                    0x3ad00d01u, 0xb8a670cdu, 0x36867e54u, 0xb457edbbu};
        float f[8];
        std::memcpy(f, u, sizeof f);
        ln2_hi_f = f[0];
        ln2_lo_f = f[1];
        invln2_f = f[2];
        std::copy(f + 3, f + 8, q_f);
    }
    const F ln2_hi = splat(ln2_hi_f), ln2_lo = splat(ln2_lo_f), invln2 = splat(invln2_f);
    const F one = splat(1.0f), half = splat(0.5f);

    int i = 0;
    for (; i + W <= n; i += W) {
        F yv;
        std::memcpy(&yv, y + i, sizeof yv);
        const I ordered = yv == yv;
        bool nan = false;
        for (int j = 0; j < W; ++j)
            nan |= ordered[j] == 0;
        if (nan) {
            for (int j = 0; j < W; ++j)
                out[i + j] = fast_tanh(y[i + j]);
            continue;
        }
        // Saturated lanes take the path of 0, so that every lane's k stays small; their result
        // is replaced below.
        const I ay = as_int(yv) & isplat(0x7fffffff);
        const I saturated = ay >= isplat(bits(kTanhSaturation));
        const F x = pick(saturated, splat(0.0f), splat(2.0f) * yv);
        const I hx = as_int(x) & isplat(0x7fffffff);
        const I neg = as_int(x) < isplat(0);

        // Argument reduction: x = k ln2 + r, r = xr + c.
        const I reduce = hx > isplat(0x3eb17218);
        const I near = reduce & (hx < isplat(0x3F851592));
        const F bias = pick(neg, splat(-0.5f), half);
        I k = __builtin_convertvector(invln2 * x + bias, I);
        k = ipick(near, ipick(neg, isplat(-1), isplat(1)), k);
        k = ipick(reduce, k, isplat(0));
        const F tk = __builtin_convertvector(k, F);
        const F hi = x - tk * ln2_hi;
        const F lo = tk * ln2_lo;
        const F xr = hi - lo;
        const F c = (hi - xr) - lo;

        const F hfx = half * xr;
        const F hxs = xr * hfx;
        const F r1 =
            one + hxs * (splat(q_f[0]) +
                         hxs * (splat(q_f[1]) + hxs * (splat(q_f[2]) + hxs * (splat(q_f[3]) + hxs * splat(q_f[4])))));
        const F t = splat(3.0f) - r1 * hfx;
        const F e = hxs * ((r1 - t) / (splat(6.0f) - xr * t));

        const F r_zero = xr - (xr * e - hxs);
        const F e2 = (xr * (e - c) - c) - hxs;
        const F r_minus1 = half * (xr - e2) - half;
        const F r_plus1 = pick(xr < splat(-0.25f), splat(-2.0f) * (e2 - (xr + half)), one + splat(2.0f) * (xr - e2));
        const U scale = __builtin_convertvector(k, U) << 23;
        const F r_low = scaled(one - (e2 - xr), scale) - one;
        const I kc = ipick(k > isplat(0), k, isplat(1));
        const F pow_minus_k = as_float((isplat(0x7f) - kc) << 23);
        const F r_mid = scaled((one - pow_minus_k) - (e2 - xr), scale);
        const F r_high = scaled((xr - (e2 + pow_minus_k)) + one, scale);

        F m = pick(k < isplat(23), r_mid, r_high);
        m = pick(k <= isplat(-2), r_low, m);
        m = pick(k == isplat(1), r_plus1, m);
        m = pick(k == isplat(-1), r_minus1, m);
        m = pick(k == isplat(0), r_zero, m);
        m = pick(hx < isplat(0x33000000), x, m);
        m = pick(neg & (hx >= isplat(0x4195b844)), splat(-1.0f), m);

        F th = m / (m + splat(2.0f));
        const F sat = as_float((as_int(yv) & isplat(bits(-0.0f))) | isplat(bits(1.0f)));
        th = pick(saturated, sat, th);
        std::memcpy(out + i, &th, sizeof th);
    }
    for (; i < n; ++i)
        out[i] = fast_tanh(y[i]);
}

} // namespace

void tanh_block_narrow(const float *y, float *out, int n) { tanh_lanes<4>(y, out, n); }

#if defined(__x86_64__)
// Eight lanes; AVX2 without FMA, so that every operation rounds as in the four-lane build.
__attribute__((target("avx2"))) void tanh_block_wide(const float *y, float *out, int n) { tanh_lanes<8>(y, out, n); }

bool wide_lanes()
{
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}
#else
void tanh_block_wide(const float *y, float *out, int n) { tanh_lanes<4>(y, out, n); }

bool wide_lanes() { return false; }
#endif

void tanh_block(const float *y, float *out, int n)
{
    if (wide_lanes())
        tanh_block_wide(y, out, n);
    else
        tanh_block_narrow(y, out, n);
}

namespace {

void atanh_scalar(const float *z, float *out, int n)
{
    AtanhAtLimit const &limit = atanh_at_limit();
    for (int i = 0; i < n; ++i)
        out[i] = fast_atanh(z[i], limit);
}

#if defined(__x86_64__)
// The library's single-precision log: x = 2^k z, z in [0.699, 1.398), c_i near the middle of the
// i-th of 16 intervals; log x = k ln2 + log c_i + log1p(z / c_i - 1), the last a cubic.
alignas(32) constexpr double kLogInvC[16] = {
    0x1.661ec79f8f3bep+0, 0x1.571ed4aaf883dp+0, 0x1.49539f0f010bp+0,  0x1.3c995b0b80385p+0, 0x1.30d190c8864a5p+0,
    0x1.25e227b0b8eap+0,  0x1.1bb4a4a1a343fp+0, 0x1.12358f08ae5bap+0, 0x1.0953f419900a7p+0, 0x1p+0,
    0x1.e608cfd9a47acp-1, 0x1.ca4b31f026aap-1,  0x1.b2036576afce6p-1, 0x1.9c2d163a1aa2dp-1, 0x1.886e6037841edp-1,
    0x1.767dcf5534862p-1};
alignas(32) constexpr double kLogC[16] = {
    -0x1.57bf7808caadep-2, -0x1.2bef0a7c06ddbp-2, -0x1.01eae7f513a67p-2, -0x1.b31d8a68224e9p-3, -0x1.6574f0ac07758p-3,
    -0x1.1aa2bc79c81p-3,   -0x1.a4e76ce8c0e5ep-4, -0x1.1973c5a611cccp-4, -0x1.252f438e10c1ep-5, 0x0p+0,
    0x1.aa5aa5df25984p-5,  0x1.c5e53aa362eb4p-4,  0x1.526e57720db08p-3,  0x1.bc2860d22477p-3,   0x1.1058bc8a07ee1p-2,
    0x1.4043057b6ee09p-2};
constexpr double kLn2 = 0x1.62e42fefa39efp-1;
constexpr double kLogA0 = -0x1.00ea348b88334p-2, kLogA1 = 0x1.5575b0be00b6ap-2, kLogA2 = -0x1.ffffef20a4123p-2;

} // namespace

// The lanes, in the order of the library's fused multiply-adds (explicit, none left to the
// compiler). A four holding a value off the ordinary path (x not a positive normal float) goes
// through fast_atanh. x = 1 (z = 0, a message from an erased position) takes the interval whose
// c is 1, where r and so the log are exactly +0, as the library returns.
__attribute__((target("avx2,fma"))) void atanh_block_fused(const float *z, float *out, int n)
{
    const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
    const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
    const __m128i normal_span = _mm_set1_epi32(static_cast<int>(0x7effffffu ^ 0x80000000u));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 zv = _mm_loadu_ps(z + i);
        const __m128 x = _mm_div_ps(_mm_add_ps(one, zv), _mm_sub_ps(one, zv));
        const __m128i ix = _mm_castps_si128(x);
        // Unsigned ix - 2^23 > 0x7effffff: zero, subnormal, infinite, NaN or negative.
        const __m128i off = _mm_xor_si128(_mm_sub_epi32(ix, _mm_set1_epi32(0x00800000)), flip);
        if (_mm_movemask_epi8(_mm_cmpgt_epi32(off, normal_span)) != 0) {
            atanh_scalar(z + i, out + i, 4);
            continue;
        }
        const __m128i tmp = _mm_sub_epi32(ix, _mm_set1_epi32(0x3f330000));
        const __m128i index = _mm_and_si128(_mm_srli_epi32(tmp, 19), _mm_set1_epi32(15));
        const __m128i k = _mm_srai_epi32(tmp, 23);
        const __m128i iz = _mm_sub_epi32(ix, _mm_and_si128(tmp, _mm_set1_epi32(static_cast<int>(0xff800000u))));
        // The masked form, all lanes on: the plain one leaves its source register undefined.
        const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
        const __m256d invc = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), kLogInvC, index, all, 8);
        const __m256d logc = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), kLogC, index, all, 8);
        const __m256d r = _mm256_fmadd_pd(_mm256_cvtps_pd(_mm_castsi128_ps(iz)), invc, _mm256_set1_pd(-1.0));
        const __m256d y0 = _mm256_fmadd_pd(_mm256_cvtepi32_pd(k), _mm256_set1_pd(kLn2), logc);
        const __m256d r2 = _mm256_mul_pd(r, r);
        __m256d y = _mm256_fmadd_pd(r, _mm256_set1_pd(kLogA1), _mm256_set1_pd(kLogA2));
        y = _mm256_fmadd_pd(r2, _mm256_set1_pd(kLogA0), y);
        y = _mm256_fmadd_pd(r2, y, _mm256_add_pd(r, y0));
        _mm_storeu_ps(out + i, _mm_mul_ps(half, _mm256_cvtpd_ps(y)));
    }
    atanh_scalar(z + i, out + i, n - i);
}

bool fused_lanes()
{
    static const bool fused = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return fused;
}

namespace {

// Whether the lanes give fast_atanh's bits here: the processor has the instructions, and every
// probe agrees (values over all 16 table intervals, every exponent of the formula's range, and
// the limits).
bool probe_fused_lanes()
{
    if (!fused_lanes())
        return false;
    constexpr int kProbes = 4096;
    alignas(32) static float z[kProbes], lanes[kProbes], scalar[kProbes];
    std::uint32_t state = 12345u;
    for (int j = 0; j < kProbes; ++j) {
        state = state * 1664525u + 1013904223u;
        // Uniform in the float's bits over |z| < 1: every exponent down to 2^-24 and all fractions.
        const std::uint32_t bits = 0x33800000u + state % (0x3f800000u - 0x33800000u);
        std::memcpy(&z[j], &bits, 4);
        if (j & 1)
            z[j] = -z[j];
    }
    z[0] = kTanhLimit;
    z[1] = -kTanhLimit;
    z[2] = 0.0f;
    atanh_scalar(z, scalar, kProbes);
    atanh_block_fused(z, lanes, kProbes);
    return std::memcmp(lanes, scalar, sizeof lanes) == 0;
}
#endif

} // namespace

bool atanh_lanes()
{
#if defined(__x86_64__)
    static const bool exact = probe_fused_lanes();
    return exact;
#else
    return false;
#endif
}

#if !defined(__x86_64__)
void atanh_block_fused(const float *z, float *out, int n) { atanh_scalar(z, out, n); }

bool fused_lanes() { return false; }
#endif

void atanh_block(const float *z, float *out, int n)
{
    if (atanh_lanes())
        atanh_block_fused(z, out, n);
    else
        atanh_scalar(z, out, n);
}

} // namespace zelcore::decoder::kernels
