/*
 * Stores the set-side and clear-side address parities of a sector as one inverted 24-bit number.
 */
#include "bbm/ecc/Hamming3ByteXilinx512.h"

#include "bbm/ecc/HammingParity.h"

void Hamming3ByteXilinx512(const uint8_t* data, uint8_t* ecc) {
  const HammingParities h = HammingBytesParities(data, 512);
  uint32_t v = 0;
  for (uint32_t j = 0; j < 12; ++j) v |= h.SetSideGet(j) << j | h.ClearSideGet(j) << (12 + j);
  // Bits 24..31 become 1 too, but no stored byte takes them.
  v = ~v;
  ecc[0] = static_cast<uint8_t>(v);
  ecc[1] = static_cast<uint8_t>(v >> 8);
  ecc[2] = static_cast<uint8_t>(v >> 16);
}
