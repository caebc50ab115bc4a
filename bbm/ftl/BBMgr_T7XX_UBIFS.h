// "T7XX UBIFS Style": the UBI partition images of the UBI image header,
// with the blank-data check: a UBI data block whose page 0 is erased in the
// image is an unused UBI block, so page 0 gets the partition's
// erase-counter header page (page i + 1 of the header block) and its other
// pages are not programmed; filler blocks get the header page only where
// the image is erased.
#pragma once

#include "bbm/ftl/UbiImageScheme.h"

class BBMgr_T7XX_UBIFS : public UbiImageScheme {
 public:
  using UbiImageScheme::UbiImageScheme;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  ~BBMgr_T7XX_UBIFS() override;

 protected:
  const char* ClassNameGet() const override { return "BBMgr_T7XX_UBIFS"; }
};
