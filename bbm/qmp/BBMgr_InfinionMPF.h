// "Infinion Multiple Partitions style": the Qualcomm multi-partition scheme
// reading "IMP Partition n ..." parameters, with a fixed mark table (spare
// bytes 0, 52 and 53 on an 8-bit bus, words 0, 26 and 27 on a 16-bit bus)
// offered only on large pages; small pages keep the algorithm's own check.
#pragma once

#include "bbm/qmp/BBMgr_QualcommMPFCopy.h"

class BBMgr_InfinionMPF : public BBMgr_QualcommMPFCopy {
 public:
  using BBMgr_QualcommMPFCopy::BBMgr_QualcommMPFCopy;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // 1 only on devices of more than 512 main words per page.
  int HasSpecialBBmark() override;
  ~BBMgr_InfinionMPF() override;
  void MapBlocks() override;

 protected:
  const char* PartitionPrefixGet() override;
  uint16_t* SpecialBBMarkTableMake() override;
};
