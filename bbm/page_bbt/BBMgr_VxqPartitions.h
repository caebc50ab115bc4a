// The sixteen partitions of the VXQ line's partition schemes: "QMP
// Partition %d Start", "... End", "... Length" and "... Attribute" for %d =
// 1..16, all required (Attribute has no effect); Start all ones = not
// used. Logical block k of a used partition (Start <= k <= End) lands on
// the socket's (k - Start + 1)th good block from Start; a socket with more
// bad blocks in a partition than its reserve (Size - Length) is posted
// "Not enough blocks in partition %d on DUT%d \n" and failed, and the
// mapping goes on. Only the first Length blocks of a partition hold data.
//
// Layouts are checked before the range or a map is touched: every used
// Start within the device, every partition's data within the partition
// and the device, and, where the scheme keeps its tables in logical D - 2
// and D - 1, below them. The version 2 schemes also need the used
// partitions from 1 on without a hole, each starting at or after the end
// of the previous one's data; the first version refuses overlapping
// partitions instead.
#pragma once

#include <cstdint>

#include "bbm/page_bbt/BBMgr_VxqTables.h"

class BBMgr_VxqPartitions : public BBMgr_VxqTables {
 public:
  static constexpr uint32_t PARTITIONS = 16;
  static constexpr uint32_t UNUSED = 0xFFFFFFFFu;

  using BBMgr_VxqTables::BBMgr_VxqTables;

  bool IsPartitionUsed(uint32_t p) const { return m_part_start[p] != UNUSED; }

 protected:
  // The 64 parameters; 553 "Partition End Address exceeds device size."
  // for an End past the device (End = D is left to the mapping).
  void PartitionsRead();
  // 553 "Partition Start Address is invalid value." / "Partition Length is
  // invalid value." / "Image blocks reach the bad block table blocks." for
  // a layout the scheme cannot hold (see above); `ordered` for the version
  // 2 rule, `tables_at_top` where logical D - 2 and D - 1 hold the tables.
  bool PartitionLayoutCheck(bool ordered, bool tables_at_top);
  // The first version's range: nothing but every used partition's data.
  void RangeFromPartitions();
  // The version 2 range: the blocks below the first partition's data, the
  // reserves between the partitions and everything after the last
  // partition's data leave the range (m_part_gap), partition 16 down to 1,
  // each step committed.
  void RangeGapsRemove();
  // Socket s's map through the partitions (its map cleared before); false
  // after an assertion.
  bool PartitionsMapSocket(int s);
  // Every socket's map through the partitions.
  bool PartitionsMap();
  // 553 with "Current only support BBT 1 page,Device block is %d, page main
  // area size is %d\n" (also to the event log) when the map of two bits a
  // block is longer than a page's main area, or, with `read_back`, than
  // the first 1024-byte sector of a long-BCH page: the read-back takes the
  // map from page bytes 0..1023 as they are.
  bool MapLengthCheck(bool read_back);

  uint32_t m_part_start[PARTITIONS];
  uint32_t m_part_end[PARTITIONS];
  uint32_t m_part_length[PARTITIONS];
  uint32_t m_part_size[PARTITIONS];  // End - Start + 1
  uint32_t m_part_attribute[PARTITIONS];
  uint32_t m_part_bad[MAX_SOCKET_NUM][PARTITIONS];
  uint32_t m_part_gap[PARTITIONS];
};
