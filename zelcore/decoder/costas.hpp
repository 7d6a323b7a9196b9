#pragma once
// The two Costas synchronisation array sets of the ZEL frame.
#include <array>

namespace zelcore::protocol {

// Set 0: the Normal submode; set 1: all other submodes.
enum CostasType : int { kCostasNormal = 0, kCostasOther = 1 };

using CostasArrays = std::array<std::array<int, 7>, 3>;

inline constexpr std::array<CostasArrays, 2> kCostas{{
    {{{4, 2, 5, 6, 1, 3, 0}, {4, 2, 5, 6, 1, 3, 0}, {4, 2, 5, 6, 1, 3, 0}}},
    {{{0, 6, 2, 3, 5, 4, 1}, {1, 5, 0, 2, 3, 6, 4}, {2, 5, 0, 6, 4, 1, 3}}},
}};

// The three arrays of set `type` (0 or 1; not checked).
inline const CostasArrays *costas(CostasType type) { return &kCostas[static_cast<int>(type)]; }

} // namespace zelcore::protocol
