#include "bbm/skip/BBMgr_2_1000_LogBlock_Skip.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "1000 Logical Block Skip 2.0";
const char _BBFileName[] = "..\\BBMgr_2_1000_LogBlock_Skip.cpp";
const uint32_t _BBUniqueID = 0x36;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_2_1000_LogBlock_Skip::Construct;
}  // namespace

bool BBMgr_2_1000_LogBlock_Skip::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_2_1000_LogBlock_Skip::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_2_1000_LogBlock_Skip>(p);
}

BBMgr_2_1000_LogBlock_Skip::~BBMgr_2_1000_LogBlock_Skip() { dbgprintf("BBMgr_2_1000_LogBlock_Skip: dtor\n"); }

void BBMgr_2_1000_LogBlock_Skip::Initialize() {
  ZoneCountSet();
  ZoneCountCheck();
  BadBlockMgr::Initialize();
}

int BBMgr_2_1000_LogBlock_Skip::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  const uint32_t zone = logical / ZONE_LOGICAL_BLOCKS;
  ZoneWalk(zone, logical + ZONE_SPARE_BLOCKS * zone, phys);
  return 0;
}

uint32_t BBMgr_2_1000_LogBlock_Skip::NumBlocksProgGet() {
  const uint32_t blocks = m_dev_blocks - ZONE_SPARE_BLOCKS * m_zone_count;
  return m_img_blocks < blocks ? m_img_blocks : blocks;
}

uint32_t BBMgr_2_1000_LogBlock_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_2_1000_LogBlock_Skip::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  return ZoneBadBlocksCheck(ZONE_SPARE_BLOCKS);
}
