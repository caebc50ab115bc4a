// "NewWRD MP With BBT": up to 16 "QMP Partition" partitions, each with an
// attribute that puts its data at the bottom (-1: from Start up) or at the
// top (from End down) with the socket's bad blocks skipped; the blocks
// between the partitions' data out of the program range; and a two-copy
// bad-block table programmed ahead of the image on each socket's two highest
// good blocks that hold no partition data (logical m_dev_blocks - 1 "Bbt0"
// and m_dev_blocks - 2 "1tbB").
//
// Table page, M main bytes (2048 here) then the spare area:
//   0 .. ceil(blocks / 4) - 1   map: block 4j + k in bits 2k, 2k+1 of byte
//                               j, 11 good, 10 bad (only the low bit clear)
//   M + 8 .. M + 11             "Bbt0" or "1tbB"; M + 12 the version
//   M + 16k + 2 .. + 4          the inverted 3-byte Hamming code of sector
//                               k, computed with each group of four bytes
//                               reversed, stored in the order 1, 0, 2
//   everything else             0xFF
// The table blocks' other pages stay unprogrammed. Tables on reprogrammed
// devices are read back from page 0 of the top m_blk_bad_max blocks.
// 8-bit devices only.
#pragma once

#include <cstdint>

#include "bbm/skip/BBMgr_QualcommPartitions.h"

class BBMgr_NewWRD : public BBMgr_QualcommPartitions {
 public:
  BBMgr_NewWRD(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
               uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
               uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
               uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  // The image's page, the table blocks' too.
  void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) override;
  // The framework's checks, then the maps and the table maps.
  int BadBlocksReadNotify() override;
  int GetNumBlocksPreProg() override;
  uint32_t GetPreProgBlock(uint32_t index, uint32_t phys[4]) override;
  int BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int index, int& block, int& page) override;
  int BB_TableAnalyzeResult(int index, uint16_t* pages[4]) override;
  int BB_TableGetNumPages() override;
  bool BB_GetBadBlockInfo(uint8_t* info) override;
  ~BBMgr_NewWRD() override;

  void MapBlocks() override;
  // Each socket's map in its table page buffer.
  void CreateBBT();

 protected:
  // The data area of partition k: first and last block (64-bit, may lie
  // outside the device for values the job did not check).
  int64_t DataFirstGet(uint32_t k) const;
  int64_t DataLastGet(uint32_t k) const;
  // Blocks first .. last (clipped to the device) out of the program range.
  void RangeRemove(int64_t first, int64_t last);
  // The two table blocks of socket s.
  void TableBlocksPlace(int s);
  uint32_t MainBytesGet() const { return m_page_size * m_dev_word_size; }
  bool SixteenBitRefused();

  uint32_t m_part_attribute[QMP_PARTITIONS];  // -1: data from Start up; other: from End down
  uint32_t m_bbt_version;                     // "Version Number"
  uint8_t* m_bbt_page_buf[MAX_SOCKET_NUM];
  uint8_t m_bbt_found;
  uint8_t* m_bbt_bad_info;
  uint8_t* m_bbt_read_buf[MAX_SOCKET_NUM];
  uint8_t* m_data_block_bits;  // one bit per block: holds a partition's data on the socket at hand
  char m_sf_attribute_name[QMP_PARTITIONS][QMP_NAME_MAX + 6];
};
