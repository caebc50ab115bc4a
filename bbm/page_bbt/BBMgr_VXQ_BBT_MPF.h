// "Skip_VXQ_BBT_MPF": the image in up to 16 partitions (BBMgr_VxqPartitions),
// bad blocks skipped inside each, and the first table format of the VXQ
// line (BBMgr_VxqTables) with all the socket's bad blocks in its two
// highest good blocks. The program range is rebuilt from the partitions:
// each used partition's data blocks and the two table blocks, nothing else.
// Partitions may come in any order but must not overlap.
#pragma once

#include <cstdint>

#include "bbm/page_bbt/BBMgr_VxqPartitions.h"

class BBMgr_VXQ_BBT_MPF : public BBMgr_VxqPartitions {
 public:
  // 553 "Not supported NAND GEOMETRY " unless a page has 2048 main words.
  BBMgr_VXQ_BBT_MPF(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                    uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                    uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                    uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  int BadBlocksReadNotify() override;
};
