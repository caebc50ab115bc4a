#include "bbm/skip/BBMgr_QualcommSkipEFS.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Qualcomm MSM EFS Skip";
const char _BBFileName[] = "..\\BBMgr_QualcommSkipEFS.cpp";
const uint32_t _BBUniqueID = 0x2B;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_QualcommSkipEFS::Construct;
}  // namespace

bool BBMgr_QualcommSkipEFS::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_QualcommSkipEFS::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_QualcommSkipEFS>(p); }

BBMgr_QualcommSkipEFS::~BBMgr_QualcommSkipEFS() { dbgprintf("BBMgr_QualcommSkipEFS: dtor\n"); }

void BBMgr_QualcommSkipEFS::MapBlocks() { EFSBlocksMap(true); }

int BBMgr_QualcommSkipEFS::BadBlocksReadNotify() {
  const int result = PaddingCheck(false);
  if (result == 0) MapBlocks();
  return result;
}
