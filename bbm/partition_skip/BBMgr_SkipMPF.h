// "Skip with Partition style": up to 28 partitions given in pages by the SMP
// partition parameters. Every block outside the partitions' data leaves the
// program range; on each socket the logical blocks of a partition go, in
// order, onto the partition's good blocks counted from its first block
// (and past its end when it holds more bad blocks than its tail). Page
// bytes come unchanged from the image. The algorithm judges marks through
// a 64-code special mark table.
#pragma once

#include "bbm/partition_skip/BBMgr_PartitionRangeMaps.h"

class BBMgr_SkipMPF : public BBMgr_PartitionRangeMaps<BBMgr_Skip> {
 public:
  static constexpr uint32_t SMP_PARTITIONS_MAX = 28;

  using BBMgr_PartitionRangeMaps<BBMgr_Skip>::BBMgr_PartitionRangeMaps;

  static BadBlockMgr *Construct(BB_SCHEME_PARAMS *params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void **answer);

  // Partitions, program range, maps (kept) and the mark table (first time).
  void Initialize() override;
  ~BBMgr_SkipMPF() override;

 protected:
  void SpecialBBMarkBuild();
  // What Initialize does after the framework's part: partitions, program
  // range, maps (kept) and the mark table (first time).
  void SmpLayoutInitialize();
  // "SMP Partition Number" and partitions 1..count in blocks, the tables
  // sized `max` (at most SMP_PARTITIONS_MAX); false after raising.
  bool SmpPartitionsRead(uint32_t max);
  // From the last partition down to partition `first`: the blocks after
  // each one's data leave the program range.
  void SmpTailsRemove(uint32_t first);
  // Blocks outside the partitions leave the program range.
  void SmpOutsideRemove();

  uint32_t m_part_tail[SMP_PARTITIONS_MAX]{};
  const char *m_sf_number_name = nullptr;
  const char *m_sf_length_name[SMP_PARTITIONS_MAX]{};
  const char *m_sf_start_name[SMP_PARTITIONS_MAX]{};
  const char *m_sf_end_name[SMP_PARTITIONS_MAX]{};
};
