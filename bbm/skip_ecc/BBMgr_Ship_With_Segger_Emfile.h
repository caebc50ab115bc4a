// "Skip with Segger Emfile": the skip walk from block 0 (an error past the
// device only on active sockets) and on-chip ECC expected off in logical
// block 0 and on elsewhere; every page is the image's, on any geometry.
#pragma once

#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_Ship_With_Segger_Emfile : public BBMgr_Skip {
 public:
  BBMgr_Ship_With_Segger_Emfile(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p,
                                uint8_t dev_word_bits, uint32_t die_avail_start, uint32_t die_img_start,
                                uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                                uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  using BBMgr_Skip::BlockNumTranslate;
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  int QueryExpOnChipECCState(int block) override;
  ~BBMgr_Ship_With_Segger_Emfile() override;
};
