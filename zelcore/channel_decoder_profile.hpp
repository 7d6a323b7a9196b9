#pragma once
// Compile-time parameter sets of the five submode channel decoders.
#include <cstdint>

namespace zelcore::decoder::data {

// Submode  : submode number carried in events (0 Normal, 1 Fast, 2 Turbo, 4 Slow, 8 Ultra);
//            the heard-list masks use bit 1 << Submode.
// MaskBit  : bit number of the submode in a decode request's submode mask.
// Costas   : Costas set (0 Normal, 1 the others).
// Nsps     : samples per symbol at 12000 samples/s.
// Period   : period in seconds.
// Ndown    : samples per symbol after downsampling.
// Ndd      : length of the period transform in symbols (NFFT1 = Nsps * Ndd).
// LagRange : half-width of the candidate lag search, in quarter-symbol steps.
// Delay    : start delay of a transmission after the period boundary, tenths of a second.
// Offset   : noise-baseline offset, tenths of a dB.
// P11, P12 : carried by the profile; nothing depends on them.
template <int Submode, int MaskBit, int Costas, int Nsps, int Period, int Ndown, int Ndd, int LagRange, int Delay,
          int Offset, int P11, int P12>
struct ModeProfile
{
    static constexpr int submode = Submode;
    static constexpr int mask_bit = MaskBit;
    static constexpr int costas_type = Costas;
    static constexpr int nsps = Nsps;
    static constexpr int period = Period;
    static constexpr int symbol_samples = Ndown; // P6
    static constexpr int ndd = Ndd;
    static constexpr int lag_range = LagRange;
    static constexpr int start_delay = Delay;
    static constexpr int baseline_offset = Offset;
    static constexpr int p11 = P11;
    static constexpr int p12 = P12;
};

using NormalProfile = ModeProfile<0, 0, 0, 1920, 15, 32, 100, 62, 5, 400, 64, 100>;
using FastProfile = ModeProfile<1, 1, 1, 1200, 10, 20, 100, 144, 2, 390, 8, 10>;
using TurboProfile = ModeProfile<2, 2, 1, 600, 6, 12, 120, 172, 1, 380, 6, 10>;
using SlowProfile = ModeProfile<4, 3, 1, 3840, 30, 32, 94, 32, 5, 420, 64, 100>;
using UltraProfile = ModeProfile<8, 4, 1, 384, 4, 12, 125, 250, 1, 360, 64, 100>;

} // namespace zelcore::decoder::data
