/*
 * Runs 32-bit words through the CRC engine's shared table.
 */
#include "bbm/ecc/Crc32WordDruv.h"

#include "bbm/ecc/Crc.h"

uint32_t Crc32WordDruv(const uint32_t* words, uint32_t count) {
  if (count == 0) return 0;
  const uint32_t* t = Crc32MsbFirstTableGet();
  uint32_t c = ~words[0];
  for (uint32_t i = 1; i < count; ++i) {
    // The register is stepped before each word is XORed in, so the last word itself is never
    // stepped.
    for (int k = 0; k < 4; ++k) c = t[c & 0xFF] ^ (c >> 8);
    c ^= words[i];
  }
  return ~c;
}
