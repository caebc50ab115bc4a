#include "bbm/page_bbt/BBMgr_VXQ_BBT.h"

#include "bbm/framework/BBSchemeRegistry.h"

namespace {
const char _BBSchemeName[] = "Skip_VXQ_BBT";
const char _BBFileName[] = "..\\BBMgr_Skip_VXQ_BBT.cpp";
const uint32_t _BBUniqueID = 0xE3;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_VXQ_BBT::Construct;
}  // namespace

bool BBMgr_VXQ_BBT::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_VXQ_BBT::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_VXQ_BBT>(p); }

BBMgr_VXQ_BBT::BBMgr_VXQ_BBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                             uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                             uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                             uint32_t die_img_end, uint32_t dev_avail_max, uint32_t)
    : BBMgr_VxqTables(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                      dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                      MarkOffsetFor(page_size)) {
  m_szDtorLine = "BBMgr_VXQ_BBT: dtor\n";
  GeometryCheck();
}

void BBMgr_VXQ_BBT::Initialize() {
  BadBlockMgr::Initialize();
  if (!m_flashapi_p) return;
  HardwareEccRead();
  if (!MapsTake(ERR_ALG, "Malloc is not successful.")) return;
  TableBlocksSelect();
  WorkSpaceTake(RegionsBytesGet());
}

int BBMgr_VXQ_BBT::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result) return result;
  if (!MapsClear()) return 0;
  const uint32_t images = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
  for (uint32_t j = 0; j < images; ++j) {
    uint32_t phys[4] = {j, j, j, j};
    BBMgr_Skip::BlockNumTranslate(j, phys, 0);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_dwBlockMap[s][j] = phys[s];
  }
  TableBlocksMap();
  if (!MappingCheck()) return 0;
  V1TablePagesBuild();
  return 0;
}
