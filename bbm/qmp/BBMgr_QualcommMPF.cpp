#include "bbm/qmp/BBMgr_QualcommMPF.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/SpecialBBMarkTable.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Qualcomm Multiple Partition style";
const char _BBFileName[] = "..\\BBMgr_QualcommMPF.cpp";
const uint32_t _BBUniqueID = 0x1A;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_QualcommMPF::Construct;
}  // namespace

bool BBMgr_QualcommMPF::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_QualcommMPF::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_QualcommMPF>(p); }

BBMgr_QualcommMPF::~BBMgr_QualcommMPF() { dbgprintf("BBMgr_QualcommMPF: dtor\n"); }

int BBMgr_QualcommMPF::HasSpecialBBmark() { return 1; }

void BBMgr_QualcommMPF::MapBlocks() { PartitionBlocksMap("Not enough blocks in partition %d on SKT %d \n"); }

void BBMgr_QualcommMPF::Initialize() {
  BBMgr_Qualcomm::Initialize();
  if (!m_flashapi_p) return;

  PartitionParamsRead();
  PartitionOrderCheck();
  PartitionSpansCheck(true);

  ProgramRangeNarrow(false, true);

  BlockMapsAllocate();

  SpecialBBMarkPageSizeCheck(m_flashapi_p, m_page_size, m_dev_word_size);
  if (!m_special_bbmark_p)
    m_special_bbmark_p = SpecialBBMarkTableMPFBuild(m_flashapi_p, m_page_size, m_spare_sz, m_dev_word_size,
                                                    SpecialBBMarkSettingsGet(m_flashapi_p));
}
