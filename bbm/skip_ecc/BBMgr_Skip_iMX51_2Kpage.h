// "Skip_iMX51_2Kpage": skips bad blocks for a 2048-byte-page target whose
// NAND driver keeps a flash-based two-bit-per-block table in the last two
// blocks of the chip. Only the image blocks that hold "SMP" partition data
// are programmed; page 0 of the second-last block receives each socket's
// mirror table page, page 0 of the last block its main table page, both
// mapped to themselves on every socket. Every other page is the image's.
//
// Table page, as programmed (the controller's interleaved layout, sector k
// at raw bytes 528k: 512 data bytes, 8 free spare bytes, 8 parity bytes):
//   0..511    map bytes 0..511 (blocks 0..2047), 0xFF beyond the map
//   512..519  record: "1tbB" (mirror) or "Bbt0" (main), 01 FF FF FF
//   520..527  BCH parity (4-bit) of bytes 0..519
//   528k..    map bytes 512k.. of sectors k = 1..3 with their own parity
//             over raw bytes 528k..528k+519, the free spare bytes 0xFF
// so the target reads the map as its logical main area. A device of up to
// 2048 blocks has 0xFF in sectors 1 to 3, whose parity is then 0xFF too.
#pragma once

#include "bbm/framework/SmpPartitionParams.h"
#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_Skip_iMX51_2Kpage : public BBMgr_Skip {
 public:
  BBMgr_Skip_iMX51_2Kpage(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                          uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                          uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                          uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // Reads the partitions, refuses pages other than 2048 main bytes, takes
  // the maps and the table pages once and narrows the program range.
  void Initialize() override;
  using BBMgr_Skip::BlockNumTranslate;
  // Entry `logical` of each socket's map (all ones = not mapped).
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  // The framework's checks; when they accept, the maps and both table
  // pages of every socket from the bad blocks just reported.
  int BadBlocksReadNotify() override;
  ~BBMgr_Skip_iMX51_2Kpage() override;

  // Byte index and clear mask of a block in the map.
  void ParseBlockNum(uint32_t block, uint32_t* byte_index, uint8_t* clear_mask) const;

  static constexpr uint32_t TABLE_PAGE_BYTES = 2112;
  static constexpr uint32_t TABLE_BUF_BYTES = 16896;

 private:
  // Both table pages of a socket from its listed bad blocks.
  void TablePagesBuild(int socket);
  uint8_t* MirrorPageGet(int socket) const;
  uint8_t* MainPageGet(int socket) const;
  void* MemTake(uint32_t bytes);

  uint32_t m_main_bytes;
  uint32_t* m_map[MAX_SOCKET_NUM];
  uint32_t m_phys[MAX_SOCKET_NUM];
  SmpPartitionParams m_smp;
  uint8_t* m_bbt_buf;
  uint32_t m_table_page_stride;  // a table page as programmed, at least TABLE_PAGE_BYTES
};
