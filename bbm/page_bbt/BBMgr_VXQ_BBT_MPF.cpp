#include "bbm/page_bbt/BBMgr_VXQ_BBT_MPF.h"

#include "bbm/framework/BBSchemeRegistry.h"

namespace {
const char _BBSchemeName[] = "Skip_VXQ_BBT_MPF";
const char _BBFileName[] = "..\\BBMgr_Skip_VXQ_BBT_MPF.cpp";
const uint32_t _BBUniqueID = 0xF4;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_VXQ_BBT_MPF::Construct;
}  // namespace

bool BBMgr_VXQ_BBT_MPF::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_VXQ_BBT_MPF::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_VXQ_BBT_MPF>(p); }

BBMgr_VXQ_BBT_MPF::BBMgr_VXQ_BBT_MPF(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                     uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                     FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                     uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                     uint32_t dev_avail_max, uint32_t)
    : BBMgr_VxqPartitions(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                          dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                          MarkOffsetFor(page_size)) {
  m_szDtorLine = "BBMgr_VXQ_BBT_MPF: dtor\n";
  GeometryCheck();
}

void BBMgr_VXQ_BBT_MPF::Initialize() {
  BadBlockMgr::Initialize();
  if (!m_flashapi_p) return;
  HardwareEccRead();
  PartitionsRead();
  if (!PartitionLayoutCheck(false, true)) return;
  if (!MapsTake(ERR_ALG, "Malloc is not successful.")) return;
  RangeFromPartitions();
  TableBlocksSelect();
  WorkSpaceTake(RegionsBytesGet());
}

int BBMgr_VXQ_BBT_MPF::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result) return result;
  if (!MapsClear() || !PartitionsMap()) return 0;
  TableBlocksMap();
  if (!MappingCheck()) return 0;
  V1TablePagesBuild();
  return 0;
}
