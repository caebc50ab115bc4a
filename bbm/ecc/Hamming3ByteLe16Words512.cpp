/*
 * Packs line and column parity pairs of 256 words into 24 bits.
 */
#include "bbm/ecc/Hamming3ByteLe16Words512.h"

#include "bbm/ecc/HammingParity.h"

uint32_t Hamming3ByteLe16Words512(const uint8_t* sector) {
  const HammingParities h = HammingWordsParities(sector, 256, false);
  uint32_t r = 0;
  // Address bits 0..3 lie inside a word, so word index bits start at 4.
  for (uint32_t k = 0; k < 8; ++k) r |= h.ClearSideGet(4 + k) << (2 * k) | h.SetSideGet(4 + k) << (2 * k + 1);
  for (uint32_t j = 0; j < 4; ++j) r |= h.ClearSideGet(j) << (16 + 2 * j) | h.SetSideGet(j) << (17 + 2 * j);
  return ~r & 0xFFFFFFu;
}
