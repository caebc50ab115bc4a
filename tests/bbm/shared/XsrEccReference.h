// The XSR 3-byte page code from its definition, one data bit at a time:
// per address bit m the parity of the bits whose address has m set (H) and
// clear (L), twelve H L fields in the bus width's order, inverted.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace xsrref {

// The address of bit j of byte k.
using Address = std::function<uint32_t(uint32_t k, uint32_t j)>;
inline uint32_t Plain(uint32_t k, uint32_t j) { return 8 * k + j; }
// The sector read as big-endian 32-bit words.
inline uint32_t BigEndianWords(uint32_t k, uint32_t j) { return 32 * (k / 4) + 8 * (3 - k % 4) + j; }

// The inverted 24-bit value R.
inline uint32_t R(const uint8_t* d, bool bus16, const Address& address = Plain) {
  const int order8[12] = {2, 1, 0, 11, 10, 9, 8, 7, 6, 5, 4, 3};
  const int order16[12] = {3, 2, 1, 0, 11, 10, 9, 8, 7, 6, 5, 4};
  uint32_t h[12] = {}, l[12] = {};
  for (uint32_t k = 0; k < 512; ++k)
    for (uint32_t j = 0; j < 8; ++j) {
      if (!(d[k] >> j & 1)) continue;
      const uint32_t a = address(k, j);
      for (int m = 0; m < 12; ++m) (a >> m & 1 ? h[m] : l[m]) ^= 1;
    }
  uint32_t r = 0;
  for (int f = 0; f < 12; ++f) {
    const int m = (bus16 ? order16 : order8)[f];
    r = r << 2 | h[m] << 1 | l[m];
  }
  return ~r & 0xFFFFFF;
}

// The page-code bytes E0 E1 E2: R rotated right by four bits within 24.
inline std::array<uint8_t, 3> PageCode(const uint8_t* d, bool bus16) {
  const uint32_t r = R(d, bus16);
  const uint32_t rot = (r >> 4 | (r & 0xF) << 20) & 0xFFFFFF;
  return {static_cast<uint8_t>(rot), static_cast<uint8_t>(rot >> 8), static_cast<uint8_t>(rot >> 16)};
}

// R least significant byte first.
inline std::array<uint8_t, 3> LsbFirst(uint32_t r) {
  return {static_cast<uint8_t>(r), static_cast<uint8_t>(r >> 8), static_cast<uint8_t>(r >> 16)};
}

}  // namespace xsrref
