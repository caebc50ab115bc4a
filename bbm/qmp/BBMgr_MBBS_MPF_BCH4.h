// "Multi bad block scheme multi partition style" for targets whose boot
// loader reads an on-device bad-block table and BCH-4 protected pages. Up
// to 16 job-given partitions (see BBMgr_MbbsPartitions) in two groups:
//   group 1, partitions 0 .. BBS 0 (the boot loader): blocks go in groups
//     of "MBBS BCH4: Blocks Group for U-Boot" from each Start; a bad block
//     is left out, and a group without a good block ends the group;
//   group 2, the rest: bad blocks are skipped inside each partition.
// The last two logical blocks hold the main and the mirror table on the
// first two good blocks counted down from "BB-Table location". A table page
// is four 512-byte sectors, each followed by its 8 parity bytes, then the
// spare's last 32 bytes with the pattern and the version. Tables found at
// power-up give the bad blocks and keep their map; they are written back
// with their version + 1.
#pragma once

#include <cstdint>

#include "bbm/qmp/BBMgr_MbbsPartitions.h"

class BBMgr_MBBS_MPF_BCH4 : public BBMgr_MbbsPartitions {
 public:
  static constexpr uint32_t BBT_MAIN_BYTES = 2048;
  static constexpr uint32_t BBT_SPARE_BYTES = 64;
  static constexpr uint32_t BBT_SECTOR_BYTES = 512;
  static constexpr uint32_t BBT_PARITY_BYTES = 8;
  static constexpr uint32_t BBT_SECTORS = BBT_MAIN_BYTES / BBT_SECTOR_BYTES;
  static constexpr uint32_t BBT_PATTERN_OFFSET = BBT_MAIN_BYTES + 56;  // logical page
  static constexpr uint32_t BBT_VERSION_OFFSET = BBT_MAIN_BYTES + 60;  // logical page
  static constexpr uint32_t BBT_PAGE_BYTES = BBT_MAIN_BYTES + BBT_SPARE_BYTES;

  static const char* const m_sTableMagic[2];  // main table, mirror
  static const uint8_t m_saBBMark[4];         // clears block 4j + k's bits in byte j

  BBMgr_MBBS_MPF_BCH4(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                      uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                      uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                      uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  // Table blocks: page 0 is the socket's table page, the other pages stay
  // erased. Other blocks: the image's page, none where the map has no block.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  // Bad flags, the must-be-good check, then the maps and the tables.
  int BadBlocksReadNotify() override;
  int BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int index, int& block, int& page) override;
  int BB_TableAnalyzeResult(int index, uint16_t* data[4]) override;
  int BB_TableGetNumPages() override;
  bool BB_GetBadBlockInfo(uint8_t* info) override;
  ~BBMgr_MBBS_MPF_BCH4() override;
  void MapBlocks() override;

  // logical: main area then spare; physical: each sector followed by its
  // parity, then the spare's bytes 32..63. Both BBT_PAGE_BYTES long.
  void ConvertLogicPageToPhysicalPage(const uint8_t* logical, uint8_t* physical);
  void ConvertPhysicalPageToLogicPage(const uint8_t* physical, uint8_t* logical);

 protected:
  void PartitionsRead();
  void TableParamsRead();
  void GoodBlocksRead();
  void BuffersAllocate();
  // Group 1 on socket s.
  void BootGroupMap(int s);
  // The table blocks of socket s, over whatever a partition mapped there.
  void TableBlocksMap(int s);
  void CreateBBT();
  bool TableBlock(uint32_t block) const;

  uint32_t m_bbs_part;           // last partition of group 1
  uint8_t* m_must_good;          // one byte per device block, 1 = must be good
  uint32_t m_bbt_location;       // highest block that may hold a table
  uint32_t m_bbt_reserved;       // blocks from m_bbt_location down that may
  uint32_t m_uboot_group;        // blocks per group in group 1
  uint32_t m_bbt_init_version;
  bool m_bbt_version_reset;      // stays set once asked for
  uint8_t* m_bbt_page[MAX_SOCKET_NUM];   // logical order
  uint8_t* m_phys_page[MAX_SOCKET_NUM];  // device order
  uint8_t m_BBTExist;            // bit s: table found on socket s, or socket not active
};
