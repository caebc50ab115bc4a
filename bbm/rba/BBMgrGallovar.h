// "Gallovar": 20 reserved blocks per 1024 just below the last two blocks,
// the bad blocks of the user area replaced from there, and each socket's
// 16-bit information page (form B) in page 0 of the last two blocks, with
// the inverted 3-byte Hamming code of each 512 bytes it fills at spare
// bytes 6..8 of the sector's 16-byte spare group.
//
//   0 .. RBA start - 1       user area
//   RBA start .. D - 3       reserved area (R = D / 1024 x 20), out of the range
//   D - 2, D - 1             the table blocks, never replaced
#pragma once

#include "bbm/rba/BBMgr_RbaLine.h"

class BBMgrGallovar : public BBMgr_RbaLine {
 public:
  BBMgrGallovar(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  uint32_t NumBlocksProgGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  ~BBMgrGallovar() override;

  // The inverted 3-byte Hamming code of 512 bytes.
  static void Calculate_ECC(const uint8_t* data, uint8_t* ecc);

 protected:
  int MapBlocks(int s) override;
  void BMPBufferGenerate(int s) override;
  void BmpSpareSet(int s, uint8_t* page) override;
};
