// "TI X-Loader and FFX3.0": two boot images at fixed blocks, each skip-mapped
// inside its own area whose padding absorbs its bad blocks, then a FlashFX
// 3.0 file-system area to the end of the device with the reserve (the job's
// bad-block maximum) at the top and the block-map page counting from the
// file-system start. Blocks before the first image have no padding: a bad
// block among them refuses the socket rather than pushing into image 1.
#pragma once

#include "bbm/ftl/BBMgr_Datalight_v3.h"

class BBMgr_TI_XL_FFX3 : public BBMgrDatalight_v3 {
 public:
  BBMgr_TI_XL_FFX3(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                   uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                   uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                   uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  int BadBlocksReadNotify() override;
  // No special-mark table.
  int HasSpecialBBmark() override;
  ~BBMgr_TI_XL_FFX3() override;
  int BMPBufferGenerate() override;

 private:
  // Each socket's boot-area map.
  void MapBlocks();

  uint32_t* m_pdwBootMap[MAX_SOCKET_NUM];
  uint32_t m_dwStart1, m_dwStart2, m_dwFsStart, m_dwSize1, m_dwSize2;
  uint32_t m_dwPad1, m_dwPad2;
};
