// The ICERA codes from their definitions, for the code tests and for the
// readers of the scheme tests: the header checksum, the 2-byte fragment
// code and the 4-bit BCH fragment parity by its bit-serial division.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace iceraref {

// Per group of four bytes b1 x 65536 + b0 x 256 + b2, OR-folded, inverted.
inline uint32_t Checksum(const uint8_t* b, size_t length) {
  uint64_t sum = 0;
  for (size_t i = 0; i + 4 <= length; i += 4) sum += b[i + 1] * 65536ull + b[i] * 256ull + b[i + 2];
  uint32_t s = static_cast<uint32_t>(sum);
  while (s > 0xFFFF) s = (s & 0xFFFF) | (s >> 16);
  return ~s;
}

// P the exclusive-or of the positions of the bytes of odd weight, x the
// exclusive-or of all bytes, four check bits of x (whole groups of four).
inline uint16_t FragmentCode(const uint8_t* b, size_t length) {
  uint32_t p = 0, x = 0;
  for (size_t i = 0; i < length / 4 * 4; ++i) {
    if (__builtin_popcount(b[i]) & 1) p ^= static_cast<uint32_t>(i);
    x ^= b[i];
  }
  auto a = [&](int k) { return x >> k & 1u; };
  const uint32_t c0 = a(0) ^ a(1) ^ a(5) ^ a(6) ^ a(7), c1 = a(1) ^ a(3) ^ a(4) ^ a(7),
                 c2 = a(0) ^ a(1) ^ a(2) ^ a(4) ^ a(6), c3 = a(0) ^ a(2) ^ a(3) ^ a(5);
  return static_cast<uint16_t>(c0 | c1 << 1 | c2 << 2 | c3 << 3 | p << 4);
}

// Bytes in order, each from bit 0, at most 8139 bits: f = R0 ^ d, R >>= 1,
// and the reversed generator on a one out.
inline uint64_t BchRegister(const uint8_t* b, size_t length) {
  uint64_t r = 0;
  uint32_t taken = 0;
  for (size_t i = 0; i < length; ++i)
    for (int k = 0; k < 8 && taken < 8139; ++k, ++taken) {
      const uint64_t f = (r ^ (b[i] >> k)) & 1u;
      r >>= 1;
      if (f) r ^= 0x974798D860000ull;
    }
  return r;
}

inline std::vector<uint8_t> LittleEndian64(uint64_t r) {
  std::vector<uint8_t> v(8);
  for (int i = 0; i < 8; ++i) v[i] = static_cast<uint8_t>(r >> (8 * i));
  return v;
}

}  // namespace iceraref
