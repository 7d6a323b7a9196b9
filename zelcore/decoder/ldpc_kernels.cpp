// The lane kernels of tanh_block: one template, built four lanes wide for every processor and
// eight lanes wide for those with 256-bit integer vectors.
#include "zelcore/decoder/ldpc_kernels.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

} // namespace zelcore::decoder::kernels
