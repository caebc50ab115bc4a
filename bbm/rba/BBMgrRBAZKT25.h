// "RBAZKT25": a fixed layout with the reserved area from block 1984 up (a
// 2048-block device), the bad blocks of the user area replaced from the top
// of the device downwards, and each socket's information page (form A) in
// page 0 of two table blocks, whose other pages are a blank page; every
// page it builds carries the Broadcom-style BCH-4 spare code.
//
//   0 .. T - 1            user area (T = the first table block, 1976)
//   T, T + 1              the table blocks: copies in the table area
//                         T .. RBA start - 1, the lowest and the highest
//                         good block of it
//   RBA start .. D - 1    reserved area (R = D - RBA start), out of the range
//
// "RBAZKT22" is the same with the table blocks 3952, 3953 and the area from
// 3968 (a 4096-block device).
#pragma once

#include "bbm/rba/BBMgr_RbaLine.h"

class BBMgrRBAZKT25 : public BBMgr_RbaLine {
 public:
  BBMgrRBAZKT25(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  uint32_t NumBlocksProgGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  ~BBMgrRBAZKT25() override;

  // The BCH-4 parity of each sector with its own nine spare bytes.
  void SetSpareAreaValues(const uint8_t* main, uint8_t* spare);
  // The code of one 521-byte message (Broadcom-style BCH-4).
  static void nand_calculate_ecc_BRCM_bch(const uint8_t* message, uint8_t* parity, int field_order, int n, int k,
                                          int level, int message_bytes, int parity_bytes);

 protected:
  // The layout from the first table block and the RBA start, at the
  // scheme's error lines.
  void LayoutInitialize(uint32_t first_table, uint32_t rba_start, const uint16_t lines[4]);
  int MapBlocks(int s) override;
  void BmpSpareSet(int s, uint8_t* page) override;

  uint8_t* m_pBlankPage;
};
