#include "bbm/gbbm_xsr/BBMgr_GbbmV22Line.h"

#include <cstdio>
#include <cstring>

#include "bbm/ecc/Hamming3Byte512.h"
#include "platform/ose.h"

BBMgr_GbbmV22Line::BBMgr_GbbmV22Line(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                     uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                     FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                     uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                     uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_GbbmLine(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                     dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                     bb_mark_offset, 4, 2),
      m_ucDevWordBits(dev_word_bits),
      m_bLargeSpareEcc(true),
      m_bPost511(true),
      m_partition_num(0),
      m_dwPartTableVersion(XsrPartitionTable::DEFAULT_VERSION),
      m_pPartTablePage{} {
  m_UnlockedAreaStartBlk = 13;
}

BBMgr_GbbmV22Line::~BBMgr_GbbmV22Line() {
  if (!m_flashapi_p) return;
  if (!m_bPagesInWorkSpace)
    for (uint8_t* p : m_pPartTablePage)
      if (p) m_flashapi_p->MemFree(p);
  m_part.TableFree(m_flashapi_p);
}

void BBMgr_GbbmV22Line::InitializePartInfo() {
  const uint32_t read = m_part.OpenListRead(m_flashapi_p);
  m_partition_num = m_part.NonZeroStartRuleGet(read);
  dbgprintf("m_partition_num = %d\n", static_cast<int>(m_partition_num));
}

void BBMgr_GbbmV22Line::BuffersPlace() {
  PageBuffersAlloc();
  for (uint8_t*& p : m_pPartTablePage)
    if (!p) p = BufferTake();
  if (!m_part.TableAlloc(m_flashapi_p))
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the partition table");
}

void BBMgr_GbbmV22Line::Initialize() {
  if (!m_flashapi_p) return;
  InitializePartInfo();
  AreaInitialize();
  ControlRoomCheck();
  BuffersPlace();
  AreaParamsRead(false);
  ExtraParamsRead();
  AreaCheck();
  // The control blocks are the logical blocks L .. L + 5 of the program
  // range; the erase range, in device blocks, gains the RBA's first six.
  for (uint32_t k = 0; k < CTRL_BLOCKS; ++k) {
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, m_dwLogicalBlks + k, 1);
    m_flashapi_p->RangeUnitSelect(RANGE_ERASE, m_usRBAStartNo + k, 1);
  }
  m_flashapi_p->RangeUnitCommit();
}

void BBMgr_GbbmV22Line::ControlRoomCheck() {
  if (m_dwRbaCountAsked < CTRL_BLOCKS)
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "RBA area is smaller than the 6 control blocks");
}

int BBMgr_GbbmV22Line::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  LineBlockNumTranslate(logical, phys);
  return 0;
}

uint32_t BBMgr_GbbmV22Line::NumBlocksProgGet() { return m_dwLogicalBlks + CTRL_BLOCKS; }
uint32_t BBMgr_GbbmV22Line::NumBlocksReadGet() { return m_dwLogicalBlks + CTRL_BLOCKS; }

uint32_t BBMgr_GbbmV22Line::NumWordsProgPerPageGet(uint32_t block, uint32_t) {
  if (block >= m_dwLogicalBlks || m_prog_spare_area) return m_page_size + m_spare_sz;
  return m_page_size;
}

uint32_t BBMgr_GbbmV22Line::NumWordsReadPerPageGet(uint32_t, uint32_t) {
  return m_prog_spare_area ? m_page_size + m_spare_sz : m_page_size;
}

void BBMgr_GbbmV22Line::NewImageDataNotify() {}

uint32_t BBMgr_GbbmV22Line::PCBBufferGenerate() {
  m_part.TableBuild(*this, m_partition_num, PartitionsConverted(), m_pages_per_blk * m_mainarea_sz_bytes);
  return BBMgr_GbbmLine::PCBBufferGenerate();
}

void BBMgr_GbbmV22Line::ReplacementsPost(int s) {
  dbgprintf(" m_first_UPCB_blk[%d] = %d m_first_LPCB_blk[%d] = %d\n", s, static_cast<int>(m_first_UPCB_blk[s]), s,
            static_cast<int>(m_first_LPCB_blk[s]));
}

uint8_t* BBMgr_GbbmV22Line::PageBufferGet(int s, uint8_t kind) {
  if (kind == PAGE_PART_TABLE) return m_pPartTablePage[s];
  return BBMgr_GbbmLine::PageBufferGet(s, kind);
}

void BBMgr_GbbmV22Line::PagesClear(int s) {
  BBMgr_GbbmLine::PagesClear(s);
  std::memset(m_pPartTablePage[s], 0xFF, m_dwPageBytes);
}

void BBMgr_GbbmV22Line::PageBuild(int s, uint8_t kind, uint8_t* page) {
  if (kind == PAGE_PART_TABLE) {
    m_part.PageWrite(page, m_mainarea_sz_bytes, "XSRPARTI", m_dwPartTableVersion, 0xFF);
    return;
  }
  BBMgr_GbbmLine::PageBuild(s, kind, page);
}

void BBMgr_GbbmV22Line::SpareAreaFill(uint8_t* page, uint8_t kind) {
  if (m_page_size == 512 && m_ucDevWordBits == 16) {
    SmallSpare16Put(page + m_mainarea_sz_bytes);
    return;
  }
  BBMgr_GbbmLine::SpareAreaFill(page, kind);
}

void BBMgr_GbbmV22Line::SetSpareAreaValuesLargeDW(uint8_t* page, uint8_t* spare, uint8_t kind) {
  if (kind >= PageKindsGet()) {
    dbgprintf("special_block = %d\n", static_cast<int>(kind));
    ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, "Not a special block.");
    return;
  }
  BBMgr_GbbmLine::SetSpareAreaValuesLargeDW(page, spare, kind);
  if (m_bLargeSpareEcc && m_spare_sz_bytes >= 12) EccGen3WithParity(page, spare + 8);
}

void BBMgr_GbbmV22Line::AllGet(uint8_t* page, DATA_MODE_E mode_to_set, DATA_MODE_E& mode, uint8_t* data[4]) {
  mode = mode_to_set;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = page;
}

void BBMgr_GbbmV22Line::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                    ImagePageInfo& window) {
  uint32_t k = 0;
  if (!ControlPageAsked(block, page, mode, data, window, k)) return;
  if (block == 511 && m_bPost511) dbgprintf("block_num = 511, blk_num = %d\n", static_cast<int>(k));
  switch (PageSizeClassGet()) {
    case SIZE_SMALL:
      SmallControlPageGet(k, page, mode, data);
      return;
    case SIZE_LARGE:
      LargeControlPageGet(k, page, mode, data);
      return;
    default:
      return;
  }
}

void BBMgr_GbbmV22Line::SmallControlPageGet(uint32_t k, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4]) {
  if (k == CTRL_BLANK1 || k == CTRL_BLANK2) {
    AllGet(m_pBlankPage, DATA_MODE_IMAGE, mode, data);
    return;
  }
  const bool upcb = k == CTRL_UPCB;
  if (k != CTRL_UPCB && k != CTRL_LPCB) {
    AllGet(m_pBlankPage, DATA_MODE_SCHEME, mode, data);
    return;
  }
  // The kind a page carries; -1 for a blank page.
  int kind = -1;
  if (m_ucDevWordBits == 16) {
    if (page >= 4) {
      AllGet(m_pBlankPage, DATA_MODE_IMAGE, mode, data);
      return;
    }
    if (page == 0)
      kind = upcb ? PAGE_UPCB : PAGE_LPCB;
    else if (page == 1)
      kind = upcb ? -1 : PAGE_PART_TABLE;
    else
      kind = upcb ? PAGE_UMAP : PAGE_LMAP;
  } else {
    if (page < 2)
      kind = upcb ? PAGE_UPCB : PAGE_LPCB;
    else if (page < 4)
      kind = upcb ? -1 : PAGE_PART_TABLE;
    else
      kind = upcb ? PAGE_UMAP : PAGE_LMAP;
  }
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (kind < 0)
      data[s] = m_pBlankPage;
    else if (m_ucDevWordBits == 16)
      data[s] = SmallPage16Compose(s, PageBufferGet(s, static_cast<uint8_t>(kind)));
    else
      data[s] = PageBufferGet(s, static_cast<uint8_t>(kind));
  }
}

void BBMgr_GbbmV22Line::LargeControlPageGet(uint32_t k, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4]) {
  ComposedLayoutCheck();
  if (k == CTRL_BLANK1 || k == CTRL_BLANK2) {
    AllGet(m_pBlankPage, DATA_MODE_IMAGE, mode, data);
    return;
  }
  if ((k != CTRL_UPCB && k != CTRL_LPCB) || page >= 2) {
    AllGet(m_pBlankPage, DATA_MODE_SCHEME, mode, data);
    return;
  }
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = LargePcbPageCompose(s, k, page);
}

uint8_t* BBMgr_GbbmV22Line::LargePcbPageCompose(int s, uint32_t k, uint32_t page) {
  if (k == CTRL_UPCB) return page == 0 ? PcbPageCompose(s, m_pUPCBPage[s], nullptr) : MapPageCompose(s, m_pUMapPage[s]);
  return page == 0 ? PairCompose(s, m_pLPCBPage[s], m_pPartTablePage[s]) : MapPageCompose(s, m_pLMapPage[s]);
}
