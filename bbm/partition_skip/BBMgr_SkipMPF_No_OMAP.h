// "Skip with Partition style" under ID 0x95: up to 16 SMP partitions given
// in pages, each skipping its socket's bad blocks from its first block; only
// the tails of partitions 2 and up leave the program range (partition 1 and
// the blocks outside the partitions keep the host's selection). No special
// mark table.
#pragma once

#include "bbm/partition_skip/BBMgr_SkipMPF.h"

class BBMgr_SkipMPF_No_OMAP : public BBMgr_SkipMPF {
 public:
  static constexpr uint32_t OMAP_PARTITIONS_MAX = 16;

  using BBMgr_SkipMPF::BBMgr_SkipMPF;

  static BadBlockMgr *Construct(BB_SCHEME_PARAMS *params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void **answer);

  // Partitions, program range and maps (kept).
  void Initialize() override;
  // The framework's: no special mark table.
  int HasSpecialBBmark() override;
  uint16_t *GetSpecialBBmark() override;
  ~BBMgr_SkipMPF_No_OMAP() override;

 protected:
  // What partition 1 adds to the program range before the tails go; false
  // after raising.
  virtual bool BootPartitionSelect();
  // What the host's work space gets once the maps are taken; false after
  // raising.
  virtual bool BootBlockCopy();
};
