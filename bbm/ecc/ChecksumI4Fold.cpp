/*
 * Sums weighted bytes group by group, then folds and complements the total.
 */
#include "bbm/ecc/ChecksumI4Fold.h"

uint32_t CalculateChecksumI4(const uint8_t* data, uint32_t length) {
  uint32_t s = 0;
  // "abcd" sums to 0x626163, which folds to 0x6163 | 0x62 = 0x6163.
  for (uint32_t i = 0; i + 4 <= length; i += 4) s += data[i + 1] * 65536u + data[i] * 256u + data[i + 2];
  while (s >> 16) s = (s & 0xFFFFu) | (s >> 16);
  return ~s;
}
