// The common part of "Skip bad blocks MLC2", "MLC4" and "MLC5": skips bad
// blocks as the skip scheme and leaves pages 4 to 9, 126 and 127 of logical
// block 0 without data (neither programmed nor verified). Reads are never
// shortened.
#pragma once

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_Mlc2PagesSkip : public BadBlockMgr {
 public:
  BBMgr_Mlc2PagesSkip(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                      uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                      uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                      uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  // The skip walk from `start`; raises 40 past the device on every socket.
  virtual void BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t start);
};
