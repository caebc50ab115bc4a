// "ST Skip Bad Blocks": the image with each socket's bad blocks skipped
// (BBMgr_Skip), and an MTD-style table (MtdStyleBbt) in the socket's
// highest good block (main) and the next good block below it (mirror),
// programmed under logical blocks D - M + 1 (main, ahead of the image) and
// D - M (mirror):
//   page 0     the map, two bits a block, 00 bad, the rest 0xFF
//   last page  the signature page: "Bbt0" (main) or "1tbB" (mirror), 01,
//              FF x3, 10 x8, 20 x4, "STMicroelectronics U-Boot
//              (stm24_0120)", 00, then 0xFF, with its fixed codes
//   the others not programmed
// Both pages are laid out in two 1 KiB sectors with their long BCH codes
// (LongBchPageCode); the signature pages keep the codes as the target
// expects them, pad bits included.
//
// Read-back: page 0 and the last page of D - 1 .. D - 4 in turn; the first
// block whose last page carries the main signature gives the socket's bad
// blocks. Devices are taken as reprogrammed only when every active socket
// has its table.
#pragma once

#include <cstdint>

#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_ST_SKIP_BBT : public BBMgr_Skip {
 public:
  BBMgr_ST_SKIP_BBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                    uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                    uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                    uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  int BadBlocksReadNotify() override;
  int GetNumBlocksPreProg() override;
  uint32_t GetPreProgBlock(uint32_t index, uint32_t phys[4]) override;
  int BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int index, int& block, int& page) override;
  int BB_TableAnalyzeResult(int index, uint16_t* data[4]) override;
  int BB_TableGetNumPages() override;
  bool BB_GetBadBlockInfo(uint8_t* info) override;
  ~BBMgr_ST_SKIP_BBT() override;
  using BBMgr_Skip::BlockNumTranslate;
  // The two table blocks to their places, every other block the skip walk
  // from block 0.
  void BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t start) override;

 private:
  void MapBlocks();
  // Both signature pages, once.
  void SignaturesBuild();
  void CalculateECC(uint8_t* page);

  uint8_t* m_read_buf[MAX_SOCKET_NUM];
  uint8_t* m_bb_info;
  uint8_t m_FoundTableInDevice[MAX_SOCKET_NUM];
  uint8_t* m_bBBT_mirror_sig;
  uint8_t* m_bBBT_main_sig;
  uint8_t* m_table_page[MAX_SOCKET_NUM];
  uint32_t m_location_mirror[MAX_SOCKET_NUM];
  uint32_t m_location_main[MAX_SOCKET_NUM];
  uint32_t m_logical_mirror;
  uint32_t m_logical_main;
};
