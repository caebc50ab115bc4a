#include "bbm/page_bbt/PageBbtBlocks.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "algorithm/LM_Phapi.h"
#include "bbm/ecc/Bch18Gf14Lsb1024.h"

uint32_t TableBlockTopDown(const BadBlockMgr::BadBlkTable* list, uint32_t listed, uint32_t logical,
                           uint32_t dev_blocks) {
  if (logical >= dev_blocks) return PAGE_BBT_NO_BLOCK;
  if (!list) listed = 0;
  int64_t phys = logical;
  int64_t upper = static_cast<int64_t>(dev_blocks) - 1;
  uint32_t k;
  do {
    k = 0;
    for (uint32_t i = 0; i < listed; ++i)
      if (phys <= list[i].bad_blk && list[i].bad_blk <= upper) ++k;
    upper = phys - 1;
    phys -= k;
  } while (k != 0 && phys >= 0);
  return phys >= 0 ? static_cast<uint32_t>(phys) : PAGE_BBT_NO_BLOCK;
}

bool TableImagesServe(uint8_t* work_space, uint32_t block_bytes, uint32_t page_bytes, uint32_t dev_blocks,
                      uint32_t pages_per_blk, uint32_t block, uint32_t page, uint8_t* data[4]) {
  if (!work_space || block + 2 < dev_blocks || block >= dev_blocks || page >= pages_per_blk) return false;
  const uint32_t mirror = block == dev_blocks - 1 ? 0 : 1;
  for (int s = 0; s < 4; ++s) data[s] = TableImagePageGet(work_space, block_bytes, page_bytes, s, mirror, page);
  return true;
}

void LongBchPageCode(uint8_t* page) {
  uint8_t a[32];
  uint8_t b[32];
  Ecc_bch_1kIn_Out32Byte(page, a);
  Ecc_bch_1kIn_Out32Byte(page + 1024, b);
  std::memmove(page + 1056, page + 1024, 1024);
  std::memcpy(page + 1024, a, 32);
  std::memcpy(page + 2080, b, 32);
}

const char* PageBbtMappingFault(FlashProgAPI* api, uint32_t* const maps[4], uint32_t dev_blocks,
                                uint32_t logical_blocks, bool with_tables, bool zero_is_none) {
  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
  const uint32_t active = theLM_Phapi.ActiveDUTMaskGet();
  const uint32_t firstTable = with_tables && dev_blocks >= 2 ? dev_blocks - 2 : dev_blocks;
  std::vector<uint32_t> owner(dev_blocks);
  for (int s = 0; s < 4; ++s) {
    if (!(active >> s & 1u) || !maps[s]) continue;
    const uint32_t* map = maps[s];
    std::fill(owner.begin(), owner.end(), PAGE_BBT_NO_BLOCK);
    for (uint32_t j = 0; j < logical_blocks && j < dev_blocks; ++j) {
      if (!api->RangeUnitSelected(RANGE_PROGRAM, j)) continue;
      const uint32_t p = map[j];
      if (zero_is_none && p == 0 && j != 0) continue;
      const uint32_t other = p < dev_blocks ? owner[p] : PAGE_BBT_NO_BLOCK;
      if (p >= dev_blocks || (other != PAGE_BBT_NO_BLOCK && (j >= firstTable || other >= firstTable)))
        return "Image blocks reach the bad block table blocks.";
      if (other != PAGE_BBT_NO_BLOCK) return "Image blocks share a physical block.";
      owner[p] = j;
    }
  }
  return nullptr;
}
