// "Skip with KVT": for targets that boot through the boot structure in page 0
// of the image's last four blocks. Those four blocks go to each socket's four
// highest good blocks, in order; every other block skips bad blocks upward.
// Page 0 of each boot block is patched per socket: the structure's block
// numbers become the socket's physical ones, its bad-block count is filled
// in and the Hamming code of each 528-byte sector is recomputed.
//
// Boot blocks are programmed but neither read back nor verified. Bad-block
// marks are taken from spare bytes 0 and 53.
#pragma once

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_Skip_KVT : public BadBlockMgr {
 public:
  BBMgr_Skip_KVT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                 uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                 uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                 uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // The framework's, then the mark table and the page buffers, each taken
  // once for the scheme's life.
  void Initialize() override;
  // The translation with start block 0.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  // min(image blocks, device blocks - maximum bad blocks).
  uint32_t NumBlocksProgGet() override;
  // Without the four boot blocks.
  uint32_t NumBlocksReadGet() override;
  // Page 0 of a boot block from the socket's patched buffer; every other
  // page the image's.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) override;
  int HasSpecialBBmark() override;
  uint16_t* GetSpecialBBmark() override;
  ~BBMgr_Skip_KVT() override;
  // Below the boot blocks: the skip walk from `start` (40 past the device on
  // any socket); the boot blocks: downward from the last block over the
  // socket's bad blocks.
  virtual void BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t start);

  // The 24-bit Hamming code of a 512-byte sector read as 256 little-endian
  // 16-bit words: bits 2k / 2k+1 the parities of the words whose index bit
  // k is 0 / 1 (k = 0..7), bits 16+2j / 17+2j those of the bit positions
  // whose bit j is 0 / 1 (j = 0..3); every parity stored inverted.
  static uint32_t make_ecc_256word(const uint8_t* sector);

 private:
  // First logical block of the four boot blocks.
  uint32_t BootBlockFirstGet();
  // Patches the socket's copy of the boot page.
  void BootPagePatch(int socket, uint8_t* page);

  uint8_t* m_page_buf[MAX_SOCKET_NUM];
  uint16_t* m_special_bbmark_p;
};
