// "Skip with Partition style" under ID 0x78: the 16-partition scheme of ID
// 0x95 whose partition 1 is an OMAP boot area: image block 0 is written
// into every block of it but its last, each copy on the next good block of
// the partition, one good block left as reserve.
#pragma once

#include "bbm/partition_skip/BBMgr_SkipMPF_No_OMAP.h"

class BBMgr_SkipMPF_OMAP : public BBMgr_SkipMPF_No_OMAP {
 public:
  BBMgr_SkipMPF_OMAP(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                     uint32_t page_size, uint32_t spare_sz, FlashProgAPI *flashapi_p, uint8_t dev_word_bits,
                     uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                     uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr *Construct(BB_SCHEME_PARAMS *params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void **answer);

  // Pages of the boot partition come from the copy of image block 0.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E &mode, uint8_t *data[4],
                   ImagePageInfo &window) override;
  ~BBMgr_SkipMPF_OMAP() override;

 protected:
  // The boot partition's blocks but its last join the range; one copy less
  // than its size is its data.
  bool BootPartitionSelect() override;
  // Image block 0 into the host's work space, which must hold it.
  bool BootBlockCopy() override;

  uint8_t *m_pWorkSpace = nullptr;
  uint32_t m_page_bytes = 0;  // main and spare bytes of one page
};
