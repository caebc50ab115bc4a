// "Generic Multiple Partition": the 16 job-given partitions of
// BBMgr_QualcommPartitions. The host's program range is cut down to the
// partitions' data (every other block taken out), and small-page devices
// get a fixed bad-block-mark code table (spare words 0 and 5).
#pragma once

#include "bbm/skip/BBMgr_QualcommPartitions.h"

class BBMgr_GenericMPF : public BBMgr_QualcommPartitions {
 public:
  using BBMgr_QualcommPartitions::BBMgr_QualcommPartitions;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  // 1 on devices of at most 512 main words per page.
  int HasSpecialBBmark() override;
  ~BBMgr_GenericMPF() override;
  void MapBlocks() override;
};
