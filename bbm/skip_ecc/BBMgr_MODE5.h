// "Brenzholt Mode5 style": as Mode4 with the table text "NAND002GMODE5",
// the count n + 1 as 16 bits at bytes 16..17, the list from byte 20, and the
// last logical block added to the program and erase ranges, so that the
// table block is written whatever image range the host selected.
#pragma once

#include "bbm/skip_ecc/BBMgr_ModeTableSkip.h"

class BBMgr_MODE5 : public BBMgr_ModeTableSkip {
 public:
  BBMgr_MODE5(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
              uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
              uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
              uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  ~BBMgr_MODE5() override;
};
