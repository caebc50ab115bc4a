// "Skip BCH24-EC": the skip scheme under its own class; it computes no BCH
// code, pages get the image's bytes.
#pragma once

#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_Skip_BCH24EC : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  ~BBMgr_Skip_BCH24EC() override;
};
