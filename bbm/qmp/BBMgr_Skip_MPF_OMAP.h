// "Qualcomm Multiple Partition style" (0xD9): the Qualcomm multi-partition
// scheme with a mark table sized by the main area (16, 64 or 224 entries
// for 512, 2048 or 4096 bytes, one per spare byte otherwise), coded from
// the job's special-mark parameters.
#pragma once

#include "bbm/qmp/BBMgr_QualcommMPFCopy.h"

class BBMgr_Skip_MPF_OMAP : public BBMgr_QualcommMPFCopy {
 public:
  using BBMgr_QualcommMPFCopy::BBMgr_QualcommMPFCopy;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  ~BBMgr_Skip_MPF_OMAP() override;
  void MapBlocks() override;

 protected:
  uint16_t* SpecialBBMarkTableMake() override;
};
