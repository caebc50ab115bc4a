// "QMP with BRCM ECC": the Qualcomm multi-partition scheme under its own
// name and ID, with its own debug-console lines. Despite the name it
// computes no ECC: pages carry the image's bytes, spare area included.
#pragma once

#include "bbm/qmp/BBMgr_QualcommMPF.h"

class BBMgr_QMP_BRCM_ECC : public BBMgr_QualcommMPF {
 public:
  BBMgr_QMP_BRCM_ECC(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                     uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                     uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                     uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  ~BBMgr_QMP_BRCM_ECC() override;
};
