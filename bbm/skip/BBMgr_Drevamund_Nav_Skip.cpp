#include "bbm/skip/BBMgr_Drevamund_Nav_Skip.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/SpecialBBMarkTable.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Drevamund Navigation large blocks";
const char _BBFileName[] = "..\\BBMgr_Drevamund_Nav_Skip.cpp";
const uint32_t _BBUniqueID = 0x96;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Drevamund_Nav_Skip::Construct;

constexpr uint32_t kTableEntries = 64;
constexpr uint32_t kMarkEntry = 5;
}  // namespace

bool BBMgr_Drevamund_Nav_Skip::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Drevamund_Nav_Skip::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_Drevamund_Nav_Skip>(p);
}

BBMgr_Drevamund_Nav_Skip::BBMgr_Drevamund_Nav_Skip(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                                   uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                                   FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                                   uint32_t die_avail_start, uint32_t die_img_start,
                                                   uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                                                   uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_special_bbmark_p(nullptr) {}

BBMgr_Drevamund_Nav_Skip::~BBMgr_Drevamund_Nav_Skip() {
  if (m_special_bbmark_p) m_flashapi_p->MemFree(m_special_bbmark_p);
  m_special_bbmark_p = nullptr;
  dbgprintf("BBMgr_Drevamund_Nav_Skip: dtor\n");
}

void BBMgr_Drevamund_Nav_Skip::Initialize() {
  if (!m_special_bbmark_p) {
    auto* table = static_cast<uint16_t*>(m_flashapi_p->MemAlloc(kTableEntries * sizeof(uint16_t)));
    if (!table) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the special bad block mark table");
      return;
    }
    for (uint32_t i = 0; i + 1 < kTableEntries; ++i) table[i] = BBMK_SKIP;
    table[kTableEntries - 1] = BBMK_END;
    if (m_dev_word_size == 1) table[kMarkEntry] = BBMK_LOW_ALL;
    m_special_bbmark_p = table;
  }
  if (m_dev_word_size == 2) {
    // No mark is known for 16-bit devices: a table without one would let
    // every factory bad block pass as good.
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "16-bit devices are not supported by this bad block scheme");
    return;
  }
  if (m_dev_word_size != 1) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "device data width specified niether 16 nor 8!?");
    return;
  }
  BadBlockMgr::Initialize();
}

int BBMgr_Drevamund_Nav_Skip::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  SkipWalkAll(logical, phys, 0, false);
  return 0;
}

uint32_t BBMgr_Drevamund_Nav_Skip::NumBlocksProgGet() { return SkipBlocksGet(); }

uint32_t BBMgr_Drevamund_Nav_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }


int BBMgr_Drevamund_Nav_Skip::HasSpecialBBmark() { return 1; }

uint16_t* BBMgr_Drevamund_Nav_Skip::GetSpecialBBmark() { return m_special_bbmark_p; }
