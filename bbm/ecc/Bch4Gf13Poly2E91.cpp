/*
 * Computes the parity into a local eight-byte buffer, then copies out as many bytes as the caller
 * asks for.
 */
#include "bbm/ecc/Bch4Gf13Poly2E91.h"

#include "bbm/ecc/BinaryBch.h"

namespace {
const BinaryBch& Code() {
  static const uint16_t kTerms[] = {52, 49, 48, 47, 40, 39, 37, 32, 27, 25, 24, 23, 22,
                                    20, 19, 17, 13, 11, 10, 8,  7,  3,  2,  1,  0};
  static const BinaryBch code(BinaryBch::FromTerms(kTerms, sizeof kTerms / sizeof kTerms[0]));
  return code;
}
}  // namespace

void BCH_4bits_m13(const uint8_t* data, uint8_t* parity, uint32_t data_len, uint32_t parity_len) {
  const BinaryBch& code = Code();
  BinaryBch::Register r;
  BinaryBch::Clear(r);
  code.Update(r, data, data_len, BinaryBch::BYTES_MSB_FIRST);
  uint8_t out[8];
  code.Store(r, out, sizeof out, BinaryBch::MSB_FIRST_HIGH_FIRST);
  // A parity_len of 7 is enough for all 52 bits; with more than 8, the bytes from parity[8] on
  // keep their values.
  for (uint32_t k = 0; k < parity_len && k < sizeof out; ++k) parity[k] = out[k];
}
