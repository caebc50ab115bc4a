// "Multi bad block scheme multi partition style": up to 16 job-given
// partitions (see BBMgr_MbbsPartitions) whose bad blocks are handled in
// three consecutive groups:
//   group 1, partitions 0 .. BBS 0: a bad block is left out, its image block
//     is written nowhere on that socket;
//   group 2, partitions BBS 0 + 1 .. BBS 1: blocks go in pairs from each
//     Start, and a pair with a bad block is left out as a whole;
//   group 3, the rest: bad blocks are skipped inside the partition, which
//     absorbs them in its blocks beyond the data.
// A block left out has no map entry (all ones) and gets no page data.
// The bad-block-mark code table follows the job's special-mark parameters
// of the first job.
#pragma once

#include <cstdint>

#include "bbm/qmp/BBMgr_MbbsPartitions.h"

class BBMgr_MBBS_MPF : public BBMgr_MbbsPartitions {
 public:
  static constexpr uint32_t MBBS_GROUPS_SPLIT = 2;  // BBS 0 and BBS 1

  BBMgr_MBBS_MPF(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                 uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                 uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                 uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  // The image's page; a socket whose map has no block for it gets none.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  int HasSpecialBBmark() override;
  ~BBMgr_MBBS_MPF() override;
  void MapBlocks() override;

 protected:
  // Reads the partitions and the group split; raises 553 for a layout the
  // groups cannot hold.
  void MbbsParamsRead();
  // Groups 1 and 2 on socket s: every `step` blocks from each Start form a
  // unit that is mapped one to one when all its blocks are good and left
  // out otherwise.
  bool UnitGroupMap(int s, int32_t first, int32_t last, uint32_t step);
  // One partition's units of `step` blocks; whether one of them was good.
  bool WholeUnitsMap(int s, uint64_t start, uint64_t end, uint32_t step);

  uint32_t m_bbs_part[MBBS_GROUPS_SPLIT];  // last partition of group 1 and of group 2
};
