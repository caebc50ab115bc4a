#include "bbm/qmp/BBMgr_TessvikMPF.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Tessvik Multiple Partition style";
const char _BBFileName[] = "..\\BBMgr_TessvikMPF.cpp";
const uint32_t _BBUniqueID = 0xBE;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_TessvikMPF::Construct;
constexpr uint32_t kMarkTableEntries = 64;
}  // namespace

bool BBMgr_TessvikMPF::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_TessvikMPF::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_TessvikMPF>(p); }

BBMgr_TessvikMPF::~BBMgr_TessvikMPF() { dbgprintf("BBMgr_TessvikMPF: dtor\n"); }

void BBMgr_TessvikMPF::MapBlocks() { PartitionBlocksMap(QMP_SHORT_DUT); }

uint16_t* BBMgr_TessvikMPF::SpecialBBMarkTableMake() { return SpecialBBMarkTableFromParams(kMarkTableEntries); }
