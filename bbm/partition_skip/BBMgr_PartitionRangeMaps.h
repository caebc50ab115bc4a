// What the partition-range skip schemes share, over the scheme base they
// derive from: a job-given list of partitions (first block, last block,
// data blocks), one logical-to-physical map per socket in the host's memory
// on which each partition's logical blocks go, in order, onto its good
// blocks (and past its end when it holds more bad blocks than its tail),
// every device block as a logical block (the program range selects the
// data), and a 64-code special bad-block-mark table offered to the core.
// Page bytes come unchanged from the image.
//
// The schemes read their own parameters, narrow the program range their own
// way and choose the mark positions; a shortage in a partition posts "Not
// enough blocks in partition %d on DUT%d \n" and fails the socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bbm/skip/BBMgr_Qualcomm.h"

template <class Base>
class BBMgr_PartitionRangeMaps : public Base {
 public:
  static constexpr uint32_t MARK_CODES = 64;
  static constexpr uint32_t NOT_MAPPED = 0xFFFFFFFF;

  using Base::Base;

  using BBMgr_Skip::BlockNumTranslate;
  // Entry `logical` of each socket's map; raises 40 past the map.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  // The framework's checks, then the maps.
  int BadBlocksReadNotify() override;
  int HasSpecialBBmark() override;
  uint16_t *GetSpecialBBmark() override;
  // Returns the maps and the mark table to the host.
  ~BBMgr_PartitionRangeMaps() override;

 protected:
  // `count` entries in each partition array, all 0.
  virtual void PartitionsAllocate(uint32_t count);
  // Takes each socket's map from the host, once; false after raising.
  bool MapsTake();
  // The mark table with `code` at each of `positions`; a position at or past
  // the end code raises 553 `invalid_text` before the table is taken. NULL
  // after raising.
  uint16_t *MarkTableMake(uint16_t code, const uint32_t *positions, size_t count, const char *invalid_text);
  // Every socket's map from its list; nonzero when a report's answer stops
  // the job (the maps are still built) or after raising.
  int MapBlocks();

  // Whether MapBlocks maps socket s at all (else its map and counts stay).
  virtual bool SocketMapped(int s);
  // What a socket's map gets before its partitions; nonzero = stop.
  virtual int PartitionsPrepare(int s, uint32_t *map, const BadBlockMgr::BadBlkTable *list, uint32_t listed);
  // Whether MapBlocks maps partition i at all.
  virtual bool PartitionMapped(uint32_t i);
  // Whether `bad` listed bad blocks are more than partition i's tail.
  virtual bool PartitionShort(uint32_t i, uint32_t bad);
  // The reports on partition i of socket s once its bad blocks are counted:
  // a short partition's line and failure report, the answer not used.
  // Nonzero = stop.
  virtual int PartitionReportsPost(int s, uint32_t i);
  // The physical block the walk of partition i starts at.
  virtual uint32_t PartitionFirstGet(uint32_t i);
  // Partition i of socket s in its map (the checks are done).
  virtual void PartitionFill(int s, uint32_t i, uint32_t *map, const BadBlockMgr::BadBlkTable *list, uint32_t listed);

  std::vector<uint32_t> m_part_start;
  std::vector<uint32_t> m_part_end;
  std::vector<uint32_t> m_part_length;
  std::vector<uint32_t> m_part_size;  // End - Start + 1
  std::vector<uint32_t> m_part_bad[BadBlockMgr::MAX_SOCKET_NUM];
  uint32_t m_num_partitions = 0;
  uint16_t *m_special_bbmark_p = nullptr;
  uint32_t *m_map[BadBlockMgr::MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
};

extern template class BBMgr_PartitionRangeMaps<BBMgr_Skip>;
extern template class BBMgr_PartitionRangeMaps<BBMgr_Qualcomm>;
