#include "bbm/qmp/BBMgr_QualcommMPFCopy.h"

#include <cstdio>

#include "bbm/framework/SpecialBBMarkTable.h"

void BBMgr_QualcommMPFCopy::Initialize() {
  BBMgr_Qualcomm::Initialize();
  if (!m_flashapi_p) return;

  PartitionNamesSet();
  PartitionParamsRead();
  PartitionOrderCheck();
  PartitionExtrasRead();
  PartitionSpansCheck(true);
  ProgramRangeCut();
  BlockMapsAllocate();
  if (!m_special_bbmark_p) m_special_bbmark_p = SpecialBBMarkTableMake();
}

int BBMgr_QualcommMPFCopy::HasSpecialBBmark() { return 1; }

const char* BBMgr_QualcommMPFCopy::PartitionPrefixGet() { return "QMP"; }

void BBMgr_QualcommMPFCopy::PartitionNamesSet() {
  const char* prefix = PartitionPrefixGet();
  for (uint32_t p = 0; p < QMP_PARTITIONS; ++p) {
    const int n = static_cast<int>(p) + 1;
    std::snprintf(m_sf_start_name[p], QMP_NAME_MAX, "%.3s Partition %d Start", prefix, n);
    std::snprintf(m_sf_end_name[p], QMP_NAME_MAX, "%.3s Partition %d End", prefix, n);
    std::snprintf(m_sf_length_name[p], QMP_NAME_MAX, "%.3s Partition %d Length", prefix, n);
  }
}

void BBMgr_QualcommMPFCopy::PartitionExtrasRead() {}

void BBMgr_QualcommMPFCopy::ProgramRangeCut() { ProgramRangeNarrow(false, true); }

uint16_t* BBMgr_QualcommMPFCopy::SpecialBBMarkTableFromParams(uint32_t entries) {
  return SpecialBBMarkTableMPFBuildSized(m_flashapi_p, m_page_size, entries, m_dev_word_size,
                                         SpecialBBMarkSettingsGet(m_flashapi_p));
}

uint16_t* BBMgr_QualcommMPFCopy::SpecialBBMarkTableFixed(std::initializer_list<uint32_t> marks8, uint32_t end8,
                                                         std::initializer_list<uint32_t> marks16, uint32_t end16) {
  if (!SpecialBBMarkWidthCheck(m_flashapi_p, m_dev_word_size)) return nullptr;
  const bool narrow = m_dev_word_size == 1;
  uint16_t* table = SpecialBBMarkTableTake(m_flashapi_p, (narrow ? end8 : end16) + 1);
  if (!table) return nullptr;
  for (uint32_t entry : narrow ? marks8 : marks16) table[entry] = narrow ? BBMK_LOW_ALL : BBMK_WORD_ALL;
  return table;
}
