#include "bbm/rba/BBMgr_Monahans_with_BCH_ECC.h"

#include <cstring>

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/rba/BootRomTableEcc.h"

namespace {
const char _BBSchemeName[] = "Monahans with BCH ECC";
const char _BBFileName[] = "..\\BBMgr_Monahans_with_BCH_ECC.cpp";
const uint32_t _BBUniqueID = 0xF8;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Monahans_with_BCH_ECC::Construct;
constexpr uint32_t kCodedMainBytes = 2048;
}  // namespace

bool BBMgr_Monahans_with_BCH_ECC::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Monahans_with_BCH_ECC::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_Monahans_with_BCH_ECC>(p);
}

BBMgr_Monahans_with_BCH_ECC::BBMgr_Monahans_with_BCH_ECC(uint32_t dev_blocks, uint32_t img_blocks,
                                                         uint32_t pages_per_blk, uint32_t blk_bad_max,
                                                         uint32_t page_size, uint32_t spare_sz,
                                                         FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                                         uint32_t die_avail_start, uint32_t die_img_start,
                                                         uint32_t die_avail_end, uint32_t die_img_end,
                                                         uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Monahans(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                     die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset) {
  DebugTextsSet("BBMgr_Monahans::Initialize () m_dev_word_size = #%dByte\n", "BBMgr_Monahans: dtor\n");
}

bool BBMgr_Monahans_with_BCH_ECC::MainBytesAccepted(uint32_t main_bytes) const { return main_bytes == kCodedMainBytes; }

void BBMgr_Monahans_with_BCH_ECC::TablePageEccUpdate(uint8_t* page) {
  if (m_dev_word_size != 2) {
    BootRomTableEccPlace(page, page, m_mainarea_sz_bytes, m_dev_word_size);
    return;
  }
  // The code covers the bytes as the device holds them: a copy with every
  // 16-bit word's bytes exchanged.
  uint8_t* copy = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
  if (!copy) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No Enough memory allocated\n");
    return;
  }
  for (uint32_t i = 0; i + 1 < m_page_sz_bytes; i += 2) {
    copy[i] = page[i + 1];
    copy[i + 1] = page[i];
  }
  BootRomTableEccPlace(page, copy, m_mainarea_sz_bytes, m_dev_word_size);
  m_flashapi_p->MemFree(copy);
}
