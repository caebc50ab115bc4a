#include "bbm/ecc/Bch4Gf13Sector.h"

#include "bbm/ecc/BinaryBchByteTable.h"

namespace {
// 0x14523043AB86AB without x^52, moved up by 4 to fill 56 bits.
constexpr BinaryBchByteTable<BCH4_GF13_PARITY_BYTES> kCode({0x45, 0x23, 0x04, 0x3A, 0xB8, 0x6A, 0xB0});
}  // namespace

void Bch4Gf13SectorParity(const uint8_t* data, uint32_t length, uint8_t* parity) {
  kCode.Encode(data, length, false, parity);
}
