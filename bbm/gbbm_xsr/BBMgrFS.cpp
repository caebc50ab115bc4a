#include "bbm/gbbm_xsr/BBMgrFS.h"

#include <cstdio>
#include <cstring>

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "File System style";
const char _BBFileName[] = "..\\BBMgr_FS.cpp";
const uint32_t _BBUniqueID = 0xB;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgrFS::Construct;
}  // namespace

bool BBMgrFS::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgrFS::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgrFS>(p); }

BBMgrFS::BBMgrFS(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                 uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                 uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                 uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_usRBAStartNo(0),
      m_usRBABlkAmount(0),
      m_dwPageBytes(m_page_size_bytes),
      m_pFSMap{},
      m_pFSMapPage0{} {}

BBMgrFS::~BBMgrFS() {
  dbgprintf("BBMgrFS: dtor\n");
  if (!m_flashapi_p) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    for (uint8_t* p : {m_pFSMap[s], m_pFSMapPage0[s]})
      if (p) m_flashapi_p->MemFree(p);
}

void BBMgrFS::Initialize() {
  if (!m_flashapi_p) return;
  m_flashapi_p->EvtLogPost("No image page get.\n");
  m_usRBABlkAmount = m_blk_bad_max;
  m_dwPageBytes = m_page_size_bytes;
  BadBlockMgr::Initialize();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pFSMap[s]) {
      m_pFSMap[s] = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_dwPageBytes));
      if (!m_pFSMap[s]) {
        ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Allocation of FS map Failed.");
        return;
      }
      std::memset(m_pFSMap[s], 0xFF, m_dwPageBytes);
    }
    if (!m_pFSMapPage0[s]) {
      m_pFSMapPage0[s] = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_dwPageBytes));
      if (!m_pFSMapPage0[s]) {
        ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Allocation of FS map page 0 Failed.");
        return;
      }
    }
  }
  // Block 0 holds the map: a bad one is refused by the framework's check.
  m_needed_good_blk_start = 0;
  m_needed_good_blk_size = 1;

  // In 64 bits: a maximum of bad blocks beyond the device leaves no block below it.
  const uint64_t start = m_dev_blocks > m_usRBABlkAmount ? m_dev_blocks - m_usRBABlkAmount : 0;
  m_usRBAStartNo = static_cast<uint32_t>(start);
  char text[100];
  std::snprintf(text, sizeof text, "m_usRBAStartNo=%d, m_usRBABlkAmount=%d", static_cast<int>(m_usRBAStartNo),
                static_cast<int>(m_usRBABlkAmount));
  m_flashapi_p->EvtLogPost(text);
  m_flashapi_p->EvtLogPost("m_usUBAStartNo=0");
  const char* fault = nullptr;
  if (m_img_blocks > m_dev_blocks)
    fault = "Image blks exceed device blks";
  else if (m_dev_blocks == 0)
    fault = "UBA area exceeds device size.";
  else if (m_usRBAStartNo == 0)
    fault = "UBA start block is in RBA area.";
  else if (m_dwPageBytes < MAP_OFFSET || (m_dwPageBytes - MAP_OFFSET) / 4 < m_usRBABlkAmount)
    // Every listed bad block takes a pair in the one map page.
    fault = "Bad blocks maximum exceeds the FS map";
  if (fault) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, fault);
    return;
  }
  uint64_t max = static_cast<uint64_t>(m_dwPageBytes) * m_usRBAStartNo * m_pages_per_blk;
  if (max > 0xFFFFFFFFu) max = 0xFFFFFFFFu;
  std::snprintf(text, sizeof text, "Max user data size = %u bytes", static_cast<uint32_t>(max));
  m_flashapi_p->EvtLogPost(text);
  UserDataSizeCheck(static_cast<uint32_t>(max));
}

uint32_t BBMgrFS::NumBlocksProgGet() { return m_img_blocks < m_usRBAStartNo ? m_img_blocks : m_usRBAStartNo; }
uint32_t BBMgrFS::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgrFS::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = ListedReplacementGet(s, logical);
  return 0;
}

int BBMgrFS::BadBlocksReadNotify() {
  const int checked = BadBlockMgr::BadBlocksReadNotify();
  if (checked) return checked;
  return static_cast<int>(BMPBufferGenerate());
}

uint32_t BBMgrFS::BMPBufferGenerate() {
  uint32_t result = 0;
  const bool high_first = m_dev_word_size == 2 && m_flashapi_p->ByteLaneGet(8) == 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    BadBlkTable* t = m_bad_blk_tbl[s];
    const uint32_t n = m_num_bad_listed[s];
    char text[100];
    if (BlockListedBad(s, 0)) {
      std::snprintf(text, sizeof text, "Block 0 for map table is bad on DUT%d.", s + 1);
      if (SocketRefuse(s, text, 0)) result = 1;
    }
    // The i-th entry takes the reserved block i + the bad reserved blocks
    // passed so far (the list is ascending, so one pass finds them).
    uint64_t skip = 0;
    uint32_t replaced = 0;
    for (uint32_t i = 0; i < n; ++i) {
      uint64_t candidate = static_cast<uint64_t>(m_usRBAStartNo) + i + skip;
      for (uint32_t j = 0; j < n; ++j)
        if (t[j].bad_blk == candidate) {
          ++skip;
          ++candidate;
        }
      // The reserved area ends with the device: an entry without a block
      // past it keeps its own number and is left out of the map.
      if (candidate >= m_dev_blocks) {
        t[i].aux_word = t[i].bad_blk;
        continue;
      }
      t[i].aux_word = static_cast<uint32_t>(candidate);
      ++replaced;
    }
    if (replaced < n) {
      std::snprintf(text, sizeof text, "Reserved area is used up by %d bad blocks on DUT%d.", static_cast<int>(n),
                    s + 1);
      if (SocketRefuse(s, text)) result = 1;
    }
    uint8_t* map = m_pFSMap[s];
    std::memset(map + MAP_OFFSET, 0xFF, m_dwPageBytes - MAP_OFFSET);
    uint8_t* at = map + MAP_OFFSET;
    for (uint32_t i = 0; i < n; ++i) {
      if (t[i].aux_word == t[i].bad_blk) continue;
      const uint16_t pair[2] = {static_cast<uint16_t>(t[i].bad_blk), static_cast<uint16_t>(t[i].aux_word)};
      for (uint16_t v : pair) {
        if (high_first)
          StoreBE16(at, v);
        else
          StoreLE16(at, v);
        at += 2;
      }
    }
  }
  return result;
}

void BBMgrFS::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                          ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  if (block != 0 || page != 0 || !data[0]) return;
  const uint8_t* image = data[0];
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    std::memcpy(m_pFSMapPage0[s], image, MAP_OFFSET);
    std::memcpy(m_pFSMapPage0[s] + MAP_OFFSET, m_pFSMap[s] + MAP_OFFSET, m_dwPageBytes - MAP_OFFSET);
    data[s] = m_pFSMapPage0[s];
  }
}
