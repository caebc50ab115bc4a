// Parity of every byte value, for the table-driven Hamming codes.
#pragma once

#include <array>
#include <cstdint>

namespace bitparity {

constexpr std::array<uint8_t, 256> TableMake() {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    int p = 0;
    for (int j = 0; j < 8; ++j) p ^= (b >> j) & 1;
    t[b] = static_cast<uint8_t>(p);
  }
  return t;
}

// 1 when the byte has an odd number of set bits.
inline constexpr std::array<uint8_t, 256> kByteParity = TableMake();

}  // namespace bitparity
