// The skip pattern over N job-given partitions ("QMP Partition n Start",
// "... End", "... Length", n = 1 to N, all required; see
// BBMgr_PartitionMaps): only the partitions' data stays in the host's
// program range (committed after each partition, walking from the last
// down), each partition's logical blocks are mapped onto its good blocks,
// and the bad-block-mark code table built from the special-mark parameters
// of the first job is offered to the core.
#pragma once

#include <cstdint>

#include "bbm/skip/BBMgr_PartitionMaps.h"

template <uint32_t N>
class BBMgr_NumberedPartitions : public BBMgr_PartitionMaps<N> {
 public:
  using BBMgr_PartitionMaps<N>::BBMgr_PartitionMaps;

  void Initialize() override;
  int HasSpecialBBmark() override;
  void MapBlocks() override;

 protected:
  // Refuses a page geometry before the code table is built.
  virtual void PageSizeCheck();
};

extern template class BBMgr_NumberedPartitions<16>;
extern template class BBMgr_NumberedPartitions<256>;
