#include "bbm/mpf_table_ecc/BBMgr_MixedStyleMPF.h"

#include <cstdio>
#include <cstring>

#include "algorithm/LM_Phapi.h"
#include "bbm/ecc/Rs10Ecc4Sector.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/MtdStyleBbt.h"
#include "bbm/framework/TableReadBack.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Mixed style Multiple Partition";
const char _BBFileName[] = "..\\BBMgr_MixedStyleMPF.cpp";
const uint32_t _BBUniqueID = 0x9C;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_MixedStyleMPF::Construct;

const char kNoMemoryText[] = "Malloc is not successful.";
constexpr uint32_t kNoPadding = 0x80;
constexpr uint32_t kSignatureAt = 2;  // unit 0's spare
constexpr uint32_t kVersionAt = 0;    // unit 1's spare
constexpr uint32_t kCodeAt = 6;       // every unit's spare
constexpr size_t kTextMax = 200;

bool ImagePass(FlashProgAPI* api) {
  const uint32_t* op = api->CurrentOperationGet();
  return op && (op[0] == HOST_OP_PROGRAM || op[0] == HOST_OP_VERIFY);
}
}  // namespace

bool BBMgr_MixedStyleMPF::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_MixedStyleMPF::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_MixedStyleMPF>(p); }

BBMgr_MixedStyleMPF::BBMgr_MixedStyleMPF(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                         uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                         FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                         uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                         uint32_t dev_avail_max, uint32_t)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, 0),
      m_part_data_start{},
      m_part_start{},
      m_part_end{},
      m_part_length{},
      m_part_style{},
      m_part_max_bad{},
      m_bbt_page_buf{nullptr, nullptr, nullptr, nullptr},
      m_BBTablepages(0),
      m_BBTablepagesPerBlock(1),
      m_bbt_found_page{-1, -1, -1, -1},
      m_BadBlockInfo_p(nullptr),
      m_bbmark_location(0),
      m_bbmarkmask(0xFF00),
      m_bbmap_block(-1),
      m_swap_page_buf(nullptr),
      m_disturb_known(false),
      m_disturb(0) {
  dbgprintf("BBMgr_MixedStyleMPF: construct\n");
  for (uint32_t j = 0; j < MSP_PARTITIONS; ++j) {
    m_part_start[j] = m_part_end[j] = MSP_UNUSED;
    m_part_data_start[j] = -1;
  }
}

BBMgr_MixedStyleMPF::~BBMgr_MixedStyleMPF() {
  dbgprintf("BBMgr_MixedStyleMPF: dtor\n");
  if (!m_flashapi_p) return;
  for (uint8_t*& buf : m_bbt_page_buf) {
    if (buf) m_flashapi_p->MemFree(buf);
    buf = nullptr;
  }
  if (m_BadBlockInfo_p) m_flashapi_p->MemFree(m_BadBlockInfo_p);
  m_BadBlockInfo_p = nullptr;
  if (m_swap_page_buf) m_flashapi_p->MemFree(m_swap_page_buf);
  m_swap_page_buf = nullptr;
}

void* BBMgr_MixedStyleMPF::MemTake(uint32_t bytes) {
  void* p = m_flashapi_p->MemAlloc(bytes);
  if (!p) ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
  return p;
}

bool BBMgr_MixedStyleMPF::IsPartitionUsed(uint32_t j) const {
  return j < MSP_PARTITIONS && m_part_start[j] != MSP_UNUSED && m_part_length[j] != 0 && m_part_length[j] != MSP_UNUSED;
}

uint32_t BBMgr_MixedStyleMPF::NumBlocksProgGet() { return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks; }

uint32_t BBMgr_MixedStyleMPF::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_MixedStyleMPF::PartitionRead(uint32_t j, bool* no_padding) {
  FlashProgAPI& api = *m_flashapi_p;
  char name[40];
  const int n = static_cast<int>(j) + 1;
  std::snprintf(name, sizeof name, "QMP Partition %d Start", n);
  m_part_start[j] = MSP_UNUSED;
  api.SFValueGet(name, &m_part_start[j]);
  m_part_data_start[j] = m_part_start[j];
  std::snprintf(name, sizeof name, "QMP Partition %d End", n);
  m_part_end[j] = MSP_UNUSED;
  api.SFValueGet(name, &m_part_end[j]);
  std::snprintf(name, sizeof name, "QMP Partition %d Length", n);
  m_part_length[j] = 0;
  api.SFValueGet(name, &m_part_length[j]);
  uint32_t attribute = 0;
  std::snprintf(name, sizeof name, "QMP Partition %d Attribute", n);
  const bool attributeGiven = api.SFValueGet(name, &attribute);
  // A low byte of 0xFF or an upper half of 0xFFFF gives no value.
  const bool attrStyle = attributeGiven && (attribute & 0xFF) != 0xFF;
  const bool attrMax = attributeGiven && (attribute >> 16) != 0xFFFF;
  *no_padding = attrStyle && (attribute & kNoPadding) != 0;
  uint32_t style = MSP_UNUSED;
  std::snprintf(name, sizeof name, "QMP Partition %d Style", n);
  if (!api.SFValueGet(name, &style) || style == MSP_UNUSED) style = attrStyle ? (attribute & 0x7F) : STYLE_SKIP;
  m_part_style[j] = style;
  uint32_t maxBad = MSP_UNUSED;
  std::snprintf(name, sizeof name, "QMP Partition %d maxBB", n);
  if (!api.SFValueGet(name, &maxBad) || maxBad == MSP_UNUSED) {
    const uint32_t start = m_part_start[j];
    const uint32_t end = m_part_end[j];
    if (attrMax)
      maxBad = attribute >> 16;
    else if (style == STYLE_NONE)
      maxBad = end - start;
    else if (style == STYLE_MAP_NONE)
      maxBad = end == start ? 0 : end - start - 1;
    else
      maxBad = end - start - m_part_length[j] + 1;
  }
  m_part_max_bad[j] = maxBad;
}

int64_t BBMgr_MixedStyleMPF::PartitionBlockGet(uint32_t j, uint32_t blk) const {
  return int64_t{blk} + m_part_start[j] - m_part_data_start[j];
}

uint32_t BBMgr_MixedStyleMPF::FindPartition(uint32_t blk) const {
  for (uint32_t j = 0; j < MSP_PARTITIONS; ++j) {
    if (!IsPartitionUsed(j)) continue;
    // The partition's own block for blk: a lowered partition's first image
    // blocks lie below its Start but belong to it all the same.
    const int64_t p = PartitionBlockGet(j, blk);
    const int64_t start = m_part_start[j];
    const int64_t end = m_part_end[j];
    const int64_t length = m_part_length[j];
    if (p < start || p > end) continue;
    if (m_part_style[j] == STYLE_MAP_SKIP ? p > end - length : p < start + length) return j;
  }
  return MSP_NONE;
}

bool BBMgr_MixedStyleMPF::PartitionsCheck() {
  // Each partition's image blocks and its blocks: [lo, lo + Length) and
  // [Start, End]; none may overlap another's.
  int64_t lo[MSP_PARTITIONS] = {};
  for (uint32_t j = 0; j < MSP_PARTITIONS; ++j) {
    if (!IsPartitionUsed(j)) continue;
    const char* fault = nullptr;
    if (m_part_end[j] < m_part_start[j])
      fault = "Partition Start address exceeds end address.";
    else if (m_part_length[j] > m_part_end[j] - m_part_start[j] + 1)
      fault = "Partition length exceeds partition size.";
    else if (m_part_data_start[j] < 0)
      fault = "Partition Start Address is invalid value.";
    if (fault) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, fault);
      return false;
    }
    const int64_t first =
        m_part_style[j] == STYLE_MAP_SKIP ? int64_t{m_part_end[j]} - m_part_length[j] + 1 : int64_t{m_part_start[j]};
    lo[j] = first - m_part_start[j] + m_part_data_start[j];
    for (uint32_t k = 0; k < j; ++k) {
      if (!IsPartitionUsed(k)) continue;
      const bool blocks = m_part_start[j] <= m_part_end[k] && m_part_start[k] <= m_part_end[j];
      const bool image = lo[j] < lo[k] + m_part_length[k] && lo[k] < lo[j] + m_part_length[j];
      if (blocks || image) {
        ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition overlap.");
        return false;
      }
    }
  }
  return true;
}

void BBMgr_MixedStyleMPF::Initialize() {
  if (!m_flashapi_p) return;
  FlashProgAPI& api = *m_flashapi_p;
  dbgprintf("*******StdNand was built at %s*******************\n", __TIME__);
  BadBlockMgr::Initialize();
  m_bbmap_block = -1;
  if (m_page_size_bytes < UNIT_BYTES) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Page Size is not supported");
    return;
  }
  for (uint8_t*& buf : m_bbt_page_buf)
    if (!buf && !(buf = static_cast<uint8_t*>(MemTake(m_page_size_bytes)))) return;
  if (!m_swap_page_buf && !(m_swap_page_buf = static_cast<uint8_t*>(MemTake(m_page_size_bytes)))) return;

  bool noPadding[MSP_PARTITIONS] = {};
  for (uint32_t j = 0; j < MSP_PARTITIONS; ++j) PartitionRead(j, &noPadding[j]);
  for (uint32_t j = 0; j < MSP_PARTITIONS; ++j) {
    if (!IsPartitionUsed(j) || !noPadding[j]) continue;
    const int64_t unused = int64_t{m_part_end[j]} - m_part_start[j] - m_part_length[j] + 1;
    if (unused <= 0) continue;
    for (uint32_t k = 0; k < MSP_PARTITIONS; ++k)
      if (IsPartitionUsed(k) && m_part_start[k] > m_part_start[j]) m_part_data_start[k] -= unused;
  }

  char text[kTextMax];
  for (uint32_t j = 0; j < MSP_PARTITIONS; ++j) {
    if (!IsPartitionUsed(j)) continue;
    // A used partition needs its End on the device: the lookup bounds its
    // blocks by it.
    if (m_part_end[j] >= m_dev_blocks) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition End Address exceeds device size.");
      return;
    }
    std::snprintf(text, sizeof text,
                  "Partition#%d: start = 0x%X, end = 0x%X, length = 0x%X, (datafile start = #%d) %sstyle = 0x%X, "
                  "maxBB = #%d [IN BLOCK]\n",
                  static_cast<int>(j), static_cast<unsigned>(m_part_start[j]), static_cast<unsigned>(m_part_end[j]),
                  static_cast<unsigned>(m_part_length[j]), static_cast<int>(m_part_data_start[j]),
                  noPadding[j] ? "NO PADDING " : "", static_cast<unsigned>(m_part_style[j]),
                  static_cast<int>(m_part_max_bad[j]));
    api.EvtLogPost(text);
  }
  api.EvtLogPost("style: 0x00, None; 0x01, skip bb; 0x02, BB map skip; 0x03, BB map none; other, not supportted!\n");
  if (!PartitionsCheck()) return;

  const uint32_t blocks = NumBlocksProgGet();
  for (uint32_t b = 0; b < blocks; ++b) {
    const uint32_t j = FindPartition(b);
    if (j == MSP_NONE) {
      api.RangeUnitSelect(RANGE_PROGRAM, b, 0);
    } else if (m_part_style[j] == STYLE_MAP_SKIP || m_part_style[j] == STYLE_MAP_NONE) {
      m_bbmap_block = static_cast<int32_t>(b);
      dbgprintf("Found BBMAP block, setting program flag for block #%d\n", static_cast<int>(b));
      api.RangeUnitSelect(RANGE_PROGRAM, b, 1);
    }
  }
  api.RangeUnitCommit();

  if (!m_BadBlockInfo_p) m_BadBlockInfo_p = static_cast<uint8_t*>(api.MemAlloc(m_dev_blocks));
  if (!m_BadBlockInfo_p) {
    ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, "assert failed: m_BadBlockInfo_p");
    return;
  }
  std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
  m_bbmarkmask = 0xFF00;
  m_bbmark_location = UNIT_BYTES * (m_page_size_bytes / UNIT_BYTES) - 15;
  if (m_dev_word_size == 2)
    api.EvtLogPost(
        "Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping function under "
        "16bit mode.\n");
  const uint64_t perBlockBlocks = 4ull * m_mainarea_sz_bytes;
  m_BBTablepagesPerBlock = static_cast<uint32_t>((m_dev_blocks + perBlockBlocks - 1) / perBlockBlocks);
  if (m_BBTablepagesPerBlock > m_pages_per_blk) m_BBTablepagesPerBlock = m_pages_per_blk;
  const uint32_t map = MapPartitionGet();
  m_BBTablepages = map == MSP_NONE ? 0 : m_BBTablepagesPerBlock * m_part_length[map];
  dbgprintf("m_BBTablepagesPerBlock = #%d, m_BBTablepages = #%d\n", static_cast<int>(m_BBTablepagesPerBlock),
            static_cast<int>(m_BBTablepages));
  std::snprintf(text, sizeof text, "BB Mark Location = #%d, m_bbmarkmask = 0x%X\n",
                static_cast<int>((m_bbmark_location - m_mainarea_sz) / m_dev_word_size),
                static_cast<unsigned>(m_bbmarkmask));
  api.EvtLogPost(text);
}

uint32_t BBMgr_MixedStyleMPF::MapPartitionGet() const {
  for (uint32_t j = 0; j < MSP_PARTITIONS; ++j)
    if (IsPartitionUsed(j) && (m_part_style[j] == STYLE_MAP_SKIP || m_part_style[j] == STYLE_MAP_NONE)) return j;
  return MSP_NONE;
}

bool BBMgr_MixedStyleMPF::ExchangeNow() const {
  // Block 0 takes the map block's turn only when it has a turn of its own,
  // that is when it lies in a partition.
  return m_bbmap_block > 0 && ImagePass(m_flashapi_p) && FindPartition(0) != MSP_NONE;
}

int BBMgr_MixedStyleMPF::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (ExchangeNow()) {
    if (logical == 0)
      logical = static_cast<uint32_t>(m_bbmap_block);
    else if (logical == static_cast<uint32_t>(m_bbmap_block))
      logical = 0;
  }
  const uint32_t j = FindPartition(logical);
  if (j == MSP_NONE) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return 0;
  }
  const uint32_t p = static_cast<uint32_t>(PartitionBlockGet(j, logical));
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = p;
  switch (m_part_style[j]) {
    case STYLE_NONE:
    case STYLE_MAP_NONE:
      break;
    case STYLE_SKIP:
      BlockNumTranslate_Skip(p, phys, m_part_start[j]);
      break;
    case STYLE_MAP_SKIP:
      Skip_Rev(p, phys, m_part_end[j]);
      break;
    default:
      ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
      break;
  }
  return 0;
}

void BBMgr_MixedStyleMPF::Skip_Rev(uint32_t phys, uint32_t phys4[4], uint32_t end) {
  const uint16_t active = theLM_Phapi.ActiveDUTMaskGet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const BadBlkTable* list = m_bad_blk_tbl[s];
    uint32_t n = list ? m_num_bad_listed[s] : 0;
    if (n > m_blk_bad_max + 1) n = m_blk_bad_max + 1;
    int64_t c = phys;
    int64_t h = end;
    for (;;) {
      uint32_t k = 0;
      for (uint32_t i = 0; i < n; ++i)
        if (c <= list[i].bad_blk && list[i].bad_blk <= h) ++k;
      if (k == 0) break;
      h = c - 1;
      c -= k;
    }
    const bool outside = c < 0 || c >= m_dev_blocks;
    phys4[s] = outside ? 0xFFFFFFFFu : static_cast<uint32_t>(c);
    if (outside && (active >> s & 1)) {
      ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
      return;
    }
  }
}

void BBMgr_MixedStyleMPF::MapPageBuild(int s, uint8_t* buf, int64_t p, uint32_t page) {
  BBMgr_SwapEndian(buf, 0, nullptr, 0);
  std::memcpy(buf + UNIT_DATA_BYTES + kSignatureAt,
              p == int64_t{m_dev_blocks} - 1 ? MtdStyleBbt::m_main_pattern : MtdStyleBbt::m_mirror_pattern,
              MtdStyleBbt::BBT_PATTERN_BYTES);
  const BadBlkTable* list = m_bad_blk_tbl[s];
  uint32_t n = list ? m_num_bad_listed[s] : 0;
  if (n > m_blk_bad_max + 1) n = m_blk_bad_max + 1;
  const uint32_t units = m_page_size_bytes / UNIT_BYTES;
  for (uint32_t u = 0; u < units; ++u) {
    uint8_t* unit = buf + UNIT_BYTES * u;
    std::memset(unit, 0xFF, UNIT_DATA_BYTES);
    if (u == 1) unit[UNIT_DATA_BYTES + kVersionAt] = MtdStyleBbt::BBT_VERSION;
    const uint64_t first = uint64_t{page} * 4 * m_mainarea_sz_bytes + uint64_t{u} * UNIT_BLOCKS;
    if (m_dev_blocks >= first)
      for (uint32_t k = 0; k < n; ++k) {
        const uint32_t b = list[k].bad_blk;
        if (b < first || b >= first + UNIT_BLOCKS) continue;
        const uint32_t i = static_cast<uint32_t>(b - first);
        unit[i / 4] = static_cast<uint8_t>(unit[i / 4] & MtdStyleBbt::m_clear_mask[i % 4]);
      }
    Rs10Ecc4Parity(unit, UNIT_DATA_BYTES, unit + UNIT_DATA_BYTES + kCodeAt);
  }
  BBMgr_SwapEndian(buf, 0, nullptr, 0);
}

void BBMgr_MixedStyleMPF::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                      ImagePageInfo& window) {
  mode = DATA_MODE_IMAGE;
  if ((block == 0 || static_cast<int32_t>(block) == m_bbmap_block) && ExchangeNow() && m_swap_page_buf) {
    // The other block's image page in the exchanged turn.
    const uint32_t other = block == 0 ? static_cast<uint32_t>(m_bbmap_block) : 0;
    const uint64_t offset = (uint64_t{other} * m_pages_per_blk + page) * m_page_sz_bytes;
    uint8_t* buf = m_swap_page_buf;
    if (offset > 0xFFFFFFFFu || page >= m_pages_per_blk ||
        m_flashapi_p->ImageBufGet(static_cast<uint32_t>(offset), &buf, m_page_sz_bytes) != m_page_sz_bytes) {
      ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
      return;
    }
    block = other;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_swap_page_buf;
  } else {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
  }
  const uint32_t j = FindPartition(block);
  if (j == MSP_NONE) return;
  const int64_t p = PartitionBlockGet(j, block);
  const uint32_t style = m_part_style[j];
  if (style == STYLE_NONE || style == STYLE_MAP_NONE) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      const BadBlkTable* list = m_bad_blk_tbl[s];
      const uint32_t n =
          list ? (m_num_bad_listed[s] <= m_blk_bad_max + 1 ? m_num_bad_listed[s] : m_blk_bad_max + 1) : 0;
      for (uint32_t k = 0; k < n; ++k)
        if (list[k].bad_blk == p) {
          mode = DATA_MODE_SCHEME;
          data[s] = nullptr;
        }
    }
  }
  const bool mapPage = uint64_t{m_dev_blocks} >= uint64_t{page} * 4 * m_mainarea_sz_bytes;
  if ((style != STYLE_MAP_SKIP && style != STYLE_MAP_NONE) || !mapPage) return;
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!data[s] || !m_bbt_page_buf[s]) continue;
    std::memcpy(m_bbt_page_buf[s], data[s], m_page_size_bytes);
    MapPageBuild(s, m_bbt_page_buf[s], p, page);
    data[s] = m_bbt_page_buf[s];
  }
}

int BBMgr_MixedStyleMPF::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result) return result;
  char text[kTextMax];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t count[MSP_PARTITIONS] = {};
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? m_num_bad_listed[s] : 0;
    for (uint32_t k = 0; k < n; ++k)
      for (uint32_t j = 0; j < MSP_PARTITIONS; ++j)
        if (IsPartitionUsed(j) && m_part_start[j] <= list[k].bad_blk && list[k].bad_blk <= m_part_end[j]) {
          ++count[j];
          break;
        }
    for (uint32_t j = 0; j < MSP_PARTITIONS; ++j) {
      if (!IsPartitionUsed(j) || count[j] <= m_part_max_bad[j]) continue;
      std::snprintf(text, sizeof text,
                    "There are too many bad blocks(%d) in partition#%d on DUT%d, only #%d BB allowed\n",
                    static_cast<int>(count[j]), static_cast<int>(j), s, static_cast<int>(m_part_max_bad[j]));
      m_flashapi_p->EvtLogPost(text);
      if (m_flashapi_p->FailureReport(AlgorithmTypes::BB_READ, static_cast<uint8_t>(1u << s), 0, 1) == 0) return 1;
    }
  }
  return 0;
}

int BBMgr_MixedStyleMPF::BBMDisturbBlankCheck() {
  if (!m_disturb_known) {
    m_disturb = 0;
    for (uint32_t j = 0; j < MSP_PARTITIONS; ++j)
      if (IsPartitionUsed(j) && (m_part_style[j] == STYLE_NONE || m_part_style[j] == STYLE_MAP_NONE)) m_disturb = 1;
    m_disturb_known = true;
  }
  return m_disturb;
}

int BBMgr_MixedStyleMPF::BB_QueryStyle() { return MapPartitionGet() == MSP_NONE ? BBMARK_DEFAULT : BBMARK_TABLE; }

int BBMgr_MixedStyleMPF::BB_InitialHandleBBMark() {
  for (int32_t& f : m_bbt_found_page) f = -1;
  if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
  return 1;
}

int BBMgr_MixedStyleMPF::BB_TableGetNumPages() { return static_cast<int>(m_BBTablepages); }

int BBMgr_MixedStyleMPF::BB_TableQueryPage(int index, int& block, int& page) {
  if (index < 0 || static_cast<uint32_t>(index) >= m_BBTablepages || m_BBTablepagesPerBlock == 0) return 0;
  const uint32_t j = MapPartitionGet();
  if (j == MSP_NONE) return 0;
  const uint32_t q = static_cast<uint32_t>(index);
  const uint32_t a = q / m_BBTablepagesPerBlock;
  const int64_t b = m_part_style[j] == STYLE_MAP_NONE
                        ? int64_t{m_part_start[j]} + a
                        : int64_t{m_part_end[j]} - m_BBTablepages / m_BBTablepagesPerBlock + a + 1;
  if (b < 0 || b >= m_dev_blocks) return 0;
  block = static_cast<int>(b);
  page = static_cast<int>(q % m_BBTablepagesPerBlock);
  dbgprintf("BBMgr_MixedStyleMPF::BB_TableQueryPage check blk#%d, page#%d(0 based)\n", block, page);
  return 1;
}

int BBMgr_MixedStyleMPF::BB_TableAnalyzeResult(int index, uint16_t* pages[4]) {
  if (index < 0 || static_cast<uint32_t>(index) >= m_BBTablepages || !m_BadBlockInfo_p) return 0;
  const uint32_t r = static_cast<uint32_t>(index) % m_BBTablepagesPerBlock;
  const uint16_t active = theLM_Phapi.ActiveDUTMaskGet();
  const uint32_t units = m_page_size_bytes / UNIT_BYTES;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* buf = m_bbt_page_buf[s];
    if (!(active >> s & 1) || !pages[s] || !buf) continue;
    std::memset(buf, 0xFF, m_page_sz_bytes);
    // The read words by value: an 8-bit device's byte is each word's low half.
    TableReadWordsToBytes(buf, pages[s], m_page_size + m_spare_sz, m_dev_word_size * 8);
    BBMgr_SwapEndian(buf, 0, nullptr, 0);
    // The writer signs unit 0 only; every unit read must carry its code.
    if (MtdStyleBbt::CopyRecognise(buf + UNIT_DATA_BYTES + kSignatureAt) == MtdStyleBbt::BBT_NONE) {
      dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult signature check error\n");
      continue;
    }
    bool valid = true;
    for (uint32_t u = 0; u < units && valid; ++u) {
      const uint64_t first = uint64_t{r} * 4 * m_mainarea_sz_bytes + uint64_t{u} * UNIT_BLOCKS;
      if (m_dev_blocks < first) break;
      const uint8_t* unit = buf + UNIT_BYTES * u;
      uint8_t code[RS10_ECC4_BYTES];
      Rs10Ecc4Parity(unit, UNIT_DATA_BYTES, code);
      if (std::memcmp(code, unit + UNIT_DATA_BYTES + kCodeAt, RS10_ECC4_BYTES) != 0) {
        dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult ECC check error\n");
        valid = false;
        break;
      }
      for (uint32_t i = 0; i < UNIT_DATA_BYTES; ++i) {
        if (unit[i] == 0xFF) continue;
        for (uint32_t k = 0; k < 4; ++k) {
          if ((unit[i] >> (2 * k) & 3) == 3) continue;  // 00, 01 and 10 all read as bad
          const uint64_t b = first + 4 * i + k;
          if (b < m_dev_blocks) m_BadBlockInfo_p[b] = static_cast<uint8_t>(m_BadBlockInfo_p[b] | 1u << s);
        }
      }
      if (static_cast<int32_t>(r) > m_bbt_found_page[s]) m_bbt_found_page[s] = static_cast<int32_t>(r);
    }
  }
  return 1;
}

bool BBMgr_MixedStyleMPF::BB_GetBadBlockInfo(uint8_t* info) {
  if (!info || !m_BadBlockInfo_p) return false;
  const uint16_t active = theLM_Phapi.ActiveDUTMaskGet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    if (active >> s & 1 && m_bbt_found_page[s] < static_cast<int32_t>(m_BBTablepagesPerBlock) - 1) return false;
  std::memcpy(info, m_BadBlockInfo_p, m_dev_blocks);
  return true;
}
