// "FlashFX Pro 3.0 with MarvelECC": the 3.0 layout with the map pair placed
// by the top-cluster walk (a good top block above a bad one is given up),
// the replacements taken downward from below the pair, and the controller's
// 6-byte code of every 512-byte sector in the map pages' spare area from
// byte 40 on.
#pragma once

#include "bbm/ftl/BBMgr_Datalight_v3.h"

class BBMgrDatalight_v3MVECC : public BBMgrDatalight_v3 {
 public:
  BBMgrDatalight_v3MVECC(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                         uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                         uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                         uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // Per socket the map, the count tests and both pages with their codes;
  // 1 when the host answered a report with stop.
  int BMPBufferGenerate() override;
};
