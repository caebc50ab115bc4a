#include "bbm/skip/BBMgr_Block0OnlyType.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Block 0 Only";
const char _BBFileName[] = "..\\BBMgr_Block0OnlyType.cpp";
const uint32_t _BBUniqueID = 0xD1;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Block0OnlyType::Construct;
}  // namespace

bool BBMgr_Block0OnlyType::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Block0OnlyType::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Block0OnlyType>(p); }

BBMgr_Block0OnlyType::BBMgr_Block0OnlyType(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                           uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                           FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                           uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                           uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                 die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset) {
  dbgprintf("BBMgr_Block0OnlyType: construct\n");
}

BBMgr_Block0OnlyType::~BBMgr_Block0OnlyType() { dbgprintf("BBMgr_Block0OnlyType: dtor\n"); }

void BBMgr_Block0OnlyType::Initialize() {
  dbgprintf("*******StdNand was built at %s*******************\n", __DATE__ " " __TIME__);
  BBMgr_Skip::Initialize();
  if (!m_flashapi_p) return;
  m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, 0, 1);
  for (uint32_t b = 1; b + 1 < m_dev_blocks; ++b) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 0);
  m_flashapi_p->RangeUnitCommit();
}

uint32_t BBMgr_Block0OnlyType::NumBlocksProgGet() { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }

uint32_t BBMgr_Block0OnlyType::NumBlocksReadGet() { return NumBlocksProgGet(); }
