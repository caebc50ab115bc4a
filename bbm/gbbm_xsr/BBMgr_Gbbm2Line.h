// The Samsung GBBM2 layout of the GBBM line: three control blocks per
// socket programmed as the logical blocks L, L + 1 and L + 2 after the
// image: the first and second unlocked PCB blocks at the bottom of the RBA
// and the locked PCB block at the top of the device. The schemes on it
// differ in the pages these blocks carry.
#pragma once

#include "bbm/gbbm_xsr/BBMgr_GbbmLine.h"

class BBMgr_Gbbm2Line : public BBMgr_GbbmLine {
 public:
  static constexpr uint32_t PCB_BLOCKS = 3;
  // Extra logical blocks after the image (k = block - L).
  enum PCB_BLOCK_E : uint32_t { PCB_FIRST_UPCB = 0, PCB_SECOND_UPCB = 1, PCB_LPCB = 2 };

  BBMgr_Gbbm2Line(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                  uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                  uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                  uint32_t dev_avail_max, uint32_t bb_mark_offset);

  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  // L: the extra blocks are not read back.
  uint32_t NumBlocksReadGet() override;
  uint32_t NumWordsProgPerPageGet(uint32_t block, uint32_t page) override;
  uint32_t NumWordsReadPerPageGet(uint32_t block, uint32_t page) override;
  // Image data below L, else the extra block's page by the page size.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  void NewImageDataNotify() override;

 protected:
  // Pages of 512 main words: the first unlocked PCB block carries its PCB
  // page on pages 0 and 1 and its map page from page 4 on, the locked PCB
  // block the same with the image's pages 2 and 3 between; the rest is
  // blank.
  virtual void SmallPagesGet(uint32_t k, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                             ImagePageInfo& window);
  // Pages of 1024 and 2048 main words.
  virtual void LargePagesGet(uint32_t k, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                             ImagePageInfo& window) = 0;
};
