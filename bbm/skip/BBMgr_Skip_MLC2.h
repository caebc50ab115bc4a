// "Skip bad blocks MLC2": the BBMgr_Mlc2PagesSkip behaviour under its own
// name and ID.
#pragma once

#include "bbm/skip/BBMgr_Mlc2PagesSkip.h"

class BBMgr_Skip_MLC2 : public BBMgr_Mlc2PagesSkip {
 public:
  BBMgr_Skip_MLC2(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                  uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                  uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                  uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  ~BBMgr_Skip_MLC2() override;
};
