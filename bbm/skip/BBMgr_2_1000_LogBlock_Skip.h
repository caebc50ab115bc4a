// "1000 Logical Block Skip 2.0": zone skip with logical blocks 1000z to
// 1000z + 999 in zone z. A socket with more bad blocks in one whole zone
// than the zone's 24 spare blocks is failed: its last logical blocks would
// run into the blocks of the next zone.
#pragma once

#include "bbm/skip/BBMgr_ZoneSkip.h"

class BBMgr_2_1000_LogBlock_Skip : public BBMgr_ZoneSkip {
 public:
  using BBMgr_ZoneSkip::BBMgr_ZoneSkip;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // Counts the zones, then the framework's initialisation.
  void Initialize() override;
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  // min(image blocks, device blocks - 24 x zones).
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  int BadBlocksReadNotify() override;
  ~BBMgr_2_1000_LogBlock_Skip() override;
};
