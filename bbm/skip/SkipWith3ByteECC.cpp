// "Skip With 3 ByteECC": registration only; builds the plain skip scheme (it computes
// no ECC, pages get the image's bytes).
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/skip/BBMgr_Skip.h"

namespace {
const char _BBSchemeName[] = "Skip With 3 ByteECC";
const char _BBFileName[] = "..\\SkipWith3ByteECC.cpp";
const uint32_t _BBUniqueID = 0x116;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip::Construct;
}  // namespace

namespace SkipWith3ByteECC {
bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}
}  // namespace SkipWith3ByteECC
