// "MP with MX6 BCH ECC": registration only; builds the Qualcomm
// multi-partition scheme unchanged. It computes no ECC: pages carry the
// image's bytes, spare area included.
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/qmp/BBMgr_QualcommMPF.h"

namespace {
const char _BBSchemeName[] = "MP with MX6 BCH ECC";
const char _BBFileName[] = "..\\MPwithMX6BCHECC.cpp";
const uint32_t _BBUniqueID = 0x128;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_QualcommMPF::Construct;
}  // namespace

namespace MPwithMX6BCHECC {
bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}
}  // namespace MPwithMX6BCHECC
