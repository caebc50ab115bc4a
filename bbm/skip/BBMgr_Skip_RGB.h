// "Skip with Required Good Blocks": the skip scheme on large-page devices,
// refusing any bad block in the required good block area, which the job
// must give.
#pragma once

#include "bbm/skip/BBMgr_SkipRefused.h"

class BBMgr_Skip_RGB : public BBMgr_SkipRefused {
 public:
  using BBMgr_SkipRefused::BBMgr_SkipRefused;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  ~BBMgr_Skip_RGB() override;

 protected:
  const char* RefusingClassGet() const override;
};
