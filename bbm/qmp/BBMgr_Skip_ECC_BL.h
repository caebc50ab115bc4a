// "Skip ECC BL": the 16-partition skip pattern of BBMgr_QmpSkipPattern for
// a target whose boot loader starts in page 0 of block 0. That page is
// rewritten per socket: the main area of the image's page, with the low 8
// bits of the physical blocks of logical blocks 1..32 at bytes 8..39, and
// in the spare area the small-page-card Hamming code of each 256-byte main
// sector (spare 4k = E2, 4k + 1 = E1, 4k + 2 = E3; all else 0xFF).
// Every other page is the image's, spare area included. Served for pages
// of 2048 main bytes on an 8-bit bus only.
#pragma once

#include <cstdint>

#include "bbm/qmp/BBMgr_QmpSkipPattern.h"

class BBMgr_Skip_ECC_BL : public BBMgr_QmpSkipPattern {
 public:
  static constexpr uint32_t BOOT_MAP_BYTES = 34;
  static constexpr uint32_t BOOT_MAP_PLACED = 32;  // logical blocks 1..32 go into the page
  static constexpr uint32_t BOOT_MAP_OFFSET = 8;
  static constexpr uint32_t BOOT_MAIN_BYTES = 2048;
  static constexpr uint32_t ECC_SECTOR_BYTES = 256;

  BBMgr_Skip_ECC_BL(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                    uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                    uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                    uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  // The maps, then the boot maps from them.
  int BadBlocksReadNotify() override;
  ~BBMgr_Skip_ECC_BL() override;

 protected:
  void BootMapsFill();
  // Socket s's boot page from the image's main area `main`.
  void BootPageBuild(int s, const uint8_t* main);

  uint8_t* m_boot_map[MAX_SOCKET_NUM];   // BOOT_MAP_BYTES each: low bytes of logical blocks 1..33
  uint8_t* m_boot_page[MAX_SOCKET_NUM];  // page bytes + 100 each
};
