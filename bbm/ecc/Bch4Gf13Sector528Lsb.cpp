/*
 * Encodes a sector in place, through a local buffer that lets the last parity byte be merged.
 */
#include "bbm/ecc/Bch4Gf13Sector528Lsb.h"

#include "bbm/ecc/BinaryBch.h"

namespace {
const BinaryBch& Code() {
  static const BinaryBch code(BinaryBch::BchGenerator(13, 0x201B, 4));
  return code;
}
constexpr BinaryBch::Form kParityLsbFirst = {false, false, 0, 0, 0, BinaryBch::BYTES_LSB_FIRST};
}  // namespace

void make_ecc_512_4bit_v31(uint8_t* sector) {
  uint8_t parity[7];
  Code().Encode(sector, BCH4_V31_MESSAGE_BYTES, BinaryBch::BYTES_LSB_FIRST, parity, sizeof parity, kParityLsbFirst);
  uint8_t* out = sector + BCH4_V31_MESSAGE_BYTES;
  for (int i = 0; i < 6; ++i) out[i] = parity[i];
  // With 0xA5 already in the sector and 0x0C computed, the byte becomes 0xAC.
  out[6] = static_cast<uint8_t>((out[6] & 0xF0) | (parity[6] & 0x0F));
}
