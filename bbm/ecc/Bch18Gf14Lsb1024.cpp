/*
 * Encodes a sector with a BinaryBch engine built on the first call and then reused; the 252
 * remainder bits round up to 32 parity bytes.
 */
#include "bbm/ecc/Bch18Gf14Lsb1024.h"

#include "bbm/ecc/BinaryBch.h"

namespace {
constexpr uint32_t kSectorBytes = 1024;
constexpr uint32_t kParityBytes = 32;

const BinaryBch& Code() {
  static const BinaryBch code(BinaryBch::BchGenerator(14, 0x402B, 18));
  return code;
}
}  // namespace

void Ecc_bch_1kIn_Out32Byte(const uint8_t* sector, uint8_t* parity) {
  Code().Encode(sector, kSectorBytes, BinaryBch::BYTES_LSB_FIRST, parity, kParityBytes,
                {false, false, 0, 0, 0, BinaryBch::BYTES_LSB_FIRST});
}
