#include "bbm/rba/BBMgrDunvarisRBA.h"

#include <cstdio>
#include <cstring>

#include "algorithm/LM_Phapi.h"
#include "bbm/ecc/HammingCrcDunvaris512.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Dunvaris RBA style";
const char _BBFileName[] = "..\\BBMgr_Dunvaris_RBA.cpp";
const uint32_t _BBUniqueID = 0xDE;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgrDunvarisRBA::Construct;

const char kSfManufactory[] = "Dunvaris: Manufactory ID";
const char kSfDevice[] = "Dunvaris: Device ID";
const char kSfReserved[] = "Dunvaris: Number of Reserved blocks";
const char kSfNext[] = "Dunvaris: Next Block of Reserved Area";
const char kSfSwap[] = "Dunvaris: Data Swap Mode";
const char kSfMaxErrBits[] = "Max Error Bits Per Block";
const char kSfNoErrStart[] = "No Error Bits Area: Start Block";
const char kSfNoErrBlocks[] = "No Error Bits Area: Num Blocks";

constexpr uint32_t kSmallMain = 512;
constexpr uint32_t kLargeMain = 2048;
constexpr uint32_t kSmallPairPage = 30;
constexpr uint32_t kLargePairPage = 63;
constexpr uint32_t kLargePairAt = 1024;
constexpr uint32_t kPairsAt = 176;  // in the table page
constexpr uint32_t kSector = 512;
constexpr uint32_t kSlot = 16;

void InfoCopy(uint8_t* dst, const uint8_t* table) {
  std::memcpy(dst + 68, table + 68, 12);
  std::memcpy(dst + 104, table + 104, 8);
  std::memcpy(dst + 132, table + 132, 4);
}
}  // namespace

bool BBMgrDunvarisRBA::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgrDunvarisRBA::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgrDunvarisRBA>(p); }

BBMgrDunvarisRBA::BBMgrDunvarisRBA(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                   uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                   FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                   uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                   uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_dwManufactoryID(0xFF),
      m_dwDeviceID(0xFF),
      m_dwReservedBlks(blk_bad_max),
      m_dwReserveNext(dev_blocks),
      m_dwDataSwapMode(2),
      m_dwMaxErrorBits(0xFFFFFFFFu),
      m_dwNoErrStart(0),
      m_dwNoErrBlocks(0),
      m_dwPairOffset(0),
      m_pdwReplaceBlk{},
      m_pTablePage{},
      m_pServePage{},
      m_bTableRead{},
      m_dwNumReplaced{},
      m_BadBlockInfo_p(nullptr) {
  dbgprintf("BBMgrDunvarisRBA: ctor\n");
}

BBMgrDunvarisRBA::~BBMgrDunvarisRBA() {
  if (m_flashapi_p) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
      for (void* p : {static_cast<void*>(m_pdwReplaceBlk[s]), static_cast<void*>(m_pTablePage[s]),
                      static_cast<void*>(m_pServePage[s])})
        if (p) m_flashapi_p->MemFree(p);
    if (m_BadBlockInfo_p) m_flashapi_p->MemFree(m_BadBlockInfo_p);
  }
  dbgprintf("BBMgrDunvarisRBA: dtor\n");
}

bool BBMgrDunvarisRBA::PairPlaceGet(uint32_t* page, uint32_t* offset) const {
  if (m_mainarea_sz_bytes == kSmallMain) {
    *page = kSmallPairPage;
    *offset = 0;
    return true;
  }
  if (m_mainarea_sz_bytes == kLargeMain) {
    *page = kLargePairPage;
    *offset = kLargePairAt;
    return true;
  }
  return false;
}

void BBMgrDunvarisRBA::Initialize() {
  BadBlockMgr::Initialize();
  if (!m_flashapi_p->SFValueGet(kSfManufactory, &m_dwManufactoryID)) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Missed Special Feature 'Dunvaris: Manufactory ID'");
    return;
  }
  if (!m_flashapi_p->SFValueGet(kSfDevice, &m_dwDeviceID)) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Missed Special Feature 'Dunvaris: Device ID'");
    return;
  }
  if (!m_flashapi_p->SFValueGet(kSfReserved, &m_dwReservedBlks)) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Missed Special Feature 'Dunvaris: Number of Reserved blocks'");
    return;
  }
  // The pairs must fit the table page and, where it is served, their place
  // in block 0 before the sector code's part of the page; the read-back
  // looks at as many entries.
  uint32_t pairPage = 0;
  uint32_t pairAt = 0;
  const uint64_t pageRoom = m_page_sz_bytes > kPairsAt ? (m_page_sz_bytes - kPairsAt) / 4 : 0;
  const uint64_t servedRoom = PairPlaceGet(&pairPage, &pairAt) ? (m_mainarea_sz_bytes - pairAt) / 4 : pageRoom;
  if (m_dwReservedBlks > m_dev_blocks || m_dwReservedBlks > pageRoom || m_dwReservedBlks > servedRoom) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "the value of 'Dunvaris: Number of Reserved blocks' is over range!");
    return;
  }
  m_flashapi_p->SFValueGet(kSfNext, &m_dwReserveNext);
  if (m_dwReserveNext > m_dev_blocks) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "the value of 'Dunvaris: Next Block of Reserved Area' is over range!");
    return;
  }
  m_flashapi_p->SFValueGet(kSfSwap, &m_dwDataSwapMode);
  m_flashapi_p->SFValueGet(kSfMaxErrBits, &m_dwMaxErrorBits);
  char text[100];
  std::snprintf(text, sizeof text, "Only #%d error-bits allowed at maximum per block\n",
                static_cast<int>(m_dwMaxErrorBits));
  m_flashapi_p->EvtLogPost(text);
  m_flashapi_p->SFValueGet(kSfNoErrStart, &m_dwNoErrStart);
  m_flashapi_p->SFValueGet(kSfNoErrBlocks, &m_dwNoErrBlocks);
  std::snprintf(text, sizeof text, "#%d Block(s) from #%d DO NOT allow error-bits\n", static_cast<int>(m_dwNoErrBlocks),
                static_cast<int>(m_dwNoErrStart));
  m_flashapi_p->EvtLogPost(text);

  m_dwPairOffset = pairPage * m_mainarea_sz_bytes + pairAt;

  for (uint32_t b = m_dev_blocks - m_dwReservedBlks; b < m_dev_blocks; ++b)
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 0);
  m_flashapi_p->RangeUnitCommit();

  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pdwReplaceBlk[s])
      m_pdwReplaceBlk[s] =
          static_cast<uint32_t*>(m_flashapi_p->MemAlloc(4 * (m_dwReservedBlks ? m_dwReservedBlks : 1)));
    if (!m_pTablePage[s]) m_pTablePage[s] = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
    if (!m_pdwReplaceBlk[s] || !m_pTablePage[s]) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No Enough memory allocated\n");
      return;
    }
    std::memset(m_pTablePage[s], 0xFF, m_page_sz_bytes);
    m_dwNumReplaced[s] = 0;
    if (!m_pServePage[s]) m_pServePage[s] = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
    if (!m_pServePage[s]) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No Enough memory allocated\n");
      return;
    }
  }
  if (!m_BadBlockInfo_p) m_BadBlockInfo_p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_dev_blocks));
  if (!m_BadBlockInfo_p) {
    ExcErrorMsg(ERR_ASSERT, __LINE__, __FILE__, "assert failed: m_BadBlockInfo_p");
    return;
  }
  std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
}

uint32_t BBMgrDunvarisRBA::NumBlocksProgGet() {
  const uint32_t usable = m_dev_blocks - m_dwReservedBlks;
  return m_img_blocks < usable ? m_img_blocks : usable;
}

uint32_t BBMgrDunvarisRBA::NumBlocksReadGet() { return NumBlocksProgGet(); }

uint32_t BBMgrDunvarisRBA::ErrorBitsAllowedPerSector(int block) {
  const int64_t start = static_cast<int32_t>(m_dwNoErrStart);
  const int64_t end = start + static_cast<int32_t>(m_dwNoErrBlocks);
  if (start <= block && block < end) return 0;
  return ErrorBitsAllowedPerPage(block);
}

uint32_t BBMgrDunvarisRBA::TotallyErrorBitsAllowedInBlock(int) { return m_dwMaxErrorBits; }

void BBMgrDunvarisRBA::WordStore(uint8_t* at, uint32_t value) const {
  if (m_dwDataSwapMode == 2) {
    StoreLE32(at, value);
  } else if (m_dwDataSwapMode == 1) {
    StoreLE16(at, static_cast<uint16_t>(value >> 16));
    StoreLE16(at + 2, static_cast<uint16_t>(value));
  } else {
    StoreBE32(at, value);
  }
}

int BBMgrDunvarisRBA::BadBlocksReadNotify() {
  for (uint32_t& n : m_dwNumReplaced) n = 0;
  int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  const uint32_t usable = NumBlocksProgGet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pTablePage[s] || !m_pdwReplaceBlk[s]) continue;  // not initialised
    std::memset(m_pTablePage[s], 0xFF, m_page_sz_bytes);
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? m_num_bad_listed[s] : 0;
    // The replacements N - 1 .. N - n must stay above the image's blocks.
    const uint32_t room = m_dwReserveNext > usable ? m_dwReserveNext - usable : 0;
    const uint32_t allowed = m_dwReservedBlks < room ? m_dwReservedBlks : room;
    if (n > allowed) {
      char text[100];
      std::snprintf(text, sizeof text, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                    static_cast<int>(n), static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)),
                    static_cast<int>(allowed));
      m_flashapi_p->EvtLogPost(text);
      if (m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1) == 0) result = 1;
      continue;
    }
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t count = 0;
      for (uint32_t k = 0; k < n; ++k)
        if (list[k].bad_blk <= list[i].bad_blk) ++count;
      m_pdwReplaceBlk[s][i] = m_dwReserveNext - count;
    }
    m_dwNumReplaced[s] = n;
    uint8_t* t = m_pTablePage[s];
    WordStore(t + 68, (m_dwDeviceID & 0xFFu) * 256 + (m_dwManufactoryID & 0xFFu));
    WordStore(t + 72, m_page_size * m_pages_per_blk);
    WordStore(t + 76, m_dev_blocks * m_page_size * m_pages_per_blk);
    WordStore(t + 104, m_blk_bad_max);
    WordStore(t + 108, m_dwPairOffset);
    WordStore(t + 132, m_mainarea_sz_bytes);
    for (uint32_t i = 0; i < n; ++i) WordStore(t + kPairsAt + 4 * i, list[i].bad_blk * 65536 + m_pdwReplaceBlk[s][i]);
  }
  return result;
}

int BBMgrDunvarisRBA::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  BlockNumTranslate(logical, phys, 0);
  return 0;
}

void BBMgrDunvarisRBA::BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t /*start*/) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list && m_pdwReplaceBlk[s] ? m_dwNumReplaced[s] : 0;
    uint32_t b = logical;
    // A chain through bad replacements has at most n links; a longer one
    // goes round and has no good end.
    uint32_t links = 0;
    for (bool moved = true; moved;) {
      moved = false;
      for (uint32_t i = 0; i < n; ++i)
        if (list[i].bad_blk == b) {
          b = m_pdwReplaceBlk[s][i];
          moved = true;
          break;
        }
      if (moved && ++links > n) {
        ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
        return;
      }
    }
    if (b >= m_dev_blocks) {
      ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
      return;
    }
    phys[s] = b;
  }
}

void BBMgrDunvarisRBA::SectorSlotSet(const uint8_t* sector, uint8_t* slot) {
  uint8_t reversed[kSector];
  for (uint32_t g = 0; g < kSector; g += 4)
    for (uint32_t t = 0; t < 4; ++t) reversed[g + t] = sector[g + 3 - t];
  uint32_t ecc = 0;
  uint8_t crc = 0;
  GenerateECCandCRC_512(reversed, &ecc, &crc);
  slot[0] = 0x00;
  slot[1] = slot[2] = slot[3] = crc;
  for (uint32_t k = 0; k < 3; ++k) StoreLE32(slot + 4 + 4 * k, ecc);
}

void BBMgrDunvarisRBA::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                   ImagePageInfo& window) {
  if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return;
  }
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  uint32_t pairPage = 0;
  uint32_t pairAt = 0;
  if (block != 0 || !PairPlaceGet(&pairPage, &pairAt) || (page != 0 && page != pairPage)) return;
  const uint8_t* image = data[0];
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* out = m_pServePage[s];
    data[s] = out;
    if (!out || !image || !m_pTablePage[s]) continue;
    std::memcpy(out, image, m_page_sz_bytes);
    uint32_t sectorAt = 0;
    if (page == 0) {
      InfoCopy(out, m_pTablePage[s]);
    } else {
      std::memcpy(out + pairAt, m_pTablePage[s] + kPairsAt, 4 * static_cast<size_t>(m_dwNumReplaced[s]));
      sectorAt = pairAt;
    }
    SectorSlotSet(out + sectorAt, out + m_mainarea_sz_bytes + sectorAt / kSector * kSlot);
  }
}

void BBMgrDunvarisRBA::PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) {
  DATA_MODE_E mode = DATA_MODE_IMAGE;
  uint8_t* pages[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  BadBlockMgr::PageDataGet(block, page, mode, pages, window);
  data = pages[0];
}

// ---- The table read back ----

int BBMgrDunvarisRBA::BB_QueryStyle() { return BBMARK_TABLE; }

int BBMgrDunvarisRBA::BB_TableGetNumPages() { return 1; }

int BBMgrDunvarisRBA::BB_InitialHandleBBMark() {
  for (bool& r : m_bTableRead) r = false;
  if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
  return 1;
}

int BBMgrDunvarisRBA::BB_TableQueryPage(int index, int& block, int& page) {
  uint32_t pairPage = 0;
  uint32_t pairAt = 0;
  if (index != 0 || !PairPlaceGet(&pairPage, &pairAt)) return 0;
  block = 0;
  page = static_cast<int>(pairPage);
  return 1;
}

int BBMgrDunvarisRBA::BB_TableAnalyzeResult(int index, uint16_t* data[4]) {
  uint32_t pairPage = 0;
  uint32_t pairAt = 0;
  if (index != 0 || !PairPlaceGet(&pairPage, &pairAt)) return 0;
  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
  const uint32_t active = theLM_Phapi.ActiveDUTMaskGet() & 0xFFu;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(active >> s & 1u) || !data[s] || !m_pTablePage[s]) continue;
    uint8_t* t = m_pTablePage[s];
    std::memset(t, 0xFF, m_page_sz_bytes);
    BBTable_Flexmemcpy(t, reinterpret_cast<uint8_t*>(data[s]), m_page_size + m_spare_sz, 0);
    BBMgr_SwapEndian(t, 0, nullptr, 0);
    // Every entry the table can hold (the reserved count, bounded to the
    // page at initialisation).
    for (uint32_t i = 0; i < m_dwReservedBlks; ++i) {
      const uint8_t* e = t + pairAt + 4 * i;
      if (e[2] == 0xFF && e[3] == 0xFF) continue;
      const uint32_t bad = e[2] + 256u * e[3];
      if (bad < m_dev_blocks && m_BadBlockInfo_p) m_BadBlockInfo_p[bad] |= static_cast<uint8_t>(1u << s);
    }
    m_bTableRead[s] = true;
  }
  return 1;
}

bool BBMgrDunvarisRBA::BB_GetBadBlockInfo(uint8_t* info) {
  if (!info || !m_BadBlockInfo_p) return false;
  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
  const uint32_t active = theLM_Phapi.ActiveDUTMaskGet() & 0xFFu;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    if ((active >> s & 1u) && !m_bTableRead[s]) return false;
  std::memcpy(info, m_BadBlockInfo_p, m_dev_blocks);
  return true;
}
