/*
 * Encodes data of the caller's length in one call to an engine built on first use and kept for
 * later calls.
 */
#include "bbm/ecc/Bch4Gf13Sector.h"

#include "bbm/ecc/BinaryBch.h"

namespace {
const BinaryBch& Code() {
  static const BinaryBch code(BinaryBch::BchGenerator(13, 0x201B, 4));
  return code;
}
}  // namespace

void Bch4Gf13SectorParity(const uint8_t* data, uint32_t length, uint8_t* parity) {
  Code().Encode(data, length, BinaryBch::BYTES_MSB_FIRST, parity, BCH4_GF13_PARITY_BYTES,
                BinaryBch::MSB_FIRST_HIGH_FIRST);
}
