// "Qualcomm Multi PartFormat 2.1": the version 2.1 multi-partition scheme
// with its settings echoed to the event log, bit 31 of each partition's
// Length (a flag of the host's format) left out of the length, and the data
// offset counted one block less: an offset of one block places the data as
// no offset does in the version 2.1 scheme.
#pragma once

#include "bbm/partition_skip/BBMgr_QualcommMPF_21.h"

class BBMgr_QualcommMultiFormat_21 : public BBMgr_QualcommMPF_21 {
 public:
  using BBMgr_QualcommMPF_21::BBMgr_QualcommMPF_21;

  static BadBlockMgr *Construct(BB_SCHEME_PARAMS *params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void **answer);

  ~BBMgr_QualcommMultiFormat_21() override;

 protected:
  void SettingPost(const char *format, uint32_t value) override;
  // One block less; an offset below one block is refused.
  bool DataOffsetBlocksSet(uint32_t blocks) override;
  // Length without bit 31, echoed.
  void PartitionParamsRead(uint32_t i) override;
};
