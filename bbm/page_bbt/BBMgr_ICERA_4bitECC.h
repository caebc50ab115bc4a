// "BBM ICERA 4bit ECC": the ICERA layout with a fifth boot position in the
// header page (bytes 56..59: the last block of boot copy 3, H + 4B - 1) and
// the 52-bit BCH parity of each fragment (CalculateParity) as 8 bytes at
// main + 8 + 16f; the last fragment covers 520 bytes, up to its own parity.
// A bitmap page read back passes when its whole spare area is what the
// scheme would write over its bytes.
#pragma once

#include "bbm/page_bbt/BBMgr_IceraLayout.h"

class BBMgr_ICERA_4bitECC : public BBMgr_IceraLayout {
 public:
  static constexpr uint32_t LAST_BOOT_FIELD = 56;

  BBMgr_ICERA_4bitECC(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                      uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                      uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                      uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // A scratch copy of the spare area for the check, from the host.
  int BB_TableAnalyzeResult(int index, uint16_t* data[4]) override;

  // The parities of every fragment of a page in its bus layout.
  void Calculate4bitECC(uint8_t* page);

 protected:
  void HeaderFieldsAdd(int socket, uint8_t* page) override;
  void FragmentCodesSet(uint8_t* page) override;
  bool BitmapCodesMatch(int socket, int index, uint8_t* page) override;

  uint8_t* m_spare_copy;
};
