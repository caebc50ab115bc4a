// "FlashFX Pro 3.3 with BCM5892": the 3.3 scheme whose header pages also
// carry, in their spare area, the marker the processor's boot code checks,
// the software code of every 512-byte sector from "ECC store from" on, and
// a 12-bit code of the spare bytes before the marker span's end.
#pragma once

#include "bbm/ftl/BBMgr_Datalight_v33.h"

class BBMgrDatalight_v33_BCM5892 : public BBMgrDatalight_v33 {
 public:
  BBMgrDatalight_v33_BCM5892(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                             uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                             uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                             uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  ~BBMgrDatalight_v33_BCM5892() override;

 protected:
  // Marker, sector codes and the spare code.
  void HeaderPageSpareComplete(uint8_t* page_buf, uint32_t page) override;

 private:
  uint16_t m_wEccStoreFrom;  // O, the first spare byte of the codes
};
