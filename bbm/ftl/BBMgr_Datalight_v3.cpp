#include "bbm/ftl/BBMgr_Datalight_v3.h"

#include <cstdio>
#include <cstring>

#include "algorithm/LM_Phapi.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/ftl/FfxBlockMapPage.h"
#include "bbm/framework/SpecialBBMarkTable.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Datalight FlashFX Pro 3.0";
const char _BBFileName[] = "..\\BBMgr_Datalight_v3.cpp";
const uint32_t _BBUniqueID = 0x4C;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgrDatalight_v3::Construct;

constexpr uint32_t kSpecialMarkBytes = 18;
const uint16_t kSpecialMarkCodes[] = {BBMK_LOW_ALL, BBMK_SKIP, BBMK_LOW_ALL, BBMK_SKIP,
                                      BBMK_SKIP,    BBMK_SKIP, BBMK_END};

// Bad blocks the map page can describe for the main-area sizes the target
// knows.
bool MapTooSmall(uint32_t bad, uint32_t main_bytes) {
  return (main_bytes == 512 && bad > 118) || (main_bytes == 2048 && bad > 502) || (main_bytes == 4096 && bad > 1014);
}
}  // namespace

bool BBMgrDatalight_v3::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgrDatalight_v3::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgrDatalight_v3>(p); }

BBMgrDatalight_v3::BBMgrDatalight_v3(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                     uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                     FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                     uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                     uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_map_block_low{},
      m_rba_start(0),
      m_rba_size(0),
      m_uba_start(0),
      m_map_logical_blk(0),
      m_page_bytes(0),
      m_page_buf{},
      m_blank_page(nullptr),
      m_special_bbmark_p(nullptr),
      m_last_blk(dev_blocks - 1),
      m_szDtorText("BBMgrDatalight_v3: dtor\n") {}

BBMgrDatalight_v3::~BBMgrDatalight_v3() {
  dbgprintf("%s", m_szDtorText);
  for (auto& socket : m_page_buf)
    for (uint8_t*& buf : socket) {
      heap_free(buf);
      buf = nullptr;
    }
  heap_free(m_blank_page);
  m_blank_page = nullptr;
  if (m_special_bbmark_p && m_flashapi_p) m_flashapi_p->MemFree(m_special_bbmark_p);
  m_special_bbmark_p = nullptr;
}

void BBMgrDatalight_v3::InsertParityBit(uint16_t& value, int mode, int position) {
  FfxBlockMapPage::InsertParityBit(m_flashapi_p, value, mode, position);
}

void BBMgrDatalight_v3::InsertParityBit(uint32_t& value, int mode, int position) {
  FfxBlockMapPage::InsertParityBit(m_flashapi_p, value, mode, position);
}

void BBMgrDatalight_v3::LayoutInitialize() {
  for (uint32_t& n : m_num_bad_listed) n = 0;
  m_page_bytes = (m_page_size + m_spare_sz) * m_dev_word_size;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    for (uint32_t j = 0; j < 2; ++j) {
      uint8_t*& buf = m_page_buf[s][j];
      if (!buf) buf = static_cast<uint8_t*>(heap_alloc(m_page_bytes));
      if (!buf) {
        ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Malloc is not successful.");
        return;
      }
      std::memset(buf, 0x50 + 2 * s + j, m_page_bytes);
    }
  if (!m_blank_page) m_blank_page = static_cast<uint8_t*>(heap_alloc(m_page_bytes));
  if (!m_blank_page) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Malloc is not successful.");
    return;
  }
  std::memset(m_blank_page, 0xFF, m_page_bytes);

  m_rba_size = m_blk_bad_max;
  m_rba_start = m_dev_blocks - m_rba_size;
  m_uba_start = 0;
  if (m_img_blocks > m_dev_blocks) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Image blks exceed device blks");
    return;
  }
  if (m_uba_start >= m_dev_blocks) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "UBA area exceeds device size.");
    return;
  }
  if (m_rba_size > m_dev_blocks || m_rba_start + m_rba_size > m_dev_blocks) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "RBA area exceeds device size.");
    return;
  }
  if (m_rba_start <= m_uba_start && m_uba_start <= m_rba_start + m_rba_size) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "UBA start block is in RBA area.");
    return;
  }
  // Every reserve block needs its entry in the map page.
  if (m_rba_size > FfxBlockMapPage::EntriesGet(m_mainarea_sz_bytes)) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "RBA area exceeds block map size.");
    return;
  }
  const uint32_t taken = m_uba_start < m_rba_start ? m_rba_size + m_uba_start : m_uba_start;
  // An image smaller than the reserve would leave no image blocks at all.
  if (m_img_blocks < taken) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Image blks smaller than RBA area.");
    return;
  }
  m_map_logical_blk = m_img_blocks - taken;
  m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, m_map_logical_blk, 1);
  m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, m_map_logical_blk + 1, 1);
  m_flashapi_p->RangeUnitCommit();
}

void BBMgrDatalight_v3::Initialize() {
  m_blk_bad_max = (m_dev_blocks * 24) / 1024;
  BadBlockMgr::Initialize();
  LayoutInitialize();

  if (!m_special_bbmark_p && HasSpecialBBmark()) {
    auto* table = static_cast<uint16_t*>(m_flashapi_p->MemAlloc(kSpecialMarkBytes));
    if (table) {
      m_special_bbmark_p = table;
      if (m_dev_word_size == 1) {
        ErrorRaise(ERR_ALG, __LINE__, __FILE__, "should not be calculating special BBMark if device has 8 bit words!?");
        return;
      }
      if (m_dev_word_size != 2) {
        ErrorRaise(ERR_ALG, __LINE__, __FILE__, "device data width specified niether 16 nor 8!?");
        return;
      }
      const uint32_t codes = sizeof kSpecialMarkCodes / sizeof kSpecialMarkCodes[0];
      for (uint32_t i = 0; i < kSpecialMarkBytes / 2; ++i)
        table[i] = i < codes ? kSpecialMarkCodes[i] : static_cast<uint16_t>(BBMK_END);
    }
  }

  const uint32_t words = m_page_size + (m_prog_spare_area ? m_spare_sz : 0);
  char text[100];
  std::snprintf(text, sizeof text, "Max user data size = %d bytes",
                static_cast<int>(words * m_dev_word_size * m_map_logical_blk * m_pages_per_blk));
  m_flashapi_p->EvtLogPost(text);
}

int BBMgrDatalight_v3::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (logical == m_map_logical_blk || logical == m_map_logical_blk + 1) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_map_block_low[s] + (logical - m_map_logical_blk);
    return 0;
  }
  uint32_t p = logical + m_uba_start;
  if (m_uba_start <= m_rba_start && m_rba_start <= p) p += m_rba_size;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    phys[s] = p;
    if (!m_bad_blk_tbl[s]) continue;
    for (uint32_t i = 0; i < m_num_bad_listed[s]; ++i)
      if (m_bad_blk_tbl[s][i].bad_blk == p) {
        phys[s] = m_bad_blk_tbl[s][i].aux_word;
        break;
      }
  }
  return 0;
}

uint32_t BBMgrDatalight_v3::NumBlocksProgGet() { return m_map_logical_blk + 2; }

uint32_t BBMgrDatalight_v3::NumBlocksReadGet() { return m_map_logical_blk; }

uint32_t BBMgrDatalight_v3::NumWordsProgPerPageGet(uint32_t block, uint32_t /*page*/) {
  return m_page_size + ((m_prog_spare_area || block >= m_map_logical_blk) ? m_spare_sz : 0);
}

uint32_t BBMgrDatalight_v3::NumWordsReadPerPageGet(uint32_t /*block*/, uint32_t /*page*/) {
  return m_page_size + (m_prog_spare_area ? m_spare_sz : 0);
}

void BBMgrDatalight_v3::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                    ImagePageInfo& window) {
  if (block < m_map_logical_blk) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    return;
  }
  if (page != 0) {
    mode = DATA_MODE_IMAGE;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_blank_page;
    return;
  }
  const uint32_t copy = block - m_map_logical_blk;
  if (copy >= 2) {
    ExcErrorMsg(ERR_ASSERT, __LINE__, __FILE__, "assert failed: bmp_copy<2 && bmp_copy>=0");
    return;
  }
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_page_buf[s][copy];
}

int BBMgrDatalight_v3::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  return BMPBufferGenerate();
}

void BBMgrDatalight_v3::NewImageDataNotify() {}

int BBMgrDatalight_v3::HasSpecialBBmark() { return m_dev_word_size == 2 ? 1 : 0; }

uint16_t* BBMgrDatalight_v3::GetSpecialBBmark() { return m_special_bbmark_p; }

bool BBMgrDatalight_v3::SocketRefuse(int socket, const char* text) {
  m_flashapi_p->EvtLogPost(text);
  return m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << socket), 0, 1) == 0;
}

bool BBMgrDatalight_v3::CountsCheck(int socket, uint32_t n) {
  char text[100];
  bool stop = false;
  if (n > m_blk_bad_max || static_cast<uint64_t>(n) + 2 > m_rba_size) {
    std::snprintf(text, sizeof text, "Reserved block array too small, need:%d blocks on DUT%d \n", static_cast<int>(n),
                  socket + 1);
    if (SocketRefuse(socket, text)) stop = true;
  }
  if (MapTooSmall(n, m_mainarea_sz_bytes)) {
    std::snprintf(text, sizeof text, "Map table is too small for %d blocks on DUT%d \n", static_cast<int>(n),
                  socket + 1);
    if (SocketRefuse(socket, text)) stop = true;
  }
  return stop;
}

FfxBlockMapPage::Header BBMgrDatalight_v3::MapHeaderGet(uint32_t data_blocks, uint32_t block_size, uint32_t reserve,
                                                        bool code) {
  FfxBlockMapPage::Header header{};
  header.data_blocks = data_blocks;
  InsertParityBit(header.data_blocks, FfxBlockMapPage::kOddParity, 31);
  if (code) {
    // The parity of the block-size code counts all 31 other bits; only the
    // low 16 are stored.
    uint32_t size = FfxBlockMapPage::BlockSizeCodeGet(block_size);
    InsertParityBit(size, FfxBlockMapPage::kOddParity, 15);
    header.block_size = static_cast<uint16_t>(size);
  } else {
    header.block_size = static_cast<uint16_t>(block_size);
    InsertParityBit(header.block_size, FfxBlockMapPage::kOddParity, 15);
  }
  header.reserve = static_cast<uint16_t>(reserve);
  InsertParityBit(header.reserve, FfxBlockMapPage::kOddParity, 15);
  return header;
}

uint32_t BBMgrDatalight_v3::TopClusterWalk(int socket, uint32_t* map, uint32_t& k, uint32_t& taken) const {
  const uint32_t entries = FfxBlockMapPage::EntriesGet(m_mainarea_sz_bytes);
  auto mark = [&](uint32_t value) {
    if (k < entries) map[k] = value;
    ++k;
  };
  const BadBlkTable* list = m_bad_blk_tbl[socket];
  const uint32_t n = list ? m_num_bad_listed[socket] : 0;
  uint32_t u = m_last_blk;
  taken = 2;
  uint32_t i = n;
  for (; i > 0 && u > 1; --i) {
    const uint32_t b = list[i - 1].bad_blk;
    if (b == u) {
      mark(FfxBlockMapPage::FFX_MAP_BAD_RESERVED);
      u -= 1;
      taken += 1;
    } else if (b == u - 1) {
      mark(FfxBlockMapPage::FFX_MAP_BAD_RESERVED);
      mark(FfxBlockMapPage::FFX_MAP_BAD_RESERVED);
      u -= 2;
      taken += 2;
    } else {
      break;
    }
  }
  const uint32_t pair = k;
  if (pair < entries) map[pair] = FfxBlockMapPage::FFX_MAP_BLOCK_MAP;
  if (pair + 1 < entries) map[pair + 1] = FfxBlockMapPage::FFX_MAP_BLOCK_MAP;
  // A walk ended by a block below the cluster moves past the pair; one that
  // ran through the whole list leaves k on it.
  if (i > 0 || n == 0) k += 2;
  return u;
}

int BBMgrDatalight_v3::ClusterMapsGenerate(const FfxBlockMapPage::Header& header, uint32_t boot_end, bool relative) {
  const uint32_t entries = FfxBlockMapPage::EntriesGet(m_mainarea_sz_bytes);
  auto* map = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(4 * entries));
  if (!map) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Malloc is not successful.");
    return 1;
  }
  const int64_t last = m_last_blk;
  const uint32_t reserve_first = m_dev_blocks - m_blk_bad_max;
  int result = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? m_num_bad_listed[s] : 0;
    for (uint32_t k = 0; k < entries; ++k) map[k] = FfxBlockMapPage::FFX_MAP_FREE;
    uint32_t k = 0, taken = 0;
    m_map_block_low[s] = TopClusterWalk(s, map, k, taken) - 1;
    auto mark = [&](uint32_t value) {
      if (k < entries) map[k] = value;
      ++k;
    };
    // m counts the blocks below the reserve, boot the boot-area ones among
    // them; t the bad blocks passed on the way down.
    int64_t m = 0, boot = 0, t = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t b = list[i].bad_blk;
      if (b >= reserve_first) continue;
      if (b < boot_end) {
        ++boot;
        ++m;
        continue;
      }
      for (uint32_t j = n; j > 0; --j)
        if (list[j - 1].bad_blk == last - taken - (m - boot) - t) {
          mark(FfxBlockMapPage::FFX_MAP_BAD_RESERVED);
          ++t;
        }
      const int64_t x = last - taken - (m - boot) - t;
      // Past block 0 nothing is left: the count tests refuse the socket.
      list[i].aux_word = x >= 0 ? static_cast<uint32_t>(x) : b;
      uint32_t entry = FfxBlockMapPage::FFX_MAP_REPLACEMENT_FLAG | b;
      if (relative) {
        entry = b - boot_end;
        InsertParityBit(entry, FfxBlockMapPage::kOddParity, 31);
      }
      mark(entry);
      ++m;
    }
    if (CountsCheck(s, n)) result = 1;
    for (uint32_t copy = 0; copy < 2; ++copy)
      FfxBlockMapPage::Build(m_page_buf[s][copy], m_mainarea_sz_bytes, m_spare_sz_bytes, m_dev_word_size, header,
                             copy, map);
  }
  m_flashapi_p->MemFree(map);
  return result;
}

int BBMgrDatalight_v3::BMPBufferGenerate() {
  const uint32_t entries = FfxBlockMapPage::EntriesGet(m_mainarea_sz_bytes);
  auto* map = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(4 * entries));
  if (!map) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Malloc is not successful.");
    return 1;
  }
  const FfxBlockMapPage::Header header = MapHeaderGet(
      m_dev_blocks - m_blk_bad_max, m_page_size * m_pages_per_blk * m_dev_word_size, m_blk_bad_max, true);
  int result = 0;
  char text[100];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint32_t n = m_num_bad_listed[s];
    if (n > m_blk_bad_max || n + 2 > m_rba_size) {
      std::snprintf(text, sizeof text, "Reserved block array too small, need:%d blocks on DUT%d \n",
                    static_cast<int>(n), s + 1);
      if (SocketRefuse(s, text)) result = 1;
      // Its replacements cannot all be placed: the socket is failed, and
      // searching for them would end the job for the other sockets too.
      m_map_block_low[s] = m_last_blk - 1;
      continue;
    }
    if (MapTooSmall(n, m_mainarea_sz_bytes)) {
      std::snprintf(text, sizeof text, "Map table is too small for %d blocks on DUT%d \n", static_cast<int>(n), s + 1);
      if (SocketRefuse(s, text)) result = 1;
    }
    const uint32_t upper = BlockMapGenerate(s, map, true);
    if (upper == m_last_blk && map[0] != FfxBlockMapPage::FFX_MAP_BLOCK_MAP) {
      // No free pair for the map blocks: they would overwrite bad or
      // replacement blocks.
      std::snprintf(text, sizeof text, "No free block pair for the block map on DUT%d \n", s + 1);
      if (SocketRefuse(s, text)) result = 1;
    }
    m_map_block_low[s] = upper - 1;
    for (uint32_t copy = 0; copy < 2; ++copy)
      FfxBlockMapPage::Build(m_page_buf[s][copy], m_mainarea_sz_bytes, m_spare_sz_bytes, m_dev_word_size, header,
                             copy, map);
  }
  m_flashapi_p->MemFree(map);
  return result;
}

uint32_t BBMgrDatalight_v3::BlockMapGenerate(int socket, uint32_t* map, bool fromTop) {
  const uint32_t entries = FfxBlockMapPage::EntriesGet(m_mainarea_sz_bytes);
  const uint32_t last = m_last_blk;
  const uint32_t reserve_first = m_dev_blocks - m_blk_bad_max;
  for (uint32_t k = 0; k < entries; ++k) map[k] = FfxBlockMapPage::FFX_MAP_FREE;
  BadBlkTable* list = m_bad_blk_tbl[socket];
  const uint32_t listed = list ? m_num_bad_listed[socket] : 0;

  char text[100];
  for (uint32_t i = listed; i > 0 && list[i - 1].bad_blk >= reserve_first; --i) {
    const uint32_t b = list[i - 1].bad_blk;
    if (b > last) continue;
    map[last - b] = FfxBlockMapPage::FFX_MAP_BAD_RESERVED;
    std::snprintf(text, sizeof text, "RBA area bad blocks - Skt:%X Index:%X", static_cast<unsigned>(socket),
                  static_cast<unsigned>(last - b));
    m_flashapi_p->EvtLogPost(text);
  }

  uint32_t upper = last;
  for (uint32_t k = 0; k + 3 <= m_blk_bad_max && k + 1 < entries; ++k)
    if (map[k] == FfxBlockMapPage::FFX_MAP_FREE && map[k + 1] == FfxBlockMapPage::FFX_MAP_FREE) {
      map[k] = FfxBlockMapPage::FFX_MAP_BLOCK_MAP;
      map[k + 1] = FfxBlockMapPage::FFX_MAP_BLOCK_MAP;
      upper = last - k;
      break;
    }

  int64_t x = fromTop ? static_cast<int64_t>(last) : static_cast<int64_t>(upper) - 2;
  for (uint32_t i = 0; i < listed; ++i) {
    const uint32_t b = list[i].bad_blk;
    if (b >= reserve_first) continue;
    while (x >= static_cast<int64_t>(reserve_first) && map[last - x] != FfxBlockMapPage::FFX_MAP_FREE) --x;
    if (x < static_cast<int64_t>(reserve_first)) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "BlockMapGenerate found too many blocks!\n");
      return upper;
    }
    list[i].aux_word = static_cast<uint32_t>(x);
    map[last - x] = FfxBlockMapPage::FFX_MAP_REPLACEMENT_FLAG | b;
    --x;
  }
  return upper;
}
