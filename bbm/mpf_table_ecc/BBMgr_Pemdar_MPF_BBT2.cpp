#include "bbm/mpf_table_ecc/BBMgr_Pemdar_MPF_BBT2.h"

#include <cstdio>
#include <cstring>

#include "bbm/ecc/Rs10Ecc4Sector.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/MtdStyleBbt.h"
#include "bbm/framework/SpecialBBMarkTable.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Pemdar Multiple Partition style";
const char _BBFileName[] = "..\\BBMgr_Pemdar_MPF_BBT2.cpp";
const uint32_t _BBUniqueID = 0x134;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Pemdar_MPF_BBT2::Construct;

const char kNotEnoughText[] = "Not enough blocks in partition %d on SKT %d \n";
constexpr uint32_t kMapBytes = 512;
}  // namespace

bool BBMgr_Pemdar_MPF_BBT2::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Pemdar_MPF_BBT2::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Pemdar_MPF_BBT2>(p); }

BBMgr_Pemdar_MPF_BBT2::BBMgr_Pemdar_MPF_BBT2(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                             uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                             FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                             uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                             uint32_t dev_avail_max, uint32_t)
    : BBMgr_QualcommPartitions(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                               dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                               0),
      m_mirror_buf{nullptr, nullptr, nullptr, nullptr},
      m_main_buf{nullptr, nullptr, nullptr, nullptr},
      m_location_mirror{},
      m_location_main{},
      m_mirror_block(dev_blocks - 2),
      m_main_block(dev_blocks - 1) {
  dbgprintf("BBMgr_Pemdar_MPF_BBT2: ctor\n");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    m_location_main[s] = m_main_block;
    m_location_mirror[s] = m_mirror_block;
  }
}

BBMgr_Pemdar_MPF_BBT2::~BBMgr_Pemdar_MPF_BBT2() {
  dbgprintf("BBMgr_Pemdar_MPF_BBT2: dtor\n");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    for (uint8_t** buf : {&m_mirror_buf[s], &m_main_buf[s]}) {
      if (*buf && m_flashapi_p) m_flashapi_p->MemFree(*buf);
      *buf = nullptr;
    }
}

uint32_t BBMgr_Pemdar_MPF_BBT2::ChunksGet() const {
  uint32_t chunks = m_dev_blocks > PEMDAR_CHUNK_BLOCKS ? m_dev_blocks / PEMDAR_CHUNK_BLOCKS : 1;
  if (chunks > PEMDAR_CHUNKS) chunks = PEMDAR_CHUNKS;
  while (chunks > 1 && chunks * PEMDAR_CHUNK_BYTES > m_page_sz_bytes) --chunks;
  return chunks;
}

void BBMgr_Pemdar_MPF_BBT2::CalculateECC(uint8_t* ecc, const uint8_t* data, int n) {
  PemdarRsEcc(data, static_cast<uint32_t>(n), ecc);
}

void BBMgr_Pemdar_MPF_BBT2::PagesPrefill(int s) {
  for (uint8_t* page : {m_mirror_buf[s], m_main_buf[s]}) {
    std::memset(page, 0xFF, m_page_sz_bytes);
    uint8_t* rec = page + PEMDAR_RECORD_AT;
    rec[0] = MtdStyleBbt::BBT_VERSION;
    std::memcpy(rec + 1, page == m_main_buf[s] ? MtdStyleBbt::m_main_pattern : MtdStyleBbt::m_mirror_pattern,
                MtdStyleBbt::BBT_PATTERN_BYTES);
    CalculateECC(rec + PEMDAR_RECORD_BYTES, rec, PEMDAR_RECORD_BYTES);
  }
}

void BBMgr_Pemdar_MPF_BBT2::MakeSpare(uint8_t* page) {
  const uint32_t chunks = ChunksGet();
  for (uint32_t c = 0; c < chunks; ++c) {
    uint8_t* map = page + PEMDAR_CHUNK_BYTES * c;
    // An erased map's code is erased too.
    if (m_dev_blocks <= PEMDAR_CHUNK_BLOCKS) {
      bool erased = true;
      for (uint32_t i = 0; i < kMapBytes && erased; ++i) erased = map[i] == 0xFF;
      if (erased) continue;
    }
    CalculateECC(map + kMapBytes, map, static_cast<int>(kMapBytes));
  }
}

bool BBMgr_Pemdar_MPF_BBT2::PartitionsCheck() {
  for (uint32_t j = 0; j < QMP_PARTITIONS; ++j)
    if (m_part_end[j] >= m_dev_blocks && m_part_end[j] != QMP_UNUSED) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition End Address exceeds device size.");
      return false;
    }
  // The range step walks the partitions as a gap-free ascending run from
  // partition 1, and the last one's data must leave the table blocks alone.
  if (!IsPartitionUsed(0)) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition Start Address is invalid value.");
    return false;
  }
  PartitionSpansCheck();
  PartitionOrderCheck();
  uint32_t last = 0;
  while (last + 1 < QMP_PARTITIONS && IsPartitionUsed(last + 1)) ++last;
  if (uint64_t{m_part_start[last]} + m_part_length[last] > m_mirror_block) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition Length is invalid value.");
    return false;
  }
  return true;
}

void BBMgr_Pemdar_MPF_BBT2::Initialize() {
  if (!m_flashapi_p) return;
  FlashProgAPI& api = *m_flashapi_p;
  BadBlockMgr::Initialize();
  dbgprintf("BBMgr_Pemdar_MPF_BBT2: Initialize\n");
  // The mark table knows 512, 2048 and 4096 main bytes; the record needs
  // its place in the page.
  const uint32_t main = m_mainarea_sz_bytes;
  if ((main != 512 && main != 2048 && main != 4096) || m_dev_blocks < 3 || m_page_sz_bytes < PEMDAR_CHUNK_BYTES) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Page Size is not supported");
    return;
  }
  m_mirror_block = m_dev_blocks - 2;
  m_main_block = m_dev_blocks - 1;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_mirror_buf[s] && m_main_buf[s]) continue;
    if (!m_mirror_buf[s]) m_mirror_buf[s] = static_cast<uint8_t*>(api.MemAlloc(m_page_sz_bytes));
    if (!m_main_buf[s]) m_main_buf[s] = static_cast<uint8_t*>(api.MemAlloc(m_page_sz_bytes));
    if (!m_mirror_buf[s] || !m_main_buf[s]) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the table pages");
      return;
    }
    PagesPrefill(s);
  }
  PartitionParamsRead();
  if (!PartitionsCheck()) return;
  ProgramRangeAroundData();
  api.RangeUnitSelect(RANGE_PROGRAM, m_mirror_block, 1);
  api.RangeUnitSelect(RANGE_PROGRAM, m_main_block, 1);
  api.RangeUnitCommit();
  BlockMapsAllocate();
  if (!m_special_bbmark_p)
    m_special_bbmark_p = SpecialBBMarkTableMPFBuild(m_flashapi_p, m_page_size, m_spare_sz, m_dev_word_size,
                                                    SpecialBBMarkSettingsGet(m_flashapi_p));
}

int BBMgr_Pemdar_MPF_BBT2::HasSpecialBBmark() { return 1; }

int BBMgr_Pemdar_MPF_BBT2::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (logical != m_main_block && logical != m_mirror_block)
    return BBMgr_QualcommPartitions::BlockNumTranslate(logical, phys);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    phys[s] = logical == m_main_block ? m_location_main[s] : m_location_mirror[s];
  return 0;
}

int BBMgr_Pemdar_MPF_BBT2::BadBlocksReadNotify() {
  dbgprintf("BBMgr_Pemdar_MPF_BBT2: BadBlocksReadNotify\n");
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result == 0) MapBlocks();
  return result;
}

void BBMgr_Pemdar_MPF_BBT2::TableLocationsFind(int s) {
  dbgprintf("Searching physical location of main,mirror BBT\n");
  const BadBlkTable* list = m_bad_blk_tbl[s];
  uint32_t k = list ? ListedCountGet(s) : 0;
  uint32_t main = m_main_block;
  uint32_t mirror = m_mirror_block;
  while (k > 0 && list[k - 1].bad_blk == main) {
    --main;
    --mirror;
    --k;
  }
  dbgprintf("FindmainBBT::m_location_main\n");
  while (k > 0 && list[k - 1].bad_blk >= mirror) {
    if (list[k - 1].bad_blk == mirror) --mirror;
    --k;
  }
  dbgprintf("FindmainBBT::m_location_mirror\n");
  m_location_main[s] = main;
  m_location_mirror[s] = mirror;
}

void BBMgr_Pemdar_MPF_BBT2::MapBlocks() {
  dbgprintf("BBMgr_Pemdar_MPF_BBT2: MapBlocks\n");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_mirror_buf[s] || !m_main_buf[s]) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the table pages");
      return;
    }
    PagesPrefill(s);
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? ListedCountGet(s) : 0;
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t b = list[k].bad_blk;
      if (b >= PEMDAR_CHUNKS * PEMDAR_CHUNK_BLOCKS || b / PEMDAR_CHUNK_BLOCKS >= ChunksGet()) {
        ErrorRaise(ERR_ALG, __LINE__, __FILE__,
                   "Can't find the location of Bad Block Marking in Bad Block Table. It would be exceeded the range.");
        return;
      }
      const uint32_t at = PEMDAR_CHUNK_BYTES * (b / PEMDAR_CHUNK_BLOCKS) + (b % PEMDAR_CHUNK_BLOCKS) / 4;
      for (uint8_t* page : {m_mirror_buf[s], m_main_buf[s]})
        page[at] = static_cast<uint8_t>(page[at] & MtdStyleBbt::m_clear_mask[b % 4]);
    }
    MakeSpare(m_mirror_buf[s]);
    MakeSpare(m_main_buf[s]);
    if (m_dev_word_size == 2) {
      BBMgr_SwapEndian(m_mirror_buf[s], m_page_sz_bytes, nullptr, 16);
      BBMgr_SwapEndian(m_main_buf[s], m_page_sz_bytes, nullptr, 16);
    }
  }
  PartitionBlocksMap(kNotEnoughText);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    TableLocationsFind(s);
    // Partition data on a table block would be overwritten by the table.
    for (uint32_t j = 0; j < QMP_PARTITIONS && IsPartitionUsed(j); ++j) {
      bool hit = false;
      for (uint64_t l = m_part_start[j]; l < uint64_t{m_part_start[j]} + m_part_length[j] && l <= m_part_end[j] && !hit;
           ++l) {
        const uint32_t p = m_dwBlockMap[s][l];
        hit = p == m_location_main[s] || p == m_location_mirror[s];
      }
      if (hit) {
        PartitionShortReport(s, j, kNotEnoughText);
        break;
      }
    }
  }
}

void BBMgr_Pemdar_MPF_BBT2::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                        ImagePageInfo& window) {
  mode = DATA_MODE_IMAGE;
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  if (page != 0 || (block != m_mirror_block && block != m_main_block)) return;
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = block == m_main_block ? m_main_buf[s] : m_mirror_buf[s];
}
