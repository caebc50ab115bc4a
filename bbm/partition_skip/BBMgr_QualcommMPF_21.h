// "Qualcomm Multiple Partition v2.1": the job names how many partitions the
// device has ("QMP Max Partitions", numbered from 0), each a range of device
// blocks with a data length, and may place the image data behind a leading
// offset of whole blocks. On every socket each used partition's logical
// blocks go, in order, onto its good blocks; logical blocks that hold no
// partition data leave the program range. Page bytes come unchanged from
// the image. Also registered as "QMP v2.1 Enhance" and "QMP with Partial
// OOB Region".
#pragma once

#include "bbm/partition_skip/BBMgr_PartitionRangeMaps.h"

class BBMgr_QualcommMPF_21 : public BBMgr_PartitionRangeMaps<BBMgr_Qualcomm> {
 public:
  static constexpr uint32_t PART_UNUSED = 0xFFFFFFFF;

  using BBMgr_PartitionRangeMaps<BBMgr_Qualcomm>::BBMgr_PartitionRangeMaps;

  static BadBlockMgr *Construct(BB_SCHEME_PARAMS *params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void **answer);

  // Partitions and data offset, program range, maps (kept) and the mark
  // table (first time).
  void Initialize() override;
  ~BBMgr_QualcommMPF_21() override;

 protected:
  void SpecialBBMarkBuild();
  // Settings read before "QMP Max Partitions"; false after raising.
  virtual bool LeadingSettingsRead();
  // A setting as read (`format` takes it as %d); posts nothing here.
  virtual void SettingPost(const char *format, uint32_t value);
  // The data offset in whole blocks as the layout uses it; false after
  // raising.
  virtual bool DataOffsetBlocksSet(uint32_t blocks);
  // Start, End and Length of partition i (required).
  virtual void PartitionParamsRead(uint32_t i);
  // The code a 16-bit device marks for "BB Mark position" `position`: its
  // word.
  virtual uint32_t MarkCodeWideGet(uint32_t position);
  // Partitions with Start all ones are not mapped.
  bool PartitionMapped(uint32_t i) override;
  // Signed: data longer than the partition is short whatever its bad blocks.
  bool PartitionShort(uint32_t i, uint32_t bad) override;
  // Start less the data offset.
  uint32_t PartitionFirstGet(uint32_t i) override;
  // Why partition i cannot hold its data where the mapping puts it (it
  // maps Start .. End only), or NULL; unused partitions have none.
  virtual const char *PartitionFaultGet(uint32_t i);

  uint32_t m_data_offset = 0;       // bus words
  uint32_t m_data_offset_blks = 0;  // whole blocks of main and spare words
};
