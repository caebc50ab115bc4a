// "Samsung GBBM2_UPCB": the Samsung GBBM2 layout with two unlocked PCB
// blocks that name each other, PCB pages of 2048-byte pages in their image
// form (sectors 2 and 3 and spare bytes 32 on the image's own), and the
// image part of the locked PCB page taken from where "LPCB location in
// image file" says: logical block L + 2, or block D - 1 of the image file.
#pragma once

#include "bbm/gbbm_xsr/BBMgr_Gbbm2Line.h"

class BBMgr_GBBM2_UPCB : public BBMgr_Gbbm2Line {
 public:
  BBMgr_GBBM2_UPCB(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                   uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                   uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                   uint32_t dev_avail_max, uint32_t bb_mark_offset);
  ~BBMgr_GBBM2_UPCB() override;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  // L + 3: the extra blocks are read back too.
  uint32_t NumBlocksReadGet() override;
  void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) override;

  // Image data of any block of the image file, from the window when it
  // holds the page, else from the host; 40 past the image or when the host
  // delivers nothing.
  virtual void PageDataGetExtra(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                ImagePageInfo& window);

  uint32_t LpcbLocationGet() const { return m_LPCB_Location; }

 protected:
  void LargePagesGet(uint32_t k, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                     ImagePageInfo& window) override;

 private:

  static const char* const m_LPCB_location_str;

  uint32_t m_LPCB_Location;
  uint8_t* m_pExtraPage;  // an image page the host copies
};
