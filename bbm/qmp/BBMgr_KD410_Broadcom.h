// "BroadCom XOR Remapping": the 16 job-given partitions of the Qualcomm
// multi-partition scheme for a target whose processor sees the flash
// through a window in which the block order is permuted: the processor's
// byte address is the device address XOR 0x1FC00000, less a window start
// offset S (0x18000000 for devices of at most 128 MiB of main area,
// 0x10000000 up to 256 MiB, 0 above).
//
// The image, the partitions' Start, End and Length and the skipping of bad
// blocks are all counted in the processor's view: each socket's bad blocks
// are moved into that numbering first, skipped there partition by
// partition, and each position is translated back to the device block that
// holds it. There is no special bad-block-mark table; pages carry the
// image's bytes.
#pragma once

#include <cstdint>

#include "bbm/skip/BBMgr_QualcommPartitions.h"

class BBMgr_KD410_Broadcom : public BBMgr_QualcommPartitions {
 public:
  static constexpr uint32_t XOR_PATTERN = 0x1FC00000u;
  static constexpr uint64_t XOR_WINDOW = 0x20000000u;  // the processor's view: 512 MiB

  BBMgr_KD410_Broadcom(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                       uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                       uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                       uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  ~BBMgr_KD410_Broadcom() override;
  // Moves the listed bad blocks into the processor's numbering and maps
  // every used partition there.
  void MapBlocks() override;

  // The processor's position of device block b, and back.
  uint32_t XorPositionGet(uint32_t block) const;
  uint32_t XorBlockGet(uint32_t position) const;

 protected:
  // S from the device's main-area size.
  uint32_t StartOffsetGet() const;
  // Main-area bytes of a block.
  uint64_t BlockBytesGet() const;

  uint32_t* m_xor_bad_list[MAX_SOCKET_NUM];  // listed bad blocks as positions, ascending; m_blk_bad_max each
  uint32_t m_dwStartOffset;
};
