// "Skip VXQ BBT MPF BCH8": the sixteen partitions of the VXQ line's version
// 2 frame (BBMgr_VxqPartitions), bad blocks skipped inside each, the gaps
// around the partitions' data out of the program range, every page from
// the image. It writes no table and computes no code; the core's
// factory-mark scan finds the bad blocks. Any page geometry whose map of
// two bits a block fits a page's main area.
#pragma once

#include <cstdint>

#include "bbm/page_bbt/BBMgr_VxqPartitions.h"

class BBMgr_Skip_VXQ_BBT_MPF_BCH8 : public BBMgr_VxqPartitions {
 public:
  BBMgr_Skip_VXQ_BBT_MPF_BCH8(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                              uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                              uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                              uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  // The image's pages.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  // The framework's reset.
  void NewDevicesNotify() override;
  int BadBlocksReadNotify() override;

 protected:
  // Logical D - 1 and D - 2 on the two highest good blocks (never in the
  // range), and the work space of the line asked for.
  bool m_bTopBlocks;
};
