#include "bbm/partition_skip/BBMgr_QualcommMultiFormat_21.h"

#include <cstdio>

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Qualcomm Multi PartFormat 2.1";
const char _BBFileName[] = "..\\BBMgr_QualcommMultiFormat_21.cpp";
const uint32_t _BBUniqueID = 0x132;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_QualcommMultiFormat_21::Construct;

constexpr uint32_t kLengthFlag = 0x80000000u;
}  // namespace

bool BBMgr_QualcommMultiFormat_21::QueryBBScheme(BB_SUPPORT_QUERY_E code, void **answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr *BBMgr_QualcommMultiFormat_21::Construct(BB_SCHEME_PARAMS *p) {
  return BBSchemeBuild<BBMgr_QualcommMultiFormat_21>(p);
}

BBMgr_QualcommMultiFormat_21::~BBMgr_QualcommMultiFormat_21() { dbgprintf("BBMgr_QualcommMultiFormat_21: dtor\n"); }

void BBMgr_QualcommMultiFormat_21::SettingPost(const char *format, uint32_t value) {
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<int>(value));
  m_flashapi_p->EvtLogPost(text);
}

bool BBMgr_QualcommMultiFormat_21::DataOffsetBlocksSet(uint32_t blocks) {
  // The offset counts the block the host's format puts first; without it
  // the data would begin below block 0.
  if (blocks == 0) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "QMP Data Offset must be at least one block.");
    return false;
  }
  return BBMgr_QualcommMPF_21::DataOffsetBlocksSet(blocks - 1u);
}

void BBMgr_QualcommMultiFormat_21::PartitionParamsRead(uint32_t i) {
  BBMgr_QualcommMPF_21::PartitionParamsRead(i);
  m_part_length[i] &= ~kLengthFlag;
  char text[64];
  std::snprintf(text, sizeof text, "QMP Partition %d Length = 0x%x\n", static_cast<int>(i),
                static_cast<unsigned>(m_part_length[i]));
  m_flashapi_p->EvtLogPost(text);
}
