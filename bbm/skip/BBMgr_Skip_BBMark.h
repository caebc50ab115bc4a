// "Skip with Specail Bad Block Mark": the skip scheme for targets that mark
// a bad block in more than one spare word. Its code table (entries 0, 5 and
// the job's "Bad Block Marker Offset") decides which blocks the algorithm
// finds bad; the layout is the plain skip walk.
#pragma once

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_Skip_BBMark : public BadBlockMgr {
 public:
  BBMgr_Skip_BBMark(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                    uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                    uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                    uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // The framework's Initialize, then the code table, built once for the
  // scheme's life from "Bad Block Marker Offset" (required) and "Bad Block
  // Mark Masks".
  void Initialize() override;
  // The translation from block 0.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  // min(image blocks, device blocks - maximum bad blocks).
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  int HasSpecialBBmark() override;
  uint16_t* GetSpecialBBmark() override;
  ~BBMgr_Skip_BBMark() override;
  // The skip walk from `start`; raises 40 past the device on every socket.
  virtual void BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t start);

 private:
  uint16_t* m_special_bbmark_p;  // host memory; NULL until Initialize
};
