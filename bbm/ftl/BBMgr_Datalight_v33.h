// "Datalight FlashFX Pro 3.3": the image block for block, a reserve of R
// blocks ("BB: max allowed" when below the device size, else 24 per 1024)
// plus two header blocks at the top of every device, and logical block
// I - 2 standing for each socket's header block, whose first page carries
// the bad-block-manager header over the image page's main area.
#pragma once

#include "bbm/ftl/BBMgr_FfxBbmLine.h"

class BBMgrDatalight_v33 : public BBMgr_FfxBbmLine {
 public:
  BBMgrDatalight_v33(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                     uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                     uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                     uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);
};
