/*
 * Builds a 3-byte parity code whose count of line pairs follows the unit size, while the column
 * pairs keep their place.
 */
#include "bbm/ecc/Hamming3ByteStm.h"

#include "bbm/ecc/HammingParity.h"

void HammingStmUnit(const uint8_t* unit, uint32_t size, uint8_t* ecc) {
  ecc[0] = ecc[1] = ecc[2] = 0;
  const uint32_t k = size == 128 ? 7 : size == 256 ? 8 : size == 512 ? 9 : 0;
  if (!k) return;
  const HammingParities h = HammingBytesParities(unit, size);
  uint32_t lp = 0;
  for (uint32_t j = 0; j < k; ++j) lp |= h.ClearSideGet(3 + j) << (2 * j) | h.SetSideGet(3 + j) << (2 * j + 1);
  uint32_t cp = 0;
  for (uint32_t m = 0; m < 3; ++m) cp |= h.ClearSideGet(m) << (2 * m) | h.SetSideGet(m) << (2 * m + 1);
  ecc[0] = static_cast<uint8_t>(lp);
  ecc[1] = static_cast<uint8_t>(lp >> 8);
  // Only 512 bytes give nine line pairs, whose bits 16 and 17 fill the space below cp.
  ecc[2] = static_cast<uint8_t>(lp >> 16 | cp << 2);
}
