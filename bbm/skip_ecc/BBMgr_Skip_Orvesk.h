// "Skip Orvesk": the skip scheme that writes, as page 0 of logical block 0
// of every socket, a partition header giving the physical byte addresses
// of the target's nine partitions once that socket's bad blocks are
// skipped. The partitions are the QMP partition parameters (Start, End,
// Length; absent ones are unused); consecutive partitions must adjoin, and
// every block that no partition's data covers leaves the program range.
//
// Header (428 bytes, 32-bit numbers little-endian):
//   0    magic 0xB005F1AD
//   4    9, the number of entries
//   8 + 28j   entry j: start byte, data length, size in bytes, and a
//             16-byte name ("boot1" .. "OrveskFS"), zero-filled
//   260  168 bytes 0x00
// Header page: the header, the rest of the main area 0xFF; spare bytes
// 0xFF 0x85 0x19, and for each quarter q of the main area the 13 BCH-8
// parity bytes of its first 512 bytes at spare offset q * S / 4 + 3.
#pragma once

#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_Skip_Orvesk : public BBMgr_Skip {
 public:
  static constexpr int ORVESK_PARTITIONS = 16;
  static constexpr int ORVESK_ENTRIES = 9;
  static constexpr uint32_t ORVESK_HEAD_BYTES = 428;
  static constexpr uint32_t ORVESK_MAGIC = 0xB005F1AD;

  BBMgr_Skip_Orvesk(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                    uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                    uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                    uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // Reads the partitions, narrows the program range, checks that they
  // adjoin and takes the buffers once.
  void Initialize() override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // Page 0 of block 0: each socket's header page; anything else: the image.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  // The framework's checks; for accepted devices the headers.
  int BadBlocksReadNotify() override;
  ~BBMgr_Skip_Orvesk() override;

  // The four headers from the translation of each socket.
  void GenerateHead();
  // Socket s's header (428 bytes); NULL before Initialize.
  const uint8_t* HeadGet(int s) const { return m_pHead ? m_pHead + s * ORVESK_HEAD_BYTES : nullptr; }

 private:
  // Takes the blocks from `first` up to the device end out of the range,
  // from the highest down.
  void RangeCutToEnd(uint64_t first);
  void* MemTake(uint32_t bytes, int fill);

  uint32_t m_dwPartStart[ORVESK_PARTITIONS];
  uint32_t m_dwPartEnd[ORVESK_PARTITIONS];
  uint32_t m_dwPartLength[ORVESK_PARTITIONS];
  uint8_t* m_pPageBuf[MAX_SOCKET_NUM];
  uint32_t m_blocksize;  // main-area bytes of a block
  uint32_t m_dwGapBlocks[ORVESK_PARTITIONS];
  uint8_t* m_pHead;
};
