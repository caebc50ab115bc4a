// "RBAZKT14": a fixed layout for a 1024-block device with the reserved area
// from block 960 up and the table in block 0. Image block v (v >= 1) goes to
// block v + 1 or its replacement, taken from the top of the device
// downwards; page 0 of block 0 carries each socket's information page in
// the little-endian interleaved form (form C) with the Reed-Solomon chunk
// code, the other pages of block 0 a blank interleaved page.
//
//   0                     the table
//   2 .. 960              logical blocks 1 .. 959 (block 1 is not used)
//   961 .. D - 1          replacement blocks (R = D - 960 counts block 960
//                         too, which holds logical block 959 and is never
//                         a replacement)
#pragma once

#include "bbm/rba/BBMgr_RbaLine.h"

class BBMgrRBAZKT14 : public BBMgr_RbaLine {
 public:
  BBMgrRBAZKT14(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  ~BBMgrRBAZKT14() override;

  // The chunk code: reads data[0..511] and spare[0..5], writes spare[6..15].
  static void Calculate_ECC(const uint8_t* data, uint8_t* spare);

 protected:
  int BadBlocksCheck() override;
  int MapBlocks(int s) override;
  void BmpSpareSet(int s, uint8_t* page) override;
  // The chunk codes of an interleaved page.
  void ChunksCode(uint8_t* page) const;

  uint8_t* m_PBankpage;  // the blank page, kept for the object's life
};
