// "Monahans with InternalECC V2": blocks below "OMAP ECC Block Cnt" (signed,
// 1 by default) are programmed without the device's on-chip ECC and the
// others with it; the table page in block 0 carries the 6-byte sector
// codes while the count is positive, else the 0xFF places of the on-chip
// code.
#pragma once

#include "bbm/rba/BBMgr_Monahans.h"

class BBMgr_Monahans_InternalECC_V2 : public BBMgr_Monahans {
 public:
  BBMgr_Monahans_InternalECC_V2(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                                uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                                uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);
  int QueryExpOnChipECCState(int block) override;

 protected:
  void EarlyParamsRead() override;
  void TablePageEccUpdate(uint8_t* page) override;

  int32_t m_lOmapEccBlkCnt;
};
