// "Skip with Atmel BBM Largepage": registration only; builds the plain skip scheme (it computes
// no ECC, pages get the image's bytes).
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/skip/BBMgr_Skip.h"

namespace {
const char _BBSchemeName[] = "Skip with Atmel BBM Largepage";
const char _BBFileName[] = "..\\SkipWithAtmelBBMLargepage.cpp";
const uint32_t _BBUniqueID = 0xB5;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip::Construct;
}  // namespace

namespace SkipWithAtmelBBMLargepage {
bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}
}  // namespace SkipWithAtmelBBMLargepage
