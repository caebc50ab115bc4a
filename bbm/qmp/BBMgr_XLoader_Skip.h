// "X-Loader Skip": the generic multi-partition scheme unchanged under a
// name and ID of its own.
#pragma once

#include "bbm/skip/BBMgr_GenericMPF.h"

class BBMgr_XLoader_Skip : public BBMgr_GenericMPF {
 public:
  using BBMgr_GenericMPF::BBMgr_GenericMPF;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);
};
