// "Qualcomm MSM EFS Skip": the EFS placement with the filler mapped onto
// the good blocks after the boot/code partition, as far as they lie below
// D (the filler is still not programmed). Block D is not checked: a bad
// block D only moves the file-system part up.
#pragma once

#include "bbm/skip/BBMgr_QualcommEFSLayout.h"

class BBMgr_QualcommSkipEFS : public BBMgr_QualcommEFSLayout {
 public:
  using BBMgr_QualcommEFSLayout::BBMgr_QualcommEFSLayout;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // The check; when it passes, the maps are rebuilt.
  int BadBlocksReadNotify() override;
  void MapBlocks();
  ~BBMgr_QualcommSkipEFS() override;
};
