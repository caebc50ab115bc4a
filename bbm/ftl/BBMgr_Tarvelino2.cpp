#include "bbm/ftl/BBMgr_Tarvelino2.h"

#include <cstring>

#include "bbm/ecc/Hamming22Tools128.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Tarvelino2";
const char _BBFileName[] = "..\\BBMgr_Tarvelino2.cpp";
const uint32_t _BBUniqueID = 0x33;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Tarvelino2::Construct;

constexpr uint32_t kMgmtBlock2 = 65;  // the second copy of the management page
constexpr uint32_t kTailBlocks = 330;
constexpr uint32_t kGroupsBelowEnd = 1524;
// Group blocks kept in the work space, as offsets in the group.
constexpr uint32_t kGroupKept[6] = {0, 1, 2, 3, 68, 69};
// Table block -> code block, as indexes into kGroupKept.
constexpr uint32_t kGroupTables[3][2] = {{0, 2}, {1, 3}, {4, 5}};
const char kNoWorkSpace[] = "Work Space not large enough, check Database !!!";
const char kNoMemory[] = "No enough memory for the management pages";
}  // namespace

bool BBMgr_Tarvelino2::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Tarvelino2::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Tarvelino2>(p); }

BBMgr_Tarvelino2::BBMgr_Tarvelino2(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                   uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                   FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                   uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                   uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                 die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_dwGroups(0),
      m_dwGroupFirst(0),
      m_dwTailFirst(0),
      m_dwSharedFirst(0),
      m_dwSharedBlock(0),
      m_sets{},
      m_dwSets(0),
      m_dwGroupSet(0),
      m_dwSpecials(0),
      m_dwSpecialSet(0),
      m_dwWsBlocks(0),
      m_szDtorLine("BBMgr_Tarvelino2: dtor\n"),
      m_dwRegion{},
      m_dwPair{},
      m_dwGroupR{},
      m_pMgmtPage{},
      m_pWork(nullptr),
      m_dwBlockMain(0),
      m_dwBlockBytes(0) {}

BBMgr_Tarvelino2::~BBMgr_Tarvelino2() {
  for (uint8_t*& p : m_pMgmtPage) {
    if (p && m_flashapi_p) m_flashapi_p->MemFree(p);
    p = nullptr;
  }
  dbgprintf("%s", m_szDtorLine);
}

void BBMgr_Tarvelino2::GroupsPlace(uint32_t groups, uint32_t first, uint32_t set, uint32_t base) {
  m_dwGroups = groups;
  m_dwGroupFirst = first;
  m_dwGroupSet = set;
  for (uint32_t g = 0; g < groups; ++g) {
    WorkSpaceSet& w = m_sets[set + g];
    w.base = base + 30 * g;
    w.count = 6;
    for (uint32_t j = 0; j < 6; ++j) w.blocks[j] = first + GROUP_BLOCKS * g + kGroupKept[j];
  }
}

bool BBMgr_Tarvelino2::LayoutSet() {
  const uint32_t d = m_dev_blocks;
  // The groups and the tail must lie above the fixed regions.
  if (d < kGroupsBelowEnd + 513 + 1) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Device too small for the Tarvelino2 layout.");
    return false;
  }
  GroupsPlace(3, d - kGroupsBelowEnd, 0, 0);
  m_dwTailFirst = d - kTailBlocks;
  m_dwSharedFirst = 82;
  m_dwSharedBlock = 192;
  m_sets[3] = WorkSpaceSet{90, 2, {79, 80}};
  m_dwSets = 4;
  m_dwSpecialSet = 3;
  m_dwSpecials = 1;
  m_dwWsBlocks = 100;
  return true;
}

void BBMgr_Tarvelino2::Initialize() {
  m_dwBlockMain = m_mainarea_sz_bytes * m_pages_per_blk;
  m_dwBlockBytes = m_page_sz_bytes * m_pages_per_blk;
  for (uint8_t*& p : m_pMgmtPage) {
    if (!p) p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
    if (!p) {
      ErrorRaise(ERR_NO_MEMORY, __LINE__, __FILE__, kNoMemory);
      return;
    }
  }
  if (!LayoutSet()) return;

  void* base = nullptr;
  const uint32_t size = m_flashapi_p->WorkSpaceGet(&base);
  if (!base || static_cast<uint64_t>(size) < static_cast<uint64_t>(m_dwBlockBytes) * m_dwWsBlocks) {
    ErrorRaise(ERR_NO_MEMORY, __LINE__, __FILE__, kNoWorkSpace);
    return;
  }
  m_pWork = static_cast<uint8_t*>(base);
  // Image blocks into slot 0; what the image does not hold reads as erased.
  for (uint32_t set = 0; set < m_dwSets; ++set)
    for (uint32_t j = 0; j < m_sets[set].count; ++j) {
      uint8_t* dst = WsBlock(set, 0, j);
      std::memset(dst, 0xFF, m_dwBlockBytes);
      const uint64_t from = static_cast<uint64_t>(m_sets[set].blocks[j]) * m_dwBlockBytes;
      if (from > 0xFFFFFFFFu) {
        ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
        return;
      }
      uint8_t* buf = dst;
      m_flashapi_p->ImageBufGet(static_cast<uint32_t>(from), &buf, m_dwBlockBytes);
      if (buf && buf != dst) std::memmove(dst, buf, m_dwBlockBytes);
    }
  m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, kMgmtBlock2, 1);
  for (uint32_t l = m_dwSharedFirst; l < m_dwSharedBlock; ++l) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, l, 0);
  m_flashapi_p->RangeUnitCommit();
  BadBlockMgr::Initialize();
}

uint8_t* BBMgr_Tarvelino2::WsBlock(uint32_t set, uint32_t slot, uint32_t index) const {
  const WorkSpaceSet& w = m_sets[set];
  return m_pWork + static_cast<size_t>(w.base + w.count * slot + index) * m_dwBlockBytes;
}

bool BBMgr_Tarvelino2::BlockBad(int s, uint64_t block) const {
  const BadBlkTable* list = m_bad_blk_tbl[s];
  const uint32_t n = list ? m_num_bad_listed[s] : 0;
  for (uint32_t i = 0; i < n; ++i)
    if (list[i].bad_blk == block) return true;
  return false;
}

uint64_t BBMgr_Tarvelino2::FirstGood(int s, uint64_t x) const {
  while (BlockBad(s, x)) ++x;
  return x;
}

uint64_t BBMgr_Tarvelino2::GoodRun(int s, uint64_t x, uint32_t n) const {
  for (;;) {
    uint64_t highest = UINT64_MAX;
    for (uint64_t y = x; y < x + n; ++y)
      if (BlockBad(s, y)) highest = y;
    if (highest == UINT64_MAX) return x;
    x = highest + 1;
  }
}

uint64_t BBMgr_Tarvelino2::SkipRun(int s, uint32_t logical, uint32_t start, uint64_t most) {
  const uint64_t p = SkipWalk(s, logical, start);
  if (p >= m_dev_blocks) ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
  return p < most ? p : most;
}

uint64_t BBMgr_Tarvelino2::LowTranslate(int s, uint32_t l) {
  const uint32_t* r = m_dwRegion[s];
  if (l == 0) return SkipRun(s, 0, 0, m_dev_blocks);
  if (l <= 64) return SkipRun(s, l, 1, 64);
  if (l <= 78) return r[(l - 65) / 2] + (l - 65) % 2;
  if (l <= 81) return r[7] + (l - 79);
  if (l <= 192) return 192;
  if (l <= 448) return SkipRun(s, l, 193, 448);
  if (l <= 512) return SkipRun(s, l, 449, 512);
  return SkipRun(s, l, 513, m_dwGroupFirst - 1);
}

uint64_t BBMgr_Tarvelino2::Translate(int s, uint32_t l) {
  if (l < m_dwGroupFirst) return LowTranslate(s, l);
  if (l >= m_dwTailFirst) return SkipRun(s, l, m_dwTailFirst, m_dev_blocks - 1);
  const uint32_t g = (l - m_dwGroupFirst) / GROUP_BLOCKS;
  const uint32_t q = (l - m_dwGroupFirst) % GROUP_BLOCKS;
  const uint32_t gs = m_dwGroupFirst + GROUP_BLOCKS * g;
  const uint32_t* pair = m_dwPair[s][g];
  if (q < 2) return pair[0] + q;
  if (q < 4) return pair[1] + (q - 2);
  if (q < 68) return SkipRun(s, pair[1] + 2 + (q - 4), pair[1] + 2, gs + 67);
  return SkipRun(s, l, gs + 68, gs + 397);
}

int BBMgr_Tarvelino2::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (logical >= m_dev_blocks) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return 0;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint64_t p = Translate(s, logical);
    // A region pushed past the device by its bad blocks.
    if (p >= m_dev_blocks) ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    phys[s] = static_cast<uint32_t>(p);
  }
  return 0;
}

uint32_t BBMgr_Tarvelino2::NumBlocksProgGet() { return m_dev_blocks; }

uint32_t BBMgr_Tarvelino2::NumBlocksReadGet() { return m_dev_blocks; }

void BBMgr_Tarvelino2::EntryStore(int s, uint32_t k, uint64_t block) {
  const uint32_t at = k < 100 ? 10 + 4 * k : k < 200 ? 128 + 4 * (k - 100) : 256 + 4 * (k - 200);
  if (at + 4 > m_page_sz_bytes) return;
  StoreBE32(m_pMgmtPage[s] + at, static_cast<uint32_t>(block * m_dwBlockMain));
}

void BBMgr_Tarvelino2::FixedEntriesWrite(int s) {
  EntryStore(s, 1, 65);
  EntryStore(s, 19, 193);
  EntryStore(s, 21, 449);
  EntryStore(s, 23, 513);
  EntryStore(s, 24, m_dwTailFirst);
  EntryStore(s, 25, m_dev_blocks);
}

void BBMgr_Tarvelino2::RegionsFind(int s) {
  uint32_t* r = m_dwRegion[s];
  EntryStore(s, 0, FirstGood(s, 1));
  uint64_t from = 65;
  for (uint32_t i = 0; i < 7; ++i) {
    r[i] = static_cast<uint32_t>(GoodRun(s, from, 2));
    EntryStore(s, 2 + 2 * i, r[i]);
    EntryStore(s, 3 + 2 * i, r[i] + 2);
    from = r[i] + 2;
  }
  r[7] = static_cast<uint32_t>(GoodRun(s, from, 3));
  EntryStore(s, 16, r[7]);
  EntryStore(s, 17, r[7] + 3);
  EntryStore(s, 18, r[7] + 3);
  EntryStore(s, 20, FirstGood(s, 193));
  EntryStore(s, 22, FirstGood(s, 449));
}

uint64_t BBMgr_Tarvelino2::SpecialTarget(int s, uint32_t) const { return m_dwRegion[s][7] + 2; }

void BBMgr_Tarvelino2::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* page = m_pMgmtPage[s];
    if (!page) continue;
    std::memset(page, 0xFF, m_page_sz_bytes);
    std::memcpy(page, _BBSchemeName, NAME_BYTES);
    FixedEntriesWrite(s);
  }
  if (!m_pWork) return;
  for (uint32_t set = 0; set < m_dwSets; ++set)
    for (uint32_t k = 1; k <= MAX_SOCKET_NUM; ++k)
      for (uint32_t j = 0; j < m_sets[set].count; ++j)
        std::memcpy(WsBlock(set, k, j), WsBlock(set, 0, j), m_dwBlockBytes);
}

int BBMgr_Tarvelino2::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* page = m_pMgmtPage[s];
    if (!page) continue;
    RegionsFind(s);
    StoreBE32(page + 124, tools_calculate_ecc(page, 128));
    for (uint32_t g = 0; g < m_dwGroups; ++g) {
      const uint64_t gs = m_dwGroupFirst + static_cast<uint64_t>(GROUP_BLOCKS) * g;
      uint32_t* pair = m_dwPair[s][g];
      pair[0] = static_cast<uint32_t>(GoodRun(s, gs, 2));
      pair[1] = static_cast<uint32_t>(GoodRun(s, pair[0] + 2, 2));
      m_dwGroupR[s][g] = static_cast<uint32_t>(FirstGood(s, gs + 68));
      EntryStore(s, 100 + 6 * g, pair[0]);
      EntryStore(s, 101 + 6 * g, pair[1]);
      EntryStore(s, 102 + 6 * g, gs + 68);
      EntryStore(s, 103 + 6 * g, m_dwGroupR[s][g]);
      EntryStore(s, 104 + 6 * g, FirstGood(s, m_dwGroupR[s][g] + 1));
      EntryStore(s, 105 + 6 * g, gs + GROUP_BLOCKS);
    }
    StoreBE32(page + 252, tools_calculate_ecc(page + 128, 128));
    const BadBlkTable* list = m_bad_blk_tbl[s];
    for (uint32_t m = 0; list && m < m_num_bad_listed[s]; ++m) EntryStore(s, 200 + m, list[m].bad_blk);
  }
  if (m_pWork) {
    for (uint32_t g = 0; g < m_dwGroups; ++g)
      for (const auto& t : kGroupTables) TableRewrite(m_dwGroupSet + g, t[0], t[1], -1);
    for (uint32_t i = 0; i < m_dwSpecials; ++i) TableRewrite(m_dwSpecialSet + i, 0, 1, static_cast<int>(i));
  }
  return result;
}

void BBMgr_Tarvelino2::TableRewrite(uint32_t set, uint32_t index, uint32_t codes, int special) {
  const uint8_t* table = WsBlock(set, 0, index);
  for (uint32_t o = 0; o + 4 <= m_dwBlockBytes; o += 4) {
    const uint32_t w = LoadBE32(table + o);
    if (w == 0xFFFFFFFFu) continue;
    const uint32_t b = w / m_dwBlockMain;
    // Words that address no block of the device are no flash addresses.
    if (b >= m_dev_blocks) continue;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      const uint64_t target = special < 0 ? Translate(s, b) : SpecialTarget(s, static_cast<uint32_t>(special));
      if (target == b || target >= m_dev_blocks) continue;
      const uint32_t moved = static_cast<uint32_t>(w + (target - b) * m_dwBlockMain);
      StoreBE32(WsBlock(set, 1 + s, index) + o, moved);
      uint8_t bytes[4];
      StoreBE32(bytes, moved);
      StoreBE32(WsBlock(set, 1 + s, codes) + o, tools_calculate_ecc(bytes, 4));
    }
  }
}

void BBMgr_Tarvelino2::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                   ImagePageInfo& window) {
  if ((block == 0 || block == kMgmtBlock2) && page == 0) {
    mode = DATA_MODE_SCHEME;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pMgmtPage[s];
    return;
  }
  if (m_pWork && page < m_pages_per_blk)
    for (uint32_t set = 0; set < m_dwSets; ++set)
      for (uint32_t j = 0; j < m_sets[set].count; ++j)
        if (m_sets[set].blocks[j] == block) {
          mode = DATA_MODE_SCHEME;
          for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            data[s] = WsBlock(set, 1 + static_cast<uint32_t>(s), j) + static_cast<size_t>(page) * m_page_sz_bytes;
          return;
        }
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
}
