#include "bbm/page_bbt/BBMgr_Skip_VXQ_BBT_MPF_BCH4.h"

#include "bbm/framework/BBSchemeRegistry.h"

namespace {
const char _BBSchemeName[] = "Skip VXQ BBT MPF BCH4";
const char _BBFileName[] = "..\\BBMgr_Skip_VXQ_BBT_MPF_BCH4.cpp";
const uint32_t _BBUniqueID = 0x135;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_VXQ_BBT_MPF_BCH4::Construct;
}  // namespace

bool BBMgr_Skip_VXQ_BBT_MPF_BCH4::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_VXQ_BBT_MPF_BCH4::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_Skip_VXQ_BBT_MPF_BCH4>(p);
}

BBMgr_Skip_VXQ_BBT_MPF_BCH4::BBMgr_Skip_VXQ_BBT_MPF_BCH4(
    uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max, uint32_t page_size,
    uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
    uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max, uint32_t)
    : BBMgr_Skip_VXQ_BBT_MPF_BCH8(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                                  dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end,
                                  dev_avail_max, MarkOffsetFor(page_size)) {
  m_szDtorLine = "BBMgr_Skip_VXQ_BBT_MPF_BCH4: dtor\n";
  m_bTopBlocks = true;
  GeometryCheck();
}
