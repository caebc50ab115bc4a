// "Drevamund Navigation large blocks": the skip scheme for navigation devices
// whose bad-block mark is byte 5 of the spare area: it hands the algorithm
// a special bad-block-mark table naming that byte. 8-bit devices only.
#pragma once

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_Drevamund_Nav_Skip : public BadBlockMgr {
 public:
  BBMgr_Drevamund_Nav_Skip(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                           uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                           uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                           uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // Takes the table once, then the framework initialisation.
  void Initialize() override;
  // The skip walk from block 0; raises 40 past the device on every socket.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // 1: the detection and the image-mark check use the table.
  int HasSpecialBBmark() override;
  uint16_t* GetSpecialBBmark() override;
  ~BBMgr_Drevamund_Nav_Skip() override;

 private:
  // 64 codes from the host, one per spare-area byte: byte 5 is the mark.
  uint16_t* m_special_bbmark_p;
};
