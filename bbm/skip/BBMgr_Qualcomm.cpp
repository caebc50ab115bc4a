#include "bbm/skip/BBMgr_Qualcomm.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Qualcomm MSM6100 style";
const char _BBFileName[] = "..\\BBMgr_Qualcomm.cpp";
const uint32_t _BBUniqueID = 0x6;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Qualcomm::Construct;
}  // namespace

bool BBMgr_Qualcomm::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Qualcomm::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Qualcomm>(p); }

BBMgr_Qualcomm::~BBMgr_Qualcomm() { dbgprintf("BBMgr_Qualcomm: dtor\n"); }

void BBMgr_Qualcomm::NewImageDataNotify() {}
