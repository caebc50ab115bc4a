// "Skip MTK8636": the skip scheme for targets whose NAND controller keeps
// its bad-block marks in the middle of the raw 2048 + 64 page. Detection
// runs in the page-check style: a block is bad on a socket when page byte
// M/2 or M/2 + 1 (M = main bytes, so bytes 1024 and 1025) reads 0x00 on
// page 0 or page 1; the factory marks in the spare area are not read. The
// scheme builds the bad-block information array itself and hands it to the
// algorithm. Only 8-bit devices with 2048 + 64 pages are taken.
#pragma once

#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_Skip_MTK8636 : public BBMgr_Skip {
 public:
  BBMgr_Skip_MTK8636(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                     uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                     uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                     uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // Takes the array once, then refuses other geometries.
  void Initialize() override;
  int BB_QueryStyle() override;
  // Clears the array before a detection.
  int BB_InitialHandleBBMark() override;
  // Pages 0 and 1: only the low bytes of words M/2 and M/2 + 1 are
  // compared, against 0x00.
  int BB_MarkQueryPage(int index, int block, int& page, uint16_t* compare, uint16_t* mask) override;
  // Active sockets that matched a mark byte are bad for the block; never
  // counts or stops.
  int BB_MarkAnalyzePageResult(int index, int block, uint16_t* result) override;
  int BB_MarkGetNumPages(int block) override;
  bool BB_GetBadBlockInfo(uint8_t* info) override;
  ~BBMgr_Skip_MTK8636() override;

 private:
  uint32_t MarkWordGet() const { return m_mainarea_sz_bytes / 2; }

  uint8_t* m_pBBInfo;  // one byte per device block, bit s = bad on socket s
};
