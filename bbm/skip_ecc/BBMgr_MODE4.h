// "Brenzholt Mode4 style": the skip scheme with the bad-block table page in
// the first good block (BBMgr_ModeTableSkip); table text "NAND128MMODE4",
// the count (n + 1) modulo 256 in byte 16, the list from byte 19.
#pragma once

#include "bbm/skip_ecc/BBMgr_ModeTableSkip.h"

class BBMgr_MODE4 : public BBMgr_ModeTableSkip {
 public:
  BBMgr_MODE4(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
              uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
              uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
              uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  ~BBMgr_MODE4() override;
};
