#include "bbm/skip_ecc/BBMgr_Skip_MTK8636.h"

#include <cstring>

#include "algorithm/LM_Phapi.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip MTK8636";
const char _BBFileName[] = "..\\BBMgr_Skip_MTK8636.cpp";
const uint32_t _BBUniqueID = 0x122;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_MTK8636::Construct;

constexpr uint32_t kMainWords = 2048;
constexpr uint32_t kSpareWords = 64;
constexpr int kMarkPages = 2;
}  // namespace

bool BBMgr_Skip_MTK8636::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_MTK8636::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Skip_MTK8636>(p); }

BBMgr_Skip_MTK8636::BBMgr_Skip_MTK8636(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                       uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                       FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                       uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                       uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                 die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_pBBInfo(nullptr) {
  dbgprintf("BBMgr_Skip_MTK8636: Ctor\n");
}

BBMgr_Skip_MTK8636::~BBMgr_Skip_MTK8636() {
  dbgprintf("BBMgr_Skip_MTK8636: dtor\n");
  heap_free(m_pBBInfo);
  m_pBBInfo = nullptr;
}

void BBMgr_Skip_MTK8636::Initialize() {
  BBMgr_Skip::Initialize();
  if (!m_pBBInfo) {
    m_pBBInfo = static_cast<uint8_t*>(heap_alloc(m_dev_blocks ? m_dev_blocks : 1));
    if (!m_pBBInfo) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Not Enough Available Memory.");
      return;
    }
    std::memset(m_pBBInfo, 0, m_dev_blocks);
  }
  dbgprintf("BBMARKPOS1 = 0x%d\n", static_cast<int>(MarkWordGet()));
  dbgprintf("BBMARKPOS2 = 0x%d\n", static_cast<int>(MarkWordGet() + 1));
  if (m_dev_word_size != 1) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Current only support 8 bit device.");
    return;
  }
  if (m_mainarea_sz != kMainWords || m_spare_sz != kSpareWords) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Current only support 2048+64 8bit.");
    return;
  }
}

int BBMgr_Skip_MTK8636::BB_QueryStyle() { return BBMARK_PAGECHECK; }

int BBMgr_Skip_MTK8636::BB_InitialHandleBBMark() {
  if (m_pBBInfo) std::memset(m_pBBInfo, 0, m_dev_blocks);
  return 1;
}

int BBMgr_Skip_MTK8636::BB_MarkGetNumPages(int) { return kMarkPages; }

int BBMgr_Skip_MTK8636::BB_MarkQueryPage(int index, int, int& page, uint16_t* compare, uint16_t* mask) {
  page = index;
  const uint32_t w = MarkWordGet();
  if (w + 1 >= m_page_sz) return 0;  // a geometry Initialize refuses
  for (uint32_t i = 0; i < m_page_sz; ++i) mask[i] = 0xFFFF;
  compare[w] = compare[w + 1] = 0x0000;
  mask[w] = mask[w + 1] = 0xFF00;
  return 1;
}

int BBMgr_Skip_MTK8636::BB_MarkAnalyzePageResult(int, int block, uint16_t* result) {
  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
  const uint32_t active = theLM_Phapi.ActiveDUTMaskGet();
  const uint32_t w = MarkWordGet();
  if (w + 1 >= m_page_sz) return 0;
  // A result bit is clear where the socket's byte matched 0x00.
  const uint32_t bad = (~static_cast<uint32_t>(result[w]) | ~static_cast<uint32_t>(result[w + 1])) & active & 0xFu;
  if (m_pBBInfo && block >= 0 && static_cast<uint32_t>(block) < m_dev_blocks)
    m_pBBInfo[block] |= static_cast<uint8_t>(bad);
  return 0;
}

bool BBMgr_Skip_MTK8636::BB_GetBadBlockInfo(uint8_t* info) {
  if (!m_pBBInfo || !info) return false;
  std::memcpy(info, m_pBBInfo, m_dev_blocks);
  return true;
}
