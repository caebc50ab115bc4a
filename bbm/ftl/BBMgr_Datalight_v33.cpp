#include "bbm/ftl/BBMgr_Datalight_v33.h"

#include "bbm/framework/BBSchemeRegistry.h"

namespace {
const char _BBSchemeName[] = "Datalight FlashFX Pro 3.3";
const char _BBFileName[] = "..\\BBMgr_Datalight_v33.cpp";
const uint32_t _BBUniqueID = 0xCE;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgrDatalight_v33::Construct;
}  // namespace

bool BBMgrDatalight_v33::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgrDatalight_v33::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgrDatalight_v33>(p); }

BBMgrDatalight_v33::BBMgrDatalight_v33(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                       uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                       FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                       uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                       uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_FfxBbmLine(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                       dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                       bb_mark_offset) {
  ShapeSet({24, 2, false, "BBMgrDatalight_v33: dtor\n"});
}
