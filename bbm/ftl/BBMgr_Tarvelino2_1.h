// "Tarvelino2" (0x41): the fixed layout of the product's later firmware.
// A single block, seven pairs and two runs of four from block 65, larger
// regions from 129, and four or five 398-block language groups ending the
// device ("Tarvelino2 - language cnt"). The address tables are those of
// the groups and of blocks 80 and 84 (codes in 81 and 85). Logical blocks
// 88..127, which all translate to 128, leave the program range.
#pragma once

#include <cstdint>

#include "bbm/ftl/BBMgr_Tarvelino2.h"

class BBMgr_Tarvelino2_1 : public BBMgr_Tarvelino2 {
 public:
  BBMgr_Tarvelino2_1(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                     uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                     uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                     uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  ~BBMgr_Tarvelino2_1() override;

 protected:
  bool LayoutSet() override;
  uint64_t LowTranslate(int s, uint32_t logical) override;
  void RegionsFind(int s) override;
  void FixedEntriesWrite(int s) override;
  uint64_t SpecialTarget(int s, uint32_t i) const override;
};
