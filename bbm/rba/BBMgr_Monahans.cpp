#include "bbm/rba/BBMgr_Monahans.h"

#include <cstdio>
#include <cstring>

#include "bbm/ecc/HammingOddEvenMonahans.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/rba/NrRelocationTable.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Monahans BBM";
const char _BBFileName[] = "..\\BBMgr_Monahans.cpp";
const uint32_t _BBUniqueID = 0x6C;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Monahans::Construct;

const char kSfForceFill[] = "MON: Force filling FF to reserved bad block tables";
const char kSfReserveEnd[] = "MON: Next Block of Reserved Area";
const char kSfSpareArea[] = "Spare area";

constexpr uint32_t kDefaultReserved = 16;
constexpr uint32_t kSpareBytes = 64;
constexpr uint32_t kEccSpareOffset = 40;
// The sector codes at spare bytes 40 + 6k fit the spare area for four
// sectors at most.
constexpr uint32_t kMainBytesMax = 2048;
constexpr uint32_t kForcedPages = 24;  // pages P - 24 .. P - 2
}  // namespace

bool BBMgr_Monahans::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Monahans::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Monahans>(p); }

BBMgr_Monahans::BBMgr_Monahans(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                               uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                               uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                               uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_szInitText("BBMgr_Monahans::Initialize () m_dev_word_size = #%dByte\n"),
      m_szDtorText("BBMgr_Monahans: dtor\n"),
      m_dwReservedBlks(kDefaultReserved),
      m_dwReserveEnd(dev_blocks),
      m_bUpdateECC(false),
      m_bForceFillFF(false),
      m_pdwReplaceBlk{},
      m_pTablePage{},
      m_dwNumReplaced{} {}

BBMgr_Monahans::~BBMgr_Monahans() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_flashapi_p) {
      m_flashapi_p->MemFree(m_pdwReplaceBlk[s]);
      m_flashapi_p->MemFree(m_pTablePage[s]);
    }
    m_pdwReplaceBlk[s] = nullptr;
    m_pTablePage[s] = nullptr;
  }
  dbgprintf("%s", m_szDtorText);
}

bool BBMgr_Monahans::MainBytesAccepted(uint32_t main_bytes) const { return main_bytes <= kMainBytesMax; }

void BBMgr_Monahans::DebugTextsSet(const char* init, const char* dtor) {
  m_szInitText = init;
  m_szDtorText = dtor;
}

void BBMgr_Monahans::Initialize() {
  dbgprintf(m_szInitText, static_cast<int>(m_dev_word_size));
  BadBlockMgr::Initialize();
  EarlyParamsRead();
  if (m_spare_sz * m_dev_word_size != kSpareBytes || !MainBytesAccepted(m_page_size * m_dev_word_size)) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Only Large page devices supportted by this BBM now");
    return;
  }
  ReserveParamsRead();
}

void BBMgr_Monahans::ReserveParamsRead() {
  if (!m_flashapi_p) return;
  m_dwReservedBlks = NrRelocationTable::ReservedCountRead(m_flashapi_p, NrRelocationTable::MON_RESERVE, m_dev_blocks,
                                                         m_page_size * m_dev_word_size, __FILE__, __LINE__);
  uint32_t value = 0;

  // An undefined "Spare area" means no code, as its value 0 does.
  value = 0;
  m_bUpdateECC = m_flashapi_p->SFValueGet(kSfSpareArea, &value) && value != 0;
  if (m_bUpdateECC) dbgprintf("Need to Update ECC field\n");
  SpareParamsRead();

  if (m_flashapi_p->SFValueGet(kSfForceFill, &value) && value == 1) m_bForceFillFF = true;
  if (m_flashapi_p->SFValueGet(kSfReserveEnd, &value)) m_dwReserveEnd = value;
  ReserveRangeAndBuffersTake();
}

void BBMgr_Monahans::ReserveRangeAndBuffersTake() {
  for (uint32_t b = m_dev_blocks - m_dwReservedBlks; b < m_dev_blocks; ++b)
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 0);
  m_flashapi_p->RangeUnitCommit();

  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    m_pdwReplaceBlk[s] = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(4 * m_dwReservedBlks));
    if (!m_pdwReplaceBlk[s]) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No Enough memory allocated\n");
      return;
    }
    m_pTablePage[s] = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
    if (!m_pTablePage[s]) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No Enough memory allocated\n");
      return;
    }
    std::memset(m_pTablePage[s], 0xFF, m_page_sz_bytes);
    m_dwNumReplaced[s] = 0;
  }
}

uint32_t BBMgr_Monahans::NumBlocksProgGet() {
  const uint32_t usable = m_dev_blocks - m_dwReservedBlks;
  return m_img_blocks < usable ? m_img_blocks : usable;
}

uint32_t BBMgr_Monahans::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_Monahans::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  BlockNumTranslate(logical, phys, 0);
  return 0;
}

void BBMgr_Monahans::BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t /*start*/) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    phys[s] = logical;
    const BadBlkTable* list = m_bad_blk_tbl[s];
    if (!list || !m_pdwReplaceBlk[s]) continue;
    for (uint32_t j = 0; j < m_dwNumReplaced[s]; ++j)
      if (list[j].bad_blk == logical) {
        phys[s] = m_pdwReplaceBlk[s][j];
        break;
      }
    if (phys[s] >= m_dev_blocks) {
      ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
      return;
    }
  }
}

int BBMgr_Monahans::BadBlocksReadNotify() {
  // The lists are the new devices' now: no replacement of the last set
  // stays, even when this set is refused.
  for (uint32_t& n : m_dwNumReplaced) n = 0;
  int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  result |= DevicesCheck();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pTablePage[s] || !m_pdwReplaceBlk[s]) continue;  // not initialised
    SocketDebugPost(s);
    std::memset(m_pTablePage[s], 0xFF, m_page_sz_bytes);
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? m_num_bad_listed[s] : 0;
    if (n > m_dwReservedBlks) {
      char text[96];
      std::snprintf(text, sizeof text, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                    static_cast<int>(n), static_cast<int>(SocketNumChange(s + 1)), static_cast<int>(m_dwReservedBlks));
      m_flashapi_p->EvtLogPost(text);
      if (m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1) == 0) result = 1;
      continue;
    }
    ReplaceBlocksAssign(list, n, m_pdwReplaceBlk[s]);
    m_dwNumReplaced[s] = n;
    if (!NrRelocationTable::TablePageBuild(m_pTablePage[s], m_page_sz_bytes, list, n, m_pdwReplaceBlk[s],
                                           m_dwReservedBlks, m_dwReserveEnd, m_dev_word_size))
      TableWordSizeRefused();
  }
  return result;
}

void BBMgr_Monahans::ReplaceBlocksAssign(const BadBlkTable* list, uint32_t n, uint32_t* replace) {
  NrRelocationTable::ReplaceBlocksAssign(list, n, m_dwReserveEnd, replace);
}

void BBMgr_Monahans::TableWordSizeRefused() { dbgprintf("Not Supportted A\n"); }

void BBMgr_Monahans::TablePageEccUpdate(uint8_t* page) {
  MonahansEccPlace(page, m_page_size * m_dev_word_size, kEccSpareOffset, static_cast<uint8_t>(m_dev_word_size));
}

void BBMgr_Monahans::OnChipEccPlacesFill(uint8_t* page) const {
  for (uint32_t k = 0; k < m_mainarea_sz_bytes / 512; ++k) std::memset(page + m_mainarea_sz_bytes + 16 * k + 8, 0xFF, 8);
}

void BBMgr_Monahans::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                 ImagePageInfo& window) {
  if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return;
  }
  mode = DATA_MODE_IMAGE;
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  if (block != 0) return;
  const uint32_t last = m_pages_per_blk - 1;
  if (page == last) {
    mode = DATA_MODE_SCHEME;
    const uint64_t tableBytes = NrRelocationTable::TableBytesGet(m_dwReservedBlks);
    const uint8_t* image = data[0];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      uint8_t* table = m_pTablePage[s];
      if (table && image && tableBytes < m_page_sz_bytes) {
        std::memcpy(table + tableBytes, image + tableBytes, m_page_sz_bytes - tableBytes);
        if (m_bUpdateECC) TablePageEccUpdate(table);
      }
      data[s] = table;
    }
    return;
  }
  if (m_bForceFillFF && page + kForcedPages >= m_pages_per_blk) {
    mode = DATA_MODE_IMAGE;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
  }
}

void BBMgr_Monahans::PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) {
  DATA_MODE_E mode = DATA_MODE_IMAGE;
  uint8_t* pages[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  BadBlockMgr::PageDataGet(block, page, mode, pages, window);
  data = pages[0];
}
