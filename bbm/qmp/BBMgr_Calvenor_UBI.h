// "BBM_Calvenor_UBI": the 256-partition skip pattern of BBM_Calvenor for a
// target whose UBI area starts at "MTD1 Start block". Partitions starting
// in that area never post a shortage; in every partition a logical block
// past the partition's good blocks is left unmapped instead of spilling
// into the next partition, and a socket whose map has no block for a
// logical block gets no page data for it.
#pragma once

#include <cstdint>

#include "bbm/qmp/BBMgr_NumberedPartitions.h"

class BBMgr_Calvenor_UBI : public BBMgr_NumberedPartitions<256> {
 public:
  BBMgr_Calvenor_UBI(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                     uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                     uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                     uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  using BBMgr_NumberedPartitions<256>::BlockNumTranslate;
  // phys[s] = the socket's map entry. An unmapped block keeps the caller's
  // pre-filled value: that socket gets no page data for it.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  ~BBMgr_Calvenor_UBI() override;

 protected:
  bool ShortageReportWanted(uint32_t p) override;
  uint32_t BlockPastEndGet(uint32_t logical, uint32_t phys, uint32_t end) override;
  void RangeStepNote(uint32_t p) override;
  void PageSizeCheck() override;

  uint32_t m_MTD1_StartBLK;
  uint32_t m_MTD2_StartBLK;
  uint32_t m_MTD3_StartBLK;
  uint32_t m_MTD4_StartBLK;
};
