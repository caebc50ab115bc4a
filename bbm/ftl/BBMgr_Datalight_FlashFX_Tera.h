// "Datalight FlashFX Tera": the 3.3 layout with a reserve of 20 per 1024
// blocks by default, logical block I - 1 as the header block written to the
// upper of the two header blocks, and a marker, C2 C2 and the software code
// of every 512-byte sector (from "ECC store from", which the job must give
// and whose bytes must fit the spare area) in the header pages' spare area.
#pragma once

#include "bbm/ftl/BBMgr_FfxBbmLine.h"

class BBMgr_Datalight_FlashFX_Tera : public BBMgr_FfxBbmLine {
 public:
  BBMgr_Datalight_FlashFX_Tera(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                               uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                               uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                               uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

 protected:
  // "ECC store from": required, checked against the spare area.
  void EarlyParamsRead() override;
  // Marker, C2 C2 and the sector codes.
  void HeaderPageSpareComplete(uint8_t* page_buf, uint32_t page) override;

 private:
  uint32_t m_ECCStoreFrom_Byte;
};
