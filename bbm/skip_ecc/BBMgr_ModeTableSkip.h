// The common part of the two "Brenzholt" skip schemes: the target expects
// the list of the device's bad blocks in a table page in the first good
// block and the image in the blocks after it, bad blocks skipped. A
// "device blocks offset" F moves the image up instead (image block B at the
// skip translation of B + F + 1) and writes no table.
//
// With L = the image blocks that fit (see NumBlocksReadGet):
// - F = 0: logical blocks 0 .. L - 1 are the image, logical block L (the
//   last) is the table block, translated to the first good block; every
//   page of it is the socket's table page;
// - F > 0: logical blocks 0 .. L - 1 are the image.
//
// The table page, per socket (n = the socket's listed bad blocks):
//   bytes 0..12  the scheme's table text, 13 = 0x00, 14..15 = 0xFF 0xFF,
//   the count field n + 1 at byte 16 (one byte modulo 256, or 16-bit
//   little-endian) followed by zero bytes up to the list,
//   the list: the bad blocks in ascending order, 16 bits each, low byte
//   first; everything else, spare included, 0xFF.
#pragma once

#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_ModeTableSkip : public BBMgr_Skip {
 public:
  // What tells the two schemes apart.
  struct TableLayout {
    const char* text;        // 13 characters, written without terminator
    uint32_t count_bytes;    // 1: (n + 1) modulo 256; 2: 16-bit little-endian
    uint32_t list_first;     // first byte of the list
    bool select_table_block; // the table block joins the program and erase ranges
  };

  // "device blocks offset"
  static const char* const m_spec_func_offset;

  // Takes the table pages once, reads the offset; may widen the ranges.
  void Initialize() override;
  // F = 0: the table block (the last) goes to the first good block; any
  // other logical block B to the skip translation of B + F + 1.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  using BBMgr_Skip::BlockNumTranslate;
  // L + 1 with the table block, L without.
  uint32_t NumBlocksProgGet() override;
  // L = min(image blocks, device blocks - (F + 1) - maximum bad blocks), 0
  // when nothing fits: the table block is neither read nor verified.
  uint32_t NumBlocksReadGet() override;
  // The table block: every page the socket's table page; any other block:
  // the image.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  // The framework's checks; a set it accepts gets its table pages.
  int BadBlocksReadNotify() override;
  ~BBMgr_ModeTableSkip() override;

 protected:
  BBMgr_ModeTableSkip(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                      uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                      uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                      uint32_t dev_avail_max, uint32_t bb_mark_offset, const TableLayout& layout);

 private:
  // Writes socket s's table page into its buffer.
  void TablePageBuild(int socket);

  uint8_t* m_table_page[MAX_SOCKET_NUM];
  uint32_t m_blk_offset;
  const TableLayout& m_layout;
};
