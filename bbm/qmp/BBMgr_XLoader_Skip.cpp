#include "bbm/qmp/BBMgr_XLoader_Skip.h"

#include "bbm/framework/BBSchemeRegistry.h"

namespace {
const char _BBSchemeName[] = "X-Loader Skip";
const char _BBFileName[] = "..\\BBMgr_XLoader_Skip.cpp";
const uint32_t _BBUniqueID = 0x72;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_XLoader_Skip::Construct;
}  // namespace

bool BBMgr_XLoader_Skip::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_XLoader_Skip::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_XLoader_Skip>(p); }
