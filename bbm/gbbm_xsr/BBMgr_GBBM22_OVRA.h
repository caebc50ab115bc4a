// "OVRA GBBM v2.2": the GBBM v2.2 image format, its control pages built
// again at the first page of every programming or verifying pass.
#pragma once

#include "bbm/gbbm_xsr/BBMgr_GbbmV22Image.h"

class BBMgr_GBBM22_OVRA : public BBMgr_GbbmV22Image {
 public:
  BBMgr_GBBM22_OVRA(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                    uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                    uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                    uint32_t dev_avail_max, uint32_t bb_mark_offset);
  ~BBMgr_GBBM22_OVRA() override;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);
};
