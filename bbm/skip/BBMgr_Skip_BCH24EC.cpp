#include "bbm/skip/BBMgr_Skip_BCH24EC.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip BCH24-EC";
const char _BBFileName[] = "..\\BBMgr_Skip_BCH24EC.cpp";
const uint32_t _BBUniqueID = 0xFB;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_BCH24EC::Construct;
}  // namespace

bool BBMgr_Skip_BCH24EC::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_BCH24EC::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Skip_BCH24EC>(p); }

BBMgr_Skip_BCH24EC::~BBMgr_Skip_BCH24EC() { dbgprintf("BBMgr_Skip_BCH24EC: dtor\n"); }
