// "Skip in Partitions with Table": for a target that uses its blocks in
// pairs (an even block and the odd one after it) and finds every block
// through block-map entries in the pages of the first eight blocks of its
// table partition. The device is cut into three areas, each mapped pair by
// pair onto good physical pairs: the boot area below the table partition
// (left out of the program range), the table partition, and the free area
// of the last free-block-count logical blocks, mapped onto the pairs after
// the table partition's last one.
//
// The image supplies the table pages; the scheme patches each socket's
// physical block numbers into fixed byte positions and recomputes the BCH
// parity of every 512-byte sector it touched. Fields or sectors that do not
// fit the device's page, and entries for logical blocks past the map, are
// left as the image has them.
#pragma once

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_Skip_Partition_Table : public BadBlockMgr {
 public:
  static constexpr uint32_t NOT_MAPPED = 0xFFFFFFFF;
  static constexpr uint32_t ECC_DATA_BYTES = 515;  // a sector and 3 spare bytes
  static constexpr uint32_t ECC_PARITY_BYTES = 13;

  BBMgr_Skip_Partition_Table(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                             uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                             uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                             uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // Buffers and maps (kept across jobs), the four parameters, the boot area
  // out of the program range, then the framework's Initialize.
  void Initialize() override;
  // Entry `logical` of each socket's map; raises 40 past the map.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  // min(image blocks, device blocks - free blocks).
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // Table pages in the table partition's first eight blocks, image data
  // elsewhere.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  // The framework's check, the maps and the pair counters.
  int BadBlocksReadNotify() override;
  ~BBMgr_Skip_Partition_Table() override;

  // BCH over GF(2^13) correcting 8 bits: 13 parity bytes of 515 data
  // bytes; the data are not changed.
  static void Ecc_13B_BCH(const uint8_t* data, uint8_t* parity, uint32_t length);

 protected:
  void MapBlocks();
  // Maps logical pairs from k on while k < end onto good physical pairs
  // from j on; k and j are left after the last pair. With `count` it stops
  // after the first pair that lands past the device and counts the others.
  void PairsMap(int socket, uint32_t& k, uint64_t& j, uint32_t end, uint32_t* count);
  // One table entry: the low 16 bits of the value, low byte first, then two
  // zero bytes.
  static void UpdateInfo(uint8_t* dest, uint32_t value);
  // The entry at byte `at` of a page buffer when it fits; with a logical
  // block, only when the block lies inside the map.
  void EntryPut(uint8_t* buf, uint32_t at, uint32_t value) const;
  void MapEntryPut(int socket, uint8_t* buf, uint32_t at, uint64_t logical) const;
  void TablePageBuild(int socket, uint32_t block, uint32_t page, uint8_t* buf) const;
  void SectorEccPut(uint8_t* buf, uint32_t sector) const;

  uint32_t* m_pdwBlockMap[MAX_SOCKET_NUM];
  uint8_t* m_pPageBuf[MAX_SOCKET_NUM];
  uint32_t m_dwDevPartitionSt[2];
  uint32_t m_dwDevPartitionLen[2];
  uint32_t m_dwDataStart;
  uint32_t m_dwFreeBlocks;
  uint32_t m_dwGoodBlocks[MAX_SOCKET_NUM];
  uint32_t m_dwBadPairBlocks[MAX_SOCKET_NUM];
  uint32_t m_dwFreePairs[MAX_SOCKET_NUM];
};
