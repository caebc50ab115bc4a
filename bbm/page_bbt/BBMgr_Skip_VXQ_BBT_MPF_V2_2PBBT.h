// "Skip VXQ BBT MPF V2 2PBBT": "Skip VXQ BBT MPF V2" for targets that read
// each table copy from the first two pages of its block only: header in
// page 0, map in page 1; pages 2 onward of the table blocks come from the
// image.
#pragma once

#include <cstdint>

#include "bbm/page_bbt/BBMgr_Skip_VXQ_BBT_MPF_V2.h"

class BBMgr_Skip_VXQ_BBT_MPF_V2_2PBBT : public BBMgr_Skip_VXQ_BBT_MPF_V2 {
 public:
  BBMgr_Skip_VXQ_BBT_MPF_V2_2PBBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                  uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p,
                                  uint8_t dev_word_bits, uint32_t die_avail_start, uint32_t die_img_start,
                                  uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                                  uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);
};
