// "Skip with mixed ECC": the 16-partition skip pattern of BBMgr_QmpSkipPattern;
// the device's on-chip ECC off below partition 2 and on from there.
#pragma once

#include "bbm/qmp/BBMgr_QmpSkipPattern.h"

class BBMgr_Skip_MixedECC : public BBMgr_QmpSkipPattern {
 public:
  using BBMgr_QmpSkipPattern::BBMgr_QmpSkipPattern;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);
  // 0 (on-chip ECC off) below partition 2's Start, 15 (on) from there; all
  // 0 when partition 2 is not used.
  int QueryExpOnChipECCState(int block) override;
  ~BBMgr_Skip_MixedECC() override;
};
