#include "bbm/partition_skip/BBMgr_QMP_v21_En_with_BB_Limitation.h"

#include <cstdio>

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/partition_skip/PartitionSkipMap.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "QMP v21 En with BB Limitation";
const char _BBFileName[] = "..\\BBMgr_QMP_v21_En_with_BB_Limitation.cpp";
const uint32_t _BBUniqueID = 0x12A;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_QMP_v21_En_with_BB_Limitation::Construct;

constexpr uint32_t kAreas = BBMgr_QMP_v21_En_with_BB_Limitation::BBL_AREAS;
constexpr size_t kNameMax = sizeof "BBL Partition 16 Maximum Num of BB Allowed";

// The 48 names, the same text for every object; formatted once.
char g_names[3][kAreas][kNameMax];
bool g_bNamesMade = false;
}  // namespace

bool BBMgr_QMP_v21_En_with_BB_Limitation::QueryBBScheme(BB_SUPPORT_QUERY_E code, void **answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr *BBMgr_QMP_v21_En_with_BB_Limitation::Construct(BB_SCHEME_PARAMS *p) {
  return BBSchemeBuild<BBMgr_QMP_v21_En_with_BB_Limitation>(p);
}

BBMgr_QMP_v21_En_with_BB_Limitation::~BBMgr_QMP_v21_En_with_BB_Limitation() {
  dbgprintf("BBMgr_QMP_v21_En_with_BB_Limitation: dtor\n");
}

bool BBMgr_QMP_v21_En_with_BB_Limitation::LeadingSettingsRead() {
  if (!g_bNamesMade) {
    for (uint32_t n = 0; n < kAreas; ++n) {
      std::snprintf(g_names[0][n], kNameMax, "BBL Partition %u Start", static_cast<unsigned>(n + 1));
      std::snprintf(g_names[1][n], kNameMax, "BBL Partition %u End", static_cast<unsigned>(n + 1));
      std::snprintf(g_names[2][n], kNameMax, "BBL Partition %u Maximum Num of BB Allowed",
                    static_cast<unsigned>(n + 1));
    }
    g_bNamesMade = true;
  }
  for (uint32_t n = 0; n < kAreas; ++n) {
    m_bbl_start_name[n] = g_names[0][n];
    m_bbl_end_name[n] = g_names[1][n];
    m_bbl_max_name[n] = g_names[2][n];
  }
  for (uint32_t n = 0; n < kAreas; ++n) {
    m_bbl_start[n] = m_bbl_end[n] = m_bbl_max[n] = AREA_UNUSED;
    m_flashapi_p->SFValueGet(m_bbl_start_name[n], &m_bbl_start[n]);
    m_flashapi_p->SFValueGet(m_bbl_end_name[n], &m_bbl_end[n]);
    m_flashapi_p->SFValueGet(m_bbl_max_name[n], &m_bbl_max[n]);
    if (m_bbl_end[n] > m_dev_blocks && m_bbl_end[n] != AREA_UNUSED) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "BBL Partition End Address exceeds device size.");
      return false;
    }
  }
  return true;
}

int BBMgr_QMP_v21_En_with_BB_Limitation::PartitionsPrepare(int s, uint32_t *, const BadBlockMgr::BadBlkTable *,
                                                           uint32_t) {
  for (uint32_t &bad : m_bbl_bad[s]) bad = 0;
  return 0;
}

int BBMgr_QMP_v21_En_with_BB_Limitation::PartitionReportsPost(int s, uint32_t i) {
  // Partitions past the 16th have no area.
  if (i < kAreas) {
    const BadBlockMgr::BadBlkTable *list = m_bad_blk_tbl[s];
    const uint32_t n = list ? m_num_bad_listed[s] : 0;
    m_bbl_bad[s][i] = PartitionBadCount(list, n, m_bbl_start[i], m_bbl_end[i]);
    if (m_bbl_bad[s][i] > m_bbl_max[i])
      PartitionShortReport(m_flashapi_p, s, i + 1,
                           "Actual numbers of BB are over max number of BB allowed in the Special Area  %d on DUT%d \n");
  }
  return BBMgr_QualcommMPF_21::PartitionReportsPost(s, i);
}
