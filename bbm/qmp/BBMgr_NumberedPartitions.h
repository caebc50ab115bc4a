// The skip pattern over N job-given partitions ("QMP Partition n Start",
// "... End", "... Length", n = 1 to N, all required): only the partitions'
// data stays in the host's program range (committed after each partition,
// walking from the last down), each partition's logical blocks are mapped
// onto its good blocks, and the bad-block-mark code table built from the
// special-mark parameters of the first job is offered to the core.
//
// Logical block k of a used partition (Start <= k <= End) lands on the
// socket's (k - Start + 1)th good block from Start. A partition whose
// reserve is too small is posted and fails its socket; the mapping goes
// on. Variants decide which shortages are posted and what a logical block
// past the partition's good blocks gets.
#pragma once

#include <cstdint>

#include "bbm/skip/BBMgr_Qualcomm.h"

template <uint32_t N>
class BBMgr_NumberedPartitions : public BBMgr_Qualcomm {
 public:
  static constexpr uint32_t PARTITIONS = N;
  static constexpr uint32_t UNUSED = 0xFFFFFFFFu;  // Start: not used; End: no end check

  BBMgr_NumberedPartitions(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                           uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                           uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                           uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  void Initialize() override;
  using BBMgr_Skip::BlockNumTranslate;
  // phys[s] = the socket's map entry (all ones = no block).
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  // The framework's checks; when they pass, the maps are rebuilt.
  int BadBlocksReadNotify() override;
  int HasSpecialBBmark() override;
  uint16_t* GetSpecialBBmark() override;
  ~BBMgr_NumberedPartitions() override;

  bool IsPartitionUsed(uint32_t index) const;

 protected:
  // Whether a shortage in partition p is posted.
  virtual bool ShortageReportWanted(uint32_t p);
  // What logical block `logical` gets when the walk over the partition's
  // good blocks has reached `phys`, past the partition's `end`.
  virtual uint32_t BlockPastEndGet(uint32_t logical, uint32_t phys, uint32_t end);
  // Called after the range step of partition p (0-based).
  virtual void RangeStepNote(uint32_t p);
  // Refuses a page geometry before the code table is built.
  virtual void PageSizeCheck();

  void PartitionParamsRead();
  void ProgramRangeNarrow();
  void ProgramRangeTakeOut(uint64_t first, uint64_t end);
  void BlockMapsAllocate();
  void MapBlocks();
  bool PartitionSkipMap(int s, uint32_t p);

  uint32_t m_part_start[N];
  uint32_t m_part_end[N];
  uint32_t m_part_length[N];
  uint32_t m_part_size[N];               // End - Start + 1
  uint32_t m_part_bad[MAX_SOCKET_NUM][N];  // listed bad blocks inside each partition
  uint16_t* m_special_bbmark_p;          // code table from the host's memory, NULL until built
  uint32_t m_dwPad[N];                   // blocks taken out of the program range below each partition
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM];  // m_dev_blocks entries each, from the host's memory
};

extern template class BBMgr_NumberedPartitions<16>;
extern template class BBMgr_NumberedPartitions<256>;
