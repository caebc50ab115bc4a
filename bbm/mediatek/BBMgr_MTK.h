// "MTK File Trans format": the MediaTek file-transfer image with the code
// area one skip run from block 0, the partition table page in the last
// page of partition 2's first block and the version-1 spare layout.
#pragma once

#include "bbm/mediatek/MtkFileTransScheme.h"

class BBMgr_MTK : public MtkFileTransScheme {
 public:
  BBMgr_MTK(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
            uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
            uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
            uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  ~BBMgr_MTK() override;
};
