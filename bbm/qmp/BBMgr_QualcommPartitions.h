// What the Qualcomm-style multi-partition schemes share: up to 16 partitions
// given by the job ("QMP Partition n Start", "... End", "... Length", n = 1
// to 16), each a fixed range of physical blocks whose image data stays
// inside it whatever the bad blocks, and per-socket block maps rebuilt after
// each power-up's bad-block report.
//
// The image holds partition p's data at logical blocks Start .. Start +
// Length - 1; its other blocks up to End are its reserve for bad blocks.
// Logical block k of partition p (Start <= k <= End) lands on the socket's
// (k - Start + 1)th good block from Start. Used partitions (Start not all
// ones) come first and in ascending block order.
//
// The schemes differ in how they narrow the host's program range, in their
// bad-block-mark code table and in the text of their reserve message: each
// supplies Initialize and MapBlocks, the latter through
// PartitionBlocksMap with its own text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbm/qmp/BBMgr_Qualcomm.h"

class BBMgr_QualcommPartitions : public BBMgr_Qualcomm {
 public:
  static constexpr uint32_t QMP_PARTITIONS = 16;
  static constexpr uint32_t QMP_UNUSED = 0xFFFFFFFFu;  // Start: not used; End: no end check

  BBMgr_QualcommPartitions(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                           uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                           uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                           uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  using BBMgr_Skip::BlockNumTranslate;
  // phys[s] = the socket's map entry (all ones = no block).
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  // Every block of the device; the program range selects the data.
  uint32_t NumBlocksProgGet() override;
  // The framework's checks; when they pass, the maps are rebuilt.
  int BadBlocksReadNotify() override;
  uint16_t* GetSpecialBBmark() override;
  // Returns the maps and the code table to the host.
  ~BBMgr_QualcommPartitions() override;

  bool IsPartitionUsed(uint32_t index);
  // Rebuilds every socket's map from its bad-block list.
  virtual void MapBlocks() = 0;

 protected:
  static constexpr size_t QMP_NAME_MAX = 24;  // "QMP Partition 16 Length" and its end

  // Reads the 48 required partition parameters; raises 553 for an End
  // beyond the device.
  void PartitionParamsRead();
  // Takes each socket's map from the host, once; raises 553 when the host
  // has no memory for it.
  void BlockMapsAllocate();
  // The mapping of MapBlocks. `not_enough_text` is posted with the 0-based
  // partition and the socket number when a partition's reserve is too small
  // on a socket; that socket is then failed and the mapping goes on.
  void PartitionBlocksMap(const char* not_enough_text);
  // One used partition of PartitionBlocksMap on socket s, whose map has been
  // cleared; false when an assertion was raised.
  bool PartitionSkipMap(int s, uint32_t p, const char* not_enough_text);
  // Posts `not_enough_text` with the 0-based partition and the socket number
  // and fails the socket; the host's answer is not used.
  void PartitionShortReport(int s, uint32_t p, const char* not_enough_text);
  // Every used partition whose End is given must start at or below it and
  // hold its Length: raises 553 "Partition Start address exceeds end
  // address." or "Partition length exceeds partition size." otherwise, so
  // that no block of the program range is left without a place.
  void PartitionSpansCheck();
  // The socket's listed bad blocks, bounded by the list's room (0 without a
  // list).
  uint32_t ListedCountGet(int s) const;
  // Used partitions must come first and in ascending order, each one's data
  // ending at or below the next one's start: raises 553 otherwise, before
  // the range is touched.
  void PartitionOrderCheck();
  // Takes blocks end - 1 down to first out of the program range; blocks at
  // or beyond the device are not the host's to select.
  void ProgramRangeTakeOut(uint64_t first, uint64_t end);
  // Narrows the host's program range around the partitions' data, walking
  // the partitions from the last down, and fills m_dwPad: below the first
  // partition, each partition's reserve and everything after the last
  // partition's data go out; nothing is put in. `lastTailKept` leaves the
  // blocks after a used 16th partition's data in; `commitEach` commits the
  // range after each partition.
  void ProgramRangeNarrow(bool lastTailKept, bool commitEach);
  // The order check, then the narrowing with a commit after each partition
  // and the tail after a used 16th partition taken out.
  void ProgramRangeAroundData();

  uint32_t m_part_start[QMP_PARTITIONS];
  uint32_t m_part_end[QMP_PARTITIONS];
  uint32_t m_part_length[QMP_PARTITIONS];
  uint32_t m_part_size[QMP_PARTITIONS];  // End - Start + 1
  uint32_t m_part_bad[MAX_SOCKET_NUM][QMP_PARTITIONS];  // listed bad blocks inside each partition
  uint16_t* m_special_bbmark_p;  // code table from the host's memory, NULL until built
  uint32_t m_dwPad[QMP_PARTITIONS];  // blocks taken out of the program range below each partition
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM];  // m_dev_blocks entries each, from the host's memory
  char m_sf_length_name[QMP_PARTITIONS][QMP_NAME_MAX];
  char m_sf_start_name[QMP_PARTITIONS][QMP_NAME_MAX];
  char m_sf_end_name[QMP_PARTITIONS][QMP_NAME_MAX];
};
