#include "bbm/skip_ecc/BBMgr_TOV_TKW3B.h"

#include <cstdio>

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/SpecialBBMarkTable.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "TOV File System for TKW3B";
const char _BBFileName[] = "..\\BBMgr_TOV_TKW3B.cpp";
const uint32_t _BBUniqueID = 0x92;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_TOV_TKW3B::Construct;

constexpr uint32_t kTableBytes = 18;
// Spare words 0, 1 and 5 carry the mark, on 8-bit and 16-bit buses alike.
const uint16_t kMarkCodes[] = {BBMK_LOW_ALL, BBMK_LOW_ALL, BBMK_SKIP, BBMK_SKIP, BBMK_SKIP, BBMK_LOW_ALL, BBMK_END};
}  // namespace

bool BBMgr_TOV_TKW3B::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_TOV_TKW3B::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_TOV_TKW3B>(p); }

BBMgr_TOV_TKW3B::BBMgr_TOV_TKW3B(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                 uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                 FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                 uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                 uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_special_bbmark_p(nullptr) {}

BBMgr_TOV_TKW3B::~BBMgr_TOV_TKW3B() {
  if (m_special_bbmark_p) m_flashapi_p->MemFree(m_special_bbmark_p);
  m_special_bbmark_p = nullptr;
  dbgprintf("BBMgr_TOV_TKW3B:\tdtor\n");
}

void BBMgr_TOV_TKW3B::Initialize() {
  BadBlockMgr::Initialize();
  if (m_special_bbmark_p) return;
  if (m_dev_word_bits != 8 && m_dev_word_bits != 16) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "device\tdata width specified niether 16\tnor\t8!?");
    return;
  }
  auto* table = static_cast<uint16_t*>(m_flashapi_p->MemAlloc(kTableBytes));
  if (!table) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the special bad block mark table");
    return;
  }
  const uint32_t entries = kTableBytes / sizeof(uint16_t);
  for (uint32_t i = 0; i < entries; ++i)
    table[i] = i < sizeof kMarkCodes / sizeof kMarkCodes[0] ? kMarkCodes[i] : static_cast<uint16_t>(BBMK_END);
  m_special_bbmark_p = table;
}

int BBMgr_TOV_TKW3B::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  SkipWalkAll(logical, phys, 0, false);
  return 0;
}

uint32_t BBMgr_TOV_TKW3B::NumBlocksProgGet() { return SkipBlocksGet(); }

uint32_t BBMgr_TOV_TKW3B::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_TOV_TKW3B::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_bad_blk_tbl[s]) continue;  // not initialised
    for (uint32_t i = 0; i < m_num_bad_listed[s]; ++i) {
      const uint32_t b = m_bad_blk_tbl[s][i].bad_blk;
      if (b > 1) continue;
      // These lines number the socket by its index + 1.
      char text[64];
      std::snprintf(text, sizeof text, b == 0 ? "\tMBBS block of DUT%d\tis bad\n" : "\tIFBS block of DUT%d\tis bad\n",
                    s + 1);
      m_flashapi_p->EvtLogPost(text);
      if (m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 0) == 0) return 1;
    }
  }
  return 0;
}

int BBMgr_TOV_TKW3B::HasSpecialBBmark() { return m_special_bbmark_p ? 1 : 0; }

uint16_t* BBMgr_TOV_TKW3B::GetSpecialBBmark() { return m_special_bbmark_p; }
