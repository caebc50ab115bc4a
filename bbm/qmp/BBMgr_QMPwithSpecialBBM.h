// "QMP with Special BB Mark": the Qualcomm multi-partition scheme for
// devices whose bad blocks are marked in the main area: a block is bad on a
// socket when any chosen main-area byte of any chosen page differs from
// 0xFF there. The scheme takes over the algorithm's detection (page check
// style): it names the pages, gives compare data and mask, judges each
// page and hands over the resulting bad-block information.
#pragma once

#include <cstdint>

#include "bbm/qmp/BBMgr_QualcommMPF.h"

class BBMgr_QMP_spBBM : public BBMgr_QualcommMPF {
 public:
  BBMgr_QMP_spBBM(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                  uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                  uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                  uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // The partitions, then the mark's place from the job (defaults for
  // absent or out-of-range values) and its event-log lines.
  void Initialize() override;
  int BB_QueryStyle() override;
  // Clears the bad-block table for a new detection; 1.
  int BB_InitialHandleBBMark() override;
  // Page `index` + first page; only the mark's bytes compared with 0xFF.
  int BB_MarkQueryPage(int index, int block, int& page, uint16_t* compare, uint16_t* mask) override;
  // The sockets that showed a mark on the page, added to the block's entry.
  int BB_MarkAnalyzePageResult(int index, int block, uint16_t* result) override;
  int BB_MarkGetNumPages(int block) override;
  // One byte per device block, bit s = bad on socket s.
  bool BB_GetBadBlockInfo(uint8_t* info) override;
  ~BBMgr_QMP_spBBM() override;

 private:
  // The mark's bus words: 8-bit bus, one per byte; 16-bit bus, one per two
  // bytes. False after raising 553 for another width.
  bool MarkWordsGet(uint32_t& first, uint32_t& count);

  uint8_t* m_BBTable;         // m_dev_blocks bytes from the heap
  uint16_t m_bbm_page;        // first page of a block checked
  uint16_t m_bbm_pages;       // pages checked
  uint16_t m_bbm_main_loc;    // first main-area bus word of the mark
  uint16_t m_bbm_main_bytes;  // length of the mark in bytes
};
