// "MPF IECC" (0x101), for targets that use the device's on-chip ECC from a
// job-given block up ("Internal ECC Starting Block #"): the partition frame
// of the table family without a table. Every used partition is a data
// partition, skip-mapped from its Start; page bytes are the image's. The
// algorithm asks per block whether on-chip ECC is in force there (15 from
// the start block on, else 0) and then verifies such blocks without their
// spare area and does not stream the image.
//
// A partition's skip cursor stops at its End: logical blocks of a partition
// whose good blocks ran out (beyond its Length, or on a socket that the
// mapping failed) have no block (all ones) instead of one in the next
// partition or past the device.
//
// Detection announces the table style but names no table page: what the
// algorithm does then follows its own "bad block detection" setting.
#pragma once

#include <cstdint>

#include "bbm/mpf_table_ecc/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"

class BBMgr_MPF_IECC : public BBMgr_GMPF_NFC_IMX_ECC_BBT {
 public:
  BBMgr_MPF_IECC(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                 uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                 uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                 uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  // The image's page.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  // The framework's checks, the maps, and the listing always.
  int BadBlocksReadNotify() override;
  void MapBlocks() override;
  int GetNumBlocksPreProg() override;
  uint32_t GetPreProgBlock(uint32_t index, uint32_t phys[4]) override;
  int BB_TableAnalyzeResult(int index, uint16_t* pages[4]) override;
  int BB_TableGetNumPages() override;
  bool BB_GetBadBlockInfo(uint8_t* info) override;
  int QueryExpOnChipECCState(int block) override;

  // "SKT:%d, Blocks mapped %d --> %d" for every listed bad block.
  void PrintMappedBlocks(int s);

 protected:
  // The build line, after the scheme's own parameters are read.
  virtual void OwnParamsRead();
  // How the listing shows mapped bad blocks.
  virtual MAPPED_LIST_E MappedListStyleGet() const;
  uint32_t DataPartitionsGet() override;
  // Map entries of partition j beyond its End become all ones.
  void CursorClip(int s, uint32_t j);

  uint32_t m_iecc_start_block;  // "Internal ECC Starting Block #"
};
