// "QMP v2.1 Enhance": registration only; builds the version 2.1 multi-partition
// scheme unchanged.
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/partition_skip/BBMgr_QualcommMPF_21.h"

namespace {
const char _BBSchemeName[] = "QMP v2.1 Enhance";
const char _BBFileName[] = "..\\BBMgr_QualcommMPF_21_Enhance.cpp";
const uint32_t _BBUniqueID = 0x10A;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_QualcommMPF_21::Construct;
}  // namespace

namespace BBMgr_QualcommMPF_21_Enhance {
bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E code, void **answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}
}  // namespace BBMgr_QualcommMPF_21_Enhance
