// "Skip BBT": skips bad blocks as BBMgr_Skip and, in place of the image's
// logical block 0, writes each socket's translation table: for every
// logical block, the physical block of this device that holds it. The
// tables are rebuilt from the skip translation after every bad-block
// detection, so table and data agree on every socket.
//
// Block 0 of a socket, every page main and spare area:
// - entry e (e < N - L) at page e / M, main-area bytes 2j and 2j + 1
//   (j = e % M), most significant byte first;
// - every other byte 0xFF, the entries of the last L logical blocks
//   included;
// with N = device blocks - maximum bad blocks, M = main-area bytes / 2 and
// L = the socket's listed bad blocks.
//
// "Special partition end block" takes the logical blocks from it to the
// device's end out of the program range; block 0 is always programmed.
#pragma once

#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_Skip_BBT : public BBMgr_Skip {
 public:
  BBMgr_Skip_BBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                 uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                 uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                 uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // Narrows the program range; takes the tables and page buffers once.
  void Initialize() override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // Logical block 0: each socket's table page from its own buffer; any
  // other block: the image.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  // The framework's checks, then the tables, also for a refused set.
  int BadBlocksReadNotify() override;
  ~BBMgr_Skip_BBT() override;

 private:
  // Host memory filled with 0xFF; raises 553 when the host has none.
  void* ErasedMemTake(uint32_t bytes);
  // Writes the main-area table bytes of `page` for `socket` into buf.
  void TablePageFill(int socket, uint32_t page, uint8_t* buf) const;

  uint16_t m_special_end;
  uint16_t* m_table_p[MAX_SOCKET_NUM];   // N + 1 entries each
  uint8_t* m_page_buf_p[MAX_SOCKET_NUM];  // a page, main + spare, and 100 bytes
  uint32_t m_table_entries;               // N
};
