#include "bbm/mediatek/MtkSpareLayout.h"

#include "bbm/ecc/HammingMtkSpare.h"
#include "bbm/ecc/Sum16Checksum.h"
#include "platform/byteorder.h"

void MtkSpareV1Set(uint8_t* page, uint32_t main_bytes, uint32_t spare_bytes, bool four, bool marker,
                   uint32_t marked, bool value_written, uint32_t value) {
  uint8_t* spare = page + main_bytes;
  if (marker) {
    if (four) {
      for (uint32_t i = 0; i < marked && i < 4; ++i) GetECCVal(page + 512 * i, spare + 16 * i + 8);
    } else {
      GetECCVal(page, spare);
    }
    if (value_written) StoreLE32(spare + (four ? 4 : 12), value);
    return;
  }
  if (four) {
    for (uint32_t i = 0; i < 4; ++i) GetECCVal(page + 512 * i, spare + 44 + 4 * i);
  } else {
    GetECCVal(page, spare + 8);
  }
  MtkSpareChecksumSet(spare, spare_bytes);
}

void MtkSpareV2Set(uint8_t* page, uint32_t main_bytes, bool four, bool marker, uint32_t marked) {
  uint8_t* spare = page + main_bytes;
  const uint32_t sectors = four ? (marker && marked < 4 ? marked : 4) : 1;
  for (uint32_t i = 0; i < sectors; ++i) {
    uint8_t* q = spare + (four ? 16 * i + 8 : 8);
    make_ecc_256_ECC2(q, page + 512 * i);
    make_ecc_256_ECC2(q + 3, page + 512 * i + 256);
    if (marker) make_ecc_8_ECC2(q + 6, q - 8);
  }
}
