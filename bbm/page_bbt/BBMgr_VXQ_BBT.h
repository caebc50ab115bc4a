// "Skip_VXQ_BBT": the image from block 0 up, each socket's bad blocks
// skipped, and the first table format of the VXQ line (BBMgr_VxqTables) in
// each socket's two highest good blocks.
//
// Logical blocks: 0 .. D-M-1 the image, D-M .. D-3 none, D-2 BBT1, D-1 BBT0.
#pragma once

#include <cstdint>

#include "bbm/page_bbt/BBMgr_VxqTables.h"

class BBMgr_VXQ_BBT : public BBMgr_VxqTables {
 public:
  // 553 "Not supported NAND GEOMETRY " unless a page has 2048 main words.
  BBMgr_VXQ_BBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  int BadBlocksReadNotify() override;
};
