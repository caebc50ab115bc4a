// "Skip_Korrelin": the skip scheme on large-page devices, refusing any bad
// block in blocks 0 to 9. (The algorithm also marks the devices' bad blocks
// before the job's first program pass when this scheme is chosen.)
#pragma once

#include "bbm/skip/BBMgr_SkipRefused.h"

class BBMgr_Skip_Korrelin : public BBMgr_SkipRefused {
 public:
  using BBMgr_SkipRefused::BBMgr_SkipRefused;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  ~BBMgr_Skip_Korrelin() override;

 protected:
  const char* RefusingClassGet() const override;
};
