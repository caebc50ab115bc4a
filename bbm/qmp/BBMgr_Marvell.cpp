#include "bbm/qmp/BBMgr_Marvell.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Marvell File System";
const char _BBFileName[] = "..\\BBMgr_Marvell.cpp";
const uint32_t _BBUniqueID = 0x69;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Marvell::Construct;
}  // namespace

bool BBMgr_Marvell::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Marvell::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Marvell>(p); }

void BBMgr_Marvell::ProgramRangeCut() { ProgramRangeNarrow(true, false); }

BBMgr_Marvell::~BBMgr_Marvell() { dbgprintf("BBMgr_Marvell: dtor\n"); }

void BBMgr_Marvell::MapBlocks() { PartitionBlocksMap(QMP_SHORT_DUT); }

uint16_t* BBMgr_Marvell::SpecialBBMarkTableMake() { return SpecialBBMarkTableFixed({0, 5}, 6, {0, 5}, 6); }
