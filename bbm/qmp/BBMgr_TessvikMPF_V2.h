// "Tessvik Multiple Partition V2 style": the Tessvik copy of the Qualcomm
// multi-partition scheme that leaves unprogrammed the pages behind a
// per-partition valid page count ("QMP Partition n validpagecnt") in the
// last data block of partitions 5 to 16, so that they stay erased. Only the
// partitions defined one after another from partition 1 are counted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbm/qmp/BBMgr_QualcommMPFCopy.h"

class BBMgr_TessvikMPF_V2 : public BBMgr_QualcommMPFCopy {
 public:
  BBMgr_TessvikMPF_V2(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                      uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                      uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                      uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // Reads always see the image's page (the framework's own PageDataGetRead).
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  ~BBMgr_TessvikMPF_V2() override;
  void MapBlocks() override;

 protected:
  static constexpr uint32_t QMP_SHORTENED_FIRST = 4;  // partition 5, 0-based
  static constexpr size_t QMP_VALID_NAME_MAX = 40;    // "QMP Partition n validpagecnt", any int n

  // The defined partitions from partition 1, then the valid page counts of
  // the counted partitions 5 and up (required).
  void PartitionExtrasRead() override;
  uint16_t* SpecialBBMarkTableMake() override;

  uint32_t m_part_validpagecnt[QMP_PARTITIONS];
  uint32_t m_part_count;
  char m_sf_validpagecnt_name[QMP_PARTITIONS][QMP_VALID_NAME_MAX];
};
