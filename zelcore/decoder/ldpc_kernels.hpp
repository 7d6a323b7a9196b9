#pragma once
// The message kernels of belief propagation and reliability refinement: tanh and atanh through
// one exponential or logarithm each (the library functions cost about three times as much).
// Where a kernel's result is a known constant it returns that constant without the library
// call; the values are the very ones the full formula gives (the tests compare them over every
// float of those ranges), so decodes do not change.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zelcore::decoder::kernels {

inline constexpr float kTanhLimit = 0.999999f;

// From |y| = 9.5 on, expm1(2|y|) exceeds 2^27 (or is -1), so t / (t + 2) is exactly +-1.
inline constexpr float kTanhSaturation = 9.5f;

// The full formula: clamped to +-15 (tanh(15) is 1 in single precision); keeps NaN.
inline float tanh_formula(float y)
{
    y = std::clamp(y, -15.0f, 15.0f);
    const float t = std::expm1(2.0f * y);
    return t / (t + 2.0f);
}

inline float fast_tanh(float y)
{
    if (y >= kTanhSaturation)
        return 1.0f;
    if (y <= -kTanhSaturation)
        return -1.0f;
    return tanh_formula(y);
}

// fast_tanh over n values, four at a time: the library's single-precision expm1 (the classic
// argument reduction by ln 2 and rational approximation) written out branch-free, every path
// computed and the right one selected per lane, so that each result has the very bits of
// fast_tanh (compared over all 2^32 floats once; the tests cover a stride and every path's
// edges). Needs IEEE single-precision arithmetic without contraction into fused multiply-adds.
// A block holding a NaN goes through fast_tanh itself.
inline void tanh_block(const float *y, float *out, int n)
{
    typedef float F4 __attribute__((vector_size(16)));
    typedef std::int32_t I4 __attribute__((vector_size(16)));
    typedef std::uint32_t U4 __attribute__((vector_size(16)));
    auto bits = [](float v) {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        return static_cast<std::int32_t>(u);
    };
    auto splat = [](float v) { return F4{v, v, v, v}; };
    auto isplat = [](std::int32_t v) { return I4{v, v, v, v}; };
    auto as_float = [](I4 v) {
        F4 f;
        std::memcpy(&f, &v, 16);
        return f;
    };
    auto as_int = [](F4 v) {
        I4 i;
        std::memcpy(&i, &v, 16);
        return i;
    };
    auto pick = [&](I4 mask, F4 a, F4 b) { return as_float((mask & as_int(a)) | (~mask & as_int(b))); };
    auto ipick = [](I4 mask, I4 a, I4 b) { return (mask & a) | (~mask & b); };
    // Adds to a float's exponent field, in unsigned arithmetic (the lanes not selected may wrap).
    auto scaled = [&](F4 f, U4 add) {
        return as_float(__builtin_convertvector(__builtin_convertvector(as_int(f), U4) + add, I4));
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
    const F4 ln2_hi = splat(ln2_hi_f), ln2_lo = splat(ln2_lo_f), invln2 = splat(invln2_f);
    const F4 one = splat(1.0f), half = splat(0.5f);

    int i = 0;
    for (; i + 4 <= n; i += 4) {
        F4 yv;
        std::memcpy(&yv, y + i, 16);
        if (!(yv[0] == yv[0] && yv[1] == yv[1] && yv[2] == yv[2] && yv[3] == yv[3])) {
            for (int j = 0; j < 4; ++j)
                out[i + j] = fast_tanh(y[i + j]);
            continue;
        }
        // Saturated lanes take the path of 0, so that every lane's k stays small; their result
        // is replaced below.
        const I4 ay = as_int(yv) & isplat(0x7fffffff);
        const I4 saturated = ay >= isplat(bits(kTanhSaturation));
        const F4 x = pick(saturated, splat(0.0f), splat(2.0f) * yv);
        const I4 hx = as_int(x) & isplat(0x7fffffff);
        const I4 neg = as_int(x) < isplat(0);

        // Argument reduction: x = k ln2 + r, r = xr + c.
        const I4 reduce = hx > isplat(0x3eb17218);
        const I4 near = reduce & (hx < isplat(0x3F851592));
        const F4 bias = pick(neg, splat(-0.5f), half);
        I4 k = __builtin_convertvector(invln2 * x + bias, I4);
        k = ipick(near, ipick(neg, isplat(-1), isplat(1)), k);
        k = ipick(reduce, k, isplat(0));
        const F4 tk = __builtin_convertvector(k, F4);
        const F4 hi = x - tk * ln2_hi;
        const F4 lo = tk * ln2_lo;
        const F4 xr = hi - lo;
        const F4 c = (hi - xr) - lo;

        const F4 hfx = half * xr;
        const F4 hxs = xr * hfx;
        const F4 r1 =
            one + hxs * (splat(q_f[0]) +
                         hxs * (splat(q_f[1]) + hxs * (splat(q_f[2]) + hxs * (splat(q_f[3]) + hxs * splat(q_f[4])))));
        const F4 t = splat(3.0f) - r1 * hfx;
        const F4 e = hxs * ((r1 - t) / (splat(6.0f) - xr * t));

        const F4 r_zero = xr - (xr * e - hxs);
        const F4 e2 = (xr * (e - c) - c) - hxs;
        const F4 r_minus1 = half * (xr - e2) - half;
        const F4 r_plus1 = pick(xr < splat(-0.25f), splat(-2.0f) * (e2 - (xr + half)), one + splat(2.0f) * (xr - e2));
        const U4 scale = __builtin_convertvector(k, U4) << 23;
        const F4 r_low = scaled(one - (e2 - xr), scale) - one;
        const I4 kc = ipick(k > isplat(0), k, isplat(1));
        const F4 pow_minus_k = as_float((isplat(0x7f) - kc) << 23);
        const F4 r_mid = scaled((one - pow_minus_k) - (e2 - xr), scale);
        const F4 r_high = scaled((xr - (e2 + pow_minus_k)) + one, scale);

        F4 m = pick(k < isplat(23), r_mid, r_high);
        m = pick(k <= isplat(-2), r_low, m);
        m = pick(k == isplat(1), r_plus1, m);
        m = pick(k == isplat(-1), r_minus1, m);
        m = pick(k == isplat(0), r_zero, m);
        m = pick(hx < isplat(0x33000000), x, m);
        m = pick(neg & (hx >= isplat(0x4195b844)), splat(-1.0f), m);

        F4 th = m / (m + splat(2.0f));
        const F4 sat = as_float((as_int(yv) & isplat(bits(-0.0f))) | isplat(bits(1.0f)));
        th = pick(saturated, sat, th);
        std::memcpy(out + i, &th, 16);
    }
    for (; i < n; ++i)
        out[i] = fast_tanh(y[i]);
}

// For |z| <= kTanhLimit.
inline float atanh_formula(float z) { return 0.5f * std::log((1.0f + z) / (1.0f - z)); }

// atanh at +-kTanhLimit, where every saturated check message lands; computed at run time by the
// same formula (a constant folded by the compiler might round differently from the library).
struct AtanhAtLimit
{
    float plus, minus;
    AtanhAtLimit()
    {
        volatile float z = kTanhLimit;
        plus = atanh_formula(z);
        minus = atanh_formula(-z);
    }
};

inline AtanhAtLimit const &atanh_at_limit()
{
    static const AtanhAtLimit v;
    return v;
}

inline float fast_atanh(float z, AtanhAtLimit const &limit)
{
    if (z == kTanhLimit)
        return limit.plus;
    if (z == -kTanhLimit)
        return limit.minus;
    return atanh_formula(z);
}

} // namespace zelcore::decoder::kernels
