#include "bbm/ecc/Bch8Imx28Unit.h"

#include "bbm/ecc/BinaryBch.h"

namespace {
const BinaryBch& Code() {
  static const BinaryBch code(BinaryBch::BchGenerator(13, 0x201B, 8));
  return code;
}
// x^103 first, into bit 0 of byte 0: the bytes filled from bit 0 up.
constexpr BinaryBch::Form kParityLsbFirst = {false, false, 0, 0, 0, BinaryBch::BYTES_LSB_FIRST};
}  // namespace

void Bch8Imx28UnitParity(const uint8_t* data, uint32_t length, uint8_t* parity) {
  Code().Encode(data, length, BinaryBch::BYTES_LSB_FIRST, parity, BCH8_IMX28_PARITY_BYTES, kParityLsbFirst);
}
