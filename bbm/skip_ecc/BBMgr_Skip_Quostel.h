// "Skip Quostel": the image with bad blocks skipped, page 15 of image block
// 0 replaced by each socket's table page, and a socket with three or more
// bad blocks among blocks 0 to 3 failed.
//
// The table page (M = main bytes per page, n = the socket's bad blocks):
//   0..3            CE FA AD BA
//   4..7            n, 32-bit little-endian
//   8 .. 8 + 4n - 1 the bad blocks, ascending, 32-bit little-endian each
//   8 + 4n ..       AF DE FE CA
//   the rest        0xFF, spare included, except the CRC of bytes
//                   0 .. M - 1 (calc_crc), little-endian, at spare bytes
//                   1..4 of a 2048-byte main area and 0..3 of any other.
#pragma once

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_Skip_Quostel : public BadBlockMgr {
 public:
  BBMgr_Skip_Quostel(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                     uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                     uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                     uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // Takes the buffers that are missing, then the framework initialisation.
  void Initialize() override;
  // The skip walk from block 0; raises 40 past the device on every socket.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  // min(image blocks, device blocks - maximum bad blocks).
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // Block 0 page 15: each socket's table page; any other page: the image.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  // The framework's checks (their result is the answer), then MapBlocks.
  int BadBlocksReadNotify() override;
  ~BBMgr_Skip_Quostel() override;

  // The CRC table of the MSB-first polynomial 0x04C11DB7.
  static void crc32_init();
  // The register form without trailing zero bytes: the first four bytes
  // loaded inverted, the result inverted. N >= 4.
  static uint32_t calc_crc(const uint8_t* data, uint32_t length);

  static uint32_t crctab[256];

 private:
  // Copies each socket's listed bad blocks and fails a socket with three or
  // more of them below block 4.
  void MapBlocks();
  void TablePageBuild(int socket);
  // Host memory of `bytes`; raises 553 when the host has none.
  void* MemTake(uint32_t bytes);

  uint8_t* m_bb_hi[MAX_SOCKET_NUM];
  uint8_t* m_bb_lo[MAX_SOCKET_NUM];
  uint32_t* m_bb_list[MAX_SOCKET_NUM];
  uint32_t m_head_magic;
  uint32_t m_tail_magic;
  uint8_t* m_page_buf[MAX_SOCKET_NUM];
  uint32_t m_bb_count[MAX_SOCKET_NUM];
};
