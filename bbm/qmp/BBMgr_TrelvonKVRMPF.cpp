#include "bbm/qmp/BBMgr_TrelvonKVRMPF.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Trelvon Multiple Partition style";
const char _BBFileName[] = "..\\BBMgr_TrelvonKVRMPF.cpp";
const uint32_t _BBUniqueID = 0x9A;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_TrelvonKVRMPF::Construct;
}  // namespace

bool BBMgr_TrelvonKVRMPF::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_TrelvonKVRMPF::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_TrelvonKVRMPF>(p); }

BBMgr_TrelvonKVRMPF::~BBMgr_TrelvonKVRMPF() { dbgprintf("BBMgr_TrelvonKVRMPF: dtor\n"); }

void BBMgr_TrelvonKVRMPF::MapBlocks() { PartitionBlocksMap(QMP_SHORT_SKT); }

uint16_t* BBMgr_TrelvonKVRMPF::SpecialBBMarkTableMake() {
  return SpecialBBMarkTableFromParams(m_spare_sz * m_dev_word_size);
}
