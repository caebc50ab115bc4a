// "Skip with Check image ECC": the skip scheme with block 0
// kept in place; a bad block 0 is accepted and still used (it counts in the
// skip of the blocks after it). Erase goes through the translation. No ECC
// is computed or checked, whatever the name says.
#pragma once

#include "bbm/skip_ecc/BBMgr_SkipBlock0Kept.h"

class BBMgr_Skip_with_Check_image_ECC : public BBMgr_SkipBlock0Kept {
 public:
  BBMgr_Skip_with_Check_image_ECC(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                  uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p,
                                  uint8_t dev_word_bits, uint32_t die_avail_start, uint32_t die_img_start,
                                  uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                                  uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // Erase goes through the scheme's translation.
  int NeedBBMStyleErase() override;
  ~BBMgr_Skip_with_Check_image_ECC() override;
};
