// "Qualcomm Multiple Partition style": the 16 job-given partitions of
// BBMgr_QualcommPartitions, with the host's program range narrowed by
// taking out only the blocks around the partitions' data (below the first
// partition, each partition's reserve and everything after the last
// partition's data); blocks inside the data stay as the host had them.
// m_dwPad keeps, per partition, the blocks taken out just below it. The
// bad-block-mark code table follows the job's special-mark parameters.
#pragma once

#include "bbm/skip/BBMgr_QualcommPartitions.h"

class BBMgr_QualcommMPF : public BBMgr_QualcommPartitions {
 public:
  using BBMgr_QualcommPartitions::BBMgr_QualcommPartitions;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  int HasSpecialBBmark() override;
  ~BBMgr_QualcommMPF() override;
  void MapBlocks() override;
};
