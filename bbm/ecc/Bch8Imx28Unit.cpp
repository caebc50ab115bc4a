/*
 * Computes BCH-8 parities through one shared engine, built on first use. The spare layout copies
 * each sector into a local 512-byte buffer and hands it to the same unit encoder.
 */
#include "bbm/ecc/Bch8Imx28Unit.h"

#include <cstring>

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

void Bch8Qx3315eSpareSet(const uint8_t* main, uint32_t main_bytes, uint8_t* spare, uint32_t spare_bytes) {
  constexpr uint32_t kSector = 512;
  constexpr uint32_t kFree = 12;
  const uint32_t sectors = (main_bytes + kSector - 1) / kSector;
  for (uint32_t i = 0; i < sectors; ++i) {
    // 64 bits keep a large sector index from wrapping the offset past the check; offsets only
    // grow, so the first misfit ends the loop.
    const uint64_t at = kFree + uint64_t{BCH8_IMX28_PARITY_BYTES} * i;
    if (at + BCH8_IMX28_PARITY_BYTES > spare_bytes) return;
    // Of 1000 main bytes, the second sector gets 488 and keeps 24 of 0xFF.
    const uint32_t have = main_bytes - kSector * i < kSector ? main_bytes - kSector * i : kSector;
    uint8_t sector[kSector];
    std::memset(sector, 0xFF, sizeof sector);
    std::memcpy(sector, main + kSector * i, have);
    Bch8Imx28UnitParity(sector, kSector, spare + at);
  }
}
