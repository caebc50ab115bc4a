// What the job-given partition schemes share, for N partitions ("QMP
// Partition n Start", "... End", "... Length"): each a fixed range of
// physical blocks whose image data stays inside it whatever the bad blocks,
// and per-socket block maps rebuilt after each power-up's bad-block report.
//
// The image holds partition p's data at logical blocks Start .. Start +
// Length - 1; its other blocks up to End are its reserve for bad blocks.
// Logical block k of partition p (Start <= k <= End) lands on the socket's
// (k - Start + 1)th good block from Start. A partition whose reserve is too
// small is posted and fails its socket; the mapping goes on.
//
// The schemes differ in their parameter names, how they narrow the host's
// program range, their bad-block-mark code table and their reserve
// message; variants decide which shortages are posted and what a logical
// block past the partition's good blocks gets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbm/skip/BBMgr_Qualcomm.h"

template <uint32_t N>
class BBMgr_PartitionMaps : public BBMgr_Qualcomm {
 public:
  static constexpr uint32_t PARTITIONS = N;
  static constexpr uint32_t UNUSED = 0xFFFFFFFFu;  // Start: not used; End: no end check

  BBMgr_PartitionMaps(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                      uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                      uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                      uint32_t dev_avail_max, uint32_t bb_mark_offset);

  using BBMgr_Skip::BlockNumTranslate;
  // phys[s] = the socket's map entry (all ones = no block).
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  // Every block of the device; the program range selects the data.
  uint32_t NumBlocksProgGet() override;
  // The framework's checks; when they pass, the maps are rebuilt.
  int BadBlocksReadNotify() override;
  uint16_t* GetSpecialBBmark() override;
  // Returns the maps and the code table to the host.
  ~BBMgr_PartitionMaps() override;

  bool IsPartitionUsed(uint32_t index) const;
  // Rebuilds every socket's map from its bad-block list.
  virtual void MapBlocks() = 0;

 protected:
  enum PART_FIELD_E { PART_START, PART_END, PART_LENGTH };

  // The name of a partition parameter; `buf` may hold it.
  virtual const char* PartitionParamName(uint32_t p, PART_FIELD_E field, char* buf, size_t size);
  // Whether a shortage in partition p is posted.
  virtual bool ShortageReportWanted(uint32_t p);
  // What logical block `logical` gets when the walk over the partition's
  // good blocks has reached `phys`, past the partition's `end`.
  virtual uint32_t BlockPastEndGet(uint32_t logical, uint32_t phys, uint32_t end);
  // Called after the range step of partition p (0-based), before its commit.
  virtual void RangeStepNote(uint32_t p);

  // Reads the 3 N required partition parameters; raises 553 for an End
  // beyond the device.
  void PartitionParamsRead();
  // Every used partition whose End is given must start at or below it and
  // hold its Length: raises 553 "Partition Start address exceeds end
  // address." or "Partition length exceeds partition size." otherwise, so
  // that no block of the program range is left without a place.
  // `negativeStartMapped` leaves a negative Start to the mapping's
  // assertion.
  void PartitionSpansCheck(bool negativeStartMapped = false);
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
  // Takes blocks end - 1 down to first out of the program range; blocks at
  // or beyond the device are not the host's to select.
  void ProgramRangeTakeOut(uint64_t first, uint64_t end);
  // Narrows the host's program range around the partitions' data, walking
  // the partitions from the last down, and fills m_dwPad: below the first
  // partition, each partition's reserve and everything after the last
  // partition's data go out; nothing is put in. `lastTailKept` leaves the
  // blocks after a used last partition's data in; `commitEach` commits the
  // range after each partition.
  void ProgramRangeNarrow(bool lastTailKept, bool commitEach);
  // Translation for schemes that leave blocks out: a socket whose map has
  // no block keeps the caller's pre-filled value.
  int MappedBlockTranslate(uint32_t logical, uint32_t phys[4]);
  // After the image's page has been fetched: a socket whose map has no
  // block for `block` gets no data. False after raising.
  bool UnmappedPageDrop(uint32_t block, DATA_MODE_E& mode, uint8_t* data[4]);

  uint32_t m_part_start[N];
  uint32_t m_part_end[N];
  uint32_t m_part_length[N];
  uint32_t m_part_size[N];                 // End - Start + 1
  uint32_t m_part_bad[MAX_SOCKET_NUM][N];  // listed bad blocks inside each partition
  uint16_t* m_special_bbmark_p;            // code table from the host's memory, NULL until built
  uint32_t m_dwPad[N];                     // blocks taken out of the program range below each partition
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM];  // m_dev_blocks entries each, from the host's memory
};

extern template class BBMgr_PartitionMaps<16>;
extern template class BBMgr_PartitionMaps<256>;
