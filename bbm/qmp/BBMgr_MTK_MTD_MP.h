// "MTK_MTD_MP": the image is the data of up to 32 partitions back to back,
// nothing between them. Each partition's physical start and data size come
// in bytes from the job ("Partition %d Physical Start", "Partition %d Data
// Size", numbered from 0) and are cut down to whole blocks. A logical block
// goes to its partition's start plus its offset in the partition's data,
// and is then moved past the socket's bad blocks counted from device block
// 0, so bad blocks of earlier areas shift a partition too. Image blocks in
// no partition are taken out of the program range.
#pragma once

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_MTK_MTD_MP : public BadBlockMgr {
 public:
  static constexpr uint32_t MTD_PARTITIONS = 32;

  BBMgr_MTK_MTD_MP(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                   uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                   uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                   uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // Rebuilds the partition table from the job and narrows the program range.
  void Initialize() override;
  // Raises 40 for a block in no defined partition and for a result past the
  // device on any socket.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  // min(image blocks, device blocks).
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  ~BBMgr_MTK_MTD_MP() override;

  bool IsPartitionUsed(uint32_t index) const;

 private:
  // The lowest-numbered defined partition whose data holds `logical`;
  // MTD_PARTITIONS when none does.
  uint32_t PartitionOf(uint32_t logical) const;

  uint32_t m_dwPhyStartBlock[MTD_PARTITIONS];  // all ones = not defined
  uint32_t m_dwDataStartBlock[MTD_PARTITIONS];
  uint32_t m_dwDataBlocks[MTD_PARTITIONS];
};
