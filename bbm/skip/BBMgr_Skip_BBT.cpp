#include "bbm/skip/BBMgr_Skip_BBT.h"

#include <cstring>

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip BBT";
const char _BBFileName[] = "..\\BBMgr_Skip_BBT.cpp";
const uint32_t _BBUniqueID = 0xF7;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_BBT::Construct;

const char kSpecialEndParam[] = "Special partition end block";
constexpr uint32_t kPageBufSlack = 100;
}  // namespace

bool BBMgr_Skip_BBT::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_BBT::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Skip_BBT>(p); }

BBMgr_Skip_BBT::BBMgr_Skip_BBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                               uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p,
                               uint8_t dev_word_bits, uint32_t die_avail_start, uint32_t die_img_start,
                               uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                               uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                 die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_special_end(static_cast<uint16_t>(dev_blocks)),
      m_table_p{nullptr, nullptr, nullptr, nullptr},
      m_page_buf_p{nullptr, nullptr, nullptr, nullptr},
      m_table_entries(0) {}

BBMgr_Skip_BBT::~BBMgr_Skip_BBT() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_table_p[s]) m_flashapi_p->MemFree(m_table_p[s]);
    if (m_page_buf_p[s]) m_flashapi_p->MemFree(m_page_buf_p[s]);
    m_table_p[s] = nullptr;
    m_page_buf_p[s] = nullptr;
  }
  dbgprintf("BBMgr_Skip: dtor\n");
}

void BBMgr_Skip_BBT::Initialize() {
  BBMgr_Skip::Initialize();
  // No room at all rather than a wrapped count when the maximum exceeds the
  // device.
  m_table_entries = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;

  uint32_t end = m_dev_blocks;
  if (!m_flashapi_p->SFValueGet(kSpecialEndParam, &end)) end = m_dev_blocks;
  m_special_end = static_cast<uint16_t>(end);
  for (uint32_t i = m_special_end; i < m_dev_blocks; ++i) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, i, 0);
  m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, 0, 1);
  m_flashapi_p->RangeUnitCommit();

  const uint32_t tableBytes = 2 * m_table_entries + 2;
  const uint32_t bufBytes = m_page_sz_bytes + kPageBufSlack;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_table_p[s]) m_table_p[s] = static_cast<uint16_t*>(ErasedMemTake(tableBytes));
    if (!m_table_p[s]) return;
    if (!m_page_buf_p[s]) m_page_buf_p[s] = static_cast<uint8_t*>(ErasedMemTake(bufBytes));
    if (!m_page_buf_p[s]) return;
  }
}

void* BBMgr_Skip_BBT::ErasedMemTake(uint32_t bytes) {
  void* p = m_flashapi_p->MemAlloc(bytes);
  if (!p) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the block translation tables");
    return nullptr;
  }
  std::memset(p, 0xFF, bytes);
  return p;
}

uint32_t BBMgr_Skip_BBT::NumBlocksProgGet() { return SkipBlocksGet(); }

uint32_t BBMgr_Skip_BBT::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_Skip_BBT::BadBlocksReadNotify() {
  const int result = BBMgr_Skip::BadBlocksReadNotify();
  for (uint16_t* table : m_table_p)
    if (!table) return result;  // not initialised: nothing to build
  for (uint32_t i = 0; i < m_table_entries; ++i) {
    uint32_t phys[MAX_SOCKET_NUM] = {i, i, i, i};
    BBMgr_Skip::BlockNumTranslate(i, phys, 0);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_table_p[s][i] = static_cast<uint16_t>(phys[s]);
  }
  return result;
}

void BBMgr_Skip_BBT::TablePageFill(int socket, uint32_t page, uint8_t* buf) const {
  const uint32_t perPage = m_mainarea_sz_bytes / 2;
  const uint32_t listed = m_num_bad_listed[socket];
  const uint32_t valid = m_table_entries > listed ? m_table_entries - listed : 0;
  const uint64_t first = static_cast<uint64_t>(page) * perPage;
  for (uint32_t j = 0; j < perPage && first + j < valid; ++j)
    StoreBE16(buf + 2 * j, m_table_p[socket][first + j]);
}

void BBMgr_Skip_BBT::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                 ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  if (block != 0) return;
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* buf = m_page_buf_p[s];
    if (!buf) {
      // Without Initialize there is no table to program.
      data[s] = nullptr;
      continue;
    }
    std::memset(buf, 0xFF, m_page_sz_bytes);
    TablePageFill(s, page, buf);
    data[s] = buf;
  }
}
