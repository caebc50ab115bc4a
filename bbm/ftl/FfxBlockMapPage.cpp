#include "bbm/ftl/FfxBlockMapPage.h"

#include <cstring>

#include "platform/byteorder.h"

namespace {

const char kParityPositionText[] = "parity bit location invalid";
const uint8_t kSignature[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};

template <class Word>
bool ParityInsert(Word& value, int mode, int position) {
  constexpr int kBits = static_cast<int>(sizeof(Word) * 8);
  if (position < 0 || position >= kBits) return false;
  const Word bit = static_cast<Word>(Word(1) << position);
  value = static_cast<Word>(value & ~bit);
  int ones = 0;
  for (Word v = value; v; v = static_cast<Word>(v >> 1)) ones += v & 1;
  const bool set = mode == FfxBlockMapPage::kOddParity ? (ones % 2 == 0) : (ones % 2 == 1);
  if (set) value = static_cast<Word>(value | bit);
  return true;
}

}  // namespace

uint32_t FfxBlockMapPage::BlockSizeCodeGet(uint32_t block_bytes) {
  for (uint32_t code = 15; code <= 21; ++code)
    if (block_bytes == (1u << code)) return code;
  return block_bytes;
}

void FfxBlockMapPage::InsertParityBit(FlashProgAPI* api, uint16_t& value, int mode, int position) {
  if (!ParityInsert(value, mode, position)) api->ExceptionThrow(ERR_ALG, __LINE__, __FILE__, kParityPositionText);
}

void FfxBlockMapPage::InsertParityBit(FlashProgAPI* api, uint32_t& value, int mode, int position) {
  if (!ParityInsert(value, mode, position)) api->ExceptionThrow(ERR_ALG, __LINE__, __FILE__, kParityPositionText);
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
