#include "bbm/page_bbt/BBMgr_VXQ_BBT.h"

#include <cstdio>
#include <cstring>

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip_VXQ_BBT";
const char _BBFileName[] = "..\\BBMgr_Skip_VXQ_BBT.cpp";
const uint32_t _BBUniqueID = 0xE3;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_VXQ_BBT::Construct;

constexpr uint32_t kMainWords = 2048;
constexpr uint32_t kMarkOffset = 48;
constexpr uint32_t kChunkBytes = 256;
constexpr uint32_t kChunks = 8;
constexpr uint32_t kHeaderZeroBytes = 31;
constexpr uint32_t kNoBlock = 0xFFFFFFFFu;
constexpr size_t kTextMax = 100;
}  // namespace

bool BBMgr_VXQ_BBT::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_VXQ_BBT::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_VXQ_BBT>(p); }

BBMgr_VXQ_BBT::BBMgr_VXQ_BBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                             uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                             uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                             uint32_t die_img_end, uint32_t dev_avail_max, uint32_t)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                 die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                 page_size == kMainWords ? kMarkOffset : 0),
      m_dwMainBytes(m_mainarea_sz_bytes),
      m_dwSpareBytes(m_spare_sz_bytes),
      m_dwPageBytes(m_mainarea_sz_bytes + m_spare_sz_bytes),
      m_dwBlockBytes((m_mainarea_sz_bytes + m_spare_sz_bytes) * pages_per_blk),
      m_dwBlockMap{nullptr, nullptr, nullptr, nullptr},
      m_dwPhysBlock{},
      m_pWorkSpace(nullptr),
      m_dwWorkSpaceSize(0),
      m_dwHwEcc(0) {
  if (page_size != kMainWords) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Not supported NAND GEOMETRY ");
}

BBMgr_VXQ_BBT::~BBMgr_VXQ_BBT() {
  dbgprintf("BBMgr_VXQ_BBT: dtor\n");
  for (uint32_t*& map : m_dwBlockMap) {
    if (map && m_flashapi_p) m_flashapi_p->MemFree(map);
    map = nullptr;
  }
}

void BBMgr_VXQ_BBT::Initialize() {
  BadBlockMgr::Initialize();
  if (!m_flashapi_p) return;
  m_dwHwEcc = 0;
  SFValueGetPrivate("Hardware ECC", &m_dwHwEcc, __LINE__, __FILE__);
  char text[kTextMax];
  std::snprintf(text, sizeof text, "ECC config for BBT %d \n", static_cast<int>(m_dwHwEcc));
  m_flashapi_p->EvtLogPost(text);
  for (uint32_t*& map : m_dwBlockMap) {
    if (map) continue;
    map = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(m_dev_blocks * sizeof(uint32_t)));
    if (!map) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Malloc is not successful.");
      return;
    }
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = kNoBlock;
  }
  if (m_dev_blocks >= 2) {
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, m_dev_blocks - 1, 1);
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, m_dev_blocks - 2, 1);
  }
  m_flashapi_p->RangeUnitCommit();
  void* base = nullptr;
  m_dwWorkSpaceSize = m_flashapi_p->WorkSpaceGet(&base);
  m_pWorkSpace = static_cast<uint8_t*>(base);
  const uint64_t pages = static_cast<uint64_t>(MAX_SOCKET_NUM) * REGION_PAGES * m_dwPageBytes;
  const uint64_t needed = pages > WORKSPACE_MIN ? pages : WORKSPACE_MIN;
  if (!m_pWorkSpace || m_dwWorkSpaceSize < needed) {
    m_pWorkSpace = nullptr;
    std::strncat(text, "Work Space not large enough, check Database !!!", sizeof text - std::strlen(text) - 1);
    ErrorRaise(ERR_NO_MEMORY, __LINE__, __FILE__, text);
  }
}

int BBMgr_VXQ_BBT::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    // Past the maps, or before Initialize: no block.
    if (!m_dwBlockMap[s] || logical >= m_dev_blocks) {
      ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
      return 0;
    }
    phys[s] = m_dwBlockMap[s][logical];
  }
  return 0;
}

uint32_t BBMgr_VXQ_BBT::NumBlocksProgGet() { return m_dev_blocks; }

uint32_t BBMgr_VXQ_BBT::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_VXQ_BBT::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                ImagePageInfo& window) {
  if (block + 2 < m_dev_blocks || block >= m_dev_blocks || page >= 2 || !m_pWorkSpace) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    return;
  }
  mode = DATA_MODE_SCHEME;
  const uint32_t first = block == m_dev_blocks - 1 ? page : page + 2;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    data[s] = m_pWorkSpace + (static_cast<size_t>(s) * REGION_PAGES + first) * m_dwPageBytes;
}

void BBMgr_VXQ_BBT::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  if (!m_pWorkSpace) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    for (uint32_t copy = 0; copy < 2; ++copy) {
      uint8_t* p = m_pWorkSpace + (static_cast<size_t>(s) * REGION_PAGES + 2 * copy) * m_dwPageBytes;
      std::memset(p, 0x00, kHeaderZeroBytes);
      std::memset(p + kHeaderZeroBytes, 0xFF, 2 * m_dwPageBytes - kHeaderZeroBytes);
    }
}

void BBMgr_VXQ_BBT::PutWordIntoWorkspace(uint32_t value, uint32_t offset) {
  if (m_pWorkSpace) StoreLE32(m_pWorkSpace + offset, value);
}

void BBMgr_VXQ_BBT::SetMarkerInBBT0_and_BBT1(uint8_t mark, uint32_t block, uint32_t offset) {
  if (!m_pWorkSpace) return;
  uint8_t& b0 = m_pWorkSpace[offset + block / 4];
  const uint32_t shift = 2 * (block % 4);
  b0 = static_cast<uint8_t>((b0 & ~(3u << shift)) | (mark & 3u) << shift);
  m_pWorkSpace[offset + 2 * m_dwPageBytes + block / 4] = b0;
}

int BBMgr_VXQ_BBT::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result) return result;
  for (uint32_t* map : m_dwBlockMap) {
    if (!map) return 0;  // no Initialize yet
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = kNoBlock;
  }
  const uint32_t images = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
  for (uint32_t j = 0; j < images; ++j) {
    uint32_t phys[4] = {j, j, j, j};
    BBMgr_Skip::BlockNumTranslate(j, phys, 0);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_dwBlockMap[s][j] = phys[s];
  }
  if (m_dev_blocks > 1) {
    for (uint32_t L : {m_dev_blocks - 1, m_dev_blocks - 2}) {
      for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BadBlkTable* list = m_bad_blk_tbl[s];
        const uint32_t n = list ? m_num_bad_listed[s] : 0;
        int64_t phys = L;
        int64_t upper = m_dev_blocks - 1;
        uint32_t k;
        do {
          k = 0;
          for (uint32_t i = 0; i < n; ++i)
            if (phys <= list[i].bad_blk && list[i].bad_blk <= upper) ++k;
          upper = phys - 1;
          phys -= k;
        } while (k != 0 && phys >= 0);
        m_dwPhysBlock[s] = phys >= 0 ? static_cast<uint32_t>(phys) : kNoBlock;
        m_dwBlockMap[s][L] = m_dwPhysBlock[s];
      }
    }
  }
  // No image block that the job programs may land on a table block, and no
  // block without a physical block may be programmed.
  for (uint32_t j = 0; j + 2 < m_dev_blocks; ++j) {
    if (!m_flashapi_p->RangeUnitSelected(RANGE_PROGRAM, j)) continue;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      const uint32_t p = m_dwBlockMap[s][j];
      if (p == kNoBlock || p == m_dwBlockMap[s][m_dev_blocks - 1] || p == m_dwBlockMap[s][m_dev_blocks - 2]) {
        ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Image blocks reach the bad block table blocks.");
        return 0;
      }
    }
  }
  if (!m_pWorkSpace) return 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint32_t R = s * REGION_PAGES * m_dwPageBytes;
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? m_num_bad_listed[s] : 0;
    for (uint32_t copy = 0; copy < 2; ++copy) {
      uint8_t* h = m_pWorkSpace + R + 2 * copy * m_dwPageBytes;
      std::memset(h, 0, 20);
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
  return 0;
}
