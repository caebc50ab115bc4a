#include "bbm/qmp/BBMgr_Skip_With_3ByteSAMECC.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip With 3ByteSAMECC";
const char _BBFileName[] = "..\\BBMgr_Skip_With_3ByteSAMECC.cpp";
const uint32_t _BBUniqueID = 0x127;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_With_3ByteSAMECC::Construct;
}  // namespace

bool BBMgr_Skip_With_3ByteSAMECC::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_With_3ByteSAMECC::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Skip_With_3ByteSAMECC>(p); }

BBMgr_Skip_With_3ByteSAMECC::~BBMgr_Skip_With_3ByteSAMECC() { dbgprintf("BBMgr_Skip_With_3ByteSAMECC: dtor\n"); }
