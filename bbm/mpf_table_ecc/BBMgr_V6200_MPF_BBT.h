// "V6200 Multiple Partition style": up to 16 partitions in blocks ("SMP
// Partition n Start", "... End", "... Length"), each programmed from its
// Start with the socket's bad blocks skipped, the blocks between the
// partitions' data taken out of the program range, and one signature block
// for the target: logical block m_dev_blocks - 1, placed on the socket's
// highest good block that holds none of the image's data. A socket with
// four consecutive bad blocks anywhere is refused.
//
// Both kinds of page in the signature block are laid out as the target's
// controller stores a 2112-byte page: four codewords of 512 data bytes and
// 7 BCH-4 parity bytes at 519k, then a 29-byte tail at 2076 with its own 7
// parity bytes at 2105.
//   page 0: the signature, data all 0xFF but byte 3 = 0x00 and bytes 28..31
//           = BB BB AC AC, the same for every socket;
//   page 1 + m (m = 0, 1, ...): the socket's bad-block map of blocks 1024m
//           .. 1024m + 1023: data 0xFF, tail bytes 8..11 = BB BB AC AC, and
//           for each bad block b of the range (i = b - 1024m) 0x3F at
//           byte 2i + 7 (i / 256) + 1. Page 1 alone is the target's own
//           format, which covers 1024 blocks; the pages after it carry the
//           rest of the device in the same form.
// On a 16-bit bus each page is byte-swapped in pairs once complete.
#pragma once

#include <cstdint>

#include "bbm/skip/BBMgr_QualcommPartitions.h"

class BBMgr_V6200_MPF_BBT : public BBMgr_QualcommPartitions {
 public:
  static constexpr uint32_t V6200_PAGE_BYTES = 2112;
  static constexpr uint32_t V6200_MAP_BLOCKS = 1024;  // blocks one map page holds

  BBMgr_V6200_MPF_BBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                      uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                      uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                      uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  // Pages 0 and 1.. of the signature block are the scheme's.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  // The framework's checks, four consecutive bad blocks, then the maps.
  int BadBlocksReadNotify() override;
  int HasSpecialBBmark() override;
  ~BBMgr_V6200_MPF_BBT() override;

  void MapBlocks() override;
  // The parity fields of a page: four codewords and the tail.
  void MakeSpare(uint8_t* page);
  // The 7-byte BCH-4 parity of data[0 .. length - 1], 0 <= length <= 512.
  void CalculateECC(uint8_t* code, const uint8_t* data, int length);
  // Exchanges the two bytes of every 16-bit word of buf[0..n-1].
  void SwapEndianBuff(uint8_t* buf, uint32_t n);

  // Map pages the device needs.
  uint32_t MapPagesGet() const { return (m_dev_blocks + V6200_MAP_BLOCKS - 1) / V6200_MAP_BLOCKS; }

 protected:
  // Socket s's map pages from its bad-block list.
  void MapPagesBuild(int s);
  // The highest good block of socket s that no partition's data maps to.
  void SignatureBlockPlace(int s);

  uint8_t* m_sig_page_buf;                   // page 0, one for all sockets
  uint8_t* m_bbmap_page_buf[MAX_SOCKET_NUM];  // MapPagesGet() pages each
  uint8_t* m_data_block_bits;                 // one bit per block: holds a partition's data
};
