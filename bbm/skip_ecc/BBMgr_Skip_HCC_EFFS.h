// "Skip HCC EFFS": the skip scheme with the last page of image block 0
// replaced by each socket's bad-block page, which the target's flash file
// system reads at mount. All values little-endian (n = the socket's listed
// bad blocks):
//   0..3        42 23 1A BB
//   4..7        CRC of bytes 8..2047 (CalculateECC_Page63_CRC32)
//   8..9        n, 16 bits
//   10 ..       the bad blocks in ascending order, 16 bits each
//   .. 2047     0xFF
//   2048..2051  0xFF
//   2052..2055  position code of bytes 0..2047 (CalculateECC_SpareArea)
//   2056..2059  53 74 98 78
//   the rest    0xFF
#pragma once

#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_Skip_HCC_EFFS : public BBMgr_Skip {
 public:
  BBMgr_Skip_HCC_EFFS(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                      uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                      uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                      uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // The framework initialisation, then the page buffers that are missing.
  void Initialize() override;
  // Logical block 0, last page: each socket's bad-block page; any other
  // page: the image.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  // The framework's checks (their result is the answer); the pages are
  // rebuilt in any case.
  int BadBlocksReadNotify() override;
  ~BBMgr_Skip_HCC_EFFS() override;

  // The XOR, over every bit that is 1 (bit b of byte i is bit 8i + b), of
  // 0xFFFF x (bit number + 1) modulo 2^32. length is a multiple of 4.
  static void CalculateECC_SpareArea(uint32_t* out, const uint8_t* data, uint32_t length);
  // Reflected CRC-32 of the polynomial 0x84088000, initial value 1, no
  // final XOR ("123456789" gives 0x04FC6C0A).
  static void CalculateECC_Page63_CRC32(uint32_t* out, const uint8_t* data, uint32_t length);
  static uint32_t CRC32Helper(uint32_t crc, uint8_t byte);

 private:
  void PageBuild(int socket);

  uint32_t m_page_bytes;
  uint8_t* m_page_buf[MAX_SOCKET_NUM];
};
