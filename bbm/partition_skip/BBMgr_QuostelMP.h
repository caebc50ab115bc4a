// "Quostel MultiPartition": three fixed partitions from two start blocks,
//   boot code  0 .. T-1   with its last BootCodeMaxBB blocks as reserve,
//   tokens     T .. O-1   with its last TokensMaxBB blocks as reserve,
//   OS image   O .. end,
// each socket's bad blocks skipped inside the block's own partition only.
// The reserves leave the program range; a partition holding more bad
// blocks than its reserve fails its socket. Page bytes come unchanged from
// the image. No map is kept: each translation walks the current lists.
#pragma once

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_QuostelMP : public BadBlockMgr {
 public:
  BBMgr_QuostelMP(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                  uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                  uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                  uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // The layout, checked, and the reserves out of the range.
  void Initialize() override;
  // A reserve block goes to the highest block good on every socket; any
  // other block skips its socket's bad blocks from its partition's start.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  // min(image blocks, device blocks - maximum bad blocks + both reserves).
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // The framework's checks, then each partition against its reserve.
  int BadBlocksReadNotify() override;
  ~BBMgr_QuostelMP() override;

 protected:
  bool InReserve(uint32_t block) const;

  uint32_t m_dwBootCodeMaxBB;
  uint32_t m_dwTokensMaxBB;
  uint32_t m_dwTokensPhyStartBlock;
  uint32_t m_dwOSImagePhyStartBlock;
};
