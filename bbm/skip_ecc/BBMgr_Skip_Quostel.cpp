#include "bbm/skip_ecc/BBMgr_Skip_Quostel.h"

#include <cstdio>
#include <cstring>

#include "bbm/ecc/Crc.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip Quostel";
const char _BBFileName[] = "..\\BBMgr_Skip_Quostel.cpp";
const uint32_t _BBUniqueID = 0x27;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_Quostel::Construct;

constexpr uint32_t kHeadMagic = 0xCEFAADBA;
constexpr uint32_t kTailMagic = 0xAFDEFECA;
constexpr uint32_t kTablePage = 15;
constexpr uint32_t kEarlyBlocks = 4;   // blocks 0 to 3
constexpr uint32_t kEarlyAllowed = 2;  // bad ones among them
}  // namespace

uint32_t BBMgr_Skip_Quostel::crctab[256];

bool BBMgr_Skip_Quostel::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_Quostel::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Skip_Quostel>(p); }

BBMgr_Skip_Quostel::BBMgr_Skip_Quostel(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                       uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                       FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                       uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                       uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_bb_hi{nullptr, nullptr, nullptr, nullptr},
      m_bb_lo{nullptr, nullptr, nullptr, nullptr},
      m_bb_list{nullptr, nullptr, nullptr, nullptr},
      m_head_magic(0),
      m_tail_magic(0),
      m_page_buf{nullptr, nullptr, nullptr, nullptr},
      m_bb_count{0, 0, 0, 0} {
  // The target's mark: spare byte 0 on 2048-word pages, byte 5 on others.
  m_bb_mark_offset = page_size == 2048 ? 0 : 5;
}

BBMgr_Skip_Quostel::~BBMgr_Skip_Quostel() {
  dbgprintf("BBMgr_Skip_Quostel: dtor\n");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    void* taken[] = {m_bb_hi[s], m_bb_lo[s], m_bb_list[s], m_page_buf[s]};
    for (void* p : taken)
      if (p) m_flashapi_p->MemFree(p);
    m_bb_hi[s] = m_bb_lo[s] = nullptr;
    m_bb_list[s] = nullptr;
    m_page_buf[s] = nullptr;
  }
}

void* BBMgr_Skip_Quostel::MemTake(uint32_t bytes) {
  void* p = m_flashapi_p ? m_flashapi_p->MemAlloc(bytes ? bytes : 1) : nullptr;
  if (!p) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the bad block table page");
  return p;
}

void BBMgr_Skip_Quostel::Initialize() {
  m_head_magic = kHeadMagic;
  m_tail_magic = kTailMagic;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_bb_hi[s] && !(m_bb_hi[s] = static_cast<uint8_t*>(MemTake(m_dev_blocks)))) return;
    if (!m_bb_lo[s] && !(m_bb_lo[s] = static_cast<uint8_t*>(MemTake(m_dev_blocks)))) return;
    if (!m_bb_list[s] && !(m_bb_list[s] = static_cast<uint32_t*>(MemTake(2 * m_dev_blocks)))) return;
    // The whole page, spare included, in bytes: a 16-bit bus has two per word.
    if (!m_page_buf[s] && !(m_page_buf[s] = static_cast<uint8_t*>(MemTake(m_page_sz_bytes)))) return;
    std::memset(m_page_buf[s], 0xFF, m_page_sz_bytes);
    std::memset(m_bb_list[s], 0xFF, 2 * m_dev_blocks);
    m_bb_count[s] = 0;
  }
  BadBlockMgr::Initialize();
}

int BBMgr_Skip_Quostel::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  SkipWalkAll(logical, phys, 0, false);
  return 0;
}

uint32_t BBMgr_Skip_Quostel::NumBlocksProgGet() { return SkipBlocksGet(); }

uint32_t BBMgr_Skip_Quostel::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_Skip_Quostel::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  MapBlocks();
  return result;
}

void BBMgr_Skip_Quostel::MapBlocks() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_bb_list[s] || !m_bad_blk_tbl[s]) continue;  // not initialised
    // The copies hold at most a word per two device blocks.
    const uint32_t room = m_dev_blocks / 2;
    const uint32_t n = m_num_bad_listed[s] < room ? m_num_bad_listed[s] : room;
    uint32_t early = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t b = m_bad_blk_tbl[s][i].bad_blk;
      m_bb_lo[s][i] = static_cast<uint8_t>(b);
      m_bb_hi[s][i] = static_cast<uint8_t>(b >> 8);
      m_bb_list[s][i] = b & 0xFFFF;
      if (b >= kEarlyBlocks || ++early <= kEarlyAllowed) continue;
      char text[64];
      std::snprintf(text, sizeof text, "Too many early bad blocks on Skt%d", s);
      m_flashapi_p->EvtLogPost(text);
      m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1);
    }
    m_bb_count[s] = n;
  }
}

void BBMgr_Skip_Quostel::crc32_init() { std::memcpy(crctab, Crc32MsbFirstTableGet(), sizeof crctab); }

uint32_t BBMgr_Skip_Quostel::calc_crc(const uint8_t* data, uint32_t length) { return Crc32RegisterForm(data, length); }

void BBMgr_Skip_Quostel::TablePageBuild(int socket) {
  uint8_t* page = m_page_buf[socket];
  const uint32_t mainBytes = m_mainarea_sz_bytes;
  std::memset(page, 0xFF, m_page_sz_bytes);
  // A list longer than the main area keeps the entries that fit, and says so.
  const uint32_t room = mainBytes >= 12 ? (mainBytes - 12) / 4 : 0;
  const uint32_t n = m_bb_count[socket] < room ? m_bb_count[socket] : room;
  if (mainBytes >= 12) {
    StoreBE32(page, m_head_magic);
    StoreLE32(page + 4, n);
    for (uint32_t i = 0; i < n; ++i) StoreLE32(page + 8 + 4 * i, m_bb_list[socket][i]);
    StoreBE32(page + 8 + 4 * n, m_tail_magic);
  }
  crc32_init();
  const uint32_t crc = calc_crc(page, mainBytes);
  const uint32_t at = mainBytes + (mainBytes == 2048 ? 1 : 0);
  if (at + 4 <= m_page_sz_bytes) StoreLE32(page + at, crc);
}

void BBMgr_Skip_Quostel::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                     ImagePageInfo& window) {
  if (block != 0 || page != kTablePage) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    return;
  }
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    data[s] = nullptr;  // without Initialize there is no table to program
    if (!m_page_buf[s] || !m_bb_list[s]) continue;
    TablePageBuild(s);
    data[s] = m_page_buf[s];
  }
}
