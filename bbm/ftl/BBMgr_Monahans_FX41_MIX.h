// "Monahans_FX41_MIX": a PXA3xx boot area in blocks 0 .. M - 1 under
// "Monahans BBM" (built for the whole device, its reserve the last Rm
// blocks) and a FlashFX Pro 4.1 area in blocks M .. D - Rm - 1 under
// "Datalight FlashFX Pro 4.1".
#pragma once

#include "bbm/ftl/BBMgr_FfxComposite.h"

class BBMgr_Monahans_FX41_MIX : public BBMgr_FfxComposite {
 public:
  BBMgr_Monahans_FX41_MIX(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                          uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                          uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                          uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);
  using BBMgr_FfxComposite::Construct;

  void Initialize() override;
  int ReportBadBlock(uint16_t socket_mask, uint32_t block) override;
  // 0 in the Monahans area, 15 after it.
  int QueryExpOnChipECCState(int block) override;

 private:
  uint32_t m_dwMonahansBlocks;  // M
  uint32_t m_dwReserved;        // Rm
};
