// "Qualcomm MSM6100 style": the skip scheme with nothing to rebuild when new
// image data arrives. It is the base of the multi-partition schemes.
#pragma once

#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_Qualcomm : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void NewImageDataNotify() override;
  ~BBMgr_Qualcomm() override;
};
