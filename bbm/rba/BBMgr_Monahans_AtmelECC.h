// "Monahans with AtmelECC": "Monahans BBM" whose table page carries two
// 3-byte 256-byte Hamming codes per sector (each half with its byte pairs
// exchanged) at spare bytes 40 + 6k; on a 16-bit bus the code bytes are
// exchanged pairwise unless "ECC Byte Swap Enable" asks for their natural
// order.
#pragma once

#include "bbm/rba/BBMgr_Monahans.h"

class BBMgr_Monahans_AtmelECC : public BBMgr_Monahans {
 public:
  BBMgr_Monahans_AtmelECC(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                          uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                          uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                          uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

 protected:
  void SpareParamsRead() override;
  void TablePageEccUpdate(uint8_t* page) override;

  bool m_bECCByteSwap;
};
