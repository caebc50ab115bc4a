// "None": the image one to one, logical block k into physical block k on
// every socket. Any number and position of bad blocks is accepted and every
// block is programmed, bad or not.
#pragma once

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_None : public BadBlockMgr {
 public:
  // Reads "Bad Block Marker Offset" as the mark-offset selector (1: 48 on a
  // page of 2048 main words).
  BBMgr_None(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
             uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
             uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
             uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  // min(image blocks, device blocks).
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // No limit, no block-0 or required-area check: never refuses.
  int BadBlocksReadNotify() override;
  ~BBMgr_None() override;
};
