// "Qualcomm V2.1 FlashFXPro 4": the partitions of "Qualcomm Multiple
// Partition v2.1" (built for the whole device) up to the last one, whose
// blocks from its start F to the end of the device hold a FlashFX Pro 4.1
// area under "Datalight FlashFX Pro 4.1"; the data offset ("QMP Data
// Offset", in blocks) keeps its first blocks with the partition scheme.
#pragma once

#include "bbm/ftl/BBMgr_FfxComposite.h"

class BBMgr_QualcommMPF_21_FX4 : public BBMgr_FfxComposite {
 public:
  BBMgr_QualcommMPF_21_FX4(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                           uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                           uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                           uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);
  using BBMgr_FfxComposite::Construct;

  void Initialize() override;
  int ReportBadBlock(uint16_t socket_mask, uint32_t block) override;
  int BadBlocksReadNotify() override;
  int QueryExpOnChipECCState(int block) override;
};
