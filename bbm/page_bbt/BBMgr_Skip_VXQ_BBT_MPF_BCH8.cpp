#include "bbm/page_bbt/BBMgr_Skip_VXQ_BBT_MPF_BCH8.h"

#include "bbm/framework/BBSchemeRegistry.h"

namespace {
const char _BBSchemeName[] = "Skip VXQ BBT MPF BCH8";
const char _BBFileName[] = "..\\BBMgr_Skip_VXQ_BBT_MPF_BCH8.cpp";
const uint32_t _BBUniqueID = 0x13A;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_VXQ_BBT_MPF_BCH8::Construct;
}  // namespace

bool BBMgr_Skip_VXQ_BBT_MPF_BCH8::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_VXQ_BBT_MPF_BCH8::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_Skip_VXQ_BBT_MPF_BCH8>(p);
}

BBMgr_Skip_VXQ_BBT_MPF_BCH8::BBMgr_Skip_VXQ_BBT_MPF_BCH8(uint32_t dev_blocks, uint32_t img_blocks,
                                                         uint32_t pages_per_blk, uint32_t blk_bad_max,
                                                         uint32_t page_size, uint32_t spare_sz,
                                                         FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                                         uint32_t die_avail_start, uint32_t die_img_start,
                                                         uint32_t die_avail_end, uint32_t die_img_end,
                                                         uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_VxqPartitions(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                          dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                          bb_mark_offset),
      m_bTopBlocks(false) {
  m_szDtorLine = "BBMgr_Skip_VXQ_BBT_MPF_BCH8: dtor\n";
}

void BBMgr_Skip_VXQ_BBT_MPF_BCH8::Initialize() {
  BadBlockMgr::Initialize();
  if (!m_flashapi_p) return;
  m_szText[0] = '\0';
  if (!MapLengthCheck(false)) return;
  PartitionsRead();
  if (!PartitionLayoutCheck(true, m_bTopBlocks)) return;
  if (!MapsTake(ERR_NO_MEMORY, "No engoht memory for m_dwBlockMap\n")) return;
  RangeGapsRemove();
  m_flashapi_p->RangeUnitCommit();
  if (m_bTopBlocks) WorkSpaceTake(RegionsBytesGet());
}

void BBMgr_Skip_VXQ_BBT_MPF_BCH8::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                              ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
}

void BBMgr_Skip_VXQ_BBT_MPF_BCH8::NewDevicesNotify() { BadBlockMgr::NewDevicesNotify(); }

int BBMgr_Skip_VXQ_BBT_MPF_BCH8::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result) return result;
  if (!MapsClear() || !PartitionsMap()) return 0;
  if (m_bTopBlocks) TableBlocksMap();
  MappingCheck(false);
  return 0;
}
