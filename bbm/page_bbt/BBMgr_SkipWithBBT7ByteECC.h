// "Skip BBT With 7ByteECC": the image skipping bad blocks from block 0, on
// 8-bit devices with 2048 + 64-byte pages, with the first four logical
// blocks rewritten per socket:
//   blocks 0, 1 (boot)  each page: bytes 514..516 the first page address of
//                       logical block 1 (24-bit LE, pages 0..7 only), 517
//                       and 518 the low bytes of the physical blocks of
//                       logical blocks 2 and 3, 520..526 the 7-byte BCH
//                       code of bytes 0..519;
//   blocks 2, 3 (table) page 0: the socket's bad blocks (block 0 left out)
//                       as 16-bit LE entries at bytes 0..511 and then
//                       528..1039, 514..515 the other table block, codes of
//                       0..519 at 520..526 and of 528..1039 at 1041..1047.
// The image supplies the markers the reader looks for: 0xC9 at byte 512 of
// boot page 0 (byte 517 names the table block), 0xBB 0xFF at bytes 512, 513
// of the table pages, 0xFF in the unused entries (0xFFFF ends the list).
// At power-up the boot page and each socket's table page are read back.
#pragma once

#include <cstdint>

#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_SkipWithBBT7ByteECC : public BBMgr_Skip {
 public:
  static constexpr uint32_t REGION_ENTRIES = 256;
  static constexpr uint32_t TABLE_ENTRIES = 2 * REGION_ENTRIES;
  static constexpr uint32_t SECOND_REGION = 528;
  static constexpr uint32_t SECTOR_BYTES = 520;

  BBMgr_SkipWithBBT7ByteECC(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                            uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                            uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                            uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // The geometry checks and the buffers.
  void Initialize() override;
  using BBMgr_Skip::BlockNumTranslate;
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  // The image; logical blocks 0..3 built per socket.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  // The framework's checks; a socket listing more bad blocks than the table
  // holds raises 553.
  int BadBlocksReadNotify() override;
  int BB_QueryStyle() override;
  // 0: the boot page; 1..4: the table page of socket index - 1.
  int BB_TableQueryPage(int index, int& block, int& page) override;
  int BB_TableAnalyzeResult(int index, uint16_t* data[4]) override;
  int BB_TableGetNumPages() override;
  // The tables' bad blocks when every active socket had one; false when
  // none had; raises 553 for a mixture.
  bool BB_GetBadBlockInfo(uint8_t* info) override;
  ~BBMgr_SkipWithBBT7ByteECC() override;

  int CreateBootPage(uint32_t block, uint32_t page, uint8_t* data[4]);
  int CreateBBTablePage(uint32_t block, uint32_t page, uint8_t* data[4]);
  int BBT_PageAnalyzeResult(uint16_t* pages[4]);
  // The 7-byte code of up to 520 bytes; -1 (nothing written) above.
  int ecc_caculator(const uint8_t* data, uint32_t length, uint8_t* code);

 protected:
  uint8_t m_table_found[MAX_SOCKET_NUM];
  uint8_t m_table_mask;
  uint8_t* m_page_buf[MAX_SOCKET_NUM];
  uint8_t* m_bb_info;
  uint16_t m_bbt_block[MAX_SOCKET_NUM];
  uint16_t* m_read_buf[MAX_SOCKET_NUM];

 private:
  // The socket's bad blocks 1 .. m_dev_blocks - 1, in list order.
  uint32_t TableEntriesCount(int socket) const;
};
