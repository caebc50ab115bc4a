#include "bbm/qmp/BBMgr_NFC_ECC_Multiple_Parition.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/SpecialBBMarkTable.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "NFC MPF";
const char _BBFileName[] = "..\\BBMgr_NFC_ECC_Multiple_Parition.cpp";
const uint32_t _BBUniqueID = 0x81;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_NFC_ECC_Multiple_Parition::Construct;

// Where the target's controller keeps the mark: spare byte 0 and 53 on an
// 8-bit bus, spare words 0 and 5 on a 16-bit bus.
constexpr uint32_t kMark8Second = 53;
constexpr uint32_t kMark16Second = 5;
}  // namespace

bool BBMgr_NFC_ECC_Multiple_Parition::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_NFC_ECC_Multiple_Parition::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_NFC_ECC_Multiple_Parition>(p);
}

BBMgr_NFC_ECC_Multiple_Parition::BBMgr_NFC_ECC_Multiple_Parition(
    uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max, uint32_t page_size,
    uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
    uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
    uint32_t bb_mark_offset)
    : BBMgr_GenericMPF(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                       dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                       bb_mark_offset),
      m_nfc_bbmark_p(nullptr) {
  uint32_t second = 0;
  uint16_t code = BBMK_LOW_ALL;
  if (m_dev_word_size == 1) {
    second = kMark8Second;
  } else if (m_dev_word_size == 2) {
    second = kMark16Second;
    code = BBMK_WORD_ALL;
  } else {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "device data width specified niether 16 nor 8!?");
    return;
  }
  m_nfc_bbmark_p = static_cast<uint16_t*>(heap_alloc(NFC_MARK_ENTRIES * sizeof(uint16_t)));
  if (!m_nfc_bbmark_p) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the special bad block mark table");
    return;
  }
  // Entries after the end code are never read; they are cleared all the same.
  for (uint32_t i = 0; i < NFC_MARK_ENTRIES; ++i) m_nfc_bbmark_p[i] = BBMK_SKIP;
  m_nfc_bbmark_p[0] = code;
  m_nfc_bbmark_p[second] = code;
  m_nfc_bbmark_p[second + 1] = BBMK_END;
}

BBMgr_NFC_ECC_Multiple_Parition::~BBMgr_NFC_ECC_Multiple_Parition() {
  heap_free(m_nfc_bbmark_p);
  m_nfc_bbmark_p = nullptr;
}

int BBMgr_NFC_ECC_Multiple_Parition::HasSpecialBBmark() { return 1; }

uint16_t* BBMgr_NFC_ECC_Multiple_Parition::GetSpecialBBmark() { return m_nfc_bbmark_p; }

int BBMgr_NFC_ECC_Multiple_Parition::FillBadBlocksWithZeros() { return 1; }
