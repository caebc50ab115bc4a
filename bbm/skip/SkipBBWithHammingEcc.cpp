// "Skip BB With Hamming Ecc": registration only; builds the plain skip scheme (it computes
// no ECC, pages get the image's bytes).
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/skip/BBMgr_Skip.h"

namespace {
const char _BBSchemeName[] = "Skip BB With Hamming Ecc";
const char _BBFileName[] = "..\\SkipBBWithHammingEcc.cpp";
const uint32_t _BBUniqueID = 0x13B;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip::Construct;
}  // namespace

namespace SkipBBWithHammingEcc {
bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}
}  // namespace SkipBBWithHammingEcc
