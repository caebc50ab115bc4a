/*
 * Turns line parities into three code layouts that differ in length, inversion and byte order.
 * LineParities collects the set-side and clear-side words, and the public routines only pack them.
 */
#include "bbm/ecc/HammingMtkSpare.h"

#include "bbm/ecc/HammingParity.h"

namespace {

// P and P' over `bits` position bits of `count` bytes.
void LineParities(const uint8_t* data, uint32_t count, uint32_t bits, uint32_t& p, uint32_t& pp) {
  const HammingParities h = HammingBytesParities(data, count);
  p = pp = 0;
  for (uint32_t k = 0; k < bits; ++k) {
    p |= h.SetSideGet(k) << k;
    pp |= h.ClearSideGet(k) << k;
  }
}

}  // namespace

const uint8_t (&XORTable)[256] = kByteParity;

void GetECCVal(const uint8_t* data, uint8_t* ecc) {
  uint32_t p = 0, pp = 0;
  LineParities(data, 512, 12, p, pp);
  ecc[0] = static_cast<uint8_t>(pp);
  ecc[1] = static_cast<uint8_t>(pp >> 8);
  ecc[2] = static_cast<uint8_t>(p);
  ecc[3] = static_cast<uint8_t>(p >> 8);
}

void make_ecc_256_ECC2(uint8_t* ecc, const uint8_t* data) {
  uint32_t p = 0, pp = 0;
  LineParities(data, 256, 11, p, pp);
  // The masks drop the high ones made by the complement, so bits 11 and 23 stay 0: all-0xFF data
  // gives 7F F7 FF.
  const uint32_t v = (~pp & 0x7FFu) << 12 | (~p & 0x7FFu);
  ecc[0] = static_cast<uint8_t>(v >> 16);
  ecc[1] = static_cast<uint8_t>(v >> 8);
  ecc[2] = static_cast<uint8_t>(v);
}

void make_ecc_8_ECC2(uint8_t* ecc, const uint8_t* data) {
  uint32_t p = 0, pp = 0;
  // Eight bytes reach only positions 0..63, so bit 6 of p is 0 and bit 6 of ecc[1] is always 1.
  LineParities(data, 8, 7, p, pp);
  ecc[0] = static_cast<uint8_t>(~pp & 0x7Fu);
  ecc[1] = static_cast<uint8_t>(~p & 0x7Fu);
}
