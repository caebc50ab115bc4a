// "Zorimatic R714 0.4": the version 2.1 multi-partition scheme whose
// partition 0 is mapped one to one behind the data offset, without
// skipping: a block of it that is bad on a socket is left out there (the
// socket gets no data for it and keeps its own bad block in the
// translation), and the partition's End block is not mapped. A bad block 7
// is reported per socket. The reports honour the host's stop answer.
#pragma once

#include "bbm/partition_skip/BBMgr_QualcommMPF_21.h"

class BBMgr_Zorimatic_R714_04 : public BBMgr_QualcommMPF_21 {
 public:
  static constexpr uint32_t REPORTED_BLOCK = 7;

  using BBMgr_QualcommMPF_21::BBMgr_QualcommMPF_21;

  static BadBlockMgr *Construct(BB_SCHEME_PARAMS *params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void **answer);

  // The image's page; sockets on which a block of partition 0 is bad get
  // none (DATA_MODE_SCHEME, NULL).
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E &mode, uint8_t *data[4],
                   ImagePageInfo &window) override;
  ~BBMgr_Zorimatic_R714_04() override;

 protected:
  // Partition 0, one to one; not in use with a Start of all ones.
  int PartitionsPrepare(int s, uint32_t *map, const BadBlockMgr::BadBlkTable *list, uint32_t listed) override;
  // Partitions 1.. with Start not all ones.
  bool PartitionMapped(uint32_t i) override;
  // Partition 0 holds Start .. End - 1, nothing without an End.
  const char *PartitionFaultGet(uint32_t i) override;
  // Unsigned: more bad blocks than the tail.
  bool PartitionShort(uint32_t i, uint32_t bad) override;
  // The short-partition and block-7 reports; nonzero when the host answers
  // stop to one.
  int PartitionReportsPost(int s, uint32_t i) override;
  // Passes every block found in the list, below Start too.
  void PartitionFill(int s, uint32_t i, uint32_t *map, const BadBlockMgr::BadBlkTable *list,
                     uint32_t listed) override;
  // The position itself.
  uint32_t MarkCodeWideGet(uint32_t position) override;

  // Whether partition 0 holds logical block `logical`.
  bool BootBlockHas(uint32_t logical);
};
