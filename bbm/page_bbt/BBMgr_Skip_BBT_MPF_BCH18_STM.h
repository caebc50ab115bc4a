// "Skip BBT MPF BCH18 STM": the version 2 partition frame of the VXQ line
// (BBMgr_VxqV2Partitions) with an MTD-style table (MtdStyleBbt) in each
// socket's two highest good blocks, built whole in the host's work space
// (socket s at 2 s blocks: the block of logical D - 1, then that of D - 2):
//   page 0     the map, two bits a block, 00 for every listed bad block
//   last page  "Bbt0" (D - 1) or "1tbB" (D - 2), 01, 00 00 00, 10 x8,
//              "    STM NAND Tools (0.6.0)", 00 up to byte 83, then 0xFF
//   the others 0xFF
// Pages 0 and last carry the long BCH code (LongBchPageCode). The first
// partition (the boot loader's) must keep six adjacent good blocks, and at
// most two of the device's last four blocks may be bad; a socket failing
// either is posted and reported, and the scheme goes on.
//
// Read-back: the last page and page 0 of blocks D - 1 .. D - 4 in turn; a
// socket's first block whose last page carries either pattern gives every
// bad block its map names, the table blocks included.
#pragma once

#include <cstdint>

#include "bbm/page_bbt/BBMgr_VxqV2Partitions.h"

class BBMgr_Skip_BBT_MPF_BCH18_STM : public BBMgr_VxqV2Partitions {
 public:
  static constexpr uint32_t WORKSPACE_MIN = 0x110000;

  // 553 "Not supported NAND GEOMETRY " unless a page has 2048 main words.
  BBMgr_Skip_BBT_MPF_BCH18_STM(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                               uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                               uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                               uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // Logical D - 1 and D - 2: every page from the socket's block image.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  int BadBlocksReadNotify() override;
  int BB_TableQueryPage(int index, int& block, int& page) override;
  int BB_TableAnalyzeResult(int index, uint16_t* data[4]) override;
  int BB_TableGetNumPages() override;

  void GenEccReConstruct(uint8_t* page);

 protected:
  BBMgr_Skip_BBT_MPF_BCH18_STM(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                               uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                               uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                               uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset,
                               bool geometry_checked);

  uint64_t WorkSpaceNeeded() override;
  // The first WorkSpaceNeeded bytes of the work space 0xFF.
  void TablesBlank() override;
  // Socket s's image of table block `mirror` (0 for logical D - 1, 1 for
  // D - 2), page `page`; NULL without a work space.
  uint8_t* TableImagePage(int s, uint32_t mirror, uint32_t page);
  // The socket's listed bad blocks among the last four blocks are more
  // than two: `text` to the event log and the socket reported.
  void LastFourCheck(int s, const char* text);
  // Posts `text` and reports socket s (READ, address 0, data 1; the answer
  // is not used).
  void SocketReport(int s, const char* text);

 private:
  // Six adjacent good blocks in the first partition on socket s.
  bool BootBlocksCheck(int s);
};
