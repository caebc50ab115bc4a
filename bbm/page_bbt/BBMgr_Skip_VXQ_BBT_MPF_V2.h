// "Skip VXQ BBT MPF V2": the version 2 partition frame of the VXQ line
// (BBMgr_VxqV2Partitions) with the second table format, long-BCH coded:
//   header  "BBT", 00 x5, copy (0/1), 00 x3, map length D * 2 / 8 and the
//           bad-block count (32-bit little-endian at 12 and 16), 00 up to
//           byte 63, then 0xFF
//   map     two bits per block (11 good, 00 bad), block b in byte b / 4
// Each table block holds header and map in pages 0-1 and again in pages
// 2-3; every table page is laid out as data 0..1023, its parity, data
// 1024..2047, its parity (LongBchPageCode).
//
// Read-back: page 0 of D - 1 ("BBT" and a zero) and then its page 1 (the
// map), else pages 0 and 1 of D - 2; every block the map names bad is
// taken, the table blocks included.
#pragma once

#include <cstdint>

#include "bbm/page_bbt/BBMgr_VxqV2Partitions.h"

class BBMgr_Skip_VXQ_BBT_MPF_V2 : public BBMgr_VxqV2Partitions {
 public:
  // 553 "Not supported NAND GEOMETRY " unless a page has 2048 main words.
  BBMgr_Skip_VXQ_BBT_MPF_V2(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                            uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                            uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                            uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  int BadBlocksReadNotify() override;
  int BB_TableQueryPage(int index, int& block, int& page) override;
  int BB_TableAnalyzeResult(int index, uint16_t* data[4]) override;
  int BB_TableGetNumPages() override;

  // The long-BCH layout of one built table page, in place.
  void GenEccReConstruct(uint8_t* page);

 protected:
  // Pages of a table block served from the work space.
  uint32_t m_dwTablePages;
};
