#include "bbm/skip/BBMgr_Skip_MLC3.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/ErasedPageSkip.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip bad blocks MLC3";
const char _BBFileName[] = "..\\BBMgr_Skip_MLC3.cpp";
const uint32_t _BBUniqueID = 0x8B;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_MLC3::Construct;
}  // namespace

bool BBMgr_Skip_MLC3::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_MLC3::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Skip_MLC3>(p); }

BBMgr_Skip_MLC3::BBMgr_Skip_MLC3(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                                 uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                 uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                                 uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_erased_page_p(nullptr) {
  m_erased_page_p = ErasedPageTake(m_page_sz_bytes);
  if (!m_erased_page_p) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the erased page");
}

BBMgr_Skip_MLC3::~BBMgr_Skip_MLC3() {
  heap_free(m_erased_page_p);
  m_erased_page_p = nullptr;
  dbgprintf("BBMgr_Skip_MLC3: dtor\n");
}

int BBMgr_Skip_MLC3::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  BlockNumTranslate(logical, phys, 0);
  return 0;
}

void BBMgr_Skip_MLC3::BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t start) {
  SkipWalkAll(logical, phys, start, false);
}

uint32_t BBMgr_Skip_MLC3::NumBlocksProgGet() { return SkipBlocksGet(); }

uint32_t BBMgr_Skip_MLC3::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_MLC3::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                  ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  mode = DATA_MODE_IMAGE;
  ErasedPageSkip(m_flashapi_p, m_erased_page_p, m_page_sz_bytes, block, page, data);
}
