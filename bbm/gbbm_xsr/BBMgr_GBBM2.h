// "Samsung GBBM2": the image from the UBA start through the locked and
// unlocked areas, bad blocks replaced from the RBA, and three PCB blocks
// per socket programmed as logical blocks L, L + 1 and L + 2: the first and
// second unlocked PCB blocks at the bottom of the RBA and the locked PCB
// block at the top of the device.
#pragma once

#include "bbm/gbbm_xsr/BBMgr_Gbbm2Line.h"

class BBMgr_GBBM2 : public BBMgr_Gbbm2Line {
 public:
  BBMgr_GBBM2(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
              uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
              uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
              uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  ~BBMgr_GBBM2() override;

 protected:
  // On a 16-bit bus the small-page spare area stays all 0xFF.
  void SpareAreaFill(uint8_t* page, uint8_t kind) override;
  // Pages of 1024 main words; 2048 words have no layout (552).
  void LargePagesGet(uint32_t k, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                     ImagePageInfo& window) override;

 private:

  uint8_t m_ucDevWordBits;
};
