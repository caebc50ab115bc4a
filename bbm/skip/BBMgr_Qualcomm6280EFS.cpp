#include "bbm/skip/BBMgr_Qualcomm6280EFS.h"

#include <cstdio>

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Qualcomm MSM6280 EFS style";
const char _BBFileName[] = "..\\BBMgr_Qualcomm6280EFS.cpp";
const uint32_t _BBUniqueID = 0x38;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Qualcomm6280EFS::Construct;
}  // namespace

bool BBMgr_Qualcomm6280EFS::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Qualcomm6280EFS::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Qualcomm6280EFS>(p); }

BBMgr_Qualcomm6280EFS::~BBMgr_Qualcomm6280EFS() { dbgprintf("BBMgr_Qualcomm6280EFS: dtor\n"); }

int BBMgr_Qualcomm6280EFS::BadBlocksReadNotify() {
  const int checked = BadBlockMgr::BadBlocksReadNotify();
  if (checked != 0) return checked;
  int result = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint32_t listed = m_bad_blk_tbl[s] ? m_num_bad_listed[s] : 0;
    if (listed <= m_pad_blocks) continue;
    char text[96];
    std::snprintf(text, sizeof text, "Reserved block array too small, need:%d blocks on DUT%d \n",
                  static_cast<int>(listed), static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
    if (SocketRefuse(s, text)) result = 1;
  }
  if (result == 0) MapBlocks();
  return result;
}
