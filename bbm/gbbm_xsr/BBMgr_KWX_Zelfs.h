// "MTK_MTD_MP" (0xD6), the Zelfs flash file system's preparation: the last
// M + 2 blocks of the device are a reserved area whose two lowest good
// blocks are the map blocks (the image's logical blocks P - M - 2 and
// P - M - 1, programmed there) and whose other blocks replace bad blocks
// from the top down. Page 0 of each map block is a Zelfs map page of the
// reserved area, version 1 in the second map block and 0 in the first.
#pragma once

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_KWX_Zelfs : public BadBlockMgr {
 public:
  BBMgr_KWX_Zelfs(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                  uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                  uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                  uint32_t dev_avail_max, uint32_t bb_mark_offset);
  ~BBMgr_KWX_Zelfs() override;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  int BadBlocksReadNotify() override;

  uint32_t MapLogBlkGet(int n) const { return n == 1 ? m_dwMapLogBlk1 : m_dwMapLogBlk2; }
  uint32_t MapPhyBlkGet(int n, int s) const { return n == 1 ? m_Map_PhyBlk_1[s] : m_Map_PhyBlk_2[s]; }

 private:
  uint32_t m_dwMapLogBlk1;
  uint32_t m_dwMapLogBlk2;
  uint32_t m_dwRsvStart;
  uint32_t m_Map_PhyBlk_1[MAX_SOCKET_NUM];
  uint32_t m_Map_PhyBlk_2[MAX_SOCKET_NUM];
  uint8_t* m_pMapPage1[MAX_SOCKET_NUM];
  uint8_t* m_pMapPage2[MAX_SOCKET_NUM];
};
