// The skip scheme with image block 0 always in physical block 0 on every
// socket, bad or not (the target's boot ROM loads its first stage from
// there), and its own judgement of the reported bad blocks in place of the
// framework's. The image bytes are programmed unchanged. The base of the
// two schemes that differ only in whether a bad block 0 refuses a socket.
#pragma once

#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_SkipBlock0Kept : public BBMgr_Skip {
 public:
  // Logical 0 -> 0 everywhere; any other block the skip walk from `start`,
  // where a listed block 0 counts like any bad block.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  void BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t start) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // Per socket: too many bad blocks (the list is then cut to the maximum),
  // else the first listed block that is block 0 (when tested) or inside
  // the required good area; a finding is posted and reported with
  // operation READ. 1 when the host answers stop for any socket.
  int BadBlocksReadNotify() override;

 protected:
  BBMgr_SkipBlock0Kept(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                       uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                       uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                       uint32_t dev_avail_max, uint32_t bb_mark_offset, bool bBlock0Refused);

 private:
  bool m_bBlock0Refused;  // a bad block 0 refuses the socket
};
