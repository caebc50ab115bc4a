// "BBM ZUV": up to 16 partitions ("ZUV Partition n Start", "... End",
// "... Size" image blocks, "... ID"), each programmed from its Start with the
// socket's bad blocks skipped, and three of them tagged by ID:
//   0x4D42 ("MB")  the BBM partition: page 0 of each of its blocks holds the
//                  socket's table page, its other pages stay erased; the
//                  partition after it is the IPL, whose first two blocks
//                  must be good;
//   0x534F ("SO")  the start of the swap area: from its first block up to
//                  the SBT partition blocks keep their numbers, each bad one
//                  replaced one for one by a good block of the SBT partition;
//   0x524F ("RO")  the partition after it is the SBT partition, the pool of
//                  replacements.
//
// Table page, every field little-endian, unnamed bytes 0xFF:
//   0   "BBM" 00     4  32 (the byte table)   8  372 (the swap table)
//   12  340 (entries of each)  14  50   16  260   18  60
//   20  byte sum of the byte table   24  of the swap table   28  of bytes 0..27
//   32  byte table of blocks 0..339: FF good, 00 bad, 01 bad and replaced
//   372 swap table of blocks 0..339 (16 bits each): FFFF none, the
//       replacement of a replaced block, the block a replacement stands for,
//       0000 a bad block of the SBT partition
// Spare area of S bytes, U = main bytes / 512 units, slot W = S / U: the
// inverted 3-byte Hamming code (EccGen_S) of unit u at W u + 2, "BM" at 6,
// 0 at 8..9, 1052 at 12..15 (the end of the swap table), the byte sum of
// spare bytes 0 .. S - 3 (low 16 bits) at S - 2.
//
// Blocks at 340 and above appear in neither table; a replacement that
// would lie there, or none left, fails the socket and writes nothing.
#pragma once

#include <cstdint>

#include "bbm/skip/BBMgr_QualcommPartitions.h"

class BBMgr_BBM_ZUV : public BBMgr_QualcommPartitions {
 public:
  static constexpr uint32_t ZUV_ENTRIES = 340;
  static constexpr uint32_t ZUV_BBT_AT = 32;
  static constexpr uint32_t ZUV_SBT_AT = 372;
  static constexpr uint32_t ZUV_TABLE_END = ZUV_SBT_AT + 2 * ZUV_ENTRIES;  // 1052
  static constexpr uint32_t ZUV_TAG_BBM = 0x4D42;
  static constexpr uint32_t ZUV_TAG_SWAP = 0x534F;
  static constexpr uint32_t ZUV_TAG_SBT = 0x524F;

  BBMgr_BBM_ZUV(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  // Page 0 of the BBM partition's blocks: the socket's table page.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  // The framework's checks, the IPL check, the maps (when the checks pass),
  // then the tables, the replacements and the pages.
  int BadBlocksReadNotify() override;
  ~BBMgr_BBM_ZUV() override;

  void MapBlocks() override;
  // Sockets (bit s) with a bad block among the IPL partition's first two.
  uint8_t CheckIPLIsBad();
  int MakeBBTSBTAndMap();
  void GenBBTPage();
  // The byte sum of count bytes.
  uint32_t CalcCS(const uint8_t* bytes, uint32_t count);
  // n = 2 exchanges two bytes, 4 reverses four, anything else nothing.
  static void BS_swap(uint8_t* p, uint32_t n);

 protected:
  // All three tags found (the SBT partition in use behind its tag).
  bool TagsComplete() const;

  uint32_t m_part_id[QMP_PARTITIONS];
  char m_sf_id_name[QMP_PARTITIONS][QMP_NAME_MAX];
  uint8_t* m_page_buf[MAX_SOCKET_NUM];
  uint8_t* m_bbt_p[MAX_SOCKET_NUM];  // page + 32
  uint8_t* m_sbt_p[MAX_SOCKET_NUM];  // page + 372
  uint16_t m_swap[MAX_SOCKET_NUM][ZUV_ENTRIES];  // the swap table's values
  int32_t m_BbtPartition;
  int32_t m_IplPartition;
  int32_t m_SwapPartition;
  int32_t m_SbtPartition;
};
