// "Datalight FlashFX Pro 4.1": the 3.0 layout, reserve, block-map page and
// translation, with a block-status byte and two copies of the SmartMedia-kind
// sector code in the spare area of the block-map pages (the sectors whose
// code fits between the two copies). The composite schemes build it by its
// unique ID for their FlashFX area.
#pragma once

#include "bbm/ftl/BBMgr_Datalight_v3.h"

class BBMgrDatalight_v41 : public BBMgrDatalight_v3 {
 public:
  BBMgrDatalight_v41(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                     uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                     uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                     uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  // The 3.0 pages; page 0 of the map blocks with the status byte and codes.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  int BadBlocksReadNotify() override;
  ~BBMgrDatalight_v41() override;

 private:
  uint16_t m_wEcc1Offset;
  uint16_t m_wEcc2Offset;
  uint16_t m_wStatusPos;
  uint8_t m_bHwEcc;
  uint8_t m_bHeaderEcc;
};
