// "Multiple Partition Uboot": the 16 job-given partitions of
// BBMgr_GenericMPF for a target whose boot loader reads a two-bit-per-block
// table (MtdStyleBbt) from page 0 of the chip's last two blocks, through a
// controller that stores a 2048-byte page as four sectors of 512 main and
// 16 spare bytes with its Reed-Solomon code (Rs9NfcEcc) in the spare bytes.
// The table pages are built per socket at every request, so program and
// verify see the same bytes; the other pages of the two table blocks are
// erased pages. Bad blocks are found by checking three bytes of page 0 of
// every block: a block is bad on a socket only when all three differ.
//
// Table page as programmed (sector k at bytes 528k):
//   0..511      map bytes 0..511 (blocks 0..2047)
//   512..518    "Bbt0" (last block) or "1tbB" (the one below), 01, FF FF
//   519..527    code of sector 0 over bytes 0..518
//   528k..      map bytes 512k.. for k = 1..3, 7 bytes 0xFF, their code
#pragma once

#include "bbm/skip/BBMgr_GenericMPF.h"

class BBMgr_MPF_Uboot : public BBMgr_GenericMPF {
 public:
  // The blank page, the four table pages and the page-check buffers from
  // the heap; 553 "Not Enough Available memory." when they cannot be had.
  BBMgr_MPF_Uboot(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                  uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                  uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                  uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // The generic scheme's, the page geometry, the one-page map check, and
  // the two table blocks added to the program range.
  void Initialize() override;
  using BBMgr_GenericMPF::BlockNumTranslate;
  // The table blocks are the same physical blocks on every socket.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  // The generic scheme's result; a socket with a bad block in the last four
  // blocks is reported failed.
  int BadBlocksReadNotify() override;
  int BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_MarkQueryPage(int index, int block, int& page, uint16_t* compare, uint16_t* mask) override;
  int BB_MarkAnalyzePageResult(int index, int block, uint16_t* result) override;
  int BB_MarkGetNumPages(int block) override;
  bool BB_GetBadBlockInfo(uint8_t* info) override;
  ~BBMgr_MPF_Uboot() override;

  // An erased page for the first socket (the image mode uses that one).
  virtual void GetBlankPage(DATA_MODE_E& mode, uint8_t* data[4]);
  // Every socket's linear table page for copy `which` (1 main, 2 mirror).
  virtual void GetBBTable(int which, DATA_MODE_E& mode, uint8_t* data[4]);
  virtual void GenerateBBTable(int which, uint8_t* page, BadBlkTable* list, int count);
  // Codes each sector of a linear page, then interleaves it.
  virtual void InsertECCInPage(uint8_t* page);
  // The 519 coded bytes of sector k of a linear page into buf.
  virtual void PopulateSubPageBuffer(int k, uint8_t* page, uint8_t* buf);
  // ecc[7..15] into sector k's spare bytes 7..15 of a linear page.
  virtual void CopyECCToPageBuffer(int k, uint8_t* page, uint8_t* ecc);
  // Linear (main, then spare) to the controller's interleaved layout, in place.
  virtual void RearrangePageBuffer(uint8_t* page);

 private:
  void BuffersRelease();
  uint32_t SectorsGet() const;

  uint8_t* m_blank_page_p;
  uint8_t** m_bbt_page_p;
  uint16_t* m_bbm_compare_p;
  uint16_t* m_bbm_mask_p;
  uint8_t* m_bad_info_p;
  uint32_t m_page_bytes;  // P: main + spare bytes
};
