// The Reed-Solomon chunk code of the interleaved page, built from its
// definition in a field made here: GF(2^10) with x^10 + x^3 + 1, generator
// (x - a)...(x - a^8), the 518 message bytes in exchanged pairs, the eight
// parity symbols as 80 bits cut into five low-byte-first words.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/bbm/shared/GaloisFieldReference.h"

namespace rs10ref {

inline const gfref::Field& Field10() {
  static const gfref::Field f(10, 0x409);
  return f;
}

// (x - a^1) ... (x - a^8), coefficients from x^0 up.
inline std::vector<uint32_t> Generator() {
  const gfref::Field& f = Field10();
  std::vector<uint32_t> g = {1};
  for (uint32_t i = 1; i <= 8; ++i) {
    std::vector<uint32_t> next(g.size() + 1, 0);
    for (size_t k = 0; k < g.size(); ++k) {
      next[k + 1] ^= g[k];
      next[k] ^= f.Mul(g[k], f.alog[i]);
    }
    g = next;
  }
  return g;
}

inline std::vector<uint32_t> Symbols(const uint8_t* data, const uint8_t* spare6) {
  std::vector<uint8_t> b(data, data + 512);
  b.insert(b.end(), spare6, spare6 + 6);
  std::vector<uint32_t> s;
  for (size_t i = 0; i < b.size(); i += 2) {
    s.push_back(b[i + 1]);
    s.push_back(b[i]);
  }
  return s;
}

// m(x) x^8 mod g by long division, highest power first.
inline std::vector<uint32_t> Remainder(const std::vector<uint32_t>& msg) {
  const gfref::Field& f = Field10();
  static const std::vector<uint32_t> g = Generator();
  std::vector<uint32_t> work = msg;
  work.resize(msg.size() + 8, 0);
  for (size_t i = 0; i < msg.size(); ++i) {
    const uint32_t c = work[i];
    if (!c) continue;
    for (size_t k = 0; k <= 8; ++k) work[i + k] ^= f.Mul(c, g[8 - k]);
  }
  return std::vector<uint32_t>(work.end() - 8, work.end());
}

inline std::vector<uint8_t> Pack(const std::vector<uint32_t>& p) {
  std::vector<int> bits;
  for (uint32_t s : p)
    for (int b = 9; b >= 0; --b) bits.push_back(s >> b & 1);
  std::vector<uint8_t> out;
  for (int w = 0; w < 5; ++w) {
    uint32_t word = 0;
    for (int b = 0; b < 16; ++b) word = word << 1 | static_cast<uint32_t>(bits[16 * w + b]);
    out.push_back(static_cast<uint8_t>(word));
    out.push_back(static_cast<uint8_t>(word >> 8));
  }
  return out;
}

// The ten parity bytes of a chunk.
inline std::vector<uint8_t> ChunkParity(const uint8_t* data, const uint8_t* spare6) {
  return Pack(Remainder(Symbols(data, spare6)));
}

}  // namespace rs10ref
