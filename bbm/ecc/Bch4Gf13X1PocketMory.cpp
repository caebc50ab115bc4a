/*
 * Encodes through one shared engine; the single-byte step is the same encoder run on a one-byte
 * message, so both follow one generator.
 */
#include "bbm/ecc/Bch4Gf13X1PocketMory.h"

#include "bbm/ecc/BinaryBch.h"

namespace {
const BinaryBch& Code() {
  static const BinaryBch code(BinaryBch::BchGenerator(13, 0x201B, 4, true));
  return code;
}
}  // namespace

void enc_reg(uint32_t length, const uint8_t* data, uint8_t* code) {
  Code().Encode(data, length, BinaryBch::BYTES_MSB_FIRST, code, POCKETMORY_BCH_BYTES,
                BinaryBch::MSB_FIRST_HIGH_FIRST);
}

void enc_mult(uint8_t f, uint8_t* step) { enc_reg(1, &f, step); }
