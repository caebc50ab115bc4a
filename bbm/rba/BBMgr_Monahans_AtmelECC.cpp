#include "bbm/rba/BBMgr_Monahans_AtmelECC.h"

#include "bbm/ecc/Hamming256SmartMedia.h"
#include "bbm/framework/BBSchemeRegistry.h"

namespace {
const char _BBSchemeName[] = "Monahans with AtmelECC";
const char _BBFileName[] = "..\\BBMgr_Monahans_AtmelECC.cpp";
const uint32_t _BBUniqueID = 0xC9;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Monahans_AtmelECC::Construct;
const char kSfByteSwap[] = "ECC Byte Swap Enable";
constexpr uint32_t kEccAt = 40;
}  // namespace

bool BBMgr_Monahans_AtmelECC::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Monahans_AtmelECC::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_Monahans_AtmelECC>(p);
}

BBMgr_Monahans_AtmelECC::BBMgr_Monahans_AtmelECC(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                                 uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                                 FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                                 uint32_t die_avail_start, uint32_t die_img_start,
                                                 uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                                                 uint32_t bb_mark_offset)
    : BBMgr_Monahans(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                     die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_bECCByteSwap(false) {
  DebugTextsSet("BBMgr_Monahans_AtmelECC::Initialize () m_dev_word_size = #%dByte\n",
                "BBMgr_Monahans_AtmelECC: dtor\n");
}

void BBMgr_Monahans_AtmelECC::SpareParamsRead() {
  // Without the parameter the natural exchange of a 16-bit bus stays.
  uint32_t value = 0;
  m_bECCByteSwap = m_flashapi_p->SFValueGet(kSfByteSwap, &value) && value != 0;
}

void BBMgr_Monahans_AtmelECC::TablePageEccUpdate(uint8_t* page) {
  const uint32_t sectors = m_mainarea_sz_bytes / 512;
  for (uint32_t k = 0; k < sectors; ++k) {
    uint8_t e[6];
    ECC_Monahans_2_3BByte(page + 512 * k, e);
    uint8_t* at = page + m_mainarea_sz_bytes + kEccAt + 6 * k;
    const bool exchange = m_dev_word_size == 2 && !m_bECCByteSwap;
    for (uint32_t i = 0; i < 6; ++i) at[i] = e[exchange ? i ^ 1u : i];
  }
}
