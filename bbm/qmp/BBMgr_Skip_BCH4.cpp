#include "bbm/qmp/BBMgr_Skip_BCH4.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip BCH4";
const char _BBFileName[] = "..\\BBMgr_Skip_BCH4.cpp";
const uint32_t _BBUniqueID = 0x137;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_BCH4::Construct;
}  // namespace

bool BBMgr_Skip_BCH4::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_BCH4::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Skip_BCH4>(p); }

BBMgr_Skip_BCH4::~BBMgr_Skip_BCH4() { dbgprintf("BBMgr_Skip_BCH4: dtor\n"); }
