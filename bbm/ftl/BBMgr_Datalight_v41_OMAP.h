// "FlashFX Pro 4.1 with OMAP": the 3.0 layout whose block-map pages carry
// 0x00 in spare byte 3, and which tells the core to expect the on-chip code
// from block "OMAP ECC Block Cnt" on.
#pragma once

#include "bbm/ftl/BBMgr_Datalight_v3.h"

class BBMgrDatalight_v41_OMAP : public BBMgrDatalight_v3 {
 public:
  BBMgrDatalight_v41_OMAP(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                          uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                          uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                          uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  int BadBlocksReadNotify() override;
  // 0 below the OMAP block count, 15 from it on.
  int QueryExpOnChipECCState(int block) override;
  ~BBMgrDatalight_v41_OMAP() override;

 private:
  uint32_t m_dwOmapEccBlocks;  // K
  uint16_t m_wEccStoreFrom;    // O, only reported
};
