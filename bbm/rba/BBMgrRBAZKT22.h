// "RBAZKT22": "RBAZKT25" with the table blocks 3952 and 3953, the table
// area 3952 .. 3967 and the reserved area from block 3968 up.
#pragma once

#include "bbm/rba/BBMgrRBAZKT25.h"

class BBMgrRBAZKT22 : public BBMgrRBAZKT25 {
 public:
  using BBMgrRBAZKT25::BBMgrRBAZKT25;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  ~BBMgrRBAZKT22() override;
};
