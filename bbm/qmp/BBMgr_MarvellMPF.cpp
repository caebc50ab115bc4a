#include "bbm/qmp/BBMgr_MarvellMPF.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Marvell Multiple Partition style";
const char _BBFileName[] = "..\\BBMgr_MarvellMPF.cpp";
const uint32_t _BBUniqueID = 0x11B;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = MarvellMPF::Construct;
}  // namespace

bool MarvellMPF::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* MarvellMPF::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<MarvellMPF>(p); }

const char* MarvellMPF::PartitionPrefixGet() { return "MMP"; }

MarvellMPF::~MarvellMPF() { dbgprintf("MarvellMPF: dtor\n"); }

void MarvellMPF::MapBlocks() { PartitionBlocksMap(QMP_SHORT_SKT); }

uint16_t* MarvellMPF::SpecialBBMarkTableMake() { return SpecialBBMarkTableFixed({0, 90}, 224, {0, 45}, 112); }
