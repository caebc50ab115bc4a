#include "bbm/mediatek/BBMgr_MTK_QPD.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "MTK QPD/RW7/TJ3 Style";
const char _BBFileName[] = "..\\BBMgr_MTK_QPD.cpp";
const uint32_t _BBUniqueID = 0xB2;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_MTK_QPD::Construct;
}  // namespace

bool BBMgr_MTK_QPD::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_MTK_QPD::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_MTK_QPD>(p); }

BBMgr_MTK_QPD::~BBMgr_MTK_QPD() { dbgprintf("BBMgr_MTK_QPD: dtor\n"); }
