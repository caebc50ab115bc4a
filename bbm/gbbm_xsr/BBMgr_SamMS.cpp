#include "bbm/gbbm_xsr/BBMgr_SamMS.h"

#include <cstdio>
#include <cstring>

#include "bbm/ecc/Hamming3Byte512.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Samsung Windows CE style";
const char _BBFileName[] = "..\\BBMgr_SamMS.cpp";
const uint32_t _BBUniqueID = 0x10;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_SamMS::Construct;

constexpr uint32_t kEccAt = 8;  // spare bytes 8..10 of a finished table page
}  // namespace

bool BBMgr_SamMS::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_SamMS::Construct(BB_SCHEME_PARAMS* p) {
  if (!p) return nullptr;
  return new (ALIGNED_BUF) BBMgr_SamMS(p->dev_blocks, p->img_blocks, p->pages_per_blk, p->blk_bad_max, p->page_size,
                                       p->spare_sz, p->flashapi_p, p->dev_word_bits, p->die_avail_start,
                                       p->die_img_start, p->die_avail_end, p->die_img_end, p->dev_avail_max,
                                       BB_MARK_OFFSET);
}

BBMgr_SamMS::BBMgr_SamMS(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                         uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                         uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                         uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_BBFIInfo{},
      m_pImagePage0(nullptr),
      m_pNextPage(nullptr),
      m_pSpareTemplate(nullptr),
      m_dwBBFISize(0),
      m_dwSpareBytes(m_spare_sz_bytes),
      m_dwUnitsPerPage(m_mainarea_sz_bytes / 2),
      m_dwTableLogBlk(0) {}

BBMgr_SamMS::~BBMgr_SamMS() {
  if (!m_flashapi_p) return;
  for (uint8_t* p : {m_pImagePage0, m_pNextPage, m_pSpareTemplate})
    if (p) m_flashapi_p->MemFree(p);
  for (BBFI_INFO& i : m_BBFIInfo)
    if (i.pBBFI) m_flashapi_p->MemFree(i.pBBFI);
}

void BBMgr_SamMS::Initialize() {
  if (!m_flashapi_p) return;
  // The table block T = D - M - 1 and the table's units, 1 + D of them,
  // in the ppb - 1 pages after the image's first page.
  const uint64_t units = 1 + static_cast<uint64_t>(m_dev_blocks);
  const uint64_t pages = m_dwUnitsPerPage ? (units + m_dwUnitsPerPage - 1) / m_dwUnitsPerPage : 0;
  if (m_blk_bad_max + 1ull >= m_dev_blocks) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Bad blocks maximum leaves no table block");
    return;
  }
  if (m_pages_per_blk < 2 || m_dwUnitsPerPage == 0 || pages > m_pages_per_blk - 1) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "BBFI table does not fit its block");
    return;
  }
  m_dwTableLogBlk = m_dev_blocks - m_blk_bad_max - 1;
  auto take = [&](uint32_t bytes) {
    uint8_t* p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(bytes));
    if (!p) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the BBFI table");
    return p;
  };
  if (!m_pImagePage0) m_pImagePage0 = take(m_page_sz_bytes);
  if (!m_pNextPage) m_pNextPage = take(m_page_sz_bytes);
  if (!m_pSpareTemplate) m_pSpareTemplate = take(m_dwSpareBytes ? m_dwSpareBytes : 1);

  // The image's first page: page 0 of the table block, and its spare area
  // the template of the table pages. What the host does not deliver reads
  // as erased.
  std::memset(m_pImagePage0, 0xFF, m_page_sz_bytes);
  uint8_t* got = m_pImagePage0;
  const uint32_t delivered = m_flashapi_p->ImageBufGet(0, &got, m_page_sz_bytes);
  if (got && got != m_pImagePage0)
    std::memcpy(m_pImagePage0, got, delivered < m_page_sz_bytes ? delivered : m_page_sz_bytes);
  std::memcpy(m_pSpareTemplate, m_pImagePage0 + m_mainarea_sz_bytes, m_dwSpareBytes);

  m_dwBBFISize = (m_pages_per_blk - 1) * m_page_sz_bytes;
  for (BBFI_INFO& i : m_BBFIInfo)
    if (!i.pBBFI) i.pBBFI = take(m_dwBBFISize);
  BadBlockMgr::Initialize();
  // Every image page comes from the page after it: the stream cannot give it.
  m_pSuperBoostRefusal = "Disable SB as BBM programs each image page one page early\n";
}

uint32_t BBMgr_SamMS::NumBlocksProgGet() {
  const uint32_t usable = m_dev_blocks - m_blk_bad_max;
  return m_img_blocks < usable ? m_img_blocks : usable;
}

uint32_t BBMgr_SamMS::NumBlocksReadGet() { return NumBlocksProgGet(); }

uint32_t BBMgr_SamMS::UnitOffsetGet(uint64_t u) const {
  return static_cast<uint32_t>(2 * u + (u / m_dwUnitsPerPage) * m_dwSpareBytes);
}

uint16_t* BBMgr_SamMS::GetPointerToBlockInBBFI(uint16_t* table, uint32_t block) {
  return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(table) + UnitOffsetGet(1 + uint64_t{block}));
}

void BBMgr_SamMS::TablePageFinish(uint8_t* table, uint32_t k) {
  uint8_t* page = table + k * m_page_sz_bytes;
  uint8_t* spare = page + m_mainarea_sz_bytes;
  std::memcpy(spare, m_pSpareTemplate, m_dwSpareBytes);
  if (m_mainarea_sz_bytes < 512 || m_dwSpareBytes < kEccAt + 3) return;
  make_ecc_512(page);
  std::memcpy(spare + kEccAt, ecc_gen, 3);
}

bool BBMgr_SamMS::BadCountRefuse(int s) {
  char text[100];
  std::snprintf(text, sizeof text, "Number of bad blocks exceeds maximum on dut%d",
                static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
  return SocketRefuse(s, text);
}

int BBMgr_SamMS::BadBlocksReadNotify() {
  const int checked = BadBlockMgr::BadBlocksReadNotify();
  if (checked) return checked;
  int result = 0;
  const int64_t D = m_dev_blocks, M = m_blk_bad_max;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    BBFI_INFO& info = m_BBFIInfo[s];
    uint8_t* table = info.pBBFI;
    std::memset(table, 0xFF, m_dwBBFISize);
    info.dwBadCnt = 0;
    int64_t top = D - 1;
    while (BlockListedBad(s, static_cast<uint32_t>(top)) && top > D - M - 2) {
      ++info.dwBadCnt;
      --top;
    }
    info.dwTableBlk = static_cast<uint32_t>(top);
    if (info.dwBadCnt >= M) {
      if (BadCountRefuse(s)) result = 1;
      continue;
    }
    int64_t r = top - 1;
    info.dwFirstRepl = static_cast<uint32_t>(r);
    for (uint32_t b = 0; b < m_dev_blocks; ++b) {
      const uint64_t u = 1 + uint64_t{b};
      if (BlockListedBad(s, b)) {
        ++info.dwBadCnt;
        while (r >= 0 && BlockListedBad(s, static_cast<uint32_t>(r)) && info.dwBadCnt <= M) {
          --r;
          ++info.dwBadCnt;
        }
        // Below block 0 there is nothing to give: the entry stays 0xFFFF (the
        // count is past the maximum then, so the socket is reported).
        if (r >= 0) StoreLE16(table + UnitOffsetGet(u), static_cast<uint16_t>(r));
        --r;
      }
      if ((u + 1) % m_dwUnitsPerPage == 0) TablePageFinish(table, static_cast<uint32_t>(u / m_dwUnitsPerPage));
    }
    if (info.dwBadCnt >= M && BadCountRefuse(s)) result = 1;
    StoreLE16(table, static_cast<uint16_t>(info.dwBadCnt));
    // Page 0 (finished when its last unit was written) holds the count
    // too: its code is taken again to cover it.
    if (m_dwUnitsPerPage <= uint64_t{m_dev_blocks} + 1) TablePageFinish(table, 0);
  }
  return result;
}

int BBMgr_SamMS::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (logical >= m_dev_blocks) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return 0;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (logical == m_dwTableLogBlk) {
      phys[s] = m_BBFIInfo[s].dwTableBlk;
      continue;
    }
    const uint8_t* table = m_BBFIInfo[s].pBBFI;
    const uint32_t entry = table ? LoadLE16(table + UnitOffsetGet(1 + uint64_t{logical})) : 0xFFFF;
    phys[s] = entry == 0xFFFF ? logical : entry;
  }
  return 0;
}

void BBMgr_SamMS::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                              ImagePageInfo& window) {
  if (page >= m_pages_per_blk) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return;
  }
  if (block == m_dwTableLogBlk) {
    mode = DATA_MODE_SCHEME;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (page == 0) {
        data[s] = m_pImagePage0;
        continue;
      }
      const uint64_t at = static_cast<uint64_t>(page - 1) * m_page_sz_bytes;
      if (!m_BBFIInfo[s].pBBFI || at + m_page_sz_bytes > m_dwBBFISize) {
        ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Bad pBFFI");
        return;
      }
      data[s] = m_BBFIInfo[s].pBBFI + at;
    }
    return;
  }
  if (page + 1 < m_pages_per_blk) {
    BadBlockMgr::PageDataGet(block, page + 1, mode, data, window);
    return;
  }
  // The block's last page holds the next block's first one, from the host
  // when the window ends with this block.
  const uint64_t windowLast = static_cast<uint64_t>(window.beg_sector) + window.num_sectors - 1;
  if (block != windowLast) {
    BadBlockMgr::PageDataGet(block + 1, 0, mode, data, window);
    return;
  }
  const uint64_t offset = (static_cast<uint64_t>(block) + 1) * m_pages_per_blk * m_page_sz_bytes;
  uint8_t* got = m_pNextPage;
  std::memset(m_pNextPage, 0xFF, m_page_sz_bytes);
  const uint32_t delivered =
      offset <= 0xFFFFFFFFu ? m_flashapi_p->ImageBufGet(static_cast<uint32_t>(offset), &got, m_page_sz_bytes) : 0;
  if (delivered < m_page_sz_bytes || !got) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return;
  }
  if (got != m_pNextPage) std::memcpy(m_pNextPage, got, m_page_sz_bytes);
  mode = DATA_MODE_IMAGE;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pNextPage;
}
