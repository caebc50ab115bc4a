#include "bbm/skip/BBMgr_QualcommPartitions.h"

#include <cstdio>

BBMgr_QualcommPartitions::BBMgr_QualcommPartitions(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                                   uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                                   FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                                   uint32_t die_avail_start, uint32_t die_img_start,
                                                   uint32_t die_avail_end, uint32_t die_img_end,
                                                   uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_PartitionMaps<16>(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                              dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end,
                              dev_avail_max, bb_mark_offset) {
  for (uint32_t p = 0; p < QMP_PARTITIONS; ++p) {
    const int n = static_cast<int>(p) + 1;
    std::snprintf(m_sf_start_name[p], QMP_NAME_MAX, "QMP Partition %d Start", n);
    std::snprintf(m_sf_end_name[p], QMP_NAME_MAX, "QMP Partition %d End", n);
    std::snprintf(m_sf_length_name[p], QMP_NAME_MAX, "QMP Partition %d Length", n);
  }
}

const char* BBMgr_QualcommPartitions::PartitionParamName(uint32_t p, PART_FIELD_E field, char*, size_t) {
  return field == PART_START ? m_sf_start_name[p] : field == PART_END ? m_sf_end_name[p] : m_sf_length_name[p];
}

uint32_t BBMgr_QualcommPartitions::ListedCountGet(int s) const {
  // The lists hold m_blk_bad_max + 1 entries; the count goes on past them.
  if (!m_bad_blk_tbl[s]) return 0;
  return m_num_bad_listed[s] <= m_blk_bad_max + 1 ? m_num_bad_listed[s] : m_blk_bad_max + 1;
}

void BBMgr_QualcommPartitions::ProgramRangeAroundData() {
  PartitionOrderCheck();
  ProgramRangeNarrow(false, true);
}

void BBMgr_QualcommPartitions::PartitionOrderCheck() {
  for (uint32_t p = 1; p < QMP_PARTITIONS; ++p) {
    if (!IsPartitionUsed(p)) continue;
    const uint64_t prevEnd = static_cast<uint64_t>(m_part_start[p - 1]) + m_part_length[p - 1];
    // A gap below a partition that is negative, or that follows an unused
    // partition, would count the removal down through the whole unit space.
    if (!IsPartitionUsed(p - 1) || m_part_start[p] < prevEnd) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition Start Address is invalid value.");
      return;
    }
  }
}
