// "Marvell File System": the Qualcomm multi-partition scheme whose program
// range keeps the blocks after a used 16th partition's data and is not
// committed, with a fixed mark table (bus words 0 and 5).
#pragma once

#include "bbm/qmp/BBMgr_QualcommMPFCopy.h"

class BBMgr_Marvell : public BBMgr_QualcommMPFCopy {
 public:
  using BBMgr_QualcommMPFCopy::BBMgr_QualcommMPFCopy;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  ~BBMgr_Marvell() override;
  void MapBlocks() override;

 protected:
  uint16_t* SpecialBBMarkTableMake() override;
  // The blocks after a used 16th partition's data stay in, and nothing is
  // committed.
  void ProgramRangeCut() override;
};
