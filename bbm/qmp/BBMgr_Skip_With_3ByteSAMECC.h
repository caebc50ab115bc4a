// "Skip With 3ByteSAMECC": the numbered-partition skip pattern of
// BBMgr_NumberedPartitions over 16 partitions, with the special-mark code
// table; no error-correcting code is computed.
#pragma once

#include "bbm/qmp/BBMgr_NumberedPartitions.h"

class BBMgr_Skip_With_3ByteSAMECC : public BBMgr_NumberedPartitions<16> {
 public:
  using BBMgr_NumberedPartitions<16>::BBMgr_NumberedPartitions;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);
  ~BBMgr_Skip_With_3ByteSAMECC() override;
};
