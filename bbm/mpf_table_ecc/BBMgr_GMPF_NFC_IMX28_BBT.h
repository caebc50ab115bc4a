// "Generic MPF NFC IMX28 BBT": the 16 job-given partitions of the table
// family for targets whose boot ROM reads its boot control blocks from the
// first blocks of the device in the controller's BCH page layout. The image
// holds whole raw pages with the controller's parity in place and is
// programmed as it stands, except that:
//   - the firmware configuration block (page 0 of block 0) is checked before
//     it is programmed: its checksum and, when that matches, the parity
//     byte of each of its bytes;
//   - the bad blocks of partition 0 (and of partition 1 when the DBBT is
//     built) are left unprogrammed instead of skipped, so every boot copy
//     keeps its block;
//   - with "iMX DBBT Create?", the discovered-bad-block table of each socket
//     replaces pages 0 (header) and 4 (bad-block list) of the DBBT copies,
//     blocks "iMX FCB Copies" .. "iMX FW Starting Block #" - 1;
//   - with "ChipID-Programming", page 0 of the CHIP-ID block carries a
//     32-byte signature behind the metadata, once the FCB matched.
// On reprogrammed devices the DBBT is read back and used instead of the
// factory marks.
//
// Page layout (2112 bytes): bytes 0..9 metadata, then unit j (j = 0..3) of
// 512 data bytes at 10 + 525j and its 13 BCH-8 parity bytes at 522 + 525j;
// unit 0's parity covers the metadata too. Bytes 2110..2111 are not coded.
//
// DBBT header page: the image's template (page 0 of block "iMX FCB Copies")
// with
//   10..13  checksum of bytes 14..521, little-endian
//   14..17  "DBBT"
//   22..25  n, the socket's bad blocks in the table, little-endian
//   26..29  n / 512 + 1, pages of 2048 bytes the list needs, plus one
// DBBT list page: 0x00, 1..9 0xFF, 10..13 the device number 0, 14..17 n,
// from 18 the n bad blocks, 32 bits little-endian each, byte m_page_size
// 0xFF, every other byte 0x00. A table holds at most 126 blocks: they must
// lie in the first unit's data, in front of its parity. Both pages get new
// parity for every unit; a 16-bit bus swaps each byte pair afterwards.
#pragma once

#include <cstdint>

#include "bbm/mpf_table_ecc/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"

class BBMgr_GMPF_NFC_IMX28_BBT : public BBMgr_GMPF_NFC_IMX_ECC_BBT {
 public:
  static constexpr uint32_t IMX28_META_BYTES = 10;
  static constexpr uint32_t IMX28_UNIT_BYTES = 512;
  static constexpr uint32_t IMX28_UNIT_STRIDE = 525;  // data and parity of one unit
  static constexpr uint32_t DBBT_LIST_MAX = 126;      // entries in the first unit's data
  static constexpr int DBBT_SEARCH_PAGES = 25;
  static constexpr uint32_t SIGNATURE_BYTES = 32;

  BBMgr_GMPF_NFC_IMX28_BBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                           uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                           uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                           uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  uint32_t NumBlocksProgGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  // The framework's checks, the maps, the DBBT pages, the listing.
  int BadBlocksReadNotify() override;
  int GetNumBlocksPreProg() override;
  int BBMDisturbBlankCheck() override;
  int BB_InitialHandleBBMark() override;
  // Page i mod 5 of physical block 4 + i / 4, for i < 25.
  int BB_TableQueryPage(int index, int& block, int& page) override;
  int BB_TableAnalyzeResult(int index, uint16_t* pages[4]) override;
  int BB_TableGetNumPages() override;
  bool BB_GetBadBlockInfo(uint8_t* info) override;
  ~BBMgr_GMPF_NFC_IMX28_BBT() override;

  void MapBlocks() override;
  // A listed bad block moved elsewhere, or (debug 2 and more) "Not used".
  void PrintMappedBlocks(int s);
  // The header and list pages of every socket.
  void CreateDBBTPage();

  // The 13 parity bytes of a unit: offset 0 = the page's first unit, coded
  // with the 10 metadata bytes in front of data; other offsets the 512
  // bytes at data.
  void BCH_8bits_m13(const uint8_t* data, uint8_t* ecc, int offset);
  // The boot blocks' checksum of buf[pos .. pos + count - 1] into out[0..3],
  // low byte first; also the value.
  uint32_t ComputeCheckSum_IMX28(const uint8_t* buf, uint8_t* out, int pos, int count);

 protected:
  // Every unit's parity of a page anew.
  void PageParityWrite(uint8_t* page);
  // n: the socket's bad blocks up to the DBBT's last partition, or all.
  uint32_t DbbtEntriesGet(int s);
  // The firmware configuration block's checksum and byte parity.
  void FcbCheck(const uint8_t* page, uint32_t block, uint32_t pageNo);
  // The CHIP-ID page of socket s in buf (the image's page there already).
  void ChipIdPageBuild(uint8_t* buf, uint32_t block, uint32_t page);
  void* BufferTake(uint32_t bytes);

  uint8_t* m_dbbt_header_buf[MAX_SOCKET_NUM];
  uint8_t* m_dbbt_list_buf[MAX_SOCKET_NUM];
  uint8_t* m_dbbt_image_page;               // the image's header template
  int32_t m_dbbt_found_count;               // -1 at detection, +1 per header found
  uint32_t m_dbbt_entries[MAX_SOCKET_NUM];  // count of the header found
  uint32_t m_dbbt_header_block[MAX_SOCKET_NUM];  // block of the header found, 0 = none
  uint32_t m_fw_start_block;      // "iMX FW Starting Block #"
  uint32_t m_fcb_copies;          // "iMX FCB Copies"
  uint32_t m_dbbt_create;         // "iMX DBBT Create?"
  uint32_t m_dbbt_copies;         // "iMX DBBT Copies (if enabled)", shown only
  uint32_t m_dbbt_last_partition;  // 1-based; 0 = all partitions
  uint32_t m_dbbt_limit_block;     // End of that partition; 0 = no limit
  uint32_t m_chipid_programming;   // "ChipID-Programming"; 2 with a signature
  uint32_t m_chipid_block;         // "ChipID-Sector"
  uint8_t m_signature[SIGNATURE_BYTES];
  uint32_t m_fcb_matched;  // the FCB served since the last maps matched its checksum
  uint32_t m_once;         // CHIP-ID pages and the first DBBT line since the last maps
  char m_msg_buf[100];
};
