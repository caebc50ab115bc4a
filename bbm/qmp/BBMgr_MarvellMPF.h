// "Marvell Multiple Partition style": the Qualcomm multi-partition scheme
// reading "MMP Partition n ..." parameters, with a fixed mark table (spare
// bytes 0 and 90 on an 8-bit bus, words 0 and 45 on a 16-bit bus).
#pragma once

#include "bbm/qmp/BBMgr_QualcommMPFCopy.h"

class MarvellMPF : public BBMgr_QualcommMPFCopy {
 public:
  using BBMgr_QualcommMPFCopy::BBMgr_QualcommMPFCopy;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  ~MarvellMPF() override;
  void MapBlocks() override;

 protected:
  const char* PartitionPrefixGet() override;
  uint16_t* SpecialBBMarkTableMake() override;
};
