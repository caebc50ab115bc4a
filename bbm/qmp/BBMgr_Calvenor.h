// "BBM_Calvenor": the numbered-partition skip pattern of
// BBMgr_NumberedPartitions over 256 partitions, with the special-mark code
// table; no error-correcting code is computed.
#pragma once

#include "bbm/qmp/BBMgr_NumberedPartitions.h"

class BBMgr_Calvenor : public BBMgr_NumberedPartitions<256> {
 public:
  using BBMgr_NumberedPartitions<256>::BBMgr_NumberedPartitions;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);
  ~BBMgr_Calvenor() override;
};
