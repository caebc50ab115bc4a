// "Block 0 Only": the skip walk with the host's program range narrowed to
// block 0 (blocks 1 to the last but one taken out; the last block stays as
// the host set it) and no room kept for bad blocks.
#pragma once

#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_Block0OnlyType : public BBMgr_Skip {
 public:
  BBMgr_Block0OnlyType(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                       uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                       uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                       uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  // min(image blocks, device blocks).
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  ~BBMgr_Block0OnlyType() override;
};
