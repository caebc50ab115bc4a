// "MTK NAND FDM 4.5": the MediaTek file-transfer image for targets with the
// FDM 4.5 driver. Beside the file-transfer layout: a maximum block count per
// partition that reserves room for its growth, the partition tags "ENFB"
// (MRFlag 1, also the mark of a block table) and "RESB" (MRFlag 2), the
// version-1 or version-2 spare layout ("Version"), and with bit 0 of
// "Feature set" clear the firmware-update (FOTA) super-block pages in the
// first three pages of partition 2's first block, with the partitions from
// partition 3 on placed behind their predecessors' reservations.
#pragma once

#include "bbm/mediatek/MtkFileTransScheme.h"

class BBMgr_MTK_FDM45 : public MtkFileTransScheme {
 public:
  BBMgr_MTK_FDM45(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                  uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                  uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                  uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  ~BBMgr_MTK_FDM45() override;

 protected:
  void ParamsRead() override;
  uint32_t FsBlocksGet(uint32_t n) const override { return m_maxb[n]; }
  bool CodeAreaMap(int socket) override;
  PageKind PageKindGet(uint32_t block, uint32_t page, uint32_t& part) const override;
  bool PartitionTablePageIs(uint32_t block, uint32_t page) const override;
  void PageBuild(PageKind kind, int socket, uint8_t* page, uint32_t part, uint32_t pageNo,
                 uint32_t region) const override;
  void SpareLayoutApply(uint8_t* page, bool pattern, uint32_t value) const override;
  void PartitionTablePageBuild(int socket, uint8_t* page) const override;
  void PartitionTagSet(uint8_t* slot, uint32_t j) const override;

  bool FotaLayout() const { return (m_feature & 1) == 0; }
  void FotaSpacePageBuild(int socket, uint8_t* page) const;
  void FotaListPageBuild(int socket, uint8_t* page) const;

  uint32_t m_maxb[MTK_PARTITIONS];
  uint32_t m_version;
  uint32_t m_feature;
  // Reserved placement: the partitions first .. last - 1.
  uint32_t m_dwResFirst;
  uint32_t m_dwResLast;
};
