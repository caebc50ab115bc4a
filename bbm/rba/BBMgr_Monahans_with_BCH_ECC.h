// "Monahans with BCH ECC": "Monahans BBM" whose table page carries the
// boot-ROM BCH code of its first 2080 bytes (as the device holds them) at
// spare bytes 32..61 instead of the sector codes; 2048 + 64-byte pages only.
#pragma once

#include "bbm/rba/BBMgr_Monahans.h"

class BBMgr_Monahans_with_BCH_ECC : public BBMgr_Monahans {
 public:
  BBMgr_Monahans_with_BCH_ECC(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                              uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                              uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                              uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

 protected:
  bool MainBytesAccepted(uint32_t main_bytes) const override;
  void TablePageEccUpdate(uint8_t* page) override;
};
