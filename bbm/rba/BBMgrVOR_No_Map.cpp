/*
 * Redirects bad blocks of the boot area to good blocks near its end through one translation table
 * per socket. The constructor finds the area's size from the page geometry and fills the tables
 * with the identity. BadBlocksReadNotify rebuilds them once the bad blocks are known, and
 * BlockNumTranslate only looks them up. Derived classes change the bad-block limit through
 * LimitRead and LimitExceeded, not the replacement rule.
 */
#include "bbm/rba/BBMgrVOR_No_Map.h"

#include <cstdio>

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

const BBMgrVOR_No_Map::BootArea BBMgrVOR_No_Map::findNumBootBlocks[3] = {
    {512, 32, 1024, 32},
    {2048, 64, 512, 32},
    {4096, 64, 256, 16},
};

namespace {
const char _BBSchemeName[] = "VOR No Map style";
const char _BBFileName[] = "..\\BBMgr_VOR_No_Map.cpp";
const uint32_t _BBUniqueID = 0x7F;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgrVOR_No_Map::Construct;
}  // namespace

bool BBMgrVOR_No_Map::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgrVOR_No_Map::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgrVOR_No_Map>(p); }

BBMgrVOR_No_Map::BBMgrVOR_No_Map(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                                 uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                 uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                                 uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_szDtorText("BBMgrVOR_No_Map: dtor\n"),
      m_dwBootBlocks(0),
      m_dwReserved(0),
      m_pdwTranslate{} {
  // Page size and pages per block must both match. 2048 words with 64 pages give N = 512 and R =
  // 32; 2048 words with 128 pages match no record and leave N at 0.
  for (const BootArea& a : findNumBootBlocks)
    if (a.dwMainWords == page_size && a.dwPagesPerBlk == pages_per_blk) {
      m_dwBootBlocks = a.dwBootBlocks;
      m_dwReserved = a.dwReserved;
    }
  // A device smaller than the boot area is not one of the table's either.
  if (m_dwBootBlocks == 0 || m_dwBootBlocks > dev_blocks) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, "Device with these parameters is not found in table");
    return;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    m_pdwTranslate[s] = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(4 * m_dwBootBlocks));
    if (m_pdwTranslate[s]) continue;
    // No destructor runs for an unfinished object: give back what was taken.
    for (int k = 0; k < s; ++k) {
      m_flashapi_p->MemFree(m_pdwTranslate[k]);
      m_pdwTranslate[k] = nullptr;
    }
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No Enough memory allocated\n");
    return;
  }
  // Until bad blocks are read, each block translates to itself.
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    for (uint32_t j = 0; j < m_dwBootBlocks; ++j) m_pdwTranslate[s][j] = j;
}

BBMgrVOR_No_Map::~BBMgrVOR_No_Map() {
  for (uint32_t*& p : m_pdwTranslate) {
    if (p && m_flashapi_p) m_flashapi_p->MemFree(p);
    p = nullptr;
  }
  dbgprintf("%s", m_szDtorText);
}

void BBMgrVOR_No_Map::Initialize() {
  BadBlockMgr::Initialize();
  // This hook is called here because a virtual call from the constructor would not reach a derived
  // class's override.
  LimitRead();
  // For N = 512 and R = 32, blocks from 480 to the end of the device are closed to programming.
  for (uint32_t b = m_dwBootBlocks - m_dwReserved; b < m_dev_blocks; ++b)
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 0);
  m_flashapi_p->RangeUnitCommit();
}

// An image of 600 blocks is cut to 480 when N = 512 and R = 32; a shorter image keeps its own
// length.
uint32_t BBMgrVOR_No_Map::NumBlocksProgGet() {
  const uint32_t area = m_dwBootBlocks - m_dwReserved;
  return m_img_blocks < area ? m_img_blocks : area;
}

uint32_t BBMgrVOR_No_Map::NumBlocksReadGet() { return NumBlocksProgGet(); }

// The result is 0 in the error case too, and phys is then left as it came in.
int BBMgrVOR_No_Map::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (logical >= m_dwBootBlocks) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return 0;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    if (m_pdwTranslate[s]) phys[s] = m_pdwTranslate[s][logical];
  return 0;
}

// Counts the listed bad blocks of the whole device, not only those of the boot area. Exactly R of
// them still pass.
bool BBMgrVOR_No_Map::LimitExceeded(int s, char* text, size_t size) const {
  const uint32_t n = m_num_bad_listed[s];
  if (n <= m_dwReserved) return false;
  std::snprintf(text, size, "Too many bad blocks in SKT%d (%d bad blks)",
                static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)), static_cast<int>(n));
  return true;
}

int BBMgrVOR_No_Map::BadBlocksReadNotify() {
  int result = BadBlockMgr::BadBlocksReadNotify();
  const uint32_t n_area = m_dwBootBlocks;
  const uint32_t low = m_dwBootBlocks - m_dwReserved;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    char text[100];
    if (LimitExceeded(s, text, sizeof text)) {
      m_flashapi_p->EvtLogPost(text);
      // A report answered with 0 makes the final result 1, but this socket's table is built all
      // the same.
      if (m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1) == 0) result = 1;
    }
    uint32_t* t = m_pdwTranslate[s];
    if (!t) continue;
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? m_num_bad_listed[s] : 0;
    // Starting from the identity again drops replacements left by an earlier read.
    for (uint32_t j = 0; j < n_area; ++j) t[j] = j;
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t j = list[k].bad_blk;
      if (j >= low) continue;
      // With the list in rising order, entry k gets the good block number k counted down from the
      // area's end, and the inner walk steps past bad ones. For N = 512 and bad blocks 10, 20 and
      // 511, block 10 starts at 511 and moves to 510, and block 20 starts at 510 and moves to 509.
      // The signed 64-bit type lets a large k go negative instead of wrapping.
      int64_t h = static_cast<int64_t>(n_area) - 1 - k;
      for (uint32_t i = n; i-- > 0;) {
        const int64_t m = list[i].bad_blk;
        if (h <= m && m < n_area) --h;
      }
      // The reserved blocks are used up. Returning here leaves the tables of later sockets as they
      // were.
      if (h < static_cast<int64_t>(low)) {
        ErrorRaise(ERR_RANGE, __LINE__, __FILE__, "Too many bad blocks in Device");
        return 1;
      }
      t[j] = static_cast<uint32_t>(h);
    }
  }
  return result;
}
