// "Skip BCH4": the 16-partition skip pattern of BBMgr_QmpSkipPattern;
// nothing of its own: the pattern alone, with no error-correcting code.
#pragma once

#include "bbm/qmp/BBMgr_QmpSkipPattern.h"

class BBMgr_Skip_BCH4 : public BBMgr_QmpSkipPattern {
 public:
  using BBMgr_QmpSkipPattern::BBMgr_QmpSkipPattern;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);
  ~BBMgr_Skip_BCH4() override;
};
