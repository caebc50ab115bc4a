#include "bbm/skip/BBMgr_Skip_MLC.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/MlcSkipPages.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip Bad Blocks for MLC";
const char _BBFileName[] = "..\\BBMgr_Skip_MLC.cpp";
const uint32_t _BBUniqueID = 0x62;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_MLC::Construct;
}  // namespace

bool BBMgr_Skip_MLC::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_MLC::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Skip_MLC>(p); }

BBMgr_Skip_MLC::BBMgr_Skip_MLC(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                               uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                               uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                               uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset) {}

BBMgr_Skip_MLC::~BBMgr_Skip_MLC() { dbgprintf("BBMgr_Skip_MLC: dtor\n"); }

int BBMgr_Skip_MLC::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  BlockNumTranslate(logical, phys, 0);
  return 0;
}

void BBMgr_Skip_MLC::BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t start) {
  SkipWalkAll(logical, phys, start, false);
}

uint32_t BBMgr_Skip_MLC::NumBlocksProgGet() { return SkipBlocksGet(); }

uint32_t BBMgr_Skip_MLC::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_MLC::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                 ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  mode = DATA_MODE_IMAGE;
  if (block == 0 && kMlcSkipPages.Has(page)) PageDataDrop(data);
}
