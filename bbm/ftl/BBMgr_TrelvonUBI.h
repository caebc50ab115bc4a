// "Trelvon UBI Style": the T7XX UBI layout (with its blank-data check) for
// set-top boxes whose flash controller stores data in 32-bit little-endian
// words and checks the Broadcom-style BCH-4 spare code. Each UBI
// partition's erase-counter header page is built here: the UBI header with
// the partition's image sequence number (as its first image block holds
// it), every 4-byte group reversed into the controller's word order, the
// rest of the main area 0xFF, and per 512-byte sector nine 0xFF spare bytes
// and the 7-byte parity.
#pragma once

#include "bbm/ftl/UbiImageScheme.h"

class BBMgr_TrelvonUBI : public UbiImageScheme {
 public:
  using UbiImageScheme::UbiImageScheme;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  ~BBMgr_TrelvonUBI() override;

 protected:
  const char* ClassNameGet() const override { return "BBMgr_TrelvonUBI"; }
};
