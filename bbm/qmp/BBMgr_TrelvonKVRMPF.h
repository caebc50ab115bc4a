// "Trelvon Multiple Partition style": the Qualcomm multi-partition scheme
// without its page-size check: one mark-table entry per spare byte, coded
// from the job's special-mark parameters.
#pragma once

#include "bbm/qmp/BBMgr_QualcommMPFCopy.h"

class BBMgr_TrelvonKVRMPF : public BBMgr_QualcommMPFCopy {
 public:
  using BBMgr_QualcommMPFCopy::BBMgr_QualcommMPFCopy;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  ~BBMgr_TrelvonKVRMPF() override;
  void MapBlocks() override;

 protected:
  uint16_t* SpecialBBMarkTableMake() override;
};
