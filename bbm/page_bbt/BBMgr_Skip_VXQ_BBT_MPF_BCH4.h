// "Skip VXQ BBT MPF BCH4": "Skip VXQ BBT MPF BCH8" on 2048-word pages only
// (bad-block mark offset 48), with the host work space of the VXQ line
// asked for and logical D - 1 and D - 2 on each socket's two highest good
// blocks (never programmed: they stay out of the range).
#pragma once

#include <cstdint>

#include "bbm/page_bbt/BBMgr_Skip_VXQ_BBT_MPF_BCH8.h"

class BBMgr_Skip_VXQ_BBT_MPF_BCH4 : public BBMgr_Skip_VXQ_BBT_MPF_BCH8 {
 public:
  // 553 "Not supported NAND GEOMETRY " unless a page has 2048 main words.
  BBMgr_Skip_VXQ_BBT_MPF_BCH4(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                              uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                              uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                              uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);
};
