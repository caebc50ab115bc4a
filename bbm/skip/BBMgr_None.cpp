#include "bbm/skip/BBMgr_None.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/SpecialBBMarkParams.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "None";
const char _BBFileName[] = "..\\BBMgr_None.cpp";
const uint32_t _BBUniqueID = 0x0;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_None::Construct;

const BBMarkerOffsetChoice kMarkerOffsets[] = {{1, 48}};
constexpr uint32_t kMarkerPageSize = 2048;
}  // namespace

bool BBMgr_None::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_None::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_None>(p); }

BBMgr_None::BBMgr_None(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                       uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                       uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                       uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset) {
  const uint32_t offset = BBMarkerOffsetSelect(m_flashapi_p, m_page_size, kMarkerPageSize, kMarkerOffsets,
                                               sizeof kMarkerOffsets / sizeof kMarkerOffsets[0]);
  if (offset) m_bb_mark_offset = offset;
}

BBMgr_None::~BBMgr_None() { dbgprintf("BBMgr_None: dtor\n"); }

int BBMgr_None::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = logical;
  return 0;
}

uint32_t BBMgr_None::NumBlocksProgGet() { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }

uint32_t BBMgr_None::NumBlocksReadGet() { return m_img_blocks; }

int BBMgr_None::BadBlocksReadNotify() { return 0; }
