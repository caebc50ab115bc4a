// "Skip MPF QRVN": the 16 job-given partitions of the generic
// multi-partition scheme (each one's image blocks on its good blocks, in
// order), plus a per-socket bad-block table for the target's boot loader in
// block 0: the table page in pages 0, 1 and 2 and the status page in page
// 3 (QrvnBlock0Table), rebuilt from each power-up's bad-block lists in the
// host's work space. Block 0 is always programmed; pages 4 and up of
// logical block 0 are the image's.
#pragma once

#include "bbm/skip/BBMgr_QualcommPartitions.h"

class BBMgr_MPF_QRVN : public BBMgr_QualcommPartitions {
 public:
  BBMgr_MPF_QRVN(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                 uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                 uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                 uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  // The framework's checks and, when they pass, the maps; the block-0
  // pages in every case.
  int BadBlocksReadNotify() override;
  // Pages 0-3 of logical block 0 are the socket's table and status pages.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  ~BBMgr_MPF_QRVN() override;
  void MapBlocks() override;

 private:
  static constexpr size_t ATTR_NAME_MAX = 32;  // "QMP Partition 16 Attribute" and its end
  static constexpr uint32_t TABLE_PAGES = 3;   // pages 0..2 of block 0; page 3 is the status page

  // Reads the 64 required partition parameters; raises 553 for an End
  // beyond the device.
  void PartitionParamsAttrRead();
  // Fills the work space: per socket s its table page at 2 s P and its
  // status page after it.
  void Block0PagesBuild();

  uint32_t m_main_bytes;  // main-area bytes per page
  uint32_t m_page_bytes;  // main + spare bytes per page
  uint32_t m_part_attr[QMP_PARTITIONS];
  char m_sf_attr_name[QMP_PARTITIONS][ATTR_NAME_MAX];
  uint32_t m_workspace_size;
  uint8_t* m_workspace_p;  // the host's, holding the eight block-0 pages
};
