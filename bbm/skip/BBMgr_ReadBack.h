// "BBM_ReadBack": for jobs that read a device into the image (a master
// device, a read job). A window of device blocks S .. S + R - 1 is read
// either to the same block numbers of the image or moved to image block 0.
// Bad blocks are read like the others or left out: their pages give no
// data and their translation is block 0. Every set of bad blocks is
// accepted; the job may name the bad-block mark for the detection.
//
// Pages outside the window and of left-out bad blocks give an empty
// pointer, which the algorithm skips in read, verify and program.
#pragma once

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_ReadBack : public BadBlockMgr {
 public:
  BBMgr_ReadBack(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                 uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                 uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                 uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // The operator note, the window's parameters and the settings report.
  void Initialize() override;
  // L, or L + S when the window is moved; a left-out bad block gives 0.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // Every socket gets the read placement.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) override;
  // Accepts every set of bad blocks.
  int BadBlocksReadNotify() override;
  int HasSpecialBBmark() override;
  uint16_t* GetSpecialBBmark() override;
  ~BBMgr_ReadBack() override;

 private:
  void ParamsRead();
  void MarkTableBuild(uint32_t style);
  void SettingsReport();
  // The device block that holds image block `logical`.
  uint32_t DeviceBlockOf(uint32_t logical) const;
  bool ListedBad(int socket, uint32_t block) const;

  bool m_read_bad;
  bool m_move_read;
  uint32_t m_chip_start;   // S
  uint32_t m_read_blocks;  // R
  bool m_default_bbmark;
  uint16_t* m_special_bbmark_p;
};
