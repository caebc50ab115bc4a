// "MP BBT with 12BitECC", for 8-bit devices with 2048 + 128-byte pages and
// at most 4096 blocks. Of the job's partition records (parameters "MP BBT
// Partition %d ..." for %d = 2 .. N - 1, N = "MP BBT Totoal Partition:")
// record 2 is the skip area and record 3 the replacement area:
//   - skip area: logical blocks 0 .. End - 1 follow the socket's good
//     blocks in order, and logical 7/8, 9/10, 11/12 and 13/14 each sit on
//     two adjacent good blocks;
//   - replacement area: logical blocks Start .. End - 1 keep their own
//     block unless it is bad; a bad one takes the next replacement block,
//     the socket's good blocks counted down from the top (R = 5 % of the
//     device, which the image never uses).
// Each record's blocks Start + Length .. End - 1 leave the program range.
// Page 0 of physical blocks 1 and 2 (logical 1 and 2, their other pages
// left out) holds the replacement table (Mp12BitBbtPage): R entries of
// four 16-bit little-endian words, {0, bad block, 0, its replacement} for
// the replaced blocks in ascending order, then {EEEE, FFFE, 0, block} for
// the unused replacement blocks, 0xFF after them; the 2048-byte stream is
// cut into four 538-byte chunks (512 stream bytes, 6 marker or filler
// bytes, the 20 BCH-12 parity bytes), 0xBB 0xBB at page bytes 512 and 513.
//
// The scheme can also find bad blocks itself (BBMARK_PAGECHECK): a 0x00 at
// byte 512 of page 0 or 1 marks a bad block; blocks 1 and 2 must carry the
// table marker, else the device is taken as one without tables.
#pragma once

#include <cstdint>

#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_MP_BBT_with_12BitECC : public BBMgr_Skip {
 public:
  static constexpr uint32_t NO_BLOCK = 0xFFFFFFFFu;
  static constexpr uint32_t UNUSED = 0xFFFFFFFFu;
  static constexpr uint32_t MARK_POS1 = 512;
  static constexpr uint32_t MARK_POS2 = 513;

  // A partition record, kept in memory only.
  struct Record {
    uint32_t start, end, length, attribute;
  };

  BBMgr_MP_BBT_with_12BitECC(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                             uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                             uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                             uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  using BBMgr_Skip::BlockNumTranslate;
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  // D - R.
  uint32_t NumBlocksProgGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  int BadBlocksReadNotify() override;
  int BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_MarkQueryPage(int index, int block, int& page, uint16_t* compare, uint16_t* mask) override;
  int BB_MarkAnalyzePageResult(int index, int block, uint16_t* result) override;
  int BB_MarkGetNumPages(int block) override;
  bool BB_GetBadBlockInfo(uint8_t* info) override;
  ~BBMgr_MP_BBT_with_12BitECC() override;

 private:
  // Each socket's replacement blocks; true when a socket with more bad
  // blocks than R was reported and the host answered stop.
  bool MakeBRTable();
  // The maps; the mask of the sockets whose limits are exceeded.
  uint32_t MapBlock();
  void GenBBTPage();
  bool Listed(int s, uint64_t block) const;
  bool RecordsCheck();

  uint8_t* m_bBBInfo;  // heap, D bytes
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM];
  uint8_t* m_bBBTPageBuff[MAX_SOCKET_NUM];
  uint32_t* m_BB_RP_Table[MAX_SOCKET_NUM];
  Record* m_part_p;  // heap, m_dwPartCapacity records
  uint32_t m_dwPartNum;
  uint32_t m_dwRPNum;
  uint32_t m_dwTopBlock;
  uint8_t m_bBBInfoValid;
  uint32_t m_dwPartCapacity;
  bool m_bRPBuilt[MAX_SOCKET_NUM];
};
