#include "bbm/skip_ecc/BBMgr_Ship_With_Segger_Emfile.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip with Segger Emfile";
const char _BBFileName[] = "..\\BBMgr_Ship_With_Segger_Emfile.cpp";
const uint32_t _BBUniqueID = 0x13D;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Ship_With_Segger_Emfile::Construct;
}  // namespace

bool BBMgr_Ship_With_Segger_Emfile::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Ship_With_Segger_Emfile::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_Ship_With_Segger_Emfile>(p);
}

BBMgr_Ship_With_Segger_Emfile::BBMgr_Ship_With_Segger_Emfile(uint32_t dev_blocks, uint32_t img_blocks,
                                                             uint32_t pages_per_blk, uint32_t blk_bad_max,
                                                             uint32_t page_size, uint32_t spare_sz,
                                                             FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                                             uint32_t die_avail_start, uint32_t die_img_start,
                                                             uint32_t die_avail_end, uint32_t die_img_end,
                                                             uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                 die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset) {
  dbgprintf("BBMgr_Ship_With_Segger_Emfile: Ctor\n");
}

BBMgr_Ship_With_Segger_Emfile::~BBMgr_Ship_With_Segger_Emfile() { dbgprintf("BBMgr_Ship_With_Segger_Emfile: dtor\n"); }

int BBMgr_Ship_With_Segger_Emfile::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  BlockNumTranslate_Skip(logical, phys, 0);
  return 0;
}

int BBMgr_Ship_With_Segger_Emfile::QueryExpOnChipECCState(int block) { return block == 0 ? 0 : 15; }
