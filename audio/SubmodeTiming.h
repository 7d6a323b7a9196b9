#pragma once
// The submode constants the modulator needs (samples per symbol at 12 kHz, start delay,
// period, tone spacing).
#include <stdexcept>
#include <string>

namespace audio::submode {
struct Timing
{
    int samplesForOneSymbol;
    int startDelayMS;
    int period;
};

inline const Timing &lookup(int submode)
{
    static constexpr Timing table[] = {
        {1920, 500, 15}, // 0 Normal
        {1200, 200, 10}, // 1 Fast
        {600, 100, 6},   // 2 Turbo
        {3840, 500, 30}, // 4 Slow
        {384, 100, 4},   // 8 Ultra
    };
    switch (submode) {
    case 0: return table[0];
    case 1: return table[1];
    case 2: return table[2];
    case 4: return table[3];
    case 8: return table[4];
    default: throw std::runtime_error("Invalid ZEL submode " + std::to_string(submode));
    }
}
inline int samplesForOneSymbol(int s) { return lookup(s).samplesForOneSymbol; }
inline int startDelayMS(int s) { return lookup(s).startDelayMS; }
inline int period(int s) { return lookup(s).period; }
inline double toneSpacing(int s) { return 12000.0 / lookup(s).samplesForOneSymbol; }
} // namespace audio::submode
