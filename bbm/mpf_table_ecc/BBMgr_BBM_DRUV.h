// "BBM DRUV": the 16 "QMP Partition" partitions, each programmed from its
// Start with the socket's bad blocks skipped, the gaps between their data
// out of the program range, and three structures for the target's boot
// software:
//   - a two-bit-per-block table (MtdStyleBbt, 00 = bad) in page 0 of the
//     socket's last good block (logical block m_dev_blocks - 1, "Bbt0") and
//     of the next good block below it (m_dev_blocks - 2, "1tbB"), both
//     programmed ahead of the image;
//   - two block-head tables of 131072 bytes per socket, each written into
//     the three first blocks of its partition ("DRUV: BlockHeadStartPartition"
//     and the one after it): word 0 the software version, word 1 + j how many
//     physical blocks past the partition's first block logical block B + 3 +
//     j lies, word 32767 a word-wise CRC of the others; little-endian words;
//   - in the spare area of every page the scheme builds, per 512-byte unit u
//     a 16-byte slot at spare 16u: the ST-style 3-byte code of the unit,
//     "AFM", LP16 and LP17, then 0xFF; the table pages carry "Bbt0" or
//     "1tbB" and version 1 in bytes 8..12 of the first slot.
// The table body is coded in 4-byte-reversed order and stored in table
// order (the target's controller reads the main area that way).
//
// Tables on reprogrammed devices are read back (page 0 of the last two
// physical blocks) and used instead of the factory marks.
#pragma once

#include <cstdint>

#include "bbm/skip/BBMgr_QualcommPartitions.h"

class BBMgr_BBM_DRUV : public BBMgr_QualcommPartitions {
 public:
  static constexpr uint32_t DRUV_BBT_BYTES = 2048;
  static constexpr uint32_t DRUV_HEAD_BYTES = 131072;
  static constexpr uint32_t DRUV_HEAD_WORDS = DRUV_HEAD_BYTES / 4;
  static constexpr uint32_t DRUV_HEAD_BLOCKS = 3;
  static constexpr uint32_t DRUV_PAGE_EXTRA = 100;

  enum ecc_size : uint32_t { ECC_SIZE_128 = 128, ECC_SIZE_256 = 256, ECC_SIZE_512 = 512 };

  BBMgr_BBM_DRUV(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                 uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                 uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                 uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  void NewDevicesNotify() override;
  // The framework's checks, then (when they pass) the maps and the block
  // heads; the table image always.
  int BadBlocksReadNotify() override;
  int GetNumBlocksPreProg() override;
  // 0: the main table block, 1: the mirror's.
  uint32_t GetPreProgBlock(uint32_t index, uint32_t phys[4]) override;
  int BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int index, int& block, int& page) override;
  int BB_TableAnalyzeResult(int index, uint16_t* pages[4]) override;
  int BB_TableGetNumPages() override;
  bool BB_GetBadBlockInfo(uint8_t* info) override;
  ~BBMgr_BBM_DRUV() override;

  void MapBlocks() override;
  // Socket s's table body into m_bbt_buf, in 4-byte-reversed order; 1.
  int mapBBT();
  // The physical block of the main copy (m_dev_blocks - 1) or the mirror
  // (m_dev_blocks - 2) on socket s.
  uint32_t GETBBTBLOCK(int s, uint32_t block);
  // The spare slots of a page built in `page` (main bytes then spare).
  void SetSpareECC(uint8_t* page);
  void SetSpareBBTSignature(uint8_t* page, uint32_t block);
  // Both block-head sets of every socket; 1.
  int GenerateBlockHead();
  void stm_ecc_gen(const uint8_t* unit, uint8_t* ecc, ecc_size size);
  // Bit 0 = LP16, bit 1 = LP17 of a 512-byte unit.
  uint8_t stm_afm_lp1617(const uint8_t* unit);
  // The word CRC of `bytes` bytes of 32-bit values; 0xFFFFFFFF unless a
  // multiple of 4.
  uint32_t crc32word(const uint32_t* buffer, uint32_t bytes);
  void Flexmemcpy(uint8_t* dst, const uint16_t* src, uint32_t words, uint8_t width);

 protected:
  // First block of the partition numbered n (1..16), or all ones.
  uint32_t PartitionFirstGet(uint32_t n) const { return n >= 1 && n <= QMP_PARTITIONS ? m_part_start[n - 1] : QMP_UNUSED; }
  // Whether block lies in the three block-head blocks from first.
  bool HeadBlock(uint32_t block, uint32_t first) const;
  // One set's table for socket s, partition's first block `first`.
  void BlockHeadBuild(uint8_t* set, int s, uint32_t first);
  void* BufferTake(uint32_t bytes);

  uint8_t* m_bbt_buf[MAX_SOCKET_NUM];
  uint8_t* m_page_buf[MAX_SOCKET_NUM];
  uint8_t* m_head_set1[MAX_SOCKET_NUM];
  uint8_t* m_head_set2[MAX_SOCKET_NUM];
  uint8_t* m_read_buf[MAX_SOCKET_NUM];
  uint32_t m_SwVersion;               // "DRUV: SwVersion"
  uint32_t m_TotalBlocks;             // "DRUV: TotalBlocks"
  uint32_t m_BlockHeadStartPartition;  // "DRUV: BlockHeadStartPartition", 1..15
  int32_t m_bbt_found_index;
  uint8_t* m_bbt_bad_info;
  uint32_t m_bbt_found_block[MAX_SOCKET_NUM];
  uint32_t m_debug_level;  // "Debug Messages in Eventlog" as the read-back last saw it
};
