#include "bbm/page_bbt/BBMgr_ICERA.h"

#include "bbm/ecc/HammingFragment528.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "BBM ICERA";
const char _BBFileName[] = "..\\BBMgr_ICERA.cpp";
const uint32_t _BBUniqueID = 0x98;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_ICERA::Construct;
}  // namespace

bool BBMgr_ICERA::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_ICERA::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_ICERA>(p); }

BBMgr_ICERA::BBMgr_ICERA(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                         uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                         uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                         uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_IceraLayout(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                        dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                        bb_mark_offset, "BBMgr_ICERA") {}

void BBMgr_ICERA::FragmentCodesSet(uint8_t* page) {
  for (uint32_t f = 0; f < m_page_sz_bytes / FRAGMENT_BYTES; ++f) {
    uint8_t* code = page + m_mainarea_sz_bytes + 8 + 16 * f;
    StoreLE16(code, 0);
    StoreLE16(code, mphalnand_ECCCalculate(page + FRAGMENT_BYTES * f, FRAGMENT_BYTES));
  }
}

bool BBMgr_ICERA::BitmapCodesMatch(int socket, int index, uint8_t* page) {
  BBMgr_SwapEndian(page, 0, nullptr, 0);
  for (uint32_t f = 0; f < m_page_sz_bytes / FRAGMENT_BYTES; ++f) {
    const uint32_t at = m_mainarea_sz_bytes + 8 + 16 * f;
    const uint16_t stored = LoadLE16(page + at);
    StoreLE16(page + at, 0);
    const uint16_t ecc = mphalnand_ECCCalculate(page + FRAGMENT_BYTES * f, FRAGMENT_BYTES);
    StoreLE16(page + at, stored);
    if (ecc == stored) continue;
    dbgprintf("BBMgr_ICERA::BB_TableAnalyzeResult pageindex = #%d\n", index);
    dbgprintf("dut#%d ecc mismatch while  fragment = 0x%X, ecclocation = #%d offset = #%d\n", socket,
              static_cast<unsigned>(f), static_cast<int>(at), static_cast<int>(FRAGMENT_BYTES * f));
    dbgprintf("ecc = 0x%X, realecc = 0x%X\n", static_cast<unsigned>(ecc), static_cast<unsigned>(stored));
    return false;
  }
  return true;
}
