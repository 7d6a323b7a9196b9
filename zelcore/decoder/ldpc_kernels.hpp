#pragma once
// The message kernels of belief propagation and reliability refinement: tanh and atanh through
// one exponential or logarithm each (the library functions cost about three times as much).
// Where a kernel's result is a known constant it returns that constant without the library
// call; the values are the very ones the full formula gives (the tests compare them over every
// float of those ranges), so decodes do not change.
#include <algorithm>
#include <cmath>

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

// fast_tanh over n values, several at a time: the library's single-precision expm1 (the classic
// argument reduction by ln 2 and rational approximation) written out branch-free, every path
// computed and the right one selected per lane, so that each result has the very bits of
// fast_tanh (compared over all 2^32 floats once, four and eight lanes wide; the tests cover a
// stride and every path's edges). Eight lanes where the processor has 256-bit integer vectors,
// else four (ldpc_kernels.cpp).
void tanh_block(const float *y, float *out, int n);

// The two widths by themselves, for the tests; tanh_block_wide only where wide_lanes().
void tanh_block_narrow(const float *y, float *out, int n);
void tanh_block_wide(const float *y, float *out, int n);
bool wide_lanes();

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

// fast_atanh over n values, four at a time where the processor has 256-bit vectors and fused
// multiply-add: the C library's single-precision log (16 reciprocals and their logs, a cubic in
// double precision), written out as the library's fused build computes it, so that each result
// has the very bits of fast_atanh. The lanes are taken only where a probe of values over every
// table interval and exponent gives the library's bits (atanh_lanes()); else, and for any four
// holding a value off the formula's ordinary path, fast_atanh itself.
void atanh_block(const float *z, float *out, int n);
bool atanh_lanes();

// The lanes by themselves, for the tests; only where fused_lanes().
void atanh_block_fused(const float *z, float *out, int n);
bool fused_lanes();

} // namespace zelcore::decoder::kernels
