// "1000 Logical Block Skip": zone skip with logical block 0 counted apart,
// so that zone 0 holds logical blocks 0 to 1000 and zone z >= 1 holds
// 1000z + 1 to 1000z + 1000. A socket with more than 22 bad blocks in one
// whole zone is failed. "Bad Block Marker Offset" = 1 asks for mark offset
// 53 (devices of 2048 main words per page only).
#pragma once

#include "bbm/skip/BBMgr_ZoneSkip.h"

class BBMgr_1000_Logical_Block_Skip : public BBMgr_ZoneSkip {
 public:
  BBMgr_1000_Logical_Block_Skip(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p,
                                uint8_t dev_word_bits, uint32_t die_avail_start, uint32_t die_img_start,
                                uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                                uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  // min(image blocks, device blocks - 24 x zones + 1).
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  int BadBlocksReadNotify() override;
  ~BBMgr_1000_Logical_Block_Skip() override;
};
