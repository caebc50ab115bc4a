/*
 * Divides a fragment by the generator in a local register, then stores the remainder.
 */
#include "bbm/ecc/Bch4Gf13Poly25AfLsb.h"

#include "bbm/ecc/BinaryBch.h"

namespace {
const BinaryBch& Code() {
  static const BinaryBch code(BinaryBch::BchGenerator(13, 0x25AF, 4));
  return code;
}

// From x^51 down, each byte filled from bit 0: R's low bits first.
constexpr BinaryBch::Form kReversedLe = {false, false, 0, 0, 0, BinaryBch::BYTES_LSB_FIRST};
}  // namespace

void CalculateParity(const uint8_t* data, uint32_t length, uint8_t* parity) {
  // The product is formed in 64 bits, so a large length cannot wrap. 1018 bytes are 8144 bits and
  // are cut to 8139.
  const uint64_t bits = 8ull * length < BCH4_GF13_25AF_DATA_BITS ? 8ull * length : BCH4_GF13_25AF_DATA_BITS;
  BinaryBch::Register r;
  BinaryBch::Clear(r);
  Code().UpdateBits(r, data, bits, BinaryBch::BYTES_LSB_FIRST);
  Code().Store(r, parity, BCH4_GF13_25AF_PARITY_BYTES, kReversedLe);
}
