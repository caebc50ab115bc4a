#include "bbm/page_bbt/PageBbtBlocks.h"

#include <cstring>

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

void LongBchPageCode(uint8_t* page) {
  uint8_t a[32];
  uint8_t b[32];
  Ecc_bch_1kIn_Out32Byte(page, a);
  Ecc_bch_1kIn_Out32Byte(page + 1024, b);
  std::memmove(page + 1056, page + 1024, 1024);
  std::memcpy(page + 1024, a, 32);
  std::memcpy(page + 2080, b, 32);
}
