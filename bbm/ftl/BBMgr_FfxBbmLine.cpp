#include "bbm/ftl/BBMgr_FfxBbmLine.h"

#include <cstdio>
#include <cstring>

#include "algorithm/LM_Phapi.h"
#include "bbm/ftl/FfxBbmHeader.h"
#include "platform/ose.h"

namespace {
const char kNoMemoryText[] = "NO enough memory gotten\n";
const char kMaxAllowedName[] = "BB: max allowed";
const char kSerialName[] = "Serial Number";
}  // namespace

BBMgr_FfxBbmLine::BBMgr_FfxBbmLine(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                   uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                   FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                   uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                   uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_dwReserve(0),
      m_ReservedAreaBlocks(0),
      m_dwSerialNumber(0),
      m_dwHeaderSize(0),
      m_dwHeaderLogical(0),
      m_pHeaderBuf{},
      m_pPageBuf{},
      m_shape{24, 2, false, ""} {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    m_HeaderPhyBlock[s] = dev_blocks - 2;
    m_HeaderPhyBlockNext[s] = dev_blocks - 1;
  }
}

BBMgr_FfxBbmLine::~BBMgr_FfxBbmLine() {
  dbgprintf("%s", m_shape.dtor_line);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    heap_free(m_pHeaderBuf[s]);
    heap_free(m_pPageBuf[s]);
    m_pHeaderBuf[s] = m_pPageBuf[s] = nullptr;
  }
}

void BBMgr_FfxBbmLine::Initialize() {
  const uint32_t d = m_dev_blocks;
  uint32_t r = (d * m_shape.reserve_share) / 1024;
  uint32_t given = 0;
  if (m_flashapi_p->SFValueGet(kMaxAllowedName, &given) && given < d) r = given;
  // The header blocks come on top of the reserve; both must fit the device.
  if (static_cast<uint64_t>(r) + 2 > d) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Reserved area exceeds device size.");
    return;
  }
  m_dwReserve = r;
  m_blk_bad_max = r;
  m_ReservedAreaBlocks = r + 2;
  dbgprintf("m_blk_bad_max = 0x%X m_ReservedAreaBlocks = 0x%X\n", static_cast<unsigned>(m_blk_bad_max),
            static_cast<unsigned>(m_ReservedAreaBlocks));
  EarlyParamsRead();
  m_dwSerialNumber = 0;
  m_flashapi_p->SFValueGet(kSerialName, &m_dwSerialNumber);
  dbgprintf("Serial Number = 0x%X\n", static_cast<unsigned>(m_dwSerialNumber));

  BadBlockMgr::Initialize();

  if (m_img_blocks > d) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Image blks exceed device blks");
    return;
  }
  if (m_img_blocks < m_shape.header_back) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Image blks smaller than the header block.");
    return;
  }
  m_dwHeaderLogical = m_img_blocks - m_shape.header_back;
  m_dwHeaderSize = FfxBbmHeader::SizeGet(m_ReservedAreaBlocks);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pHeaderBuf[s]) m_pHeaderBuf[s] = static_cast<uint8_t*>(heap_alloc(m_dwHeaderSize + m_page_sz_bytes));
    if (!m_pPageBuf[s]) m_pPageBuf[s] = static_cast<uint8_t*>(heap_alloc(m_page_sz_bytes));
    if (!m_pHeaderBuf[s] || !m_pPageBuf[s]) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
      return;
    }
    std::memset(m_pHeaderBuf[s], 0xFF, m_dwHeaderSize + m_page_sz_bytes);
    std::memset(m_pPageBuf[s], 0xFF, m_page_sz_bytes);
  }

  char text[300];
  if (m_img_blocks < d) {
    std::snprintf(text, sizeof text,
                  "WARNNING!!!!Only #%d blocks had been supported by the algo while this chips has #%d blocks, Please "
                  "note the block#%dth within your data file have to be empty, otherwise this BBM CANNOT work "
                  "properly!\n",
                  static_cast<int>(m_img_blocks), static_cast<int>(d), static_cast<int>(m_dwHeaderLogical));
    m_flashapi_p->EvtLogPost(text);
  }
  const uint32_t first = d - m_ReservedAreaBlocks;
  std::snprintf(text, sizeof text,
                "Please note the blocks from #%d to #%d of data file will be truncated as this is bad block reserved "
                "area!\n",
                static_cast<int>(first), static_cast<int>(d - 1));
  m_flashapi_p->EvtLogPost(text);
  for (uint32_t h = first; h < d && h < m_img_blocks; ++h)
    if (h != m_dwHeaderLogical) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, h, 0);
  m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, m_dwHeaderLogical, 1);
  m_flashapi_p->RangeUnitCommit();
  m_flashapi_p->EvtLogPost("Please NOTE that LOAD FROM MASTER with this BBM might cannot work!\n");
}

int BBMgr_FfxBbmLine::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = logical;
  if (logical == m_dwHeaderLogical) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_HeaderPhyBlock[s];
    dbgprintf("HEADER was programmed to phical block for [0~3]: #%d, #%d, #%d, #%d\n", static_cast<int>(phys[0]),
              static_cast<int>(phys[1]), static_cast<int>(phys[2]), static_cast<int>(phys[3]));
    return 0;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_bad_blk_tbl[s]) continue;
    for (uint32_t i = 0; i < m_num_bad_listed[s]; ++i)
      if (m_bad_blk_tbl[s][i].bad_blk == logical) {
        phys[s] = m_bad_blk_tbl[s][i].aux_word;
        break;
      }
  }
  return 0;
}

uint32_t BBMgr_FfxBbmLine::NumBlocksProgGet() { return m_img_blocks; }

uint32_t BBMgr_FfxBbmLine::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_FfxBbmLine::HeaderPageIs(uint32_t block, uint32_t page) const {
  return block == m_dwHeaderLogical && m_mainarea_sz_bytes && page <= m_dwHeaderSize / m_mainarea_sz_bytes;
}

void BBMgr_FfxBbmLine::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                   ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  if (!HeaderPageIs(block, page) || !data[0]) return;
  const uint8_t* image = data[0];
  const uint32_t main = m_mainarea_sz_bytes;
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* buf = m_pPageBuf[s];
    std::memcpy(buf, image, m_page_sz_bytes);
    std::memcpy(buf, m_pHeaderBuf[s] + page * main, main);
    HeaderPageSpareComplete(buf, page);
    data[s] = buf;
  }
}

void BBMgr_FfxBbmLine::NewImageDataNotify() {}

uint32_t BBMgr_FfxBbmLine::GoodAtOrBelow(int s, uint32_t start, bool& moved) const {
  moved = false;
  uint32_t x = start;
  const BadBlkTable* list = m_bad_blk_tbl[s];
  const uint32_t n = list ? m_num_bad_listed[s] : 0;
  // The list is ascending: walking it downward passes a run of bad blocks
  // in one go.
  for (uint32_t i = n; i > 0 && x > 0; --i)
    if (list[i - 1].bad_blk == x) {
      --x;
      moved = true;
    }
  return x;
}

bool BBMgr_FfxBbmLine::SocketRefuse(int s, const char* text) {
  m_flashapi_p->EvtLogPost(text);
  return m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1) == 0;
}

void BBMgr_FfxBbmLine::ReplacementsAssign(int s) {
  BadBlkTable* list = m_bad_blk_tbl[s];
  const uint32_t n = list ? m_num_bad_listed[s] : 0;
  const uint32_t first = m_dev_blocks - m_ReservedAreaBlocks;
  const uint32_t h = m_HeaderPhyBlock[s], hn = m_HeaderPhyBlockNext[s];
  uint32_t x = m_dev_blocks;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t b = list[i].bad_blk;
    if (b >= first) {
      // Inside the reserve: out of the program range, its own entry.
      list[i].aux_word = b;
      continue;
    }
    --x;
    for (bool moved = true; moved && x > first;) {
      moved = false;
      if (x == h || x == hn) {
        --x;
        moved = true;
      }
      for (uint32_t j = 0; j < n && x > first; ++j)
        if (list[j].bad_blk == x) {
          --x;
          moved = true;
        }
    }
    list[i].aux_word = x;
  }
}

int BBMgr_FfxBbmLine::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  const uint32_t d = m_dev_blocks;
  const uint32_t floor = d - m_dwReserve;
  char text[100];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    bool moved = false;
    const uint32_t upper = GoodAtOrBelow(s, d - 1, moved);
    if (moved && upper <= floor) {
      std::snprintf(text, sizeof text, "FAILED to found m_HeaderPhyBlockNext at dut%d", s);
      if (SocketRefuse(s, text)) return 1;
    }
    const uint32_t lower = GoodAtOrBelow(s, upper - 1, moved);
    if (moved && lower < floor) {
      std::snprintf(text, sizeof text, "FAILED to found m_HeaderPhyBlock at dut%d", s);
      if (SocketRefuse(s, text)) return 1;
    }
    m_HeaderPhyBlock[s] = m_shape.header_upper ? upper : lower;
    m_HeaderPhyBlockNext[s] = m_shape.header_upper ? lower : upper;
    ReplacementsAssign(s);
  }
  return BMPBufferGenerate();
}

int BBMgr_FfxBbmLine::BMPBufferGenerate() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* buf = m_pHeaderBuf[s];
    if (!buf) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
      return 1;
    }
    std::memset(buf, 0xFF, m_dwHeaderSize);
    const FfxBbmHeader::Params p = {
        m_dev_blocks,     m_ReservedAreaBlocks, m_HeaderPhyBlock[s], m_HeaderPhyBlockNext[s],
        m_dwSerialNumber, m_pages_per_blk,      m_mainarea_sz_bytes};
    FfxBbmHeader::Build(buf, p, m_bad_blk_tbl[s], m_bad_blk_tbl[s] ? m_num_bad_listed[s] : 0);
    BBMgr_SwapEndian(buf, m_dwHeaderSize, nullptr, 0);
  }
  return 0;
}
