// References for the Hamming-type sector codes, from their definition: each
// data bit has an address, and for every address bit m the parity of the
// data bits whose address has bit m set (H) and of those with bit m clear
// (L).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace hammingref {

struct Parities {
  uint32_t H = 0;  // bit m = H(m)
  uint32_t L = 0;  // bit m = L(m)
};

// `address(k, j)` = the address of bit j (0 = least significant) of byte k;
// addresses of `bits` bits.
inline Parities AddressParities(const uint8_t* data, size_t bytes, int bits,
                                const std::function<uint32_t(size_t, int)>& address) {
  Parities p;
  for (size_t k = 0; k < bytes; ++k)
    for (int j = 0; j < 8; ++j) {
      if (!(data[k] >> j & 1)) continue;
      const uint32_t a = address(k, j);
      for (int m = 0; m < bits; ++m) {
        if (a >> m & 1)
          p.H ^= 1u << m;
        else
          p.L ^= 1u << m;
      }
    }
  return p;
}

// The plain address: A = 8k + j.
inline Parities Plain(const uint8_t* data, size_t bytes, int bits) {
  return AddressParities(data, bytes, bits, [](size_t k, int j) { return static_cast<uint32_t>(8 * k + j); });
}

// The framework's 3-byte code of 512 bytes: line parities of the byte
// index bits (address bits 3..11), column parities of the bit number bits
// (address bits 0..2), L before H, inverted on request:
//   byte 0  H(6) L(6) H(5) L(5) H(4) L(4) H(3) L(3)   (bit 7 .. bit 0)
//   byte 1  H(10) L(10) H(9) L(9) H(8) L(8) H(7) L(7)
//   byte 2  H(2) L(2) H(1) L(1) H(0) L(0) H(11) L(11)
inline std::vector<uint8_t> Sector3Code(const uint8_t* data, bool invert) {
  const Parities p = Plain(data, 512, 12);
  auto pairAt = [&](int m) { return static_cast<uint32_t>((p.L >> m & 1) | (p.H >> m & 1) << 1); };
  std::vector<uint8_t> c(3, 0);
  for (int i = 0; i < 4; ++i) c[0] |= static_cast<uint8_t>(pairAt(3 + i) << (2 * i));
  for (int i = 0; i < 4; ++i) c[1] |= static_cast<uint8_t>(pairAt(7 + i) << (2 * i));
  c[2] = static_cast<uint8_t>(pairAt(11) | pairAt(0) << 2 | pairAt(1) << 4 | pairAt(2) << 6);
  if (invert)
    for (uint8_t& b : c) b = static_cast<uint8_t>(~b);
  return c;
}

}  // namespace hammingref
