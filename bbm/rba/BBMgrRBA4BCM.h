// "BCM Rererved Style": 32 reserved blocks per 1024 at the top of the
// device, the bad blocks of the user area replaced from there, and each
// socket's information page (form A) in page 0 of two table blocks below
// the area, with a BCH-4 code over GF(2^13) per sector in its spare area.
//
//   0 .. T1 - 1          user area (T1 = RBA start - 32, or - 16 for main
//                        areas above 2048 bytes)
//   T1, RBA start - 1    the table blocks: the first good block from T1 up,
//                        the first good block from RBA start - 1 down
//   RBA start .. D - 1   reserved area (R = D / 1024 x 32), out of the range
#pragma once

#include "bbm/rba/BBMgr_RbaLine.h"

class BBMgrRBA4BCM : public BBMgr_RbaLine {
 public:
  BBMgrRBA4BCM(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
               uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
               uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
               uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  uint32_t NumBlocksProgGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  ~BBMgrRBA4BCM() override;

  // The sector codes of a page's main area into its spare area.
  void SetSpareAreaValues(const uint8_t* main, uint8_t* spare);
  // Seven parity bytes of one 512-byte sector.
  static void CalculateECC(const uint8_t* sector, uint8_t* parity);

 protected:
  int MapBlocks(int s) override;
  void BmpSpareSet(int s, uint8_t* page) override;
};
