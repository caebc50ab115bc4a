#include "bbm/skip_ecc/BBMgr_MODE4.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Brenzholt Mode4 style";
const char _BBFileName[] = "..\\BBMgr_MODE4.cpp";
const uint32_t _BBUniqueID = 0x35;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_MODE4::Construct;

const BBMgr_ModeTableSkip::TableLayout kLayout = {"NAND128MMODE4", 1, 19, false};
}  // namespace

bool BBMgr_MODE4::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_MODE4::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_MODE4>(p); }

BBMgr_MODE4::BBMgr_MODE4(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                         uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                         uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                         uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_ModeTableSkip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                          dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                          bb_mark_offset, kLayout) {}

BBMgr_MODE4::~BBMgr_MODE4() { dbgprintf("BBMgr_MODE4: dtor\n"); }
