// The line-and-column code of the fixed-layout schemes' management pages
// from its definition.
#pragma once

#include <cstdint>
#include <vector>

namespace toolsref {

// LP over the odd bytes' index bits (k < lines), CP over the XOR of all
// bytes, straight from the description.
inline uint32_t Code(const std::vector<uint8_t>& d) {
  const int lines = d.size() <= 4 ? 2 : 7;
  uint32_t lp = 0, cp = 0;
  uint8_t x = 0;
  for (size_t i = 0; i < d.size(); ++i) {
    x ^= d[i];
    if (!__builtin_parity(d[i])) continue;
    for (int k = 0; k < lines; ++k) lp ^= 1u << (2 * k + (i >> k & 1));
  }
  for (int b = 0; b < 8; ++b)
    if (x >> b & 1)
      for (int k = 0; k < 3; ++k) cp ^= 1u << (2 * k + (b >> k & 1));
  return lp | cp << 16;
}

}  // namespace toolsref
