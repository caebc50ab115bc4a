// "Tessvik Multiple Partition style": the Qualcomm multi-partition scheme
// with a 64-entry mark table whatever the spare size, coded from the job's
// special-mark parameters, and the DUT form of the reserve message.
#pragma once

#include "bbm/qmp/BBMgr_QualcommMPFCopy.h"

class BBMgr_TessvikMPF : public BBMgr_QualcommMPFCopy {
 public:
  using BBMgr_QualcommMPFCopy::BBMgr_QualcommMPFCopy;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  ~BBMgr_TessvikMPF() override;
  void MapBlocks() override;

 protected:
  uint16_t* SpecialBBMarkTableMake() override;
};
