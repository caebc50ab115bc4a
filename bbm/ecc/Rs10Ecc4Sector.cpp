#include "bbm/ecc/Rs10Ecc4Sector.h"

#include "bbm/ecc/ReedSolomon.h"

namespace {

constexpr uint32_t kParity = 8;
constexpr uint32_t kSymbolBits = 10;

const ReedSolomon& Code() {
  static const ReedSolomon rs(10, 0x409, kParity, 1);
  return rs;
}

// r[0] = r_7 (the coefficient of x^7) .. r[7] = r_0.
void Divide(const uint8_t* data, uint32_t length, uint8_t flip, uint16_t (&r)[kParity]) {
  const ReedSolomon& rs = Code();
  for (uint32_t i = 0; i < length; ++i) rs.SymbolPush(r, static_cast<uint8_t>(data[i] ^ flip));
}

// symbols[0] at bits 0..9 of the 80-bit little-endian stream, and so on.
void Pack(const uint16_t* symbols, uint8_t flip, uint8_t* ecc) {
  for (uint32_t k = 0; k < RS10_ECC4_BYTES; ++k) ecc[k] = 0;
  for (uint32_t i = 0; i < kParity; ++i)
    for (uint32_t b = 0; b < kSymbolBits; ++b)
      if (symbols[i] >> b & 1) {
        const uint32_t at = kSymbolBits * i + b;
        ecc[at / 8] = static_cast<uint8_t>(ecc[at / 8] | 1u << (at % 8));
      }
  for (uint32_t k = 0; k < RS10_ECC4_BYTES; ++k) ecc[k] = static_cast<uint8_t>(ecc[k] ^ flip);
}

}  // namespace

void Rs10Ecc4Parity(const uint8_t* data, uint32_t length, uint8_t* ecc) {
  uint16_t r[kParity] = {};
  Divide(data, length, 0, r);
  uint16_t low_first[kParity];
  for (uint32_t i = 0; i < kParity; ++i) low_first[i] = r[kParity - 1 - i];
  Pack(low_first, 0, ecc);
}

void PemdarRsEcc(const uint8_t* data, uint32_t length, uint8_t* ecc) {
  uint16_t r[kParity] = {};
  Divide(data, length, 0xFF, r);
  Pack(r, 0xFF, ecc);
}
