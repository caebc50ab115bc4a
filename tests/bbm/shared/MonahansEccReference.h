// The PXA3xx 6-byte sector code computed parity by parity from its
// definition: the sector as 256 16-bit words (low byte first on an 8-bit
// bus, high byte first on a 16-bit bus), the even and the odd bit positions
// coded apart, 11 address bits each side.
#pragma once

#include <cstdint>
#include <vector>

namespace monref {

// P0/P1 for each half and address bit, straight from the definition.
inline std::vector<uint8_t> Code6(const std::vector<uint8_t>& s, int wordSize) {
  uint64_t v = 0;
  for (int h = 0; h < 2; ++h)
    for (int i = 0; i < 11; ++i) {
      int p0 = 0, p1 = 0;
      for (int w = 0; w < 256; ++w) {
        const int word = wordSize == 2 ? (s[2 * w] << 8 | s[2 * w + 1]) : (s[2 * w + 1] << 8 | s[2 * w]);
        for (int j = 0; j < 8; ++j) {
          const int bit = word >> (2 * j + h) & 1;
          const int a = 8 * w + j;
          if (a >> i & 1)
            p1 ^= bit;
          else
            p0 ^= bit;
        }
      }
      v |= static_cast<uint64_t>(p0) << (2 * i + h);
      v |= static_cast<uint64_t>(p1) << (22 + 2 * i + h);
    }
  std::vector<uint8_t> out(6);
  for (int k = 0; k < 6; ++k) out[k] = static_cast<uint8_t>(v >> (8 * k));
  return out;
}

}  // namespace monref
