#include "bbm/mediatek/BBMgr_MTK.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "MTK File Trans format";
const char _BBFileName[] = "..\\BBMgr_MTK.cpp";
const uint32_t _BBUniqueID = 0x63;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_MTK::Construct;
}  // namespace

bool BBMgr_MTK::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_MTK::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_MTK>(p); }

BBMgr_MTK::BBMgr_MTK(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                     uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                     uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                     uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : MtkFileTransScheme(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                         dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                         bb_mark_offset) {
  dbgprintf("BBMgr_MTK: ctor\n");
}

BBMgr_MTK::~BBMgr_MTK() { dbgprintf("BBMgr_MTK: dtor\n"); }
