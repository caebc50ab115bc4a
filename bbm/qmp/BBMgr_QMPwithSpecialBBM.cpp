#include "bbm/qmp/BBMgr_QMPwithSpecialBBM.h"

#include <cstdio>
#include <cstring>

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "QMP with Special BB Mark";
const char _BBFileName[] = "..\\BBMgr_QMPwithSpecialBBM.cpp";
const uint32_t _BBUniqueID = 0xDB;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_QMP_spBBM::Construct;

constexpr uint16_t kDefaultPages = 2;
const char kWidthText[] = "DEVICE WIDTH not supported!\n";
constexpr size_t kTextMax = 160;
}  // namespace

bool BBMgr_QMP_spBBM::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_QMP_spBBM::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_QMP_spBBM>(p); }

BBMgr_QMP_spBBM::BBMgr_QMP_spBBM(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                                 uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                 uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                                 uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_QualcommMPF(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                        dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                        bb_mark_offset),
      m_BBTable(nullptr),
      m_bbm_page(0),
      m_bbm_pages(kDefaultPages),
      m_bbm_main_loc(0),
      m_bbm_main_bytes(static_cast<uint16_t>(m_dev_word_size)) {
  dbgprintf("BBMgr_QMP_spBBM construct\n");
}

BBMgr_QMP_spBBM::~BBMgr_QMP_spBBM() {
  dbgprintf("BBMgr_QMP_spBBM Destruct()\n");
  heap_free(m_BBTable);
  m_BBTable = nullptr;
}

void BBMgr_QMP_spBBM::Initialize() {
  dbgprintf("BBMgr_QMP_spBBM Initialize()\n");
  BBMgr_QualcommMPF::Initialize();
  if (!m_flashapi_p) return;

  if (!m_BBTable) {
    m_BBTable = static_cast<uint8_t*>(heap_alloc(m_dev_blocks ? m_dev_blocks : 1));
    if (!m_BBTable) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Not Enough Available Memory., NULL == m_BBTable\n");
      return;
    }
    std::memset(m_BBTable, 0, m_dev_blocks);
  }

  // Each value is checked against the ones set before it.
  uint32_t v = 0;
  m_bbm_page = 0;
  if (m_flashapi_p->SFValueGet("BBM location Page within Block", &v) && v < m_pages_per_blk)
    m_bbm_page = static_cast<uint16_t>(v);
  // The default two pages from the last page of a block would reach past
  // the block: then only the pages up to its end are checked.
  const uint32_t pagesLeft = m_pages_per_blk - m_bbm_page;
  m_bbm_pages = static_cast<uint16_t>(pagesLeft < kDefaultPages ? pagesLeft : kDefaultPages);
  if (m_flashapi_p->SFValueGet("BBM location Pages", &v) && v <= pagesLeft) m_bbm_pages = static_cast<uint16_t>(v);
  m_bbm_main_loc = 0;
  if (m_flashapi_p->SFValueGet("BBM location in Main Area", &v) && v < m_page_size)
    m_bbm_main_loc = static_cast<uint16_t>(v);
  m_bbm_main_bytes = static_cast<uint16_t>(m_dev_word_size);
  if (m_flashapi_p->SFValueGet("BBM bytes in Main Area", &v) &&
      static_cast<uint64_t>(v) <= static_cast<uint64_t>(m_page_size - m_bbm_main_loc) * m_dev_word_size)
    m_bbm_main_bytes = static_cast<uint16_t>(v);

  char text[kTextMax];
  m_flashapi_p->EvtLogPost("If use the BBM specified BBM detection, then:\n");
  std::snprintf(text, sizeof text,
                "BB location in Main Area: #%d(byte or word, depends on device, 0 based), takes #%d bytes\n",
                static_cast<int>(m_bbm_main_loc), static_cast<int>(m_bbm_main_bytes));
  m_flashapi_p->EvtLogPost(text);
  std::snprintf(text, sizeof text, "In page #%d to #%d, (0 based) of each block\n", static_cast<int>(m_bbm_page),
                static_cast<int>(m_bbm_page) + static_cast<int>(m_bbm_pages) - 1);
  m_flashapi_p->EvtLogPost(text);
  m_flashapi_p->EvtLogPost("----------------------------------------------\n");
}

int BBMgr_QMP_spBBM::BB_QueryStyle() { return BBMARK_PAGECHECK; }

int BBMgr_QMP_spBBM::BB_InitialHandleBBMark() {
  if (m_BBTable) std::memset(m_BBTable, 0, m_dev_blocks);
  return 1;
}

int BBMgr_QMP_spBBM::BB_MarkGetNumPages(int) { return m_bbm_pages; }

bool BBMgr_QMP_spBBM::MarkWordsGet(uint32_t& first, uint32_t& count) {
  first = m_bbm_main_loc;
  if (m_dev_word_size == 1) {
    count = m_bbm_main_bytes;
  } else if (m_dev_word_size == 2) {
    count = (m_bbm_main_bytes + 1u) / 2;
  } else {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, kWidthText);
    return false;
  }
  // Initialize keeps the mark inside the main area; so does this.
  if (first >= m_page_size) count = 0;
  if (count > m_page_size - first) count = m_page_size - first;
  return true;
}

int BBMgr_QMP_spBBM::BB_MarkQueryPage(int index, int, int& page, uint16_t* compare, uint16_t* mask) {
  page = index + m_bbm_page;
  for (uint32_t i = 0; i < m_page_size; ++i) {
    compare[i] = 0xFFFF;
    mask[i] = 0xFFFF;
  }
  uint32_t first = 0;
  uint32_t count = 0;
  if (!MarkWordsGet(first, count)) return 1;
  for (uint32_t i = 0; i < count; ++i) mask[first + i] = m_dev_word_size == 1 ? 0xFF00 : 0x0000;
  // An odd length on a 16-bit bus compares only the last word's low byte.
  if (m_dev_word_size == 2 && (m_bbm_main_bytes & 1) && count) mask[first + count - 1] = 0xFF00;
  return 1;
}

int BBMgr_QMP_spBBM::BB_MarkAnalyzePageResult(int, int block, uint16_t* result) {
  uint32_t first = 0;
  uint32_t count = 0;
  if (!MarkWordsGet(first, count)) return 0;
  uint16_t v = 0;
  for (uint32_t i = 0; i < count; ++i) v |= result[first + i];
  const uint8_t sockets = static_cast<uint8_t>(v & 0xF);
  if (m_BBTable && block >= 0 && static_cast<uint32_t>(block) < m_dev_blocks) m_BBTable[block] |= sockets;
  return sockets;
}

bool BBMgr_QMP_spBBM::BB_GetBadBlockInfo(uint8_t* info) {
  if (!m_BBTable || !info) return false;
  std::memcpy(info, m_BBTable, m_dev_blocks);
  return true;
}
