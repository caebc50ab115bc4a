// "Skip_VXQ_BBT": the image from block 0 up, each socket's bad blocks
// skipped, and a table of the socket's bad blocks in its two highest good
// blocks: BBT0 in the highest, BBT1 in the next good one below. A copy is
// two pages, built in the host's work space (socket s at s * 4 pages):
//   page 0  "BBT", 00 x5, copy (0/1), 00 x4, version 02, 00 00,
//           bad-block count (32-bit little-endian), 00 x11, then 0xFF
//   page 1  two bits per block (11 good, 00 bad), block b in byte b / 4
//           at bits 2(b mod 4), 2(b mod 4)+1; the rest 0xFF
// With "Hardware ECC" 0 the spare bytes 2k, 2k+1 of each page carry the
// 16-bit code of main bytes 256k..256k+255 (NAND_m_Ecc1Calculate), low
// byte first; otherwise the spare area stays erased.
//
// Logical blocks: 0 .. D-M-1 the image, D-M .. D-3 none, D-2 BBT1, D-1 BBT0.
#pragma once

#include <cstdint>

#include "bbm/ecc/Hamming16Chunk256.h"
#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_VXQ_BBT : public BBMgr_Skip {
 public:
  static constexpr uint32_t REGION_PAGES = 4;
  static constexpr uint32_t WORKSPACE_MIN = 33792;

  // 553 "Not supported NAND GEOMETRY " unless a page has 2048 main words.
  BBMgr_VXQ_BBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  using BBMgr_Skip::BlockNumTranslate;
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  void NewDevicesNotify() override;
  int BadBlocksReadNotify() override;
  // Returns the block maps to the host.
  ~BBMgr_VXQ_BBT() override;

  void PutWordIntoWorkspace(uint32_t value, uint32_t offset);
  // The two-bit mark of `block` into the map at `offset` and into the BBT1
  // copy two pages further on.
  void SetMarkerInBBT0_and_BBT1(uint8_t mark, uint32_t block, uint32_t offset);

 protected:
  uint32_t m_dwMainBytes;
  uint32_t m_dwSpareBytes;
  uint32_t m_dwPageBytes;
  uint32_t m_dwBlockBytes;
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM];
  uint32_t m_dwPhysBlock[MAX_SOCKET_NUM];
  uint8_t* m_pWorkSpace;
  uint32_t m_dwWorkSpaceSize;
  uint32_t m_dwHwEcc;
};
