// Line and column parities of a block of bytes from the bit addresses, for
// checking the Hamming codes: data bit k of byte i has the address 8i + k
// (hamref), or an address of the code's own bus order (hammingref).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace hamref {

// n bytes drawn from the seed.
inline std::vector<uint8_t> RandomBlock(uint32_t seed, size_t n = 512) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> d(n);
  for (uint8_t& b : d) b = static_cast<uint8_t>(rng());
  return d;
}

// P[j] / Q[j]: parity of the data bits whose address has bit j set / clear.
struct Parities {
  int P[13] = {}, Q[13] = {};
};

inline Parities Of(const uint8_t* d, size_t n) {
  Parities p;
  for (size_t i = 0; i < n; ++i)
    for (int k = 0; k < 8; ++k) {
      if (!(d[i] >> k & 1)) continue;
      const uint32_t a = static_cast<uint32_t>(8 * i + k);
      for (int j = 0; j < 13; ++j) (a >> j & 1 ? p.P[j] : p.Q[j]) ^= 1;
    }
  return p;
}
inline Parities Of(const std::vector<uint8_t>& d) { return Of(d.data(), d.size()); }

// The Xilinx controller's code: NOT (Q << 12 | P), low byte first.
inline std::vector<uint8_t> Xilinx(const uint8_t* d) {
  const Parities p = Of(d, 512);
  uint32_t v = 0;
  for (int j = 0; j < 12; ++j) v |= static_cast<uint32_t>(p.P[j]) << j | static_cast<uint32_t>(p.Q[j]) << (12 + j);
  v = ~v & 0xFFFFFF;
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)};
}

// The SmartMedia-layout code, inverted: bit 7 first, byte 0 = P6 Q6 P5 Q5
// P4 Q4 P3 Q3, byte 1 = P10 Q10 .. P7 Q7, byte 2 = P2 Q2 P1 Q1 P0 Q0 P11 Q11.
inline std::vector<uint8_t> SmartMediaInverted(const uint8_t* d) {
  const Parities p = Of(d, 512);
  auto pq = [&](int j) { return p.P[j] << 1 | p.Q[j]; };
  return {static_cast<uint8_t>(~(pq(6) << 6 | pq(5) << 4 | pq(4) << 2 | pq(3))),
          static_cast<uint8_t>(~(pq(10) << 6 | pq(9) << 4 | pq(8) << 2 | pq(7))),
          static_cast<uint8_t>(~(pq(2) << 6 | pq(1) << 4 | pq(0) << 2 | pq(11)))};
}

// The ST-style code of a 512-byte unit, not inverted: LP(2j) / LP(2j+1)
// over the bytes of odd parity whose index bit j is 0 / 1, CP from the XOR
// of all bytes; byte 0 = LP7..LP0, byte 1 = LP15..LP8, byte 2 = CP5..CP0
// then LP17 LP16.
inline std::vector<uint8_t> Stm512(const uint8_t* u) {
  uint32_t lp = 0;
  uint8_t x = 0;
  for (uint32_t i = 0; i < 512; ++i) {
    x ^= u[i];
    int par = 0;
    for (int b = 0; b < 8; ++b) par ^= u[i] >> b & 1;
    if (!par) continue;
    for (int j = 0; j < 9; ++j) lp ^= 1u << (2 * j + (i >> j & 1));
  }
  auto par = [x](uint8_t mask) {
    int p = 0;
    for (int b = 0; b < 8; ++b) p ^= (x & mask) >> b & 1;
    return p;
  };
  const uint32_t cp = par(0x55) | par(0xAA) << 1 | par(0x33) << 2 | par(0xCC) << 3 | par(0x0F) << 4 | par(0xF0) << 5;
  return {static_cast<uint8_t>(lp), static_cast<uint8_t>(lp >> 8), static_cast<uint8_t>(lp >> 16 | cp << 2)};
}

}  // namespace hamref

namespace hammingref {

struct Parities {
  uint32_t H = 0;  // bit m: the data bits whose address has bit m set
  uint32_t L = 0;  // bit m: those with bit m clear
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

}  // namespace hammingref
