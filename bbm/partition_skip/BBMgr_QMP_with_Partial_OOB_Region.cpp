// "QMP with Partial OOB Region": registration only; builds the version 2.1
// multi-partition scheme unchanged.
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/partition_skip/BBMgr_QualcommMPF_21.h"

namespace {
const char _BBSchemeName[] = "QMP with Partial OOB Region";
const char _BBFileName[] = "..\\BBMgr_QMP_with_Partial_OOB_Region.cpp";
const uint32_t _BBUniqueID = 0x125;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_QualcommMPF_21::Construct;
}  // namespace

namespace BBMgr_QMP_with_Partial_OOB_Region {
bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E code, void **answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}
}  // namespace BBMgr_QMP_with_Partial_OOB_Region
