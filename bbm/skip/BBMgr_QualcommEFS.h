// "Qualcomm MSM6100 EFS style": the EFS placement with the filler left
// unmapped; a socket whose block D is bad, or that has more bad blocks at
// or below D than the padding, is refused.
#pragma once

#include "bbm/skip/BBMgr_QualcommEFSLayout.h"

class BBMgr_QualcommEFS : public BBMgr_QualcommEFSLayout {
 public:
  using BBMgr_QualcommEFSLayout::BBMgr_QualcommEFSLayout;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // The check; when it passes, the maps are rebuilt.
  int BadBlocksReadNotify() override;
  void MapBlocks();
  ~BBMgr_QualcommEFS() override;
};
