#pragma once
// Frames, their codewords and noisy soft bits, for tests and benchmarks of the LDPC back end.
#include "zelcore/decoder/costas.hpp"
#include "zelcore/decoder/ldpc.hpp"
#include "zelcore/legacy_encode.hpp"

#include <random>
#include <string>

namespace ldpctest {

namespace zd = zelcore::decoder;

inline std::string random_frame(std::mt19937 &rng)
{
    std::string f(12, '0');
    for (char &c : f)
        c = zd::kFrameAlphabet[rng() % 64];
    return f;
}

// The codeword of a frame, rebuilt from its tones (parity 7..35, message 43..71).
inline zd::CodewordBits codeword_of(std::string const &frame, int type)
{
    int tones[79];
    zelcore::legacy_encode(type, *zelcore::protocol::costas(zelcore::protocol::kCostasNormal), frame.c_str(), tones);
    zd::CodewordBits cw{};
    for (int j = 0; j < 29; ++j)
        for (int i = 0; i < 3; ++i) {
            cw[3 * j + i] = static_cast<std::int8_t>((tones[7 + j] >> (2 - i)) & 1);
            cw[87 + 3 * j + i] = static_cast<std::int8_t>((tones[43 + j] >> (2 - i)) & 1);
        }
    return cw;
}

// BPSK over Gaussian noise of deviation sigma, as log-likelihood ratios.
inline zd::Llr noisy_llr(zd::CodewordBits const &cw, float sigma, std::mt19937 &rng)
{
    std::normal_distribution<float> noise(0.0f, sigma);
    zd::Llr l{};
    for (int b = 0; b < 174; ++b)
        l[b] = 2.0f * ((cw[b] ? 1.0f : -1.0f) + noise(rng)) / (sigma * sigma);
    return l;
}

} // namespace ldpctest
