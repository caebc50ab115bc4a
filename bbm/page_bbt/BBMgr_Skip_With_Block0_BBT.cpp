#include "bbm/page_bbt/BBMgr_Skip_With_Block0_BBT.h"

#include <cstring>

#include "bbm/ecc/Bch8Gf13Lsb512.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip With Block0 BBT";
const char _BBFileName[] = "..\\BBMgr_Skip_With_Block0_BBT.cpp";
const uint32_t _BBUniqueID = 0x133;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_With_Block0_BBT::Construct;

constexpr uint32_t kHeader = 12;  // page bytes before sector 0
constexpr uint32_t kSector = 512;
constexpr uint32_t kParity = 13;
constexpr uint32_t kStride = kSector + kParity;
constexpr uint32_t kLead = 28;  // stream bytes before the table in page 0
constexpr uint32_t kCountAt = 24;
constexpr uint32_t kKeptFirst = 1;  // blocks 1 .. 4 kept free
constexpr uint32_t kKept = 4;
constexpr uint32_t kFirstData = kKeptFirst + kKept;
}  // namespace

bool BBMgr_Skip_With_Block0_BBT::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_With_Block0_BBT::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_Skip_With_Block0_BBT>(p);
}

BBMgr_Skip_With_Block0_BBT::BBMgr_Skip_With_Block0_BBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                                       uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                                       FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                                       uint32_t die_avail_start, uint32_t die_img_start,
                                                       uint32_t die_avail_end, uint32_t die_img_end,
                                                       uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                 die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_dwUnused0(0),
      m_pBlockTable{nullptr, nullptr, nullptr, nullptr},
      m_pTablePageBuf{nullptr, nullptr, nullptr, nullptr},
      m_dwImageLimit(0),
      m_BBTPages(0),
      m_bEccOn(0) {}

BBMgr_Skip_With_Block0_BBT::~BBMgr_Skip_With_Block0_BBT() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_flashapi_p && m_pBlockTable[s]) m_flashapi_p->MemFree(m_pBlockTable[s]);
    if (m_flashapi_p && m_pTablePageBuf[s]) m_flashapi_p->MemFree(m_pTablePageBuf[s]);
    m_pBlockTable[s] = m_pTablePageBuf[s] = nullptr;
  }
}

void BBMgr_Skip_With_Block0_BBT::Initialize() {
  BadBlockMgr::Initialize();
  if (!m_flashapi_p) return;
  // The page holds the header and whole sectors, each with its parity.
  const uint32_t M = m_mainarea_sz_bytes;
  if (M < kSector || M % kSector || m_page_size_bytes < kHeader + M / kSector * kStride) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Not supported NAND GEOMETRY ");
    return;
  }
  m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, 0, 1);
  m_flashapi_p->RangeUnitCommit();
  m_BBTPages = m_dev_blocks < M - kLead ? 1 : 1 + (m_dev_blocks - (M - kLead) + M - 1) / M;
  dbgprintf("m_BBTPages = %d\n", static_cast<int>(m_BBTPages));
  m_dwImageLimit = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pBlockTable[s]) {
      m_pBlockTable[s] = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_dev_blocks + 16ull));
      if (!m_pBlockTable[s]) {
        ErrorRaise(ERR_NO_MEMORY, __LINE__, __FILE__, "No engoht memory for m_pBlockTable\n");
        return;
      }
      std::memset(m_pBlockTable[s], 0xFF, m_dev_blocks);
    }
    if (!m_pTablePageBuf[s]) {
      const uint64_t bytes = static_cast<uint64_t>(m_page_size_bytes) * m_BBTPages + 100;
      m_pTablePageBuf[s] = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(bytes));
      if (!m_pTablePageBuf[s]) {
        ErrorRaise(ERR_NO_MEMORY, __LINE__, __FILE__, "No engoht memory for m_pTablePageBuf\n");
        return;
      }
      std::memset(m_pTablePageBuf[s], 0xFF, bytes);
    }
  }
  m_bEccOn = 1;
  dbgprintf("Alg Build date %s %s\n", "Mar 31 2016", "01:42:12");
}

uint32_t BBMgr_Skip_With_Block0_BBT::NumBlocksProgGet() { return SkipBlocksGet(); }

uint32_t BBMgr_Skip_With_Block0_BBT::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_Skip_With_Block0_BBT::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (logical == 0) {
    BlockNumTranslate(0, phys, 0);
    return 0;
  }
  BlockNumTranslate(logical + kKept, phys, kFirstData);
  if (logical == 1) dbgprintf("Logic 1 => 0x%X, 0x%X, 0x%X, 0x%X\n", phys[0], phys[1], phys[2], phys[3]);
  return 0;
}

void BBMgr_Skip_With_Block0_BBT::BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t start) {
  BBMgr_Skip::BlockNumTranslate(logical, phys, start);
}

int BBMgr_Skip_With_Block0_BBT::BadBlocksReadNotify() {
  int result = BadBlockMgr::BadBlocksReadNotify();
  uint8_t mask = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? m_num_bad_listed[s] : 0;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < n && i <= m_blk_bad_max; ++i)
      if (list[i].bad_blk >= kKeptFirst && list[i].bad_blk < kFirstData) ++kept;
    if (kept == kKept) mask = static_cast<uint8_t>(mask | 1u << s);
  }
  if (mask && m_flashapi_p->FailureReport(AlgorithmTypes::READ, mask, 0, 1) == 0) result = 1;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pBlockTable[s]) continue;
    std::memset(m_pBlockTable[s], 0xFF, m_dev_blocks);
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? m_num_bad_listed[s] : 0;
    for (uint32_t i = 0; i < n && i <= m_blk_bad_max; ++i)
      if (list[i].bad_blk < m_dev_blocks) m_pBlockTable[s][list[i].bad_blk] = BAD_MARK;
  }
  return result;
}

void BBMgr_Skip_With_Block0_BBT::GenECC4WholePage(uint8_t* page) {
  CalcBCH8m3ECC(8, 8 * (kHeader + kSector), 0, page, page + kHeader + kSector);
  for (uint32_t j = 1; j < m_mainarea_sz_bytes / kSector; ++j) {
    uint8_t* sector = page + kHeader + kStride * j;
    CalcBCH8m3ECC(8, 8 * kSector, 0, sector, sector + kSector);
  }
}

void BBMgr_Skip_With_Block0_BBT::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                             ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  mode = DATA_MODE_IMAGE;
  if (block != 0 || page >= m_BBTPages || !data[0]) return;
  const uint32_t M = m_mainarea_sz_bytes;
  const uint32_t P = m_page_size_bytes;
  auto* stream = static_cast<uint8_t*>(heap_alloc(P));
  if (!stream) {
    ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, "no enough memory for buff");
    return;
  }
  const uint8_t* image = data[0];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* out = m_pTablePageBuf[s] + static_cast<uint64_t>(page) * P;
    std::memcpy(out, image, P);
    for (uint32_t j = 0; j < M / kSector; ++j) std::memcpy(stream + kSector * j, out + kHeader + kStride * j, kSector);
    const uint32_t D = m_dev_blocks;
    if (page == 0) {
      StoreLE32(stream + kCountAt, m_bad_blk_tbl[s] ? m_num_bad_listed[s] : 0);
      std::memcpy(stream + kLead, m_pBlockTable[s], D < M - kLead ? D : M - kLead);
    } else {
      const uint64_t from = static_cast<uint64_t>(page) * M - kLead;
      const uint64_t left = D + uint64_t{kLead} - static_cast<uint64_t>(page) * M;
      std::memcpy(stream, m_pBlockTable[s] + from, left < M ? left : M);
    }
    for (uint32_t j = 0; j < M / kSector; ++j) std::memcpy(out + kHeader + kStride * j, stream + kSector * j, kSector);
    if (m_bEccOn) GenECC4WholePage(out);
    data[s] = out;
  }
  heap_free(stream);
  mode = DATA_MODE_SCHEME;
}
