// "Skip with Segger StorageLayer": the skip walk from block 0 (an error past
// the device only on active sockets), on-chip ECC expected off in logical
// block 0 and on elsewhere, and in every page of logical block 0 the
// storage layer's 1-bit Hamming code of each 256-byte unit in the spare
// area. For a 2048 + 64-byte page, spare group g (bytes 16g .. 16g + 15)
// holds units 2g and 2g + 1:
//   0..7   the image's          8  E0 of 2g+1     9  E1 of 2g+1
//   10     the image's byte 11  11 E2 of 2g+1     12 E1 of 2g
//   13     the image's byte 12  14 E2 of 2g       15 E0 of 2g
#pragma once

#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_Segger_StorageLayer : public BBMgr_Skip {
 public:
  BBMgr_Segger_StorageLayer(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                            uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                            uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                            uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // Raises 553 for a main area other than 2048 bytes; allocates the page
  // buffers that are missing.
  void Initialize() override;
  using BBMgr_Skip::BlockNumTranslate;
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  int QueryExpOnChipECCState(int block) override;
  // Logical block 0: the image page with its units' codes, in the buffer.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  ~BBMgr_Segger_StorageLayer() override;

  // Copies the image page into the first buffer, writes the codes into its
  // spare area and points all four at it.
  void CaculateEccAndStore(uint8_t* data[4]);
  // The 24-bit code of a 256-byte unit read as 32-bit little-endian words
  // (byte n in place n XOR 3): bits 0..15 the inverted line parities LP0 ..
  // LP15, bits 18..23 the inverted column parities CP0 .. CP5.
  static uint32_t FS__ECC256_Calc(const uint8_t* unit);
  // The code from the three card-format bytes of the unit's reordering.
  static uint32_t _ParityToECC(uint8_t lineHigh, uint8_t lineLow, uint8_t column);

 private:
  uint8_t* m_pPageBuf[MAX_SOCKET_NUM];
};
