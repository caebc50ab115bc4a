#include "bbm/skip_ecc/BBMgr_MODE5.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Brenzholt Mode5 style";
const char _BBFileName[] = "..\\BBMgr_MODE5.cpp";
const uint32_t _BBUniqueID = 0x48;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_MODE5::Construct;

const BBMgr_ModeTableSkip::TableLayout kLayout = {"NAND002GMODE5", 2, 20, true};
}  // namespace

bool BBMgr_MODE5::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_MODE5::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_MODE5>(p); }

BBMgr_MODE5::BBMgr_MODE5(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                         uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                         uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                         uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_ModeTableSkip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                          dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                          bb_mark_offset, kLayout) {}

BBMgr_MODE5::~BBMgr_MODE5() { dbgprintf("BBMgr_MODE5: dtor\n"); }
