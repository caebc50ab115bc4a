#include "bbm/partition_skip/BBMgr_QualcommMPF_21_MaxBB.h"

#include <cstdio>

#include "algorithm/LM_Phapi.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/partition_skip/PartitionSkipMap.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "QMP v2.1 with Max Bad Blocks";
const char _BBFileName[] = "..\\BBMgr_QualcommMPF_21_MaxBB.cpp";
const uint32_t _BBUniqueID = 0x13C;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_QualcommMPF_21_MaxBB::Construct;
}  // namespace

bool BBMgr_QualcommMPF_21_MaxBB::QueryBBScheme(BB_SUPPORT_QUERY_E code, void **answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr *BBMgr_QualcommMPF_21_MaxBB::Construct(BB_SCHEME_PARAMS *p) {
  return BBSchemeBuild<BBMgr_QualcommMPF_21_MaxBB>(p);
}

BBMgr_QualcommMPF_21_MaxBB::~BBMgr_QualcommMPF_21_MaxBB() { dbgprintf("BBMgr_QualcommMPF_21_MaxBB: dtor\n"); }

void BBMgr_QualcommMPF_21_MaxBB::PartitionsAllocate(uint32_t count) {
  BBMgr_QualcommMPF_21::PartitionsAllocate(count);
  m_part_attr.assign(count, 0);
}

void BBMgr_QualcommMPF_21_MaxBB::PartitionParamsRead(uint32_t i) {
  BBMgr_QualcommMPF_21::PartitionParamsRead(i);
  char name[48];
  std::snprintf(name, sizeof name, "QMP Partition %u Attribute", static_cast<unsigned>(i));
  SFValueGetPrivate(name, &m_part_attr[i], __LINE__, __FILE__);
}

bool BBMgr_QualcommMPF_21_MaxBB::SocketMapped(int s) {
  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
  return (theLM_Phapi.ActiveDUTMaskGet() >> s & 1u) != 0;
}

int BBMgr_QualcommMPF_21_MaxBB::PartitionReportsPost(int s, uint32_t i) {
  const uint32_t bad = m_part_bad[s][i];
  if (PartitionShort(i, bad) || bad > m_part_attr[i])
    PartitionShortReport(m_flashapi_p, s, i, "Not enough blocks in partition %d on Skt%d \n");
  return 0;
}
