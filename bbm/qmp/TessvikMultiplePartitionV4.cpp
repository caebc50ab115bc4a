// "Tessvik Multiple Partition v4": registration only; builds the Qualcomm multi-partition
// scheme unchanged.
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/qmp/BBMgr_QualcommMPF.h"

namespace {
const char _BBSchemeName[] = "Tessvik Multiple Partition v4";
const char _BBFileName[] = "..\\TessvikMultiplePartitionV4.cpp";
const uint32_t _BBUniqueID = 0x124;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_QualcommMPF::Construct;
}  // namespace

namespace TessvikMultiplePartitionV4 {
bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}
}  // namespace TessvikMultiplePartitionV4
