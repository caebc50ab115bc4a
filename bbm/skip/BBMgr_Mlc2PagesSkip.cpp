#include "bbm/skip/BBMgr_Mlc2PagesSkip.h"

#include "bbm/framework/MlcSkipPages.h"

BBMgr_Mlc2PagesSkip::BBMgr_Mlc2PagesSkip(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                         uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                         FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                         uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                         uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset) {}

int BBMgr_Mlc2PagesSkip::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  BlockNumTranslate(logical, phys, 0);
  return 0;
}

void BBMgr_Mlc2PagesSkip::BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t start) {
  SkipWalkAll(logical, phys, start, false);
}

uint32_t BBMgr_Mlc2PagesSkip::NumBlocksProgGet() { return SkipBlocksGet(); }

uint32_t BBMgr_Mlc2PagesSkip::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Mlc2PagesSkip::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                      ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  mode = DATA_MODE_IMAGE;
  if (block == 0 && kMlc2SkipPages.Has(page)) PageDataDrop(data);
}
