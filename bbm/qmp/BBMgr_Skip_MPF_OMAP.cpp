#include "bbm/qmp/BBMgr_Skip_MPF_OMAP.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Qualcomm Multiple Partition style";
const char _BBFileName[] = "..\\BBMgr_Skip_MPF_OMAP.cpp";
const uint32_t _BBUniqueID = 0xD9;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_MPF_OMAP::Construct;
}  // namespace

bool BBMgr_Skip_MPF_OMAP::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_MPF_OMAP::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Skip_MPF_OMAP>(p); }

BBMgr_Skip_MPF_OMAP::~BBMgr_Skip_MPF_OMAP() { dbgprintf("BBMgr_Skip_MPF_OMAP: dtor\n"); }

void BBMgr_Skip_MPF_OMAP::MapBlocks() { PartitionBlocksMap(QMP_SHORT_SKT); }

uint16_t* BBMgr_Skip_MPF_OMAP::SpecialBBMarkTableMake() {
  uint32_t entries = m_spare_sz * m_dev_word_size;
  switch (m_page_size * m_dev_word_size) {
    case 512:
      entries = 16;
      break;
    case 2048:
      entries = 64;
      break;
    case 4096:
      entries = 224;
      break;
    default:
      break;
  }
  return SpecialBBMarkTableFromParams(entries);
}
