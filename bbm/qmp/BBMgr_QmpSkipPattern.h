// The pattern of the 16-partition skip schemes that take the "QMP
// Partition" parameters as given: all 48 required, only the partitions'
// data kept in the host's program range (committed after each partition,
// walking from the last down), and each partition's logical blocks mapped
// onto its good blocks. A partition whose reserve is too small is posted
// and fails its socket; the mapping goes on.
#pragma once

#include "bbm/skip/BBMgr_QualcommPartitions.h"

class BBMgr_QmpSkipPattern : public BBMgr_QualcommPartitions {
 public:
  using BBMgr_QualcommPartitions::BBMgr_QualcommPartitions;

  void Initialize() override;
  void MapBlocks() override;
};
