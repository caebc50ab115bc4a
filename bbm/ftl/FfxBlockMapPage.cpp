#include "bbm/ftl/FfxBlockMapPage.h"

#include <cstring>

#include "bbm/ecc/WordParityBit.h"
#include "platform/byteorder.h"

namespace {

const char kParityPositionText[] = "parity bit location invalid";
const uint8_t kSignature[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};

}  // namespace

uint32_t FfxBlockMapPage::BlockSizeCodeGet(uint32_t block_bytes) {
  for (uint32_t code = 15; code <= 21; ++code)
    if (block_bytes == (1u << code)) return code;
  return block_bytes;
}

void FfxBlockMapPage::InsertParityBit(FlashProgAPI* api, uint16_t& value, int mode, int position) {
  if (!ParityBitInsert(value, mode == kOddParity, position))
    api->ExceptionThrow(ERR_ALG, __LINE__, __FILE__, kParityPositionText);
}

void FfxBlockMapPage::InsertParityBit(FlashProgAPI* api, uint32_t& value, int mode, int position) {
  if (!ParityBitInsert(value, mode == kOddParity, position))
    api->ExceptionThrow(ERR_ALG, __LINE__, __FILE__, kParityPositionText);
}

void FfxBlockMapPage::Build(uint8_t* page, uint32_t main_bytes, uint32_t spare_bytes, uint32_t word_size,
                            const Header& header, uint32_t copy, const uint32_t* map) {
  std::memset(page, 0xFF, main_bytes + spare_bytes);
  if (main_bytes < kHeaderBytes) return;
  std::memcpy(page, kSignature, sizeof kSignature);
  StoreLE32(page + 8, header.data_blocks);
  StoreLE16(page + 12, header.block_size);
  StoreLE16(page + 14, copy == 0 ? 0x0000 : 0xFFFF);
  StoreLE32(page + 16, header.data_blocks);
  StoreLE16(page + 20, header.block_size);
  StoreLE16(page + 22, PageSizeCodeGet(main_bytes));
  StoreLE16(page + 26, header.reserve);
  StoreLE16(page + 28, header.reserve);
  const uint32_t entries = EntriesGet(main_bytes);
  for (uint32_t k = 0; k < entries; ++k) StoreLE32(page + kHeaderBytes + 4 * k, map[k]);
  if (word_size == 2)
    for (uint32_t i = 0; i + 1 < main_bytes; i += 2) {
      const uint8_t t = page[i];
      page[i] = page[i + 1];
      page[i + 1] = t;
    }
}
