#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orbel {

// Nearest-neighbour sampling: target index i of `target` takes source index
// ⌊(i + ½) × source / target⌋, the source pixel under the target pixel's centre.
inline int nearestIndex(int i, int target, int source) {
  const int64_t v = (2 * int64_t{i} + 1) * source / (2 * int64_t{target});
  return static_cast<int>(std::clamp<int64_t>(v, 0, std::max(source - 1, 0)));
}

inline std::vector<int> nearestIndices(int target, int source) {
  std::vector<int> out(static_cast<size_t>(std::max(target, 0)));
  for (int i = 0; i < target; ++i) out[i] = nearestIndex(i, target, source);
  return out;
}

}  // namespace orbel
