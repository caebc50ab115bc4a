// The 512-byte line/column parity code of the GBBM line from its
// definition, one parity bit per pass: LP0..LP17 from bit 0 of byte 0 on,
// then CP0..CP5 (LP(2k) over the bytes whose index bit k is 0, LP(2k+1)
// over those with it 1; CP likewise over the bit numbers), not inverted.
#pragma once

#include <array>
#include <cstdint>

inline std::array<uint8_t, 3> Hamming512Reference(const uint8_t* d) {
  std::array<uint8_t, 3> c{};
  for (int p = 0; p < 24; ++p) {
    int parity = 0;
    for (int i = 0; i < 512; ++i)
      for (int j = 0; j < 8; ++j) {
        const int bit = d[i] >> j & 1;
        const bool in = p < 18 ? ((i >> (p / 2)) & 1) == (p & 1) : ((j >> ((p - 18) / 2)) & 1) == (p & 1);
        if (in) parity ^= bit;
      }
    c[p / 8] |= static_cast<uint8_t>(parity << (p % 8));
  }
  return c;
}

// The four-byte spare code of the GBBM v2.2 line: the inverted code, then
// F0 for an even and A0 for an odd number of set bits.
inline std::array<uint8_t, 4> Hamming512WithParityReference(const uint8_t* d) {
  const std::array<uint8_t, 3> c = Hamming512Reference(d);
  int parity = 0;
  for (int i = 0; i < 512; ++i) parity ^= __builtin_popcount(d[i]) & 1;
  return {static_cast<uint8_t>(~c[0]), static_cast<uint8_t>(~c[1]), static_cast<uint8_t>(~c[2]),
          static_cast<uint8_t>(parity ? 0xA0 : 0xF0)};
}
