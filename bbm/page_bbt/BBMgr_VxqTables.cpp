#include "bbm/page_bbt/BBMgr_VxqTables.h"

#include <cstdio>
#include <cstring>

#include "bbm/ecc/Hamming16Chunk256.h"
#include "bbm/page_bbt/PageBbtBlocks.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
constexpr uint32_t kChunkBytes = 256;
constexpr uint32_t kChunks = 8;
constexpr uint32_t kV1ZeroBytes = 31;
constexpr uint32_t kHeaderBytes = 20;
const char kWorkSpaceText[] = "Work Space not large enough, check Database !!!";
}  // namespace

BBMgr_VxqTables::BBMgr_VxqTables(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                                 uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                 uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                                 uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                 die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_dwMainBytes(m_mainarea_sz_bytes),
      m_dwSpareBytes(m_spare_sz_bytes),
      m_dwPageBytes(m_mainarea_sz_bytes + m_spare_sz_bytes),
      m_dwBlockBytes((m_mainarea_sz_bytes + m_spare_sz_bytes) * pages_per_blk),
      m_dwBlockMap{nullptr, nullptr, nullptr, nullptr},
      m_dwPhysBlock{},
      m_pWorkSpace(nullptr),
      m_dwWorkSpaceSize(0),
      m_dwHwEcc(0),
      m_szText{},
      m_szDtorLine(nullptr) {}

BBMgr_VxqTables::~BBMgr_VxqTables() {
  if (m_szDtorLine) dbgprintf("%s", m_szDtorLine);
  for (uint32_t*& map : m_dwBlockMap) {
    if (map && m_flashapi_p) m_flashapi_p->MemFree(map);
    map = nullptr;
  }
}

void BBMgr_VxqTables::GeometryCheck() {
  if (m_page_size != MAIN_WORDS) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Not supported NAND GEOMETRY ");
}

int BBMgr_VxqTables::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_dwBlockMap[s] || logical >= m_dev_blocks) {
      ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
      return 0;
    }
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_dwBlockMap[s][logical];
  return 0;
}

uint32_t BBMgr_VxqTables::NumBlocksProgGet() { return m_dev_blocks; }

uint32_t BBMgr_VxqTables::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_VxqTables::MapsTake(uint32_t code, const char* text) {
  for (uint32_t*& map : m_dwBlockMap) {
    if (map) continue;
    map = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(static_cast<uint64_t>(m_dev_blocks) * sizeof(uint32_t)));
    if (!map) {
      ErrorRaise(code, __LINE__, __FILE__, text);
      return false;
    }
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = NO_BLOCK;
  }
  return true;
}

bool BBMgr_VxqTables::MapsClear() {
  for (uint32_t* map : m_dwBlockMap) {
    if (!map) return false;  // no Initialize yet
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = NO_BLOCK;
  }
  return true;
}

const BadBlockMgr::BadBlkTable* BBMgr_VxqTables::ListGet(int s, uint32_t* listed) const {
  const BadBlkTable* list = m_bad_blk_tbl[s];
  uint32_t n = list ? m_num_bad_listed[s] : 0;
  if (n > m_blk_bad_max + 1) n = m_blk_bad_max + 1;  // the list's own room
  *listed = n;
  return list;
}

void BBMgr_VxqTables::TableBlocksMap() {
  if (m_dev_blocks < 2) return;
  for (uint32_t L : {m_dev_blocks - 1, m_dev_blocks - 2})
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      uint32_t n = 0;
      const BadBlkTable* list = ListGet(s, &n);
      m_dwPhysBlock[s] = TableBlockTopDown(list, n, L, m_dev_blocks);
      if (m_dwBlockMap[s]) m_dwBlockMap[s][L] = m_dwPhysBlock[s];
    }
}

void BBMgr_VxqTables::TableBlocksSelect() {
  if (m_dev_blocks >= 2) {
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, m_dev_blocks - 1, 1);
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, m_dev_blocks - 2, 1);
  }
  m_flashapi_p->RangeUnitCommit();
}

uint64_t BBMgr_VxqTables::RegionsBytesGet() const {
  const uint64_t pages = static_cast<uint64_t>(MAX_SOCKET_NUM) * REGION_PAGES * m_dwPageBytes;
  return pages > WORKSPACE_MIN ? pages : WORKSPACE_MIN;
}

bool BBMgr_VxqTables::WorkSpaceTake(uint64_t needed) {
  void* base = nullptr;
  m_dwWorkSpaceSize = m_flashapi_p->WorkSpaceGet(&base);
  m_pWorkSpace = static_cast<uint8_t*>(base);
  if (m_pWorkSpace && m_dwWorkSpaceSize >= needed) return true;
  m_pWorkSpace = nullptr;
  std::strncat(m_szText, kWorkSpaceText, sizeof m_szText - std::strlen(m_szText) - 1);
  ErrorRaise(ERR_NO_MEMORY, __LINE__, __FILE__, m_szText);
  return false;
}

bool BBMgr_VxqTables::MappingCheck(bool with_tables, bool zero_is_none) {
  const char* fault =
      PageBbtMappingFault(m_flashapi_p, m_dwBlockMap, m_dev_blocks, m_dev_blocks, with_tables, zero_is_none);
  if (fault) ErrorRaise(ERR_ALG, __LINE__, __FILE__, fault);
  return !fault;
}

void BBMgr_VxqTables::HardwareEccRead() {
  m_dwHwEcc = 0;
  SFValueGetPrivate("Hardware ECC", &m_dwHwEcc, __LINE__, __FILE__);
  std::snprintf(m_szText, sizeof m_szText, "ECC config for BBT %d \n", static_cast<int>(m_dwHwEcc));
  m_flashapi_p->EvtLogPost(m_szText);
}

void BBMgr_VxqTables::PutWordIntoWorkspace(uint32_t value, uint32_t offset) {
  if (m_pWorkSpace) StoreLE32(m_pWorkSpace + offset, value);
}

void BBMgr_VxqTables::SetMarkerInBBT0_and_BBT1(uint8_t mark, uint32_t block, uint32_t offset) {
  if (!m_pWorkSpace) return;
  uint8_t& b0 = m_pWorkSpace[offset + block / 4];
  const uint32_t shift = 2 * (block % 4);
  b0 = static_cast<uint8_t>((b0 & ~(3u << shift)) | (mark & 3u) << shift);
  m_pWorkSpace[offset + 2 * m_dwPageBytes + block / 4] = b0;
}

void BBMgr_VxqTables::TemplateBlank(uint32_t zero_bytes) {
  if (!m_pWorkSpace) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    for (uint32_t copy = 0; copy < 2; ++copy) {
      uint8_t* p = m_pWorkSpace + (static_cast<size_t>(s) * REGION_PAGES + 2 * copy) * m_dwPageBytes;
      std::memset(p, 0x00, zero_bytes);
      std::memset(p + zero_bytes, 0xFF, 2 * m_dwPageBytes - zero_bytes);
    }
}

void BBMgr_VxqTables::V1TablePagesBuild() {
  if (!m_pWorkSpace) return;
  TemplateBlank(kV1ZeroBytes);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint32_t R = s * REGION_PAGES * m_dwPageBytes;
    uint32_t n = 0;
    const BadBlkTable* list = ListGet(s, &n);
    for (uint32_t copy = 0; copy < 2; ++copy) {
      uint8_t* h = m_pWorkSpace + R + 2 * copy * m_dwPageBytes;
      std::memset(h, 0, kHeaderBytes);
      h[0] = 'B';
      h[1] = 'B';
      h[2] = 'T';
      h[8] = static_cast<uint8_t>(copy);
      h[13] = 0x02;
      PutWordIntoWorkspace(n, R + 2 * copy * m_dwPageBytes + 16);
    }
    for (uint32_t i = 0; i < n; ++i)
      if (list[i].bad_blk / 4 < m_dwMainBytes) SetMarkerInBBT0_and_BBT1(0, list[i].bad_blk, R + m_dwPageBytes);
    if (m_dwHwEcc) continue;
    for (uint32_t p = 0; p < REGION_PAGES; ++p) {
      uint8_t* page = m_pWorkSpace + R + p * m_dwPageBytes;
      uint16_t codes[kChunks];
      NAND_m_Ecc1Calculate(page, codes, kChunks * kChunkBytes);
      for (uint32_t k = 0; k < kChunks; ++k) StoreLE16(page + m_dwMainBytes + 2 * k, codes[k]);
    }
  }
}

void BBMgr_VxqTables::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                  ImagePageInfo& window) {
  TablePageDataGet(block, page, 2, mode, data, window);
}

void BBMgr_VxqTables::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  TemplateBlank(kV1ZeroBytes);
}

void BBMgr_VxqTables::TablePageDataGet(uint32_t block, uint32_t page, uint32_t pages, DATA_MODE_E& mode,
                                       uint8_t* data[4], ImagePageInfo& window) {
  if (block + 2 < m_dev_blocks || block >= m_dev_blocks || page >= pages || !m_pWorkSpace) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    return;
  }
  mode = DATA_MODE_SCHEME;
  const uint32_t first = (block == m_dev_blocks - 1 ? 0 : 2) + page % 2;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    data[s] = m_pWorkSpace + (static_cast<size_t>(s) * REGION_PAGES + first) * m_dwPageBytes;
}
