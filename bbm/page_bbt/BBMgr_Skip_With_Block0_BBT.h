// "Skip With Block0 BBT": logical block 0 stays in physical block 0, whose
// first pages carry a table of one byte per device block (0xA5 = bad on
// this socket, 0xFF = good) merged into the image's own bytes of those
// pages; physical blocks 1 to 4 are kept free and logical blocks 1 on go
// from block 5 up, each socket's bad blocks skipped. A socket whose four
// kept blocks are all bad is reported.
//
// Table page (Block0BbtPage, 2112 bytes): the image's 12 header bytes,
// then four sectors of 512 data bytes each followed by its 13 BCH-8 parity
// bytes (the first sector's parity covers the header too). Page 0's data
// stream holds the image's bytes 0..23, the socket's bad-block count
// (32-bit little-endian) and the table from stream byte 28; the next pages
// carry the table on from stream byte 0, the rest of the stream the
// image's bytes.
#pragma once

#include <cstdint>

#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_Skip_With_Block0_BBT : public BBMgr_Skip {
 public:
  static constexpr uint8_t BAD_MARK = 0xA5;

  BBMgr_Skip_With_Block0_BBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                             uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                             uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                             uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  // Logical 0 on block 0; logical L >= 1 the skip walk of L + 4 from block 5.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  void BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t start) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  int BadBlocksReadNotify() override;
  // Returns the host buffers.
  ~BBMgr_Skip_With_Block0_BBT() override;

  // The BCH-8 parity of every sector of a built page.
  void GenECC4WholePage(uint8_t* page);

 private:
  uint32_t m_dwUnused0;
  uint8_t* m_pBlockTable[MAX_SOCKET_NUM];
  uint8_t* m_pTablePageBuf[MAX_SOCKET_NUM];
  uint32_t m_dwImageLimit;
  uint32_t m_BBTPages;
  uint8_t m_bEccOn;
};
