// "Skip With ReedSolomonECC": the skip scheme with one logical block more
// than the skip scheme's count, translated like every other block. It
// computes no code despite its name and writes the image unchanged.
#pragma once

#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_Skip_With_ReedSolomonECC : public BBMgr_Skip {
 public:
  BBMgr_Skip_With_ReedSolomonECC(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                 uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                 FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                 uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                 uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  // The skip scheme's count plus one.
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  int BadBlocksReadNotify() override;
  ~BBMgr_Skip_With_ReedSolomonECC() override;

 protected:
  bool m_bSetBBTable;
};
