// "Monahans with InternalECC": "Monahans BBM" for targets that rely on
// the device's on-chip ECC in every block: the table page gets no code,
// bytes 8..15 of each 16-byte spare group are left 0xFF for it.
#pragma once

#include "bbm/rba/BBMgr_Monahans.h"

class BBMgr_Monahans_InternalECC : public BBMgr_Monahans {
 public:
  BBMgr_Monahans_InternalECC(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                             uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                             uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                             uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);
  int QueryExpOnChipECCState(int block) override;

 protected:
  void TablePageEccUpdate(uint8_t* page) override;
};
