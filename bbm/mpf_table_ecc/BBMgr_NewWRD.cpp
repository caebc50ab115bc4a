#include "bbm/mpf_table_ecc/BBMgr_NewWRD.h"

#include <cstdio>
#include <cstring>

#include "algorithm/LM_Phapi.h"
#include "bbm/ecc/Hamming3ByteMordale.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/MtdStyleBbt.h"
#include "bbm/partition_skip/PartitionSkipMap.h"
#include "bbm/framework/TableReadBack.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "NewWRD MP With BBT";
const char _BBFileName[] = "..\\BBMgr_NewWRD.cpp";
const uint32_t _BBUniqueID = 0x139;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_NewWRD::Construct;

const char kNoMemoryText[] = "No Enough memory allocated\n";
const char kNotEnoughText[] = "Not enough blocks in partition %d on SKT %d \n";
const char kSixteenBitText[] = "16 bit width is not supported!";
constexpr uint32_t kBottomUp = 0xFFFFFFFFu;
constexpr uint32_t kRecordAt = 8;  // after the main bytes
constexpr uint32_t kVersionAt = 12;
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kSlotBytes = 16;
constexpr uint32_t kSlotCodeAt = 2;
constexpr uint8_t kBadField = 2;  // binary 10
const uint8_t kClearLow[4] = {0xFE, 0xFB, 0xEF, 0xBF};
constexpr size_t kTextMax = 100;

int Dut(int s) { return static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<uint32_t>(s) + 1)); }
}  // namespace

bool BBMgr_NewWRD::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_NewWRD::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_NewWRD>(p); }

BBMgr_NewWRD::BBMgr_NewWRD(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                           uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                           uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                           uint32_t die_img_end, uint32_t dev_avail_max, uint32_t)
    : BBMgr_QualcommPartitions(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                               dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end,
                               dev_avail_max, 0),
      m_part_attribute{},
      m_bbt_version(0),
      m_bbt_page_buf{nullptr, nullptr, nullptr, nullptr},
      m_bbt_found(0),
      m_bbt_bad_info(nullptr),
      m_bbt_read_buf{nullptr, nullptr, nullptr, nullptr},
      m_data_block_bits(nullptr) {
  for (uint32_t p = 0; p < QMP_PARTITIONS; ++p)
    std::snprintf(m_sf_attribute_name[p], sizeof m_sf_attribute_name[p], "QMP Partition %d Attribute",
                  static_cast<int>(p) + 1);
}

// The maps go with the base.
BBMgr_NewWRD::~BBMgr_NewWRD() {
  if (!m_flashapi_p) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_bbt_page_buf[s]) m_flashapi_p->MemFree(m_bbt_page_buf[s]);
    if (m_bbt_read_buf[s]) m_flashapi_p->MemFree(m_bbt_read_buf[s]);
    m_bbt_page_buf[s] = m_bbt_read_buf[s] = nullptr;
  }
  if (m_bbt_bad_info) m_flashapi_p->MemFree(m_bbt_bad_info);
  if (m_data_block_bits) m_flashapi_p->MemFree(m_data_block_bits);
  m_bbt_bad_info = m_data_block_bits = nullptr;
}

int64_t BBMgr_NewWRD::DataFirstGet(uint32_t k) const {
  return m_part_attribute[k] == kBottomUp ? int64_t{m_part_start[k]}
                                          : int64_t{m_part_end[k]} - int64_t{m_part_length[k]} + 1;
}

int64_t BBMgr_NewWRD::DataLastGet(uint32_t k) const {
  return m_part_attribute[k] == kBottomUp ? int64_t{m_part_start[k]} + int64_t{m_part_length[k]} - 1
                                          : int64_t{m_part_end[k]};
}

void BBMgr_NewWRD::RangeRemove(int64_t first, int64_t last) {
  if (first < 0) first = 0;
  if (last > static_cast<int64_t>(m_dev_blocks) - 1) last = static_cast<int64_t>(m_dev_blocks) - 1;
  for (int64_t b = last; b >= first; --b) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, static_cast<uint32_t>(b), 0);
}

bool BBMgr_NewWRD::SixteenBitRefused() {
  if (m_dev_word_size != 2) return false;
  dbgprintf("16 bit width is not supported in BBMgr_NewWRD at this version!!!");
  ErrorRaise(ERR_ALG, __LINE__, __FILE__, kSixteenBitText);
  return true;
}

void BBMgr_NewWRD::Initialize() {
  if (!m_flashapi_p) return;
  BBMgr_Qualcomm::Initialize();
  for (uint32_t p = 0; p < QMP_PARTITIONS; ++p) {
    SFValueGetPrivate(m_sf_start_name[p], &m_part_start[p], __LINE__, __FILE__);
    SFValueGetPrivate(m_sf_end_name[p], &m_part_end[p], __LINE__, __FILE__);
    SFValueGetPrivate(m_sf_length_name[p], &m_part_length[p], __LINE__, __FILE__);
    SFValueGetPrivate(m_sf_attribute_name[p], &m_part_attribute[p], __LINE__, __FILE__);
  }
  SFValueGetPrivate("Version Number", &m_bbt_version, __LINE__, __FILE__);
  for (uint32_t p = 0; p < QMP_PARTITIONS; ++p) {
    m_part_size[p] = m_part_end[p] - m_part_start[p] + 1;
    if (m_part_end[p] != QMP_UNUSED && m_part_end[p] >= m_dev_blocks) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition End Address exceeds device size.");
      return;
    }
  }

  PartitionSpansCheck();
  // Used partitions from the first on, their data areas in ascending order:
  // the gaps between them are what leaves the range.
  for (uint32_t k = 1; k < QMP_PARTITIONS; ++k) {
    if (!IsPartitionUsed(k)) continue;
    if (!IsPartitionUsed(k - 1) || DataFirstGet(k) <= DataLastGet(k - 1)) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition Start Address is invalid value.");
      return;
    }
  }
  // The blocks between the partitions' data leave the program range.
  const int64_t top = static_cast<int64_t>(m_dev_blocks) - 1;
  for (uint32_t k = QMP_PARTITIONS; k-- > 0;) {
    const bool used = IsPartitionUsed(k);
    const bool below = k > 0 && IsPartitionUsed(k - 1);
    m_dwPad[k] = 0;
    if (used && k == QMP_PARTITIONS - 1) RangeRemove(DataLastGet(k) + 1, top);
    if (used && k > 0 && below) {
      const int64_t gap = DataFirstGet(k) - (DataLastGet(k - 1) + 1);
      m_dwPad[k] = gap > 0 ? static_cast<uint32_t>(gap) : 0;
      RangeRemove(DataLastGet(k - 1) + 1, DataFirstGet(k) - 1);
    } else if (used && k == 0) {
      m_dwPad[0] = DataFirstGet(0) > 0 ? static_cast<uint32_t>(DataFirstGet(0)) : 0;
      RangeRemove(0, DataFirstGet(0) - 1);
    } else if (!used && below) {
      const int64_t gap = static_cast<int64_t>(m_dev_blocks) - (DataLastGet(k - 1) + 1);
      m_dwPad[k] = gap > 0 ? static_cast<uint32_t>(gap) : 0;
      RangeRemove(DataLastGet(k - 1) + 1, top);
    }
    m_flashapi_p->RangeUnitCommit();
  }

  if (!m_bbt_bad_info && !(m_bbt_bad_info = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_dev_blocks)))) {
    ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, "assert failed: m_BadBlockInfo_p");
    return;
  }
  std::memset(m_bbt_bad_info, 0, m_dev_blocks);
  uint8_t** bufs[2] = {m_bbt_page_buf, m_bbt_read_buf};
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_dwBlockMap[s]) m_dwBlockMap[s] = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(m_dev_blocks * 4));
    for (uint8_t** b : bufs)
      if (!b[s]) b[s] = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
    if (!m_dwBlockMap[s] || !m_bbt_page_buf[s] || !m_bbt_read_buf[s]) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
      return;
    }
  }
  if (!m_data_block_bits && !(m_data_block_bits = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_dev_blocks / 8 + 1)))) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
    return;
  }
  const uint32_t main = MainBytesGet();
  // The record and the codes of every sector must also fit the spare area.
  const bool known = main == 512 || main == 2048 || main == 4096 || main == 8192;
  if (!known || main + kSlotBytes * (main / kSectorBytes - 1) + kSlotCodeAt + 3 > m_page_sz_bytes ||
      main + kVersionAt >= m_page_sz_bytes) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Page Size is not supported");
    return;
  }
}

void BBMgr_NewWRD::TableBlocksPlace(int s) {
  uint32_t* map = m_dwBlockMap[s];
  const uint32_t main = m_dev_blocks - 1, mirror = m_dev_blocks - 2;
  // Every block that holds another logical block's data on this socket.
  std::memset(m_data_block_bits, 0, m_dev_blocks / 8 + 1);
  for (uint32_t p = 0; p < QMP_PARTITIONS; ++p) {
    if (!IsPartitionUsed(p)) continue;
    const int64_t first = DataFirstGet(p) > 0 ? DataFirstGet(p) : 0;
    const int64_t last = DataLastGet(p) < int64_t{m_dev_blocks} - 1 ? DataLastGet(p) : int64_t{m_dev_blocks} - 1;
    for (int64_t l = first; l <= last; ++l) {
      if (l == main || l == mirror) continue;
      const uint32_t phys = map[l];
      if (phys < m_dev_blocks) m_data_block_bits[phys / 8] |= static_cast<uint8_t>(1u << (phys % 8));
    }
  }
  const BadBlkTable* list = m_bad_blk_tbl[s];
  uint32_t k = ListedCountGet(s);
  uint32_t found[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
  uint32_t n = 0;
  for (uint32_t c = m_dev_blocks; c-- > 0 && n < 2;) {
    while (k > 0 && list[k - 1].bad_blk > c) --k;
    if ((k > 0 && list[k - 1].bad_blk == c) || (m_data_block_bits[c / 8] >> (c % 8) & 1)) continue;
    found[n++] = c;
  }
  map[main] = found[0];
  map[mirror] = found[1];
  if (n == 2) return;
  char text[kTextMax];
  std::snprintf(text, sizeof text, "No block for the bad block table on SKT %d \n", Dut(s));
  m_flashapi_p->EvtLogPost(text);
  m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1);
}

void BBMgr_NewWRD::MapBlocks() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_dwBlockMap[s];
    if (!map || !m_data_block_bits) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
      return;
    }
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = 0xFFFFFFFFu;
    for (uint32_t& bad : m_part_bad[s]) bad = 0;
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = ListedCountGet(s);
    for (uint32_t j = 0; j < QMP_PARTITIONS; ++j) {
      if (!IsPartitionUsed(j)) continue;
      const uint32_t start = m_part_start[j], end = m_part_end[j];
      m_part_bad[s][j] = PartitionBadCount(list, n, start, end);
      if (m_part_bad[s][j] > m_part_size[j] - m_part_length[j]) PartitionShortReport(s, j, kNotEnoughText);
      const bool bottomUp = m_part_attribute[j] == kBottomUp;
      const char* fault = nullptr;
      if (bottomUp && end >= m_dev_blocks) fault = "assert failed: endBlock < m_dev_blocks";
      if (bottomUp && static_cast<int32_t>(start) < 0) fault = fault ? fault : "assert failed: logBlock >= 0";
      if (!bottomUp && static_cast<int32_t>(start) < 0) fault = "assert failed: startBlock >= 0";
      if (!bottomUp && end >= m_dev_blocks) fault = fault ? fault : "assert failed: logBlock < m_dev_blocks";
      if (fault) {
        ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, fault);
        return;
      }
      if (bottomUp)
        ::PartitionSkipMap(map, list, n, start, end, start);
      else
        PartitionSkipMapDown(map, list, n, start, end, 0);
    }
    TableBlocksPlace(s);
  }
}

void BBMgr_NewWRD::CreateBBT() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* buf = m_bbt_page_buf[s];
    if (!buf) continue;
    std::memset(buf, 0xFF, m_page_sz_bytes);
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = ListedCountGet(s);
    for (uint32_t k = 0; k < n; ++k) {
      if (SixteenBitRefused()) return;
      const uint32_t b = list[k].bad_blk;
      // The map has room in the main area only.
      if (b < m_dev_blocks && b / 4 < MainBytesGet()) buf[b / 4] &= kClearLow[b % 4];
    }
  }
}

int BBMgr_NewWRD::BadBlocksReadNotify() {
  const int r = BadBlockMgr::BadBlocksReadNotify();
  if (r) return r;
  MapBlocks();
  CreateBBT();
  return r;
}

void BBMgr_NewWRD::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                               ImagePageInfo& window) {
  if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return;
  }
  mode = DATA_MODE_IMAGE;
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  mode = DATA_MODE_IMAGE;
  if (block != m_dev_blocks - 1 && block != m_dev_blocks - 2) return;
  if (page != 0) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
    return;
  }
  mode = DATA_MODE_SCHEME;
  const uint32_t main = MainBytesGet();
  const uint16_t active = theLM_Phapi.ActiveDUTMaskGet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* buf = m_bbt_page_buf[s];
    if (!(active >> s & 1) || !buf) continue;
    std::memcpy(buf + main + kRecordAt,
                block == m_dev_blocks - 1 ? MtdStyleBbt::m_main_pattern : MtdStyleBbt::m_mirror_pattern,
                MtdStyleBbt::BBT_PATTERN_BYTES);
    buf[main + kVersionAt] = static_cast<uint8_t>(m_bbt_version);
    for (uint32_t k = 0; k < main / kSectorBytes; ++k) {
      if (SixteenBitRefused()) return;
      uint8_t copy[kSectorBytes];
      BBMgr_SwapEndian(buf + kSectorBytes * k, kSectorBytes, copy, 32);
      uint8_t code[3];
      ECC_Mordale_3BYTE(copy, kSectorBytes, code);
      uint8_t* at = buf + main + kSlotBytes * k + kSlotCodeAt;
      at[0] = code[1];
      at[1] = code[0];
      at[2] = code[2];
    }
    data[s] = buf;
  }
}

void BBMgr_NewWRD::PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) {
  uint8_t* pages[4] = {nullptr, nullptr, nullptr, nullptr};
  DATA_MODE_E mode = DATA_MODE_IMAGE;
  BadBlockMgr::PageDataGet(block, page, mode, pages, window);
  data = pages[0];
}

int BBMgr_NewWRD::GetNumBlocksPreProg() { return 2; }

uint32_t BBMgr_NewWRD::GetPreProgBlock(uint32_t index, uint32_t phys[4]) {
  if (index > 1) return 0xFFFFFFFFu;
  const uint32_t g = m_dev_blocks - 1 - index;
  BlockNumTranslate(g, phys);
  char text[kTextMax];
  std::snprintf(text, sizeof text, "PreProgram (BB-table) Block # %d ", static_cast<int>(g));
  m_flashapi_p->EvtLogPost(text);
  return g;
}

int BBMgr_NewWRD::BB_QueryStyle() { return BBMARK_TABLE; }

int BBMgr_NewWRD::BB_InitialHandleBBMark() {
  m_bbt_found = 0;
  if (m_bbt_bad_info) std::memset(m_bbt_bad_info, 0, m_dev_blocks);
  return 1;
}

// No more pages than the device has blocks, whatever the maximum.
int BBMgr_NewWRD::BB_TableGetNumPages() {
  return static_cast<int>(m_blk_bad_max < m_dev_blocks ? m_blk_bad_max : m_dev_blocks);
}

int BBMgr_NewWRD::BB_TableQueryPage(int index, int& block, int& page) {
  if (index < 0 || index >= BB_TableGetNumPages()) return 0;
  block = static_cast<int>(m_dev_blocks) - 1 - index;
  page = 0;
  return 1;
}

int BBMgr_NewWRD::BB_TableAnalyzeResult(int index, uint16_t* pages[4]) {
  if (!m_flashapi_p || index < 0 || index >= BB_TableGetNumPages()) return 0;
  const uint32_t main = MainBytesGet();
  const uint16_t active = theLM_Phapi.ActiveDUTMaskGet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* buf = m_bbt_read_buf[s];
    if (!(active >> s & 1) || !pages[s] || !buf || !m_bbt_bad_info) continue;
    std::memset(buf, 0xFF, m_page_sz_bytes);
    if (!TableReadWordsToBytes(buf, pages[s], m_page_size + m_spare_sz, m_dev_word_size * 8)) continue;
    BBMgr_SwapEndian(buf, 0, nullptr, 0);
    // The record where the tables are written.
    if (MtdStyleBbt::CopyRecognise(buf + main + kRecordAt) == MtdStyleBbt::BBT_NONE) continue;
    for (uint32_t j = 0; j < m_mainarea_sz_bytes && 4 * uint64_t{j} < m_dev_blocks; ++j) {
      if (buf[j] == 0xFF) continue;
      for (uint32_t k = 0; k < 4; ++k)
        if ((buf[j] >> (2 * k) & 3) == kBadField && 4 * j + k < m_dev_blocks)
          m_bbt_bad_info[4 * j + k] |= static_cast<uint8_t>(1u << s);
    }
    m_bbt_found = 1;
  }
  return 1;
}

bool BBMgr_NewWRD::BB_GetBadBlockInfo(uint8_t* info) {
  if (!info || !m_bbt_found || !m_bbt_bad_info) return false;
  std::memcpy(info, m_bbt_bad_info, m_dev_blocks);
  return true;
}
