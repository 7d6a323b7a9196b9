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
