// "Samsung GBBM2.2 For ZUA File": the GBBM version 2.2 layout with its six
// control blocks and the "XSRPARTI" partition table read as an open list,
// its start and length taken as byte counts when "Partition Table Format
// start size" says so.
#pragma once

#include "bbm/gbbm_xsr/BBMgr_GbbmV22Line.h"

class BBMgr_GBBM2_ZUA_RFS121 : public BBMgr_GbbmV22Line {
 public:
  BBMgr_GBBM2_ZUA_RFS121(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                         uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                         uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                         uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);
  ~BBMgr_GBBM2_ZUA_RFS121() override;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);
};
