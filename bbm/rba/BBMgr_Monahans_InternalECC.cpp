#include "bbm/rba/BBMgr_Monahans_InternalECC.h"

#include "bbm/framework/BBSchemeRegistry.h"

namespace {
const char _BBSchemeName[] = "Monahans with InternalECC";
const char _BBFileName[] = "..\\BBMgr_Monahans_InternalECC.cpp";
const uint32_t _BBUniqueID = 0xE6;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Monahans_InternalECC::Construct;
}  // namespace

bool BBMgr_Monahans_InternalECC::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Monahans_InternalECC::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_Monahans_InternalECC>(p);
}

BBMgr_Monahans_InternalECC::BBMgr_Monahans_InternalECC(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                                       uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                                       FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                                       uint32_t die_avail_start, uint32_t die_img_start,
                                                       uint32_t die_avail_end, uint32_t die_img_end,
                                                       uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Monahans(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                     die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset) {
  DebugTextsSet("BBMgr_Monahans_InternalECC::Initialize () m_dev_word_size = #%dByte\n",
                "BBMgr_Monahans_InternalECC: dtor\n");
}

int BBMgr_Monahans_InternalECC::QueryExpOnChipECCState(int) { return 15; }

void BBMgr_Monahans_InternalECC::TablePageEccUpdate(uint8_t* page) {
  OnChipEccPlacesFill(page);
}
