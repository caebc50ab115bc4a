// "QMP v2.1 with Max Bad Blocks": the version 2.1 multi-partition scheme
// with a per-partition maximum of bad blocks on one socket ("QMP Partition
// %d Attribute"); a socket over it, or short of good blocks, is reported.
// Only the active sockets are mapped: an inactive socket's map stays as it
// was.
#pragma once

#include <vector>

#include "bbm/partition_skip/BBMgr_QualcommMPF_21.h"

class BBMgr_QualcommMPF_21_MaxBB : public BBMgr_QualcommMPF_21 {
 public:
  using BBMgr_QualcommMPF_21::BBMgr_QualcommMPF_21;

  static BadBlockMgr *Construct(BB_SCHEME_PARAMS *params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void **answer);

  ~BBMgr_QualcommMPF_21_MaxBB() override;

 protected:
  void PartitionsAllocate(uint32_t count) override;
  // Start, End, Length and Attribute (required).
  void PartitionParamsRead(uint32_t i) override;
  // The service layer's active sockets.
  bool SocketMapped(int s) override;
  // Short of good blocks or over the Attribute: the "Skt" line and the
  // socket's failure report, the answer not used.
  int PartitionReportsPost(int s, uint32_t i) override;

  std::vector<uint32_t> m_part_attr;
};
