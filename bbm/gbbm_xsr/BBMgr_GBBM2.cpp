/*
 * Serves the PCB and map pages of the three extra blocks that follow the L image blocks (L is
 * m_dwLogicalBlks), on top of the layout in BBMgr_Gbbm2Line. Initialize comes first: area values,
 * then page buffers, then the extra blocks are put into the program and erase ranges. Page
 * requests for 1024 or 2048 main words arrive at LargePagesGet, which composes them from buffers
 * the base class fills once the bad blocks are known. SpareAreaFill acts during that filling, so
 * what it writes is what the composed pages later copy.
 */
#include "bbm/gbbm_xsr/BBMgr_GBBM2.h"

#include <cstring>

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Samsung GBBM2";
const char _BBFileName[] = "..\\BBMgr_GBBM2.cpp";
const uint32_t _BBUniqueID = 0x21;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_GBBM2::Construct;
}  // namespace

bool BBMgr_GBBM2::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_GBBM2::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_GBBM2>(p); }

BBMgr_GBBM2::BBMgr_GBBM2(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                         uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                         uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                         uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Gbbm2Line(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                      dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                      bb_mark_offset),
      m_ucDevWordBits(dev_word_bits) {}

BBMgr_GBBM2::~BBMgr_GBBM2() { dbgprintf("BBMgr_GBBM2: dtor\n"); }

void BBMgr_GBBM2::Initialize() {
  AreaInitialize();
  // Without a host interface there is nothing to allocate from and no range to select, so the
  // set-up ends with the area values.
  if (!m_flashapi_p) return;
  PageBuffersAlloc();
  AreaParamsCheck(true);
  // The read count is L and the program count L + 3, so with L = 1000 this selects blocks 1000,
  // 1001 and 1002.
  for (uint32_t n = NumBlocksReadGet(); n < NumBlocksProgGet(); ++n) {
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, n, 1);
    m_flashapi_p->RangeUnitSelect(RANGE_ERASE, n, 1);
  }
  m_flashapi_p->RangeUnitCommit();
  // The locked PCB page of 2048-byte pages lies over an image page, which
  // the stream of a page does not give the scheme.
  m_pSuperBoostRefusal = "Disable SB as BBM lays its PCB pages over image pages\n";
}

void BBMgr_GBBM2::SpareAreaFill(uint8_t* page, uint8_t kind) {
  if (m_page_size == 512 && m_ucDevWordBits == 16) {
    std::memset(page + m_mainarea_sz_bytes, 0xFF, m_spare_sz_bytes);
    return;
  }
  BBMgr_GbbmLine::SpareAreaFill(page, kind);
}

void BBMgr_GBBM2::LargePagesGet(uint32_t k, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                ImagePageInfo& window) {
  // Pages of 2048 main words (an 8-bit bus) have no layout for the extra blocks.
  if (m_page_size == 2048) {
    ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, "Under development.");
    return;
  }
  ComposedLayoutCheck();
  uint8_t* image = nullptr;
  // The locked PCB page is laid over the image page at logical block L + 2, so that page is
  // fetched first; the mode the fetch sets is replaced below.
  if (k == PCB_LPCB && page == 0) {
    uint8_t* got[4] = {};
    BadBlockMgr::PageDataGet(m_dwLogicalBlks + PCB_LPCB, 0, mode, got, window);
    image = got[0];
  }
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (k == PCB_SECOND_UPCB || page >= 2)
      data[s] = m_pBlankPage;
    else if (page == 0)
      data[s] = k == PCB_FIRST_UPCB ? PcbPageCompose(s, m_pUPCBPage[s], nullptr)
                                    : PcbPageCompose(s, m_pLPCBPage[s], image);
    else
      data[s] = MapPageCompose(s, k == PCB_FIRST_UPCB ? m_pUMapPage[s] : m_pLMapPage[s]);
  }
}
