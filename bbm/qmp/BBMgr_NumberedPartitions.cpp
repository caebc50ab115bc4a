#include "bbm/qmp/BBMgr_NumberedPartitions.h"

#include "bbm/framework/SpecialBBMarkTable.h"

template <uint32_t N>
void BBMgr_NumberedPartitions<N>::Initialize() {
  BBMgr_Qualcomm::Initialize();
  if (!this->m_flashapi_p) return;
  this->PartitionParamsRead();
  this->PartitionSpansCheck(true);
  this->ProgramRangeNarrow(false, true);
  this->BlockMapsAllocate();
  PageSizeCheck();
  // Built once: the special-mark settings of the first job stay.
  if (!this->m_special_bbmark_p)
    this->m_special_bbmark_p =
        SpecialBBMarkTableMPFBuild(this->m_flashapi_p, this->m_page_size, this->m_spare_sz, this->m_dev_word_size,
                                   SpecialBBMarkSettingsGet(this->m_flashapi_p));
}

template <uint32_t N>
int BBMgr_NumberedPartitions<N>::HasSpecialBBmark() {
  return 1;
}

template <uint32_t N>
void BBMgr_NumberedPartitions<N>::MapBlocks() {
  this->PartitionBlocksMap("Not enough blocks in partition %d on SKT %d \n");
}

template <uint32_t N>
void BBMgr_NumberedPartitions<N>::PageSizeCheck() {}

template class BBMgr_NumberedPartitions<16>;
template class BBMgr_NumberedPartitions<256>;
