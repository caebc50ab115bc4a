#include "bbm/skip_ecc/BBMgr_ModeTableSkip.h"

#include <cstring>

#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
constexpr uint32_t kTextBytes = 13;
constexpr uint32_t kCountAt = 16;
}  // namespace

const char* const BBMgr_ModeTableSkip::m_spec_func_offset = "device blocks offset";

BBMgr_ModeTableSkip::BBMgr_ModeTableSkip(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                         uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                         FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                         uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                         uint32_t dev_avail_max, uint32_t bb_mark_offset, const TableLayout& layout)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                 die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_table_page{nullptr, nullptr, nullptr, nullptr},
      m_blk_offset(0),
      m_layout(layout) {}

BBMgr_ModeTableSkip::~BBMgr_ModeTableSkip() {
  for (uint8_t*& page : m_table_page) {
    heap_free(page);
    page = nullptr;
  }
}

void BBMgr_ModeTableSkip::Initialize() {
  BBMgr_Skip::Initialize();
  for (uint8_t*& page : m_table_page) {
    if (page) continue;
    page = static_cast<uint8_t*>(heap_alloc(m_page_sz_bytes));
    if (!page) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the bad block table pages");
      return;
    }
    std::memset(page, 0xFF, m_page_sz_bytes);
  }
  uint32_t offset = m_blk_offset;
  if (m_flashapi_p && m_flashapi_p->SFValueGet(m_spec_func_offset, &offset)) m_blk_offset = offset;
  if (m_layout.select_table_block && m_flashapi_p && NumBlocksProgGet() > 0) {
    const uint32_t last = NumBlocksProgGet() - 1;
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, last, 1);
    m_flashapi_p->RangeUnitSelect(RANGE_ERASE, last, 1);
    m_flashapi_p->RangeUnitCommit();
  }
}

uint32_t BBMgr_ModeTableSkip::NumBlocksReadGet() {
  // The image starts F + 1 blocks up and every socket must find room for it
  // after its bad blocks: an offset that leaves no room gives no blocks
  // rather than a wrapped count.
  const uint64_t kept = static_cast<uint64_t>(m_blk_offset) + 1 + m_blk_bad_max;
  if (kept >= m_dev_blocks) return 0;
  const uint32_t fit = m_dev_blocks - static_cast<uint32_t>(kept);
  return m_img_blocks < fit ? m_img_blocks : fit;
}

uint32_t BBMgr_ModeTableSkip::NumBlocksProgGet() { return NumBlocksReadGet() + (m_blk_offset == 0 ? 1 : 0); }

int BBMgr_ModeTableSkip::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (m_blk_offset == 0 && logical + 1 == NumBlocksProgGet())
    BBMgr_Skip::BlockNumTranslate(0, phys, 0);
  else
    BBMgr_Skip::BlockNumTranslate(logical + m_blk_offset + 1, phys, 0);
  return 0;
}

int BBMgr_ModeTableSkip::BadBlocksReadNotify() {
  const int result = BBMgr_Skip::BadBlocksReadNotify();
  if (result != 0) return result;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) TablePageBuild(s);
  return 0;
}

void BBMgr_ModeTableSkip::TablePageBuild(int socket) {
  uint8_t* page = m_table_page[socket];
  if (!page) return;  // not initialised: nothing to build
  std::memset(page, 0xFF, m_page_sz_bytes);
  std::memcpy(page, m_layout.text, kTextBytes);
  page[kTextBytes] = 0x00;
  const uint32_t n = m_num_bad_listed[socket];
  if (m_layout.count_bytes == 1)
    page[kCountAt] = static_cast<uint8_t>(n + 1);
  else
    StoreLE16(page + kCountAt, static_cast<uint16_t>(n + 1));
  for (uint32_t i = kCountAt + m_layout.count_bytes; i < m_layout.list_first; ++i) page[i] = 0x00;
  // A list longer than the page keeps the entries that fit.
  uint32_t at = m_layout.list_first;
  for (uint32_t i = 0; i < n && at + 2 <= m_page_sz_bytes; ++i, at += 2)
    StoreLE16(page + at, static_cast<uint16_t>(m_bad_blk_tbl[socket][i].bad_blk));
}

void BBMgr_ModeTableSkip::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                      ImagePageInfo& window) {
  const uint32_t blocks = NumBlocksProgGet();
  if (block >= blocks || page >= m_pages_per_blk) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return;
  }
  if (m_blk_offset == 0 && block + 1 == blocks) {
    mode = DATA_MODE_SCHEME;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_table_page[s];
    return;
  }
  BBMgr_Skip::PageDataGet(block, page, mode, data, window);
}
