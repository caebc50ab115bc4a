// "Multiple Parition Skip for MLC": the Tessvik copy of the Qualcomm
// multi-partition scheme that, while the host programs, leaves every image
// page of all 0xFF bytes (main and spare) unprogrammed, so that MLC pages a
// target's file system expects erased stay erased.
#pragma once

#include "bbm/qmp/BBMgr_QualcommMPFCopy.h"

class BBMgr_SkipMPF_MLC : public BBMgr_QualcommMPFCopy {
 public:
  BBMgr_SkipMPF_MLC(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                    uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                    uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                    uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  ~BBMgr_SkipMPF_MLC() override;
  void MapBlocks() override;

 protected:
  uint16_t* SpecialBBMarkTableMake() override;

 private:
  uint8_t* m_erased_page_p;  // one page, main + spare, all 0xFF, from the heap
};
