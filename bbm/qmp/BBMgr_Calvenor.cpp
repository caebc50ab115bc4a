/*
 * Gives the scheme its identity: QueryBBScheme answers the framework from the constants below, one
 * of them a pointer to Construct, which builds the manager, while the block mapping is inherited
 * from the 256-partition base.
 */
#include "bbm/qmp/BBMgr_Calvenor.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "BBM_Calvenor";
const char _BBFileName[] = "..\\BBMgr_Calvenor.cpp";
const uint32_t _BBUniqueID = 0x109;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Calvenor::Construct;
}  // namespace

bool BBMgr_Calvenor::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Calvenor::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Calvenor>(p); }

BBMgr_Calvenor::~BBMgr_Calvenor() { dbgprintf("BBMgr_Calvenor: dtor\n"); }
