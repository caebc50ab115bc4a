// "MTK QPD/RW7/TJ3 Style": the QPD platform images of the QPD, RW7 and TJ3
// families (the layouts, code and file-system placement and control pages
// of MtkQpdScheme), with one ex-header copy per socket and the U-Image
// allowed only on the last code partition.
#pragma once

#include "bbm/mediatek/MtkQpdScheme.h"

class BBMgr_MTK_QPD : public MtkQpdScheme {
 public:
  using MtkQpdScheme::MtkQpdScheme;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  ~BBMgr_MTK_QPD() override;
};
