// "TOV File System for TKW3B": the image with bad blocks skipped, for a
// target file system that keeps two fixed structures in physical blocks 0
// and 1 and marks bad blocks in spare words 0, 1 and 5. The scheme hands
// the algorithm its bad-block-mark table for those words and fails a socket
// on which block 0 or block 1 is bad; the pages are the image's.
#pragma once

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_TOV_TKW3B : public BadBlockMgr {
 public:
  BBMgr_TOV_TKW3B(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                  uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                  uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                  uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // The framework initialisation, then the mark table once.
  void Initialize() override;
  // The skip walk from block 0; raises 40 past the device on every socket.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  // min(image blocks, device blocks - maximum bad blocks).
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // The framework's checks, then a failure report per bad block 0 or 1; a
  // report the host answers with stop refuses the devices.
  int BadBlocksReadNotify() override;
  // 1 once the table exists.
  int HasSpecialBBmark() override;
  uint16_t* GetSpecialBBmark() override;
  ~BBMgr_TOV_TKW3B() override;

 private:
  uint16_t* m_special_bbmark_p;
};
