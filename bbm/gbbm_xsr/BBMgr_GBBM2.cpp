#include "bbm/gbbm_xsr/BBMgr_GBBM2.h"

#include <cstring>

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Samsung GBBM2";
const char _BBFileName[] = "..\\BBMgr_GBBM2.cpp";
const uint32_t _BBUniqueID = 0x21;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_GBBM2::Construct;

// Extra logical blocks after the image.
constexpr uint32_t kFirstUpcb = 0;
constexpr uint32_t kSecondUpcb = 1;
constexpr uint32_t kLpcb = 2;
}  // namespace

bool BBMgr_GBBM2::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_GBBM2::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_GBBM2>(p); }

BBMgr_GBBM2::BBMgr_GBBM2(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                         uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                         uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                         uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_GbbmLine(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                     dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                     bb_mark_offset, 2, 1),
      m_ucDevWordBits(dev_word_bits) {}

BBMgr_GBBM2::~BBMgr_GBBM2() { dbgprintf("BBMgr_GBBM2: dtor\n"); }

void BBMgr_GBBM2::Initialize() {
  AreaInitialize();
  if (!m_flashapi_p) return;
  PageBuffersAlloc();
  AreaParamsCheck(true);
  for (uint32_t n = NumBlocksReadGet(); n < NumBlocksProgGet(); ++n) {
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, n, 1);
    m_flashapi_p->RangeUnitSelect(RANGE_ERASE, n, 1);
  }
  m_flashapi_p->RangeUnitCommit();
}

uint32_t BBMgr_GBBM2::NumBlocksProgGet() { return m_dwLogicalBlks + PCB_BLOCKS; }
uint32_t BBMgr_GBBM2::NumBlocksReadGet() { return m_dwLogicalBlks; }

uint32_t BBMgr_GBBM2::NumWordsProgPerPageGet(uint32_t block, uint32_t) {
  if (!m_prog_spare_area && block < m_dwLogicalBlks) return m_page_size;
  return m_page_size + m_spare_sz;
}

uint32_t BBMgr_GBBM2::NumWordsReadPerPageGet(uint32_t, uint32_t) {
  return m_prog_spare_area ? m_page_size + m_spare_sz : m_page_size;
}

int BBMgr_GBBM2::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  LineBlockNumTranslate(logical, phys);
  return 0;
}

void BBMgr_GBBM2::NewImageDataNotify() {}

void BBMgr_GBBM2::SpareAreaFill(uint8_t* page, uint8_t kind) {
  if (m_page_size == 512 && m_ucDevWordBits == 16) {
    std::memset(page + m_mainarea_sz_bytes, 0xFF, m_spare_sz_bytes);
    return;
  }
  BBMgr_GbbmLine::SpareAreaFill(page, kind);
}

void BBMgr_GBBM2::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                              ImagePageInfo& window) {
  uint32_t k = 0;
  if (!ControlPageAsked(block, page, mode, data, window, k)) return;
  // Pages of 2048 main words (an 8-bit bus) have no layout for the extra blocks.
  if (m_page_size == 2048) {
    ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, "Under development.");
    return;
  }
  switch (PageSizeClassGet()) {
    case SIZE_SMALL:
      SmallPagesGet(k, page, mode, data, window);
      return;
    case SIZE_LARGE:
      LargePagesGet(k, page, mode, data, window);
      return;
    default:
      return;
  }
}

void BBMgr_GBBM2::SmallPagesGet(uint32_t k, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                ImagePageInfo& window) {
  if (k == kLpcb && (page == 2 || page == 3)) {
    BadBlockMgr::PageDataGet(m_dwLogicalBlks + kLpcb, page, mode, data, window);
    return;
  }
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (k == kSecondUpcb || page == 2 || page == 3)
      data[s] = m_pBlankPage;
    else if (page < 2)
      data[s] = k == kFirstUpcb ? m_pUPCBPage[s] : m_pLPCBPage[s];
    else
      data[s] = k == kFirstUpcb ? m_pUMapPage[s] : m_pLMapPage[s];
  }
}

void BBMgr_GBBM2::LargePagesGet(uint32_t k, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                ImagePageInfo& window) {
  ComposedLayoutCheck();
  uint8_t* image = nullptr;
  if (k == kLpcb && page == 0) {
    uint8_t* got[4] = {};
    BadBlockMgr::PageDataGet(m_dwLogicalBlks + kLpcb, 0, mode, got, window);
    image = got[0];
  }
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (k == kSecondUpcb || page >= 2)
      data[s] = m_pBlankPage;
    else if (page == 0)
      data[s] = k == kFirstUpcb ? PcbPageCompose(s, m_pUPCBPage[s], nullptr) : PcbPageCompose(s, m_pLPCBPage[s], image);
    else
      data[s] = MapPageCompose(s, k == kFirstUpcb ? m_pUMapPage[s] : m_pLMapPage[s]);
  }
}
