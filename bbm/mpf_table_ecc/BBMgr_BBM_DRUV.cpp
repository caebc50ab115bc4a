#include "bbm/mpf_table_ecc/BBMgr_BBM_DRUV.h"

#include <cstdio>
#include <cstring>

#include "algorithm/LM_Phapi.h"
#include "bbm/ecc/Crc32WordDruv.h"
#include "bbm/ecc/Hamming3ByteStm.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/MtdStyleBbt.h"
#include "bbm/framework/TableReadBack.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "BBM DRUV";
const char _BBFileName[] = "..\\BBMgr_BBM_DRUV.cpp";
const uint32_t _BBUniqueID = 0x4B;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_BBM_DRUV::Construct;

const char kNoMemoryText[] = "No memory while Malloc";
const char kNotEnoughText[] = "Not enough blocks in partition %d on SKT %d \n";
const uint8_t kAfm[] = {0x41, 0x46, 0x4D};
constexpr uint32_t kUnitBytes = 512;
constexpr uint32_t kSignatureAt = 8;  // in the first spare slot
constexpr uint32_t kTableSearchBlocks = 2;
constexpr uint32_t kHeadEntriesMax = BBMgr_BBM_DRUV::DRUV_HEAD_WORDS - 2;  // words 1 .. 32766
constexpr size_t kTextMax = 100;

int Dut(int s) { return static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<uint32_t>(s) + 1)); }

// Every group of four bytes in the other order.
void GroupsReverse(uint8_t* p, uint32_t bytes) {
  for (uint32_t i = 0; i + 4 <= bytes; i += 4) {
    uint8_t t = p[i];
    p[i] = p[i + 3];
    p[i + 3] = t;
    t = p[i + 1];
    p[i + 1] = p[i + 2];
    p[i + 2] = t;
  }
}
}  // namespace

bool BBMgr_BBM_DRUV::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_BBM_DRUV::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_BBM_DRUV>(p); }

BBMgr_BBM_DRUV::BBMgr_BBM_DRUV(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                               uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                               uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                               uint32_t die_img_end, uint32_t dev_avail_max, uint32_t)
    : BBMgr_QualcommPartitions(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                               dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end,
                               dev_avail_max, 0),
      m_bbt_buf{nullptr, nullptr, nullptr, nullptr},
      m_page_buf{nullptr, nullptr, nullptr, nullptr},
      m_head_set1{nullptr, nullptr, nullptr, nullptr},
      m_head_set2{nullptr, nullptr, nullptr, nullptr},
      m_read_buf{nullptr, nullptr, nullptr, nullptr},
      m_SwVersion(0),
      m_TotalBlocks(0),
      m_BlockHeadStartPartition(2),
      m_bbt_found_index(-1),
      m_bbt_bad_info(nullptr),
      m_bbt_found_block{0, 0, 0, 0},
      m_debug_level(0) {}

// The maps go with the base.
BBMgr_BBM_DRUV::~BBMgr_BBM_DRUV() {
  dbgprintf("BBMgr_BBM_DRUV: dtor\n");
  if (!m_flashapi_p) return;
  for (uint8_t** set : {m_bbt_buf, m_page_buf, m_head_set1, m_head_set2, m_read_buf})
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (set[s]) m_flashapi_p->MemFree(set[s]);
      set[s] = nullptr;
    }
  if (m_bbt_bad_info) m_flashapi_p->MemFree(m_bbt_bad_info);
  m_bbt_bad_info = nullptr;
}

void* BBMgr_BBM_DRUV::BufferTake(uint32_t bytes) {
  void* p = m_flashapi_p->MemAlloc(bytes);
  if (!p) ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
  return p;
}

bool BBMgr_BBM_DRUV::HeadBlock(uint32_t block, uint32_t first) const {
  return first != QMP_UNUSED && block >= first && uint64_t{block} < uint64_t{first} + DRUV_HEAD_BLOCKS;
}

void BBMgr_BBM_DRUV::Initialize() {
  if (!m_flashapi_p) return;
  FlashProgAPI& api = *m_flashapi_p;
  dbgprintf("Build ALGO data and time : %s  %s\n", __DATE__, __TIME__);
  BBMgr_Qualcomm::Initialize();
  // The table body and the slots need a page of at least one unit and a
  // spare slot per unit.
  const uint32_t units = m_mainarea_sz_bytes / kUnitBytes;
  if (units == 0 || m_spare_sz_bytes / units < kSignatureAt + 5) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Page Size is not supported");
    return;
  }
  PartitionParamsRead();
  PartitionSpansCheck();
  ProgramRangeAroundData();
  BlockMapsAllocate();
  api.RangeUnitSelect(RANGE_PROGRAM, m_dev_blocks - 1, 1);
  api.RangeUnitSelect(RANGE_PROGRAM, m_dev_blocks - 2, 1);

  m_SwVersion = 0;
  m_TotalBlocks = 0;
  m_BlockHeadStartPartition = 2;
  api.SFValueGet("DRUV: SwVersion", &m_SwVersion);
  dbgprintf("DRUV: SwVersion = 0x%X\n", static_cast<unsigned>(m_SwVersion));
  api.SFValueGet("DRUV: TotalBlocks", &m_TotalBlocks);
  dbgprintf("DRUV: TotalBlocks = 0x%X\n", static_cast<unsigned>(m_TotalBlocks));
  api.SFValueGet("DRUV: BlockHeadStartPartition", &m_BlockHeadStartPartition);
  dbgprintf("DRUV: BlockHeadStartPartition = 0x%X\n", static_cast<unsigned>(m_BlockHeadStartPartition));
  // The second set lives in the partition after the first: 1..15.
  if (m_BlockHeadStartPartition < 1 || m_BlockHeadStartPartition >= QMP_PARTITIONS) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "DRUV: BlockHeadStartPartition out of range 1..15");
    return;
  }
  const uint32_t b1 = PartitionFirstGet(m_BlockHeadStartPartition);
  const uint32_t b2 = PartitionFirstGet(m_BlockHeadStartPartition + 1);
  dbgprintf("m_dwDevicePartitionStartBlock[m_BlockHeadStartPartition] = 0x%X\n", static_cast<unsigned>(b1));
  dbgprintf("BLOCKHEADTOTAL = 0x%X\n", static_cast<unsigned>(DRUV_HEAD_BLOCKS));
  // Every entry must fit the table and name a block of the device.
  bool fits = m_TotalBlocks <= kHeadEntriesMax;
  for (uint32_t b : {b1, b2})
    if (b != QMP_UNUSED && uint64_t{b} + DRUV_HEAD_BLOCKS + m_TotalBlocks > m_dev_blocks) fits = false;
  if (!fits) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "DRUV: TotalBlocks exceeds the block-head table or the device");
    return;
  }
  // The head blocks are programmed where the partition maps them: a
  // partition ending inside them would leave one without a block.
  for (uint32_t n : {m_BlockHeadStartPartition, m_BlockHeadStartPartition + 1}) {
    const uint32_t end = m_part_end[n - 1];
    if (IsPartitionUsed(n - 1) && end != QMP_UNUSED && end - m_part_start[n - 1] < DRUV_HEAD_BLOCKS - 1) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "DRUV: block-head partition smaller than its 3 head blocks");
      return;
    }
  }
  for (uint32_t b : {b1, b2})
    for (uint32_t k = 0; b != QMP_UNUSED && k < DRUV_HEAD_BLOCKS && b + k < m_dev_blocks; ++k)
      api.RangeUnitSelect(RANGE_PROGRAM, b + k, 1);
  api.RangeUnitCommit();

  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_bbt_buf[s]) {
      if (!(m_bbt_buf[s] = static_cast<uint8_t*>(BufferTake(DRUV_BBT_BYTES)))) return;
      std::memset(m_bbt_buf[s], 0xFF, DRUV_BBT_BYTES);
    }
    if (!m_page_buf[s]) {
      if (!(m_page_buf[s] = static_cast<uint8_t*>(BufferTake(m_page_sz_bytes + DRUV_PAGE_EXTRA)))) return;
      std::memset(m_page_buf[s], 0xFF, m_page_sz_bytes + DRUV_PAGE_EXTRA);
    }
    for (uint8_t** set : {m_head_set1, m_head_set2}) {
      if (set[s]) continue;
      if (!(set[s] = static_cast<uint8_t*>(BufferTake(DRUV_HEAD_BYTES)))) return;
      std::memset(set[s], 0, DRUV_HEAD_BYTES);
    }
    if (!m_read_buf[s] && !(m_read_buf[s] = static_cast<uint8_t*>(BufferTake(m_page_sz_bytes)))) return;
  }
  if (!m_bbt_bad_info && !(m_bbt_bad_info = static_cast<uint8_t*>(BufferTake(m_dev_blocks)))) return;
  std::memset(m_bbt_bad_info, 0, m_dev_blocks);
}

void BBMgr_BBM_DRUV::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  for (uint32_t& b : m_bbt_found_block) b = 0;
}

uint32_t BBMgr_BBM_DRUV::GETBBTBLOCK(int s, uint32_t block) {
  if (block != m_dev_blocks - 1 && block != m_dev_blocks - 2) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Paremeter Out of range only could be 2 choices");
    return 0;
  }
  const BadBlkTable* list = m_bad_blk_tbl[s];
  const uint32_t n = ListedCountGet(s);
  int64_t c = m_dev_blocks - 1;
  uint32_t found[2] = {0, 0};
  char text[kTextMax];
  for (uint32_t round = 0; round < 2; ++round) {
    for (uint32_t k = n; k-- > 0;)
      if (list[k].bad_blk == c) --c;
    if (c < static_cast<int64_t>(m_dev_blocks) - 4) {
      std::snprintf(text, sizeof text, "Dut %d BB in the BBT area exceed 2, cause BBT to block %d\n", s,
                    static_cast<int>(c));
      m_flashapi_p->EvtLogPost(text);
      // The socket whose table area ran short.
      m_flashapi_p->FailureReport(AlgorithmTypes::PROGRAM, static_cast<uint8_t>(1u << s), m_dev_blocks - 1,
                                  static_cast<uint16_t>(m_dev_blocks - 5));
    }
    found[round] = c >= 0 ? static_cast<uint32_t>(c) : 0xFFFFFFFFu;
    --c;
  }
  return block == m_dev_blocks - 1 ? found[0] : found[1];
}

void BBMgr_BBM_DRUV::MapBlocks() {
  PartitionBlocksMap(kNotEnoughText);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_dwBlockMap[s]) return;  // PartitionBlocksMap raised
    m_dwBlockMap[s][m_dev_blocks - 1] = GETBBTBLOCK(s, m_dev_blocks - 1);
    m_dwBlockMap[s][m_dev_blocks - 2] = GETBBTBLOCK(s, m_dev_blocks - 2);
  }
}

int BBMgr_BBM_DRUV::mapBBT() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* buf = m_bbt_buf[s];
    if (!buf) continue;
    const BadBlkTable* list = m_bad_blk_tbl[s];
    // Blocks the 2048-byte body has no room for stay out.
    std::memset(buf, 0xFF, DRUV_BBT_BYTES);
    for (uint32_t k = 0; k < ListedCountGet(s); ++k)
      if (list[k].bad_blk < m_dev_blocks) MtdStyleBbt::BlockBadSet(buf, DRUV_BBT_BYTES, list[k].bad_blk);
    GroupsReverse(buf, DRUV_BBT_BYTES);
  }
  return 1;
}

void BBMgr_BBM_DRUV::BlockHeadBuild(uint8_t* set, int s, uint32_t first) {
  std::memset(set, 0, DRUV_HEAD_BYTES);
  StoreLE32(set, m_SwVersion);
  // Initialize checked first + 3 + m_TotalBlocks against the device.
  const uint32_t* map = m_dwBlockMap[s];
  if (first != QMP_UNUSED && map)
    for (uint32_t j = 0; j < m_TotalBlocks; ++j)
      StoreLE32(set + 4 * (1 + j), map[first + DRUV_HEAD_BLOCKS + j] - map[first]);
}

int BBMgr_BBM_DRUV::GenerateBlockHead() {
  dbgprintf("m_TotalBlocks = %d\n", static_cast<int>(m_TotalBlocks));
  const uint32_t firsts[2] = {PartitionFirstGet(m_BlockHeadStartPartition),
                              PartitionFirstGet(m_BlockHeadStartPartition + 1)};
  uint8_t** sets[2] = {m_head_set1, m_head_set2};
  for (int k = 0; k < 2; ++k) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      uint8_t* set = sets[k][s];
      if (!set) continue;
      BlockHeadBuild(set, s, firsts[k]);
      uint32_t* words = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(DRUV_HEAD_BYTES));
      if (!words) {
        ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Error while malloc for tmp_buff: no memory\n");
        return 1;
      }
      for (uint32_t w = 0; w < DRUV_HEAD_WORDS; ++w) words[w] = LoadLE32(set + 4 * w);
      const uint32_t crc = crc32word(words, 4 * (DRUV_HEAD_WORDS - 1));
      dbgprintf("BlockHead set %d socket %d crc = 0x%08X\n", k + 1, s, static_cast<unsigned>(crc));
      m_flashapi_p->MemFree(words);
      StoreLE32(set + 4 * (DRUV_HEAD_WORDS - 1), crc);
    }
  }
  return 1;
}

int BBMgr_BBM_DRUV::BadBlocksReadNotify() {
  const int r = BadBlockMgr::BadBlocksReadNotify();
  if (r == 0) MapBlocks();
  if (!mapBBT()) dbgprintf("BBMgr_BBM_DRUV::mapBBT() failed!\n");
  // After a refusal the maps are the last run's: no block heads from them.
  if (r == 0 && !GenerateBlockHead()) dbgprintf("BBMgr_BBM_DRUV::GenerateBlockHead() failed!\n");
  return r;
}

void BBMgr_BBM_DRUV::stm_ecc_gen(const uint8_t* unit, uint8_t* ecc, ecc_size size) { HammingStmUnit(unit, size, ecc); }

uint8_t BBMgr_BBM_DRUV::stm_afm_lp1617(const uint8_t* unit) {
  uint8_t ecc[3];
  HammingStmUnit(unit, ECC_SIZE_512, ecc);
  return ecc[2] & 0x03;
}

uint32_t BBMgr_BBM_DRUV::crc32word(const uint32_t* buffer, uint32_t bytes) {
  if (bytes % 4) return 0xFFFFFFFFu;
  return Crc32WordDruv(buffer, bytes / 4);
}

void BBMgr_BBM_DRUV::Flexmemcpy(uint8_t* dst, const uint16_t* src, uint32_t words, uint8_t width) {
  const uint32_t bits = width ? width : m_dev_word_size * 8;
  if (words == 0) words = m_page_size + m_spare_sz;
  if (!TableReadWordsToBytes(dst, src, words, bits)) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Flexmemcpy Error\n");
}

void BBMgr_BBM_DRUV::SetSpareECC(uint8_t* page) {
  const uint32_t units = m_mainarea_sz_bytes / kUnitBytes;
  const uint32_t slot = m_spare_sz_bytes / units;
  for (uint32_t u = 0; u < units; ++u) {
    const uint8_t* unit = page + kUnitBytes * u;
    uint8_t* at = page + m_mainarea_sz_bytes + slot * u;
    stm_ecc_gen(unit, at, ECC_SIZE_512);
    std::memcpy(at + 3, kAfm, sizeof kAfm);
    at[6] = stm_afm_lp1617(unit);
    std::memset(at + 7, 0xFF, slot - 7);
  }
}

void BBMgr_BBM_DRUV::SetSpareBBTSignature(uint8_t* page, uint32_t block) {
  const bool main = block == m_dev_blocks - 1;
  if (!main && block != m_dev_blocks - 2) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Paremeter Out of range int SetSpareBBTSignature :only could be 2 choices");
    return;
  }
  uint8_t* at = page + m_mainarea_sz_bytes + kSignatureAt;
  std::memcpy(at, main ? MtdStyleBbt::m_main_pattern : MtdStyleBbt::m_mirror_pattern, MtdStyleBbt::BBT_PATTERN_BYTES);
  at[MtdStyleBbt::BBT_PATTERN_BYTES] = MtdStyleBbt::BBT_VERSION;
}

void BBMgr_BBM_DRUV::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                 ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  mode = DATA_MODE_IMAGE;
  const uint32_t body = m_mainarea_sz_bytes < DRUV_BBT_BYTES ? m_mainarea_sz_bytes : DRUV_BBT_BYTES;
  if ((block == m_dev_blocks - 1 || block == m_dev_blocks - 2) && page == 0) {
    const uint16_t active = theLM_Phapi.ActiveDUTMaskGet();
    dbgprintf("%d ActiveDUTMaskGet = 0x%X\n", static_cast<int>(block), static_cast<unsigned>(active));
    mode = DATA_MODE_SCHEME;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      uint8_t* buf = m_page_buf[s];
      data[s] = nullptr;
      if (!(active >> s & 1) || !buf || !m_bbt_buf[s]) continue;
      std::memset(buf, 0xFF, m_page_sz_bytes);
      std::memcpy(buf, m_bbt_buf[s], body);
      SetSpareECC(buf);
      SetSpareBBTSignature(buf, block);
      GroupsReverse(buf, m_mainarea_sz_bytes);
      data[s] = buf;
    }
    return;
  }
  const uint32_t b1 = PartitionFirstGet(m_BlockHeadStartPartition);
  const uint32_t b2 = PartitionFirstGet(m_BlockHeadStartPartition + 1);
  uint8_t** set = HeadBlock(block, b1) ? m_head_set1 : HeadBlock(block, b2) ? m_head_set2 : nullptr;
  if (!set) return;
  mode = DATA_MODE_SCHEME;
  const uint64_t from = uint64_t{page} * m_mainarea_sz_bytes;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* buf = m_page_buf[s];
    data[s] = nullptr;
    if (!buf || !set[s]) continue;
    std::memset(buf, 0xFF, m_page_sz_bytes);
    // A block of more than 128 KiB carries erased bytes past the table.
    if (from < DRUV_HEAD_BYTES) {
      const uint64_t n = DRUV_HEAD_BYTES - from < m_mainarea_sz_bytes ? DRUV_HEAD_BYTES - from : m_mainarea_sz_bytes;
      std::memcpy(buf, set[s] + from, static_cast<size_t>(n));
    }
    SetSpareECC(buf);
    data[s] = buf;
  }
}

int BBMgr_BBM_DRUV::GetNumBlocksPreProg() { return 2; }

uint32_t BBMgr_BBM_DRUV::GetPreProgBlock(uint32_t index, uint32_t phys[4]) {
  if (index > 1) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "GetPreProgBlock =>Paremeter Out of range");
    return 0xFFFFFFFFu;
  }
  const uint32_t block = m_dev_blocks - 1 - index;
  BlockNumTranslate(block, phys);
  char text[kTextMax];
  std::snprintf(text, sizeof text, "BBMgr_BBM_DRUV- PreProgram (BB-table) Block # %d ", static_cast<int>(block));
  m_flashapi_p->EvtLogPost(text);
  return block;
}

int BBMgr_BBM_DRUV::BB_QueryStyle() { return BBMARK_TABLE; }

int BBMgr_BBM_DRUV::BB_TableGetNumPages() { return kTableSearchBlocks; }

int BBMgr_BBM_DRUV::BB_TableQueryPage(int index, int& block, int& page) {
  if (index < 0 || index >= static_cast<int>(kTableSearchBlocks)) return 0;
  block = static_cast<int>(m_dev_blocks) - 1 - index;
  page = 0;
  return 1;
}

int BBMgr_BBM_DRUV::BB_InitialHandleBBMark() {
  m_bbt_found_index = -1;
  if (m_bbt_bad_info) std::memset(m_bbt_bad_info, 0, m_dev_blocks);
  return 1;
}

int BBMgr_BBM_DRUV::BB_TableAnalyzeResult(int index, uint16_t* pages[4]) {
  if (!m_flashapi_p) return 0;
  m_flashapi_p->SFValueGet("Debug Messages in Eventlog", &m_debug_level);
  if (index < 0 || index >= static_cast<int>(kTableSearchBlocks)) return 0;
  const uint32_t here = m_dev_blocks - 1 - static_cast<uint32_t>(index);
  const uint16_t active = theLM_Phapi.ActiveDUTMaskGet();
  char text[kTextMax];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* buf = m_read_buf[s];
    if (!(active >> s & 1) || !pages[s] || !buf || !m_bbt_bad_info) continue;
    Flexmemcpy(buf, pages[s], m_page_size + m_spare_sz, 0);
    BBMgr_SwapEndian(buf, 0, nullptr, 0);
    const uint8_t* sig = buf + m_mainarea_sz_bytes + kSignatureAt;
    const bool version = sig[MtdStyleBbt::BBT_PATTERN_BYTES] == MtdStyleBbt::BBT_VERSION;
    const MtdStyleBbt::BBT_COPY_E copy = MtdStyleBbt::CopyRecognise(sig);
    // A mirror counts only for a socket without a main copy.
    if (!version || (copy != MtdStyleBbt::BBT_MAIN && (copy != MtdStyleBbt::BBT_MIRROR || m_bbt_found_block[s])))
      continue;
    if (m_debug_level > 1) {
      std::snprintf(text, sizeof text, "BB-Signature found in device: %d  block: %d  index: %d", Dut(s),
                    static_cast<int>(here), index);
      m_flashapi_p->EvtLogPost(text);
    }
    TableMapMerge(buf, m_mainarea_sz_bytes, m_dev_blocks, m_bbt_bad_info, s, here, [&](uint32_t b) {
      TableOwnBlockRange(m_flashapi_p, m_debug_level, Dut(s), b, index, b);
    });
    m_bbt_found_block[s] = here;
    m_bbt_found_index = index;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    if (active >> s & 1 && m_bbt_found_block[s] == 0) return 1;
  return 0;
}

bool BBMgr_BBM_DRUV::BB_GetBadBlockInfo(uint8_t* info) {
  if (!info || m_bbt_found_index == -1 || !m_bbt_bad_info) return false;
  TableMixedSocketsReport(m_flashapi_p, m_bbt_found_block, m_bbt_bad_info, m_dev_blocks, info,
                          [this](int, char* text, size_t size) {
                            std::snprintf(text, size, "Fresh and Reprogram devices are mixed %x",
                                          static_cast<unsigned>(m_bbt_found_index));
                          });
  return true;
}
