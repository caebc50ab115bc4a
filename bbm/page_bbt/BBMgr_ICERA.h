// "BBM ICERA": the ICERA layout (header copies, boot-code copies, five
// file-system partitions) with the 2-byte code of each 528-byte fragment of
// the header and bitmap pages at main + 8 + 16f, low byte first, computed
// with those two bytes 0 (mphalnand_ECCCalculate); the last fragment holds
// the codes of the earlier ones.
#pragma once

#include "bbm/page_bbt/BBMgr_IceraLayout.h"

class BBMgr_ICERA : public BBMgr_IceraLayout {
 public:
  BBMgr_ICERA(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
              uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
              uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
              uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

 protected:
  void FragmentCodesSet(uint8_t* page) override;
  bool BitmapCodesMatch(int socket, int index, uint8_t* page) override;
};
