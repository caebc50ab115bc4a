/*
 * Divides the data into one register in two runs, the pairs first and the rest backwards, then
 * stores the remainder from x^0 up. The runs cannot be swapped, since bytes fed earlier stand for
 * higher coefficients.
 */
#include "bbm/ecc/Bch8Gf13PairsLsb515.h"

#include "bbm/ecc/BinaryBch.h"

namespace {
constexpr uint32_t kPairedBytes = 512;
constexpr uint32_t kParityBytes = 13;

const BinaryBch& Code() {
  static const uint8_t kGenerator[kParityBytes] = {0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13,
                                                   0x87, 0x41, 0xC5, 0xC4, 0xFB, 0x23};
  static const BinaryBch code(BinaryBch::FromBytesMsbFirst(kGenerator, 8 * kParityBytes));
  return code;
}
}  // namespace

void Bch8Gf13PairsLsb515(const uint8_t* data, uint8_t* parity, uint32_t length) {
  const BinaryBch& code = Code();
  // A short odd length, say 5, pairs 4 bytes and leaves byte 4 to the loop.
  const uint32_t pairBytes = length < kPairedBytes ? length & ~1u : kPairedBytes;
  BinaryBch::Register r;
  BinaryBch::Clear(r);
  code.Update(r, data, pairBytes, {2, true, false});
  for (uint32_t i = length; i > pairBytes; --i) code.Update(r, data + i - 1, 1, BinaryBch::BYTES_LSB_FIRST);
  code.Store(r, parity, kParityBytes, {true, false, 0, 0, 0, BinaryBch::BYTES_LSB_FIRST});
}
