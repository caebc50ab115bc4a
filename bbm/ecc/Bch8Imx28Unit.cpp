#include "bbm/ecc/Bch8Imx28Unit.h"

#include "bbm/ecc/BinaryBchByteTable.h"

namespace {
// 0x115F914E07B0C138741C5C4FB23 without x^104.
constexpr BinaryBchByteTable<BCH8_IMX28_PARITY_BYTES> kCode(
    {0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13, 0x87, 0x41, 0xC5, 0xC4, 0xFB, 0x23});
}  // namespace

void Bch8Imx28UnitParity(const uint8_t* data, uint32_t length, uint8_t* parity) {
  kCode.Encode(data, length, true, parity);
  for (uint32_t q = 0; q < BCH8_IMX28_PARITY_BYTES; ++q) parity[q] = kCode.Reflect(parity[q]);
}
