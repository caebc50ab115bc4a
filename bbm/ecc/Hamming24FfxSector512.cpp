/*
 * Codes a buffer sector by sector, XORs the codes into one 24-bit value and stores it inverted.
 */
#include "bbm/ecc/Hamming24FfxSector512.h"

#include "bbm/ecc/HammingParity.h"

namespace {
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kAddressBits = 12;  // 3 bit-in-byte bits, 9 index bits
}  // namespace

uint32_t NANDCalcSwEcc(const uint8_t* data, uint32_t length) {
  uint32_t code = 0;
  // The code is linear: the folded sectors' codes add up.
  for (uint32_t at = 0; at < length; at += kSectorBytes) {
    // The last piece may be short: 700 bytes are coded as 512 and then 188, which count as indexes
    // 0..187.
    const uint32_t n = length - at < kSectorBytes ? length - at : kSectorBytes;
    const HammingParities h = HammingBytesParities(data + at, n);
    for (uint32_t i = 0; i < kAddressBits; ++i)
      code ^= h.SetSideGet(i) << i | h.ClearSideGet(i) << (kAddressBits + i);
  }
  return code;
}

void NANDCalcSwEccStore(uint32_t code, uint8_t* out) {
  // A sector with only bit 0 of byte 0 set has the code 0xFFF000 and is stored as FF 0F 00.
  out[0] = static_cast<uint8_t>(~code);
  out[1] = static_cast<uint8_t>(~(code >> 8));
  out[2] = static_cast<uint8_t>(~(code >> 16));
}
