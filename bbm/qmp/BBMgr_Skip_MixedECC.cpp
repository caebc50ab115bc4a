#include "bbm/qmp/BBMgr_Skip_MixedECC.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip with mixed ECC";
const char _BBFileName[] = "..\\BBMgr_Skip_MixedECC.cpp";
const uint32_t _BBUniqueID = 0x103;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_MixedECC::Construct;
}  // namespace

bool BBMgr_Skip_MixedECC::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_MixedECC::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Skip_MixedECC>(p); }

BBMgr_Skip_MixedECC::~BBMgr_Skip_MixedECC() { dbgprintf("BBMgr_Skip_MixedECC: dtor\n"); }

int BBMgr_Skip_MixedECC::QueryExpOnChipECCState(int block) {
  return static_cast<uint32_t>(block) < m_part_start[1] ? 0 : 15;
}
