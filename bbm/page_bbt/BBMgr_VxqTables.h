// What the VXQ line of page-level table schemes shares: the page geometry,
// one logical-to-physical map per socket in the host's memory (all ones =
// no block), the two table copies on each socket's highest good blocks
// (logical D - 1 the main copy BBT0, D - 2 the second copy BBT1), the host
// work space in which the table pages are built, and the first table
// format with its 16-bit chunk code:
//   page 0  "BBT", 00 x5, copy (0/1), 00 x4, version 02, 00 00,
//           bad-block count (32-bit little-endian), 00 x11, then 0xFF
//   page 1  two bits per block (11 good, 00 bad), block b in byte b / 4
//           at bits 2(b mod 4), 2(b mod 4)+1; the rest 0xFF
// With "Hardware ECC" 0 the spare bytes 2k, 2k+1 of each page carry the
// 16-bit code of main bytes 256k..256k+255 (NAND_m_Ecc1Calculate), low
// byte first; otherwise the spare area stays erased. Socket s builds its
// four table pages (BBT0 pages 0-1, BBT1 pages 0-1) at s * 4 pages of the
// work space.
//
// Every logical block is a block of the scheme; the program range selects
// the ones with data. No image block the job programs may land on a table
// block, past the device, nowhere or on another one's block:
// BadBlocksReadNotify refuses that (MappingCheck).
//
// The schemes write their own destructor line: the most derived class
// sets m_szDtorLine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_VxqTables : public BBMgr_Skip {
 public:
  static constexpr uint32_t REGION_PAGES = 4;
  static constexpr uint32_t WORKSPACE_MIN = 33792;
  static constexpr uint32_t NO_BLOCK = 0xFFFFFFFFu;
  static constexpr size_t TEXT_MAX = 100;
  static constexpr uint32_t MAIN_WORDS = 2048;
  static constexpr uint32_t MARK_OFFSET = 48;

  BBMgr_VxqTables(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                  uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                  uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                  uint32_t dev_avail_max, uint32_t bb_mark_offset);

  using BBMgr_Skip::BlockNumTranslate;
  // The four maps' entries; raises 40 past the maps or before Initialize.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  // The device block count.
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // First format: pages 0 and 1 of the two table blocks from the work
  // space, every other page from the image.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  // The framework's reset, then the first format's blank template.
  void NewDevicesNotify() override;
  // The destructor line, then the maps back to the host.
  ~BBMgr_VxqTables() override;

  void PutWordIntoWorkspace(uint32_t value, uint32_t offset);
  // The two-bit mark of `block` into the map at `offset` and into the BBT1
  // copy two pages further on.
  void SetMarkerInBBT0_and_BBT1(uint8_t mark, uint32_t block, uint32_t offset);

 protected:
  // The mark offset of the line's 2048-word pages.
  static uint32_t MarkOffsetFor(uint32_t page_size) { return page_size == MAIN_WORDS ? MARK_OFFSET : 0; }
  // 553 "Not supported NAND GEOMETRY " unless a page has 2048 main words.
  void GeometryCheck();
  // Takes each missing map from the host (all entries no block); raises
  // `code` with `text` when the host has none.
  bool MapsTake(uint32_t code, const char* text);
  // Every entry of the four maps no block.
  bool MapsClear();
  // Logical D - 1 and D - 2 onto each socket's two highest good blocks.
  void TableBlocksMap();
  // Logical D - 1 and D - 2 into the program range, committed.
  void TableBlocksSelect();
  // The host's work space, `needed` bytes at least; else 545 with the text
  // buffer followed by "Work Space not large enough, check Database !!!".
  bool WorkSpaceTake(uint64_t needed);
  // Bytes the four sockets' table regions take, and at least WORKSPACE_MIN.
  uint64_t RegionsBytesGet() const;
  // Every block the job programs must land, on each active socket, on a
  // block of the device that no other programmed logical block takes: 553
  // "Image blocks reach the bad block table blocks." for one without a
  // block, past the device or on a table block (logical D - 1 or D - 2),
  // 553 "Image blocks share a physical block." for two data blocks on one.
  // Without `with_tables` logical D - 1 and D - 2 are data blocks too. With
  // `zero_is_none`, a map entry 0 for a logical block other than 0 means
  // no block and nothing programmed there.
  bool MappingCheck(bool with_tables = true, bool zero_is_none = false);
  // The listed bad blocks of socket s and their count.
  const BadBlkTable* ListGet(int s, uint32_t* listed) const;
  // "Hardware ECC" (required) into m_dwHwEcc, and the "ECC config for BBT
  // %d \n" line, kept in the text buffer, to the event log.
  void HardwareEccRead();

  // The first table format.
  // The blank template in both copies of every socket region: bytes
  // 0..zero_bytes-1 of each copy 0x00, the rest of its two pages 0xFF.
  void TemplateBlank(uint32_t zero_bytes);
  // BBT0 and BBT1 of every socket from its list, with the chunk codes when
  // m_dwHwEcc is 0.
  void V1TablePagesBuild();
  // Pages 0 and 1 of the two table blocks from the work space, the rest
  // from the image; `pages` = table pages per copy counted from page 0
  // (page p is copy page p mod 2).
  void TablePageDataGet(uint32_t block, uint32_t page, uint32_t pages, DATA_MODE_E& mode, uint8_t* data[4],
                        ImagePageInfo& window);

  uint32_t m_dwMainBytes;
  uint32_t m_dwSpareBytes;
  uint32_t m_dwPageBytes;
  uint32_t m_dwBlockBytes;
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM];
  uint32_t m_dwPhysBlock[MAX_SOCKET_NUM];
  uint8_t* m_pWorkSpace;
  uint32_t m_dwWorkSpaceSize;
  uint32_t m_dwHwEcc;
  char m_szText[TEXT_MAX];
  const char* m_szDtorLine;
};
