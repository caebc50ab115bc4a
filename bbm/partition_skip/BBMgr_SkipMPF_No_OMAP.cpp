#include "bbm/partition_skip/BBMgr_SkipMPF_No_OMAP.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip with Partition style";
const char _BBFileName[] = "..\\BBMgr_Skip_Partition_NO_OMAP_boot.cpp";
const uint32_t _BBUniqueID = 0x95;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_SkipMPF_No_OMAP::Construct;
}  // namespace

bool BBMgr_SkipMPF_No_OMAP::QueryBBScheme(BB_SUPPORT_QUERY_E code, void **answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr *BBMgr_SkipMPF_No_OMAP::Construct(BB_SCHEME_PARAMS *p) { return BBSchemeBuild<BBMgr_SkipMPF_No_OMAP>(p); }

BBMgr_SkipMPF_No_OMAP::~BBMgr_SkipMPF_No_OMAP() { dbgprintf("BBMgr_SkipMPF_No_OMAP: dtor\n"); }

void BBMgr_SkipMPF_No_OMAP::Initialize() {
  BadBlockMgr::Initialize();
  if (!SmpPartitionsRead(OMAP_PARTITIONS_MAX)) return;
  if (!BootPartitionSelect()) return;
  SmpTailsRemove(1);
  m_flashapi_p->RangeUnitCommit();
  if (!MapsTake()) return;
  BootBlockCopy();
}

int BBMgr_SkipMPF_No_OMAP::HasSpecialBBmark() { return BadBlockMgr::HasSpecialBBmark(); }

uint16_t *BBMgr_SkipMPF_No_OMAP::GetSpecialBBmark() { return BadBlockMgr::GetSpecialBBmark(); }

bool BBMgr_SkipMPF_No_OMAP::BootPartitionSelect() { return true; }

bool BBMgr_SkipMPF_No_OMAP::BootBlockCopy() { return true; }
