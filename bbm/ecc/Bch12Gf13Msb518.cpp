/*
 * Encodes one chunk in a single call to a BinaryBch engine that the first call builds and later
 * calls share.
 */
#include "bbm/ecc/Bch12Gf13Msb518.h"

#include "bbm/ecc/BinaryBch.h"

namespace {
const BinaryBch& Code() {
  static const BinaryBch code(BinaryBch::BchGenerator(13, 0x201B, 12));
  return code;
}
}  // namespace

void Bch12Parity(const uint8_t* message, uint8_t* parity) {
  Code().Encode(message, BCH12_MESSAGE_BYTES, BinaryBch::BYTES_MSB_FIRST, parity, BCH12_PARITY_BYTES,
                BinaryBch::MSB_FIRST_HIGH_FIRST);
}
