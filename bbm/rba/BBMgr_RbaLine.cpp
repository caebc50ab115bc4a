#include "bbm/rba/BBMgr_RbaLine.h"

#include <cstdio>
#include <cstring>

#include "platform/ose.h"

BBMgr_RbaLine::BBMgr_RbaLine(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                             uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                             uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                             uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_eForm(RbaBmpPage::FORM_A),
      m_dwSignature(RbaBmpPage::SIGNATURE_A),
      m_stRule{},
      m_usRBAStart(0),
      m_dwReservedBlks(0),
      m_dwUserBlkStart(0),
      m_dwTableBlk{},
      m_dwTableBlks(0),
      m_stBadBlkInfo{},
      m_pdwBlockMap{},
      m_pBmpPage{} {}

BBMgr_RbaLine::~BBMgr_RbaLine() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_flashapi_p) {
      if (m_pdwBlockMap[s]) m_flashapi_p->MemFree(m_pdwBlockMap[s]);
      if (m_pBmpPage[s]) m_flashapi_p->MemFree(m_pBmpPage[s]);
    }
    m_pdwBlockMap[s] = nullptr;
    m_pBmpPage[s] = nullptr;
  }
}

// ---- Initialisation ----

void BBMgr_RbaLine::LayoutPost() {
  char text[100];
  std::snprintf(text, sizeof text, "Device Total Blocks=%d, Reserved Area Blocks = %d", static_cast<int>(m_dev_blocks),
                static_cast<int>(m_dwReservedBlks));
  m_flashapi_p->EvtLogPost(text);
  std::snprintf(text, sizeof text, "User Block Start=%d", static_cast<int>(m_dwUserBlkStart));
  m_flashapi_p->EvtLogPost(text);
}

void BBMgr_RbaLine::LayoutCheck(const uint16_t lines[4]) {
  const uint64_t rbaEnd = static_cast<uint64_t>(m_usRBAStart) + m_dwReservedBlks;
  if (m_img_blocks > m_dev_blocks) {
    ErrorRaise(ERR_ALG, lines[0], __FILE__, "Image blks exceed device blks");
    return;
  }
  if (m_dwUserBlkStart >= m_dev_blocks) {
    ErrorRaise(ERR_ALG, lines[1], __FILE__, "UBA area exceeds device size.");
    return;
  }
  // A layout whose tables would lie outside the device counts as an RBA
  // beyond it too.
  bool tablesOutside = false;
  for (uint32_t t = 0; t < m_dwTableBlks; ++t) tablesOutside |= m_dwTableBlk[t] >= m_dev_blocks;
  if (rbaEnd > m_dev_blocks || tablesOutside) {
    ErrorRaise(ERR_ALG, lines[2], __FILE__, "RBA area exceeds device size.");
    return;
  }
  if (m_usRBAStart <= m_dwUserBlkStart && m_dwUserBlkStart <= rbaEnd) {
    ErrorRaise(ERR_ALG, lines[3], __FILE__, "UBA start block is in RBA area.");
    return;
  }
}

void BBMgr_RbaLine::ListsInitialize() {
  // No socket can list more bad blocks than the area replaces or the page
  // carries.
  if (m_blk_bad_max > m_dwReservedBlks) m_blk_bad_max = m_dwReservedBlks;
  const uint32_t slots = RbaBmpPage::SlotsMaxGet(m_eForm, m_mainarea_sz_bytes);
  if (m_blk_bad_max > slots) m_blk_bad_max = slots;
  BadBlockMgr::Initialize();
}

uint8_t* BBMgr_RbaLine::PageTake() {
  uint8_t* p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
  if (!p) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No Enough memory allocated\n");
  return p;
}

void BBMgr_RbaLine::MapsAlloc(uint8_t fill) {
  const uint64_t mapBytes = static_cast<uint64_t>(m_dev_blocks) * sizeof(uint32_t);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pdwBlockMap[s]) {
      m_pdwBlockMap[s] = static_cast<uint32_t*>(
          mapBytes <= UINT32_MAX ? m_flashapi_p->MemAlloc(static_cast<uint32_t>(mapBytes)) : nullptr);
      if (!m_pdwBlockMap[s]) {
        ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No Enough memory allocated\n");
        return;
      }
    }
    std::memset(m_pdwBlockMap[s], 0xFF, static_cast<size_t>(mapBytes));
    if (!m_pBmpPage[s]) m_pBmpPage[s] = PageTake();
    if (!m_pBmpPage[s]) return;
    std::memset(m_pBmpPage[s], fill, m_page_sz_bytes);
  }
}

void BBMgr_RbaLine::ProgramRangeSet(uint32_t first, uint32_t last, uint32_t on) {
  for (uint64_t b = first; b <= last; ++b) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, static_cast<uint32_t>(b), on);
}

// ---- Translation ----

uint32_t BBMgr_RbaLine::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_RbaLine::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pdwBlockMap[s]) continue;
    if (logical >= m_dev_blocks || m_pdwBlockMap[s][logical] >= m_dev_blocks) {
      ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
      return 0;
    }
    phys[s] = m_pdwBlockMap[s][logical];
  }
  return 0;
}

// ---- Power-up ----

int BBMgr_RbaLine::BadBlocksCheck() { return BadBlockMgr::BadBlocksReadNotify(); }

int BBMgr_RbaLine::BadBlocksReadNotify() {
  const int result = BadBlocksCheck();
  if (result != 0) return result;
  int stop = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pdwBlockMap[s] || !m_pBmpPage[s]) continue;  // not initialised
    stop |= MapBlocks(s);
    BMPBufferGenerate(s);
  }
  return stop;
}

bool BBMgr_RbaLine::BlockIsBad(int s, uint32_t block) const {
  const BadBlkTable* list = m_bad_blk_tbl[s];
  for (uint32_t i = 0; list && i < m_num_bad_listed[s]; ++i)
    if (list[i].bad_blk == block) return true;
  return false;
}

uint32_t BBMgr_RbaLine::ReplacementGet(int s, uint32_t block) const {
  const BadBlkTable* list = m_bad_blk_tbl[s];
  for (uint32_t i = 0; list && i < m_num_bad_listed[s]; ++i)
    if (list[i].bad_blk == block) return list[i].aux_word;
  return 0;
}

int BBMgr_RbaLine::SocketRefuse(int s, const char* text) {
  m_flashapi_p->EvtLogPost(text);
  return m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1) == 0 ? 1 : 0;
}

int BBMgr_RbaLine::ReplacementsAssign(int s) {
  const RBA_RULE& r = m_stRule;
  BadBlkTable* list = m_bad_blk_tbl[s];
  const uint32_t n = list ? m_num_bad_listed[s] : 0;
  auto allowed = [&](int64_t c) {
    return r.bCandidateAtLow ? c >= static_cast<int64_t>(r.dwCandidateLow) : c > static_cast<int64_t>(r.dwCandidateLow);
  };
  auto replaced = [&](uint32_t b) { return r.bEntryAtLimit ? b <= r.dwEntryLimit : b < r.dwEntryLimit; };

  m_stBadBlkInfo[s].dwSignature = m_dwSignature;
  uint32_t count = 0;
  for (uint32_t i = 0; r.dwCountBelow && i < n; ++i)
    if (list[i].bad_blk < r.dwCountBelow) ++count;
  int64_t candidate = r.dwFirstCandidate;
  uint32_t unplaced = 0;
  for (uint32_t j = 0; j < n; ++j) {
    list[j].aux_word = 0;
    if (!replaced(list[j].bad_blk)) continue;
    while (allowed(candidate) && BlockIsBad(s, static_cast<uint32_t>(candidate))) {
      --candidate;
      ++count;
    }
    // The area is used up: the entry keeps no replacement rather than one
    // below the area.
    if (!allowed(candidate)) {
      ++unplaced;
      continue;
    }
    list[j].aux_word = static_cast<uint32_t>(candidate);
    --candidate;
    if (r.bCountTaken) ++count;
  }
  m_stBadBlkInfo[s].dwBadBlkCnt = count;
  m_stBadBlkInfo[s].dwReDirectBlkIdx = static_cast<uint32_t>(candidate < 0 ? 0 : candidate);
  if (unplaced == 0) return 0;
  char text[100];
  std::snprintf(text, sizeof text, "Reserved block area used up on DUT%d, %d bad blocks without replacement \n",
                static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)), static_cast<int>(unplaced));
  return SocketRefuse(s, text);
}

void BBMgr_RbaLine::BlockMapBuild(int s) {
  uint32_t* map = m_pdwBlockMap[s];
  for (uint32_t m = 0; m < m_dev_blocks; ++m) {
    const uint32_t block = m_dwUserBlkStart + m;
    const uint32_t replace = ReplacementGet(s, block);
    map[m] = replace != 0 && block < m_stRule.dwMapLimit ? replace : block;
  }
}

int BBMgr_RbaLine::MapBlocks(int s) {
  const int stop = ReplacementsAssign(s);
  BlockMapBuild(s);
  return stop;
}

void BBMgr_RbaLine::BMPBufferGenerate(int s) {
  const BadBlkTable* list = m_bad_blk_tbl[s];
  const uint32_t n = list ? m_num_bad_listed[s] : 0;
  RbaBmpPage::Build(m_eForm, m_pBmpPage[s], m_mainarea_sz_bytes, m_spare_sz_bytes, m_stBadBlkInfo[s], list, n,
                    m_stRule.dwPairLimit);
  BmpSpareSet(s, m_pBmpPage[s]);
}
