// The controller's sector codes bit by bit from their definition, for tests
// that check codes and pages carrying them.
#pragma once

#include <cstdint>
#include <vector>

namespace nfcref {

// Every data bit of byte i, position p, is XORed into the parity of each
// group it belongs to; the result inverted. `lineBits` index bits 1.. form
// the first pairs, then the three position pairs, then index bit 0.
inline uint32_t Code(const uint8_t* d, uint32_t count, uint32_t lineBits) {
  std::vector<uint32_t> parity(2 * lineBits + 8, 0);
  for (uint32_t i = 0; i < count; ++i)
    for (uint32_t p = 0; p < 8; ++p) {
      const uint32_t bit = (d[i] >> p) & 1u;
      for (uint32_t k = 0; k < lineBits; ++k) parity[2 * k + ((i >> (k + 1)) & 1u)] ^= bit;
      for (uint32_t j = 0; j < 3; ++j) parity[2 * lineBits + 2 * j + ((p >> j) & 1u)] ^= bit;
      parity[2 * lineBits + 6 + (i & 1u)] ^= bit;
    }
  uint32_t r = 0;
  for (uint32_t b = 0; b < parity.size(); ++b) r |= (1u ^ parity[b]) << b;
  return r;
}
inline uint32_t Sector(const uint8_t* d) { return Code(d, 512, 8); }
inline uint32_t Spare(const uint8_t* d) { return Code(d, 3, 1); }

}  // namespace nfcref
