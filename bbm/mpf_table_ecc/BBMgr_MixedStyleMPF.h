// "Mixed style Multiple Partition" (0x9c): up to 16 job-given partitions,
// each with its own way of placing its image blocks around bad blocks (its
// style, "QMP Partition n Style" or the low bits of "QMP Partition n
// Attribute"):
//   0 None         one to one; a block bad on a socket is not programmed there
//   1 skip bb      from the partition's Start up, skipping bad blocks
//   2 BB map skip  packed against its End, skipping bad blocks downward, and
//                  the bad-block map in page 0 of each of its blocks
//   3 BB map none  one to one as style 0, and the bad-block map
// A partition whose Attribute has bit 7 set ("NO PADDING") has no filler in
// the image for its unused blocks: the data of the partitions behind it
// start that many blocks lower in the image.
//
// Map page (units of 512 data and 16 spare bytes): unit u maps blocks B(u)
// .. B(u) + 2047, B(u) = page x 4 x main bytes + 2048u, two bits a block
// (00 bad, 11 good) in its data bytes; unit 0's spare bytes 2..5 hold "Bbt0"
// in the device's last block and "1tbB" in the others, unit 1's spare byte 0
// the version 0x01, and spare bytes 6..15 of every unit the 4-bit
// Reed-Solomon code of its data (Rs10Ecc4Parity); the other bytes are the
// image's. When programming and verifying, the map partition's highest
// block takes block 0's turn and block 0 its turn, so that the map is
// written first.
//
// At power-up the map pages of the first map partition are read back; a
// page counts on a socket when unit 0 carries a signature and every unit
// read has its code right, and when every active socket has one, the maps
// are used instead of the factory marks.
#pragma once

#include <cstdint>

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_MixedStyleMPF : public BadBlockMgr {
 public:
  static constexpr uint32_t MSP_PARTITIONS = 16;
  static constexpr uint32_t MSP_NONE = MSP_PARTITIONS;  // FindPartition: no partition
  static constexpr uint32_t MSP_UNUSED = 0xFFFFFFFFu;

  enum PART_STYLE_E : uint32_t {
    STYLE_NONE = 0,
    STYLE_SKIP = 1,
    STYLE_MAP_SKIP = 2,
    STYLE_MAP_NONE = 3,
  };

  BBMgr_MixedStyleMPF(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                      uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                      uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                      uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  int BadBlocksReadNotify() override;
  int BBMDisturbBlankCheck() override;
  int BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int index, int& block, int& page) override;
  int BB_TableAnalyzeResult(int index, uint16_t* pages[4]) override;
  int BB_TableGetNumPages() override;
  bool BB_GetBadBlockInfo(uint8_t* info) override;
  ~BBMgr_MixedStyleMPF() override;

  // The reverse skip: from `end` down, per socket, the block that keeps
  // phys's distance from `end` in good blocks. 40 past the device on an
  // active socket.
  virtual void Skip_Rev(uint32_t phys, uint32_t phys4[4], uint32_t end);
  // The partition whose image blocks hold logical block blk; MSP_NONE.
  uint32_t FindPartition(uint32_t blk) const;
  bool IsPartitionUsed(uint32_t j) const;

 protected:
  static constexpr uint32_t UNIT_BYTES = 528;
  static constexpr uint32_t UNIT_DATA_BYTES = 512;
  static constexpr uint32_t UNIT_BLOCKS = 2048;

  // Reads partition j's parameters by the Attribute rules.
  void PartitionRead(uint32_t j, bool* no_padding);
  // 553 for a partition that the lookup cannot serve: past the device,
  // ending before its start, longer than its blocks, or overlapping another
  // one's blocks or image blocks. False then.
  bool PartitionsCheck();
  // The partition's block for logical block blk (blk + its shift).
  int64_t PartitionBlockGet(uint32_t j, uint32_t blk) const;
  // The first used map partition (style 2 or 3), MSP_NONE.
  uint32_t MapPartitionGet() const;
  // Whether the map block and block 0 exchange their turns now.
  bool ExchangeNow() const;
  // Socket s's map page for page `page` of partition block p into buf,
  // which holds the image's page.
  void MapPageBuild(int s, uint8_t* buf, int64_t p, uint32_t page);
  void* MemTake(uint32_t bytes);

  int64_t m_part_data_start[MSP_PARTITIONS];  // image block of the partition's data
  uint32_t m_part_start[MSP_PARTITIONS];
  uint32_t m_part_end[MSP_PARTITIONS];
  uint32_t m_part_length[MSP_PARTITIONS];
  uint32_t m_part_style[MSP_PARTITIONS];
  uint32_t m_part_max_bad[MSP_PARTITIONS];
  uint8_t* m_bbt_page_buf[MAX_SOCKET_NUM];
  uint32_t m_BBTablepages;
  uint32_t m_BBTablepagesPerBlock;
  int32_t m_bbt_found_page[MAX_SOCKET_NUM];
  uint8_t* m_BadBlockInfo_p;
  uint32_t m_bbmark_location;
  uint16_t m_bbmarkmask;
  int32_t m_bbmap_block;  // the map partition's highest logical block; -1 none
  uint8_t* m_swap_page_buf;
  // The blank-check answer, worked out at the first question.
  bool m_disturb_known;
  int m_disturb;
};
