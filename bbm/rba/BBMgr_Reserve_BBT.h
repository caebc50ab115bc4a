// "BBM_Reserve_BBT": "Monahans BBM" for a target that cannot use block
// 4015 (whatever the device size): a socket whose block 4015 is bad is
// reported failed; its relocation table is built all the same.
#pragma once

#include "bbm/rba/BBMgr_Monahans.h"

class BBMgr_Reserve_BBT : public BBMgr_Monahans {
 public:
  BBMgr_Reserve_BBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                    uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                    uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                    uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

 protected:
  int DevicesCheck() override;
};
