#include "bbm/skip/BBMgr_QualcommEFS.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Qualcomm MSM6100 EFS style";
const char _BBFileName[] = "..\\BBMgr_QualcommEFS.cpp";
const uint32_t _BBUniqueID = 0x9;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_QualcommEFS::Construct;
}  // namespace

bool BBMgr_QualcommEFS::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_QualcommEFS::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_QualcommEFS>(p); }

BBMgr_QualcommEFS::~BBMgr_QualcommEFS() { dbgprintf("BBMgr_QualcommEFS: dtor\n"); }

void BBMgr_QualcommEFS::MapBlocks() { EFSBlocksMap(false); }

int BBMgr_QualcommEFS::BadBlocksReadNotify() {
  const int result = PaddingCheck(true);
  if (result == 0) MapBlocks();
  return result;
}
