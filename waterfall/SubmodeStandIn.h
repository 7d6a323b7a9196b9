/*
 * Maps a submode number to its period in seconds and its bandwidth, and a sample count to a cycle
 * within the minute; an unknown submode throws.
 */
#pragma once
// The two submode figures the waterfall needs (occupied bandwidth and period cycle).
#include <stdexcept>
#include <string>

namespace wf_submode {
inline int periodSeconds(int submode)
{
    switch (submode) {
    case 0: return 15;
    case 1: return 10;
    case 2: return 6;
    case 4: return 30;
    case 8: return 4;
    }
    throw std::runtime_error("Invalid ZEL submode " + std::to_string(submode));
}

inline int bandwidth(int submode)
{
    switch (submode) {
    case 0: return 50;
    case 1: return 80;
    case 2: return 160;
    case 4: return 25;
    case 8: return 250;
    }
    throw std::runtime_error("Invalid ZEL submode " + std::to_string(submode));
}

inline int computeCycleForDecode(int submode, int k)
{
    // For submode 0, n is 180000, so k = 400000 falls in cycle 2.
    int const n = periodSeconds(submode) * 12000;
    return (k / n) % (720000 / n);
}
} // namespace wf_submode
