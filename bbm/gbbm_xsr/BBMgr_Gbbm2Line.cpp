/*
 * Gives the GBBM2 schemes their block and word counts and sorts page requests between image and
 * control blocks. PageDataGet lets ControlPageAsked check the range and serve blocks below L; a
 * control page goes on, with k = block - L, to SmallPagesGet or the derived LargePagesGet. The
 * buffers handed out belong to BBMgr_GbbmLine, whose BadBlocksReadNotify must have filled them.
 */
#include "bbm/gbbm_xsr/BBMgr_Gbbm2Line.h"

// The closing 2 and 1 are the control blocks at the bottom and top of the RBA; their sum must
// equal PCB_BLOCKS and their order match PCB_BLOCK_E.
BBMgr_Gbbm2Line::BBMgr_Gbbm2Line(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                 uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p,
                                 uint8_t dev_word_bits, uint32_t die_avail_start, uint32_t die_img_start,
                                 uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                                 uint32_t bb_mark_offset)
    : BBMgr_GbbmLine(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                     dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                     bb_mark_offset, 2, 1) {}

int BBMgr_Gbbm2Line::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  LineBlockNumTranslate(logical, phys);
  return 0;
}

uint32_t BBMgr_Gbbm2Line::NumBlocksProgGet() { return m_dwLogicalBlks + PCB_BLOCKS; }
uint32_t BBMgr_Gbbm2Line::NumBlocksReadGet() { return m_dwLogicalBlks; }

uint32_t BBMgr_Gbbm2Line::NumWordsProgPerPageGet(uint32_t block, uint32_t) {
  // Control blocks are programmed with their spare area even when the image's is left out, since
  // the scheme builds that spare itself.
  if (!m_prog_spare_area && block < m_dwLogicalBlks) return m_page_size;
  return m_page_size + m_spare_sz;
}

uint32_t BBMgr_Gbbm2Line::NumWordsReadPerPageGet(uint32_t, uint32_t) {
  return m_prog_spare_area ? m_page_size + m_spare_sz : m_page_size;
}

void BBMgr_Gbbm2Line::NewImageDataNotify() {}

void BBMgr_Gbbm2Line::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                  ImagePageInfo& window) {
  uint32_t k = 0;
  if (!ControlPageAsked(block, page, mode, data, window, k)) return;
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

void BBMgr_Gbbm2Line::SmallPagesGet(uint32_t k, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                    ImagePageInfo& window) {
  // These two pages keep the mode the image fetch sets, so they are handled before the scheme mode
  // is set.
  if (k == PCB_LPCB && (page == 2 || page == 3)) {
    BadBlockMgr::PageDataGet(m_dwLogicalBlks + PCB_LPCB, page, mode, data, window);
    return;
  }
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (k == PCB_SECOND_UPCB || page == 2 || page == 3)
      data[s] = m_pBlankPage;
    else if (page < 2)
      data[s] = k == PCB_FIRST_UPCB ? m_pUPCBPage[s] : m_pLPCBPage[s];
    else
      data[s] = k == PCB_FIRST_UPCB ? m_pUMapPage[s] : m_pLMapPage[s];
  }
}
