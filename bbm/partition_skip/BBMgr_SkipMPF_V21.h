// "Skip with Partition V21 style": the partition-range skip scheme ("Skip
// with Partition style") with a special range of logical blocks, even in
// length, mapped in pairs of consecutive good physical blocks: a pair with a
// bad block is passed over whole. The range applies only to a partition that
// holds it wholly; it does not change the program range.
#pragma once

#include "bbm/partition_skip/BBMgr_SkipMPF.h"

class BBMgr_SkipMPF_V21 : public BBMgr_SkipMPF {
 public:
  static constexpr uint32_t SPECIAL_START_DEFAULT = 509;
  static constexpr uint32_t SPECIAL_END_DEFAULT = 3708;

  using BBMgr_SkipMPF::BBMgr_SkipMPF;

  static BadBlockMgr *Construct(BB_SCHEME_PARAMS *params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void **answer);

  // The special range (refused when odd in length), then as the base.
  void Initialize() override;
  ~BBMgr_SkipMPF_V21() override;

 protected:
  void PartitionFill(int s, uint32_t i, uint32_t *map, const BadBlockMgr::BadBlkTable *list,
                     uint32_t listed) override;

  uint32_t m_special_start = SPECIAL_START_DEFAULT;
  uint32_t m_special_end = SPECIAL_END_DEFAULT;
};
