/*
 * Packs the engine's parities into one word, clear and set sides alternating upwards from bit 0,
 * and inverts the whole at the end.
 */
#include "bbm/ecc/Hamming32SmartMediaWord.h"

#include "bbm/ecc/HammingParity.h"

namespace {
constexpr uint32_t kLineBits = 13;  // k = 0..12 fit above the six columns
}  // namespace

uint32_t DclEccGenerate(const uint8_t* data, uint32_t count) {
  const HammingParities h = HammingBytesParities(data, count);
  uint32_t code = 0;
  for (uint32_t m = 0; m < 3; ++m) code |= h.ClearSideGet(m) << (2 * m) | h.SetSideGet(m) << (2 * m + 1);
  // The last pair, k = 12, lands in bits 30 and 31 and fills the word.
  for (uint32_t k = 0; k < kLineBits; ++k)
    code |= h.ClearSideGet(3 + k) << (6 + 2 * k) | h.SetSideGet(3 + k) << (7 + 2 * k);
  return ~code;
}

// The code is already inverted, so it is stored as it stands: 0xFFFFFFFF gives FF FF FF.
void DclEccStore(uint32_t code, uint8_t* out) {
  out[0] = static_cast<uint8_t>(code >> 14);
  out[1] = static_cast<uint8_t>(code >> 6);
  out[2] = static_cast<uint8_t>(code << 2 | 3);
}
