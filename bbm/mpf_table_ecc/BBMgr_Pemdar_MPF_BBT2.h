// "Pemdar Multiple Partition style" (0x134): up to 16 job-given partitions,
// each programmed from its Start with the socket's bad blocks skipped inside
// it; of the job's program range only the partitions' data blocks stay
// (blocks outside every partition have no place), and two table pages per
// socket, a main copy and a mirror, go into page 0 of the device's two
// highest good blocks, which the job addresses as the last two logical
// blocks (m_dev_blocks - 1 main, m_dev_blocks - 2 mirror).
//
// Table page (PemdarBbtPage), 540-byte chunks c = 0, 1, 2 for blocks
// 2048c .. 2048c + 2047:
//   540c + 0 .. 511    two-bit map (MtdStyleBbt), 00 = bad
//   540c + 512 .. 521  PemdarRsEcc of the chunk's map (chunk 0 only when
//                      the device has more than 2048 blocks or the map
//                      marks a block)
//   522                version 0x01
//   523 .. 526         "Bbt0" (main) or "1tbB" (mirror)
//   527 .. 529         0xFF
//   530 .. 539         PemdarRsEcc of bytes 522 .. 529
//   the rest           0xFF
// On a 16-bit bus both pages are byte-swapped word by word after the codes.
// The other pages of the two table blocks are the image's.
//
// The partitions must be used from partition 1 on without gaps, in
// ascending order, each one's data ending at or below the next one's Start
// and the last one's below the two table blocks; a socket whose partition
// data would reach the table's blocks fails. The factory marks are used
// (no read-back).
#pragma once

#include <cstdint>

#include "bbm/skip/BBMgr_QualcommPartitions.h"

class BBMgr_Pemdar_MPF_BBT2 : public BBMgr_QualcommPartitions {
 public:
  static constexpr uint32_t PEMDAR_CHUNK_BYTES = 540;
  static constexpr uint32_t PEMDAR_CHUNK_BLOCKS = 2048;
  static constexpr uint32_t PEMDAR_CHUNKS = 3;  // blocks up to 6143
  static constexpr uint32_t PEMDAR_RECORD_AT = 522;
  static constexpr uint32_t PEMDAR_RECORD_BYTES = 8;

  BBMgr_Pemdar_MPF_BBT2(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                        uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                        uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                        uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  // The table blocks to their locations, every other block by the map.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  int BadBlocksReadNotify() override;
  int HasSpecialBBmark() override;
  void MapBlocks() override;
  ~BBMgr_Pemdar_MPF_BBT2() override;

  // The codes of a table page: each chunk's map and the record.
  void MakeSpare(uint8_t* page);
  void CalculateECC(uint8_t* ecc, const uint8_t* data, int n);

 protected:
  // Both pages of socket s: 0xFF, the record and its code.
  void PagesPrefill(int s);
  // The two highest good blocks of socket s.
  void TableLocationsFind(int s);
  // False after raising 553 for partitions the range step cannot serve.
  bool PartitionsCheck();
  // Chunks of the map the device has and the page holds.
  uint32_t ChunksGet() const;

  uint8_t* m_mirror_buf[MAX_SOCKET_NUM];
  uint8_t* m_main_buf[MAX_SOCKET_NUM];
  uint32_t m_location_mirror[MAX_SOCKET_NUM];
  uint32_t m_location_main[MAX_SOCKET_NUM];
  uint32_t m_mirror_block;
  uint32_t m_main_block;
};
