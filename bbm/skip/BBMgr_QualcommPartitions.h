// The 16-partition layout of the Qualcomm-style multi-partition schemes
// (see BBMgr_PartitionMaps), with the partition parameter names kept in the
// object so that copies of the schemes can read them under names of their
// own. Used partitions (Start not all ones) come first and in ascending
// block order.
//
// The schemes differ in how they narrow the host's program range, in their
// bad-block-mark code table and in the text of their reserve message: each
// supplies Initialize and MapBlocks, the latter through
// PartitionBlocksMap with its own text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbm/skip/BBMgr_PartitionMaps.h"

class BBMgr_QualcommPartitions : public BBMgr_PartitionMaps<16> {
 public:
  static constexpr uint32_t QMP_PARTITIONS = PARTITIONS;
  static constexpr uint32_t QMP_UNUSED = UNUSED;

  BBMgr_QualcommPartitions(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                           uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                           uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                           uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

 protected:
  static constexpr size_t QMP_NAME_MAX = 24;  // "QMP Partition 16 Length" and its end

  // The names kept in the object.
  const char* PartitionParamName(uint32_t p, PART_FIELD_E field, char* buf, size_t size) override;
  // The socket's listed bad blocks, bounded by the list's room (0 without a
  // list).
  uint32_t ListedCountGet(int s) const;
  // Used partitions must come first and in ascending order, each one's data
  // ending at or below the next one's start: raises 553 otherwise, before
  // the range is touched.
  void PartitionOrderCheck();
  // The order check, then the narrowing with a commit after each partition
  // and the tail after a used 16th partition taken out.
  void ProgramRangeAroundData();

  char m_sf_length_name[QMP_PARTITIONS][QMP_NAME_MAX];
  char m_sf_start_name[QMP_PARTITIONS][QMP_NAME_MAX];
  char m_sf_end_name[QMP_PARTITIONS][QMP_NAME_MAX];
};
