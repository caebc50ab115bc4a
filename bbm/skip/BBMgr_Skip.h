// "Skip Bad Blocks": each socket writes the image's logical blocks, in
// order, into its good blocks, stepping over the blocks bad on that socket.
// The image is shortened by the maximum number of bad blocks so that every
// socket has room; the devices are judged by the framework's checks and
// every page gets the image's bytes, spare area included.
//
// Derived schemes get one operation more: the translation from a start
// block of their choosing. A class that overrides one BlockNumTranslate
// keeps the other reachable with `using BBMgr_Skip::BlockNumTranslate;`.
#pragma once

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_Skip : public BadBlockMgr {
 public:
  BBMgr_Skip(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
             uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
             uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
             uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // The translation from block 0.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  // min(image blocks, device blocks - maximum bad blocks).
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  ~BBMgr_Skip() override;
  // The skip walk from `start`; raises 40 past the device on every socket,
  // active or not.
  virtual void BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t start);
};
