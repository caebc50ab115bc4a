#include "bbm/skip/BBMgr_GenericMPF.h"

#include <cstdio>

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Generic Multiple Partition";
const char _BBFileName[] = "..\\BBMgr_GenericMPF.cpp";
const uint32_t _BBUniqueID = 0x74;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_GenericMPF::Construct;

constexpr uint32_t kSmallPageWords = 512;
// Spare words 0 and 5 carry the mark; the last two entries stay unwritten.
constexpr uint32_t kMarkTableEntries = 9;
const uint16_t kMarkTable8[] = {3, 0, 0, 0, 0, 3, 15};
const uint16_t kMarkTable16[] = {1, 0, 0, 0, 0, 1, 15};
}  // namespace

bool BBMgr_GenericMPF::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_GenericMPF::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_GenericMPF>(p); }

BBMgr_GenericMPF::~BBMgr_GenericMPF() { dbgprintf("BBMgr_GenericMPF: dtor\n"); }

int BBMgr_GenericMPF::HasSpecialBBmark() { return m_page_size <= kSmallPageWords ? 1 : 0; }

void BBMgr_GenericMPF::MapBlocks() { PartitionBlocksMap("Not enough blocks in partition %d on DUT%d \n"); }

void BBMgr_GenericMPF::Initialize() {
  BBMgr_Qualcomm::Initialize();
  if (!m_flashapi_p) return;
  char text[96];
  std::snprintf(text, sizeof text, "Generic Multiple Partition was built on %s %s", __DATE__, __TIME__);
  m_flashapi_p->EvtLogPost(text);

  PartitionParamsRead();

  for (uint32_t b = 0; b < m_dev_blocks; ++b) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 0);
  for (uint32_t p = 0; p < QMP_PARTITIONS; ++p) {
    if (!IsPartitionUsed(p)) continue;
    const uint32_t start = m_part_start[p];
    const uint32_t end = start + m_part_length[p];
    if (static_cast<int32_t>(start) < 0 || start > m_dev_blocks) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition Start Address is invalid value.");
      return;
    }
    if (static_cast<int32_t>(end) < 0 || end > m_dev_blocks) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition Length is invalid value.");
      return;
    }
    for (uint32_t b = start; b < end; ++b) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 1);
  }
  PartitionSpansCheck();
  m_flashapi_p->RangeUnitCommit();

  BlockMapsAllocate();

  if (!m_special_bbmark_p) {
    const uint16_t* table = nullptr;
    if (m_dev_word_size == 1) {
      table = kMarkTable8;
    } else if (m_dev_word_size == 2) {
      table = kMarkTable16;
    } else {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "device data width specified niether 16 nor 8!?");
      return;
    }
    m_special_bbmark_p = static_cast<uint16_t*>(m_flashapi_p->MemAlloc(kMarkTableEntries * sizeof(uint16_t)));
    if (m_special_bbmark_p)
      for (size_t i = 0; i < sizeof kMarkTable8 / sizeof kMarkTable8[0]; ++i) m_special_bbmark_p[i] = table[i];
  }
}
