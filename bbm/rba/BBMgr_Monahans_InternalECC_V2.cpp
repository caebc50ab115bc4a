#include "bbm/rba/BBMgr_Monahans_InternalECC_V2.h"

#include "bbm/framework/BBSchemeRegistry.h"

namespace {
const char _BBSchemeName[] = "Monahans with InternalECC V2";
const char _BBFileName[] = "..\\BBMgr_Monahans_InternalECC_V2.cpp";
const uint32_t _BBUniqueID = 0xE9;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Monahans_InternalECC_V2::Construct;
const char kSfOmapCount[] = "OMAP ECC Block Cnt";
}  // namespace

bool BBMgr_Monahans_InternalECC_V2::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Monahans_InternalECC_V2::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_Monahans_InternalECC_V2>(p);
}

BBMgr_Monahans_InternalECC_V2::BBMgr_Monahans_InternalECC_V2(uint32_t dev_blocks, uint32_t img_blocks,
                                                             uint32_t pages_per_blk, uint32_t blk_bad_max,
                                                             uint32_t page_size, uint32_t spare_sz,
                                                             FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                                             uint32_t die_avail_start, uint32_t die_img_start,
                                                             uint32_t die_avail_end, uint32_t die_img_end,
                                                             uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Monahans(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                     die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_lOmapEccBlkCnt(1) {
  DebugTextsSet("BBMgr_Monahans_InternalECC_V2::Initialize () m_dev_word_size = #%dByte\n",
                "BBMgr_Monahans_InternalECC_V2: dtor\n");
}

void BBMgr_Monahans_InternalECC_V2::EarlyParamsRead() {
  m_lOmapEccBlkCnt = 1;
  uint32_t value = 0;
  if (m_flashapi_p->SFValueGet(kSfOmapCount, &value)) m_lOmapEccBlkCnt = static_cast<int32_t>(value);
}

int BBMgr_Monahans_InternalECC_V2::QueryExpOnChipECCState(int block) { return block < m_lOmapEccBlkCnt ? 0 : 15; }

void BBMgr_Monahans_InternalECC_V2::TablePageEccUpdate(uint8_t* page) {
  if (m_lOmapEccBlkCnt > 0) {
    BBMgr_Monahans::TablePageEccUpdate(page);
    return;
  }
  OnChipEccPlacesFill(page);
}
