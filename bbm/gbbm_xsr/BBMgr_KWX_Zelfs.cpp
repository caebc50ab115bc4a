#include "bbm/gbbm_xsr/BBMgr_KWX_Zelfs.h"

#include <cstdio>
#include <cstring>

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/gbbm_xsr/ZelfsMapPage.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "MTK_MTD_MP";
const char _BBFileName[] = "..\\BBMgr_KWX_Zelfs.cpp";
const uint32_t _BBUniqueID = 0xD6;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_KWX_Zelfs::Construct;

// The reserved area holds the maximum of bad blocks and the two map blocks.
constexpr uint32_t kMapBlocks = 2;
}  // namespace

bool BBMgr_KWX_Zelfs::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_KWX_Zelfs::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_KWX_Zelfs>(p); }

BBMgr_KWX_Zelfs::BBMgr_KWX_Zelfs(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                 uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p,
                                 uint8_t dev_word_bits, uint32_t die_avail_start, uint32_t die_img_start,
                                 uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                                 uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_dwMapLogBlk1(0),
      m_dwMapLogBlk2(0),
      m_dwRsvStart(0),
      m_Map_PhyBlk_1{},
      m_Map_PhyBlk_2{},
      m_pMapPage1{},
      m_pMapPage2{} {
  dbgprintf("BBMgr_KWX_Zelfs: ctor\n");
}

BBMgr_KWX_Zelfs::~BBMgr_KWX_Zelfs() {
  dbgprintf("BBMgr_KWX_Zelfs: dtor\n");
  if (!m_flashapi_p) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    for (uint8_t* p : {m_pMapPage1[s], m_pMapPage2[s]})
      if (p) m_flashapi_p->MemFree(p);
}

void BBMgr_KWX_Zelfs::Initialize() {
  BadBlockMgr::Initialize();
  dbgprintf("BBMgr_KWX_Zelfs::Initialize()\n");
  if (!m_flashapi_p) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    for (uint8_t** p : {&m_pMapPage1[s], &m_pMapPage2[s]}) {
      if (!*p) *p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
      if (!*p) {
        ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the map pages");
        return;
      }
      std::memset(*p, 0xFF, m_page_sz_bytes);
    }
  char text[200];
  if (m_blk_bad_max > ZelfsMapPage::ENTRIES) {
    std::snprintf(text, sizeof text,
                  "ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #%d\n",
                  static_cast<int>(m_blk_bad_max));
    m_flashapi_p->EvtLogPost(text);
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Too many bad block allowed");
    return;
  }
  // The map blocks and the reserved area must lie inside the image and the
  // device; the map page holds the reserved area's M + 2 entries.
  if (static_cast<uint64_t>(m_blk_bad_max) + kMapBlocks >= NumBlocksProgGet() ||
      m_page_sz_bytes < ZelfsMapPage::PAGE_BYTES) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Reserved area does not fit the device");
    return;
  }
  m_dwMapLogBlk1 = NumBlocksProgGet() - m_blk_bad_max - 1;
  m_dwMapLogBlk2 = NumBlocksProgGet() - m_blk_bad_max - 2;
  std::snprintf(text, sizeof text,
                "The two sectors(#%d, #%d) of sector table are reserved as 'BBM map blocks' and there should be "
                "empty in your data file\n",
                static_cast<int>(m_dwMapLogBlk1), static_cast<int>(m_dwMapLogBlk2));
  m_flashapi_p->EvtLogPost(text);
  m_dwRsvStart = m_dev_blocks - m_blk_bad_max - kMapBlocks;
  m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, m_dwMapLogBlk1, 1);
  m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, m_dwMapLogBlk2, 1);
  m_flashapi_p->RangeUnitCommit();
}

uint32_t BBMgr_KWX_Zelfs::NumBlocksProgGet() { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }
uint32_t BBMgr_KWX_Zelfs::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_KWX_Zelfs::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    phys[s] = ListedReplacementGet(s, logical);
    if (logical == m_dwMapLogBlk1) phys[s] = m_Map_PhyBlk_1[s];
    if (logical == m_dwMapLogBlk2) phys[s] = m_Map_PhyBlk_2[s];
  }
  return 0;
}

int BBMgr_KWX_Zelfs::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result) return result;
  BlockNumTranslate_Skip(m_dwRsvStart + 1, m_Map_PhyBlk_1, m_dwRsvStart);
  BlockNumTranslate_Skip(m_dwRsvStart, m_Map_PhyBlk_2, m_dwRsvStart);
  dbgprintf("m_Map_PhyBlk_1[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n", m_Map_PhyBlk_1[0], m_Map_PhyBlk_1[1],
            m_Map_PhyBlk_1[2], m_Map_PhyBlk_1[3]);
  dbgprintf("m_Map_PhyBlk_2[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n", m_Map_PhyBlk_2[0], m_Map_PhyBlk_2[1],
            m_Map_PhyBlk_2[2], m_Map_PhyBlk_2[3]);
  const uint32_t count = m_blk_bad_max + kMapBlocks;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t entries[ZelfsMapPage::ENTRIES_MAX];
    for (uint32_t j = 0; j < count; ++j) entries[j] = ZelfsMapPage::ENTRY_FREE;
    auto entry = [&](uint32_t block) -> uint32_t* {
      return block >= m_dwRsvStart && block - m_dwRsvStart < count ? &entries[block - m_dwRsvStart] : nullptr;
    };
    for (uint32_t b : {m_Map_PhyBlk_1[s], m_Map_PhyBlk_2[s]})
      if (uint32_t* e = entry(b)) *e = ZelfsMapPage::ENTRY_MAP;
    // Replacements from the top down: each candidate passes over the listed
    // bad blocks at and below it (the list is ascending, so one pass from
    // its end finds them).
    BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = m_num_bad_listed[s];
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t b = list[i].bad_blk;
      if (b >= m_dwRsvStart) {
        list[i].aux_word = b;
        if (uint32_t* e = entry(b)) *e = ZelfsMapPage::ENTRY_BAD;
        continue;
      }
      int64_t r = i == 0 ? static_cast<int64_t>(m_dev_blocks) - 1 : static_cast<int64_t>(list[i - 1].aux_word) - 1;
      for (uint32_t j = n; j-- > 0;)
        if (list[j].bad_blk == r) --r;
      list[i].aux_word = static_cast<uint32_t>(r);
      if (uint32_t* e = r >= 0 ? entry(static_cast<uint32_t>(r)) : nullptr) *e = b & 0xFFFFFFu;
    }
    const uint8_t version2[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    const uint8_t version1[8] = {};
    ZelfsMapPage::Write(m_pMapPage2[s], version2, entries, count);
    ZelfsMapPage::Write(m_pMapPage1[s], version1, entries, count);
  }
  return result;
}

void BBMgr_KWX_Zelfs::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                  ImagePageInfo& window) {
  if (page == 0 && (block == m_dwMapLogBlk1 || block == m_dwMapLogBlk2)) {
    mode = DATA_MODE_SCHEME;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = block == m_dwMapLogBlk1 ? m_pMapPage1[s] : m_pMapPage2[s];
    return;
  }
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
}
