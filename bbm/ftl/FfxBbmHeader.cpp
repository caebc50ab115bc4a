#include "bbm/ftl/FfxBbmHeader.h"

#include <cstring>

#include "bbm/ecc/Crc.h"
#include "platform/byteorder.h"

namespace {
const uint8_t kSignature[8] = {'d', 'B', 'B', 'M', '5', '.', '0', '0'};
constexpr uint32_t kFieldCount = 12;
}  // namespace

uint8_t FfxBbmHeader::PageSizeExponentGet(uint32_t main_bytes) {
  uint8_t n = 1;
  while (n < 31 && (1u << n) < main_bytes) ++n;
  return n;
}

void FfxBbmHeader::Build(uint8_t* out, const Params& p, const BadBlockMgr::BadBlkTable* list, uint32_t listed) {
  const uint32_t size = SizeGet(p.reserve);
  std::memset(out, 0xFF, size);
  std::memcpy(out, kSignature, sizeof kSignature);
  StoreLE32(out + 8, p.serial);
  StoreLE32(out + 12, kFieldCount);
  StoreLE16(out + 16, static_cast<uint16_t>(p.pages_per_blk));
  out[18] = PageSizeExponentGet(p.main_bytes);
  out[19] = 0;
  StoreLE16(out + 20, static_cast<uint16_t>(p.reserve));
  StoreLE16(out + 22, 0);
  StoreLE32(out + 24, p.dev_blocks - p.reserve);
  StoreLE32(out + 28, p.reserve);
  StoreLE32(out + 32, 1);
  StoreLE32(out + 36, p.header_next & 0x00FFFFFFu);
  StoreLE32(out + 40, 0);
  StoreLE32(out + kCrcOffset, 0);

  // Slot k (1..Rr) is block D - k.
  auto entrySet = [&](uint32_t block, uint32_t value) {
    if (block >= p.dev_blocks) return;
    const uint32_t slot = p.dev_blocks - block;
    if (slot < 1 || slot > p.reserve) return;
    StoreLE32(out + kCrcOffset + 4 * slot, value);
  };
  for (uint32_t i = 0; list && i < listed; ++i) entrySet(list[i].aux_word, list[i].bad_blk & ENTRY_BLOCK_MASK);
  entrySet(p.header_blk, p.header_blk | ENTRY_HEADER_FLAG);
  entrySet(p.header_next, p.header_next | ENTRY_HEADER_FLAG);
  StoreLE32(out + kCrcOffset, Crc32Ieee(out, size));
}
