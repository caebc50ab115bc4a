#include "bbm/ftl/BBMgr_Datalight_v3_MVECC.h"

#include "algorithm/LM_Phapi.h"
#include "bbm/ecc/HammingOddEvenMonahans.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/ftl/FfxBlockMapPage.h"

namespace {
const char _BBSchemeName[] = "FlashFX Pro 3.0 with MarvelECC";
const char _BBFileName[] = "..\\BBMgr_Datalight_v3_MVECC.cpp";
const uint32_t _BBUniqueID = 0x8E;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgrDatalight_v3MVECC::Construct;
}  // namespace

bool BBMgrDatalight_v3MVECC::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgrDatalight_v3MVECC::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgrDatalight_v3MVECC>(p); }

BBMgrDatalight_v3MVECC::BBMgrDatalight_v3MVECC(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                               uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                               FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                               uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                                               uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgrDatalight_v3(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                        dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                        bb_mark_offset) {
  DtorTextSet("BBMgrDatalight_v3MVECC: dtor\n");
}

namespace {
constexpr uint32_t kEccSpareOffset = 40;
}  // namespace

int BBMgrDatalight_v3MVECC::BMPBufferGenerate() {
  if (kEccSpareOffset + 6 * (m_mainarea_sz_bytes / 512) > m_spare_sz_bytes) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Spare area too small for the sector codes.");
    return 1;
  }
  const int result = ClusterMapsGenerate(
      MapHeaderGet(m_dev_blocks - m_blk_bad_max, m_page_size * m_pages_per_blk * m_dev_word_size, m_blk_bad_max, true),
      0, false);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    for (uint32_t copy = 0; copy < 2; ++copy)
      MonahansEccPlace(PageBufferGet(s, copy), m_mainarea_sz_bytes, kEccSpareOffset,
                       static_cast<uint8_t>(m_dev_word_size));
  return result;
}
