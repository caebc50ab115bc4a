// "Ostrevan Navigation Skip": the skip scheme in a class of its own, for
// navigation devices; it adds nothing to the skip behaviour.
#pragma once

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_Ostrevan_Nav_Skip : public BadBlockMgr {
 public:
  BBMgr_Ostrevan_Nav_Skip(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                          uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                          uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                          uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // The skip walk from block 0; raises 40 past the device on every socket.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  ~BBMgr_Ostrevan_Nav_Skip() override;
};
