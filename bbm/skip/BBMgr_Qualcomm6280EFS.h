// "Qualcomm MSM6280 EFS style": the maps of "Qualcomm MSM6100 EFS style";
// its check refuses a socket only when all its listed bad blocks, wherever
// they lie, do not fit in the padding.
#pragma once

#include "bbm/skip/BBMgr_QualcommEFS.h"

class BBMgr_Qualcomm6280EFS : public BBMgr_QualcommEFS {
 public:
  using BBMgr_QualcommEFS::BBMgr_QualcommEFS;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  int BadBlocksReadNotify() override;
  ~BBMgr_Qualcomm6280EFS() override;
};
