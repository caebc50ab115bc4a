#include "bbm/skip/BBMgr_Ostrevan_Nav_Skip.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Ostrevan Navigation Skip";
const char _BBFileName[] = "..\\BBMgr_Ostrevan_Nav_Skip.cpp";
const uint32_t _BBUniqueID = 0x17;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Ostrevan_Nav_Skip::Construct;
}  // namespace

bool BBMgr_Ostrevan_Nav_Skip::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Ostrevan_Nav_Skip::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_Ostrevan_Nav_Skip>(p);
}

BBMgr_Ostrevan_Nav_Skip::BBMgr_Ostrevan_Nav_Skip(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                                 uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                                 FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                                 uint32_t die_avail_start, uint32_t die_img_start,
                                                 uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                                                 uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset) {}

BBMgr_Ostrevan_Nav_Skip::~BBMgr_Ostrevan_Nav_Skip() { dbgprintf("BBMgr_Ostrevan_Nav_Skip: dtor\n"); }

int BBMgr_Ostrevan_Nav_Skip::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  SkipWalkAll(logical, phys, 0, false);
  return 0;
}

uint32_t BBMgr_Ostrevan_Nav_Skip::NumBlocksProgGet() { return SkipBlocksGet(); }

uint32_t BBMgr_Ostrevan_Nav_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

