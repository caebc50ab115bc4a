/*
 * Adapts the inherited multi-partition scheme by overriding its hooks: a different parameter
 * prefix, a fixed mark table and a page-size condition for offering that table.
 */
#include "bbm/qmp/BBMgr_InfinionMPF.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Infinion Multiple Partitions style";
const char _BBFileName[] = "..\\BBMgr_InfinionMPF.cpp";
const uint32_t _BBUniqueID = 0x88;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_InfinionMPF::Construct;
constexpr uint32_t kSmallPageWords = 512;
}  // namespace

bool BBMgr_InfinionMPF::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_InfinionMPF::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_InfinionMPF>(p); }

const char* BBMgr_InfinionMPF::PartitionPrefixGet() { return "IMP"; }

// The page size counts words, so 2048 one-byte words or 1024 two-byte words give 1, while exactly
// 512 gives 0.
int BBMgr_InfinionMPF::HasSpecialBBmark() { return m_page_size > kSmallPageWords ? 1 : 0; }

BBMgr_InfinionMPF::~BBMgr_InfinionMPF() { dbgprintf("BBMgr_InfinionMPF: dtor\n"); }

void BBMgr_InfinionMPF::MapBlocks() { PartitionBlocksMap(QMP_SHORT_DUT); }

uint16_t* BBMgr_InfinionMPF::SpecialBBMarkTableMake() {
  return SpecialBBMarkTableFixed({0, 52, 53}, 54, {0, 26, 27}, 28);
}
