#include "bbm/skip_ecc/BBMgr_Skip_Partition_Table.h"

#include <cstdio>
#include <cstring>

#include "bbm/ecc/Bch8Gf13PairsLsb515.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/BlockMapLookup.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip in Partitions with Table";
const char _BBFileName[] = "..\\BBMgr_Skip_Partition_Table.cpp";
const uint32_t _BBUniqueID = 0xB7;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_Partition_Table::Construct;

const char kTableStartParam[] = "SPWT:Table Partition Start Block";
const char kTableLengthParam[] = "SPWT:Table Partition Block Number";
const char kDataStartParam[] = "SPWT:Data Partition Start Block";
const char kFreeBlocksParam[] = "SPWT:Free Block Numer";

constexpr uint32_t kTableStartDefault = 64;
constexpr uint32_t kTableLengthDefault = 3776;
constexpr uint32_t kDataStartDefault = 112;
constexpr uint32_t kFreeBlocksDefault = 208;

constexpr uint32_t kTableBlocks = 8;      // blocks of the table partition holding table pages
constexpr uint32_t kFullTableBlocks = 6;  // of them, those whose every page is a table page
constexpr uint32_t kLastPagePair = 235;   // the page pair that carries the free list
constexpr uint32_t kEntryBytes = 4;

// Byte positions of a table page.
constexpr uint32_t kFixedEntriesAt = 12;  // 24 entries: logical 64, 66, ..., 110
constexpr uint32_t kFixedEntries = 24;
constexpr uint32_t kFixedFirstLogical = 64;
constexpr uint32_t kDataEntriesAt = 1208;  // 8 entries of the data partition
constexpr uint32_t kDataEntriesOddAt = 16;
constexpr uint32_t kDataEntries = 8;
constexpr uint32_t kOwnPairAt = 1804;
constexpr uint32_t kFreePairsAt = 2256;
constexpr uint32_t kFreeListAt = 2260;
constexpr uint32_t kGoodBlocksAt = 3284;
constexpr uint32_t kBadPairBlocksAt = 3288;

constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kSpareChunkBytes = 16;
constexpr uint32_t kSpareEccBytes = 3;  // spare bytes under the parity
const uint32_t kEvenPageSectors[] = {0, 2, 3, 6};
}  // namespace

bool BBMgr_Skip_Partition_Table::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_Partition_Table::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_Skip_Partition_Table>(p);
}

BBMgr_Skip_Partition_Table::BBMgr_Skip_Partition_Table(uint32_t dev_blocks, uint32_t img_blocks,
                                                       uint32_t pages_per_blk, uint32_t blk_bad_max,
                                                       uint32_t page_size, uint32_t spare_sz,
                                                       FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                                       uint32_t die_avail_start, uint32_t die_img_start,
                                                       uint32_t die_avail_end, uint32_t die_img_end,
                                                       uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_pdwBlockMap{nullptr, nullptr, nullptr, nullptr},
      m_pPageBuf{nullptr, nullptr, nullptr, nullptr},
      m_dwDevPartitionSt{0, kTableStartDefault},
      m_dwDevPartitionLen{0, kTableLengthDefault},
      m_dwDataStart(kDataStartDefault),
      m_dwFreeBlocks(kFreeBlocksDefault),
      m_dwGoodBlocks{0, 0, 0, 0},
      m_dwBadPairBlocks{0, 0, 0, 0},
      m_dwFreePairs{0, 0, 0, 0} {}

BBMgr_Skip_Partition_Table::~BBMgr_Skip_Partition_Table() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_flashapi_p && m_pdwBlockMap[s]) m_flashapi_p->MemFree(m_pdwBlockMap[s]);
    if (m_flashapi_p && m_pPageBuf[s]) m_flashapi_p->MemFree(m_pPageBuf[s]);
    m_pdwBlockMap[s] = nullptr;
    m_pPageBuf[s] = nullptr;
  }
  dbgprintf("BBMgr_Skip_Partition_Table: dtor\n");
}

void BBMgr_Skip_Partition_Table::Initialize() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pPageBuf[s]) m_pPageBuf[s] = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
    if (!m_pdwBlockMap[s]) {
      m_pdwBlockMap[s] = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(m_dev_blocks * sizeof(uint32_t)));
      // Nothing is mapped before the first bad-block detection.
      if (m_pdwBlockMap[s])
        for (uint32_t k = 0; k < m_dev_blocks; ++k) m_pdwBlockMap[s][k] = NOT_MAPPED;
    }
    if (!m_pPageBuf[s] || !m_pdwBlockMap[s]) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the block maps and table pages");
      return;
    }
  }

  m_dwDevPartitionSt[0] = 0;
  m_dwDevPartitionLen[0] = 0;
  m_dwDevPartitionSt[1] = kTableStartDefault;
  m_dwDevPartitionLen[1] = kTableLengthDefault;
  m_dwDataStart = kDataStartDefault;
  m_dwFreeBlocks = kFreeBlocksDefault;
  uint32_t v = 0;
  if (m_flashapi_p->SFValueGet(kTableStartParam, &v)) m_dwDevPartitionSt[1] = v;
  if (m_flashapi_p->SFValueGet(kTableLengthParam, &v)) m_dwDevPartitionLen[1] = v;
  if (m_flashapi_p->SFValueGet(kDataStartParam, &v)) m_dwDataStart = v;
  if (m_flashapi_p->SFValueGet(kFreeBlocksParam, &v)) m_dwFreeBlocks = v;

  for (int i = 0; i < 2; ++i) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "Partition %d nStart Block = 0x%x, Length = 0x%x, Free Block Num = 0x%X, Data Start block = 0x%X\n",
                  i, m_dwDevPartitionSt[i], m_dwDevPartitionLen[i], m_dwFreeBlocks, m_dwDataStart);
    m_flashapi_p->EvtLogPost(text);
  }

  // The boot area ends where the table partition starts: past the device it
  // would be all there is to map, and nothing would be programmed.
  if (m_dwDevPartitionSt[1] >= m_dev_blocks) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Invalid setting for \"SPWT:Table Partition Start Block\"");
    return;
  }

  // The boot area is not programmed; only blocks the device has are named.
  const uint32_t first = m_dwDevPartitionSt[0] + m_dwDevPartitionLen[0];
  for (uint32_t b = first; b < m_dwDevPartitionSt[1] && b < m_dev_blocks; ++b)
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 0);
  m_flashapi_p->RangeUnitCommit();

  BadBlockMgr::Initialize();
}

uint32_t BBMgr_Skip_Partition_Table::NumBlocksProgGet() {
  const uint32_t room = m_dev_blocks > m_dwFreeBlocks ? m_dev_blocks - m_dwFreeBlocks : 0;
  return m_img_blocks < room ? m_img_blocks : room;
}

uint32_t BBMgr_Skip_Partition_Table::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_Skip_Partition_Table::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (!BlockMapLookup(m_pdwBlockMap, m_dev_blocks, logical, phys)) ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
  return 0;
}

// ---- Maps ----

void BBMgr_Skip_Partition_Table::PairsMap(int socket, uint32_t& k, uint64_t& j, uint32_t end, uint32_t* count) {
  const BadBlkTable* list = m_bad_blk_tbl[socket];
  const uint32_t n = list ? m_num_bad_listed[socket] : 0;
  uint32_t* map = m_pdwBlockMap[socket];
  uint32_t i = 0;
  for (; k < end; k += 2) {
    for (; i < n && list[i].bad_blk <= j + 1; ++i)
      if (list[i].bad_blk == j || list[i].bad_blk == j + 1) j += 2;
    // 64-bit candidates: past the device they count on, never wrap.
    if (k < m_dev_blocks) map[k] = static_cast<uint32_t>(j);
    if (k + 1 < m_dev_blocks) map[k + 1] = static_cast<uint32_t>(j + 1);
    const bool past = j >= m_dev_blocks || j + 1 >= m_dev_blocks;
    j += 2;
    if (count) {
      if (past) {
        k += 2;
        return;
      }
      ++*count;
    }
  }
}

void BBMgr_Skip_Partition_Table::MapBlocks() {
  const uint32_t tableEnd = m_dev_blocks > m_dwFreeBlocks ? m_dev_blocks - m_dwFreeBlocks : 0;
  const uint32_t areaStart[2] = {0, m_dwDevPartitionSt[1]};
  const uint32_t areaEnd[2] = {m_dwDevPartitionSt[1], tableEnd};
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pdwBlockMap[s]) continue;
    m_dwFreePairs[s] = 0;
    for (uint32_t k = 0; k < m_dev_blocks; ++k) m_pdwBlockMap[s][k] = NOT_MAPPED;
    uint32_t k = 0;
    uint64_t j = 0;
    bool enough = true;
    for (int area = 0; area < 2; ++area) {
      k = areaStart[area];
      j = areaStart[area];
      PairsMap(s, k, j, areaEnd[area], nullptr);
      if (m_dwDevPartitionLen[area] == 0) continue;
      const uint64_t endBlock = static_cast<uint64_t>(m_dwDevPartitionSt[area]) + m_dwDevPartitionLen[area] - 1;
      // A partition reaching past the map has no mapped last block either.
      const uint32_t mapped = endBlock < m_dev_blocks ? m_pdwBlockMap[s][endBlock] : NOT_MAPPED;
      if (mapped < m_dev_blocks) continue;
      enough = false;
      dbgprintf("endBlock = %d, m_dev_blocks = %d, map = %d\n", static_cast<int>(endBlock),
                static_cast<int>(m_dev_blocks), static_cast<int>(mapped));
      dbgprintf("m_dwDevPartitionSt[i] + m_dwDevPartitionLen[i] = %d\n", static_cast<int>(endBlock + 1));
      char text[96];
      std::snprintf(text, sizeof text, "Not enough blocks in partition %d on DUT%d \n", area,
                    static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
      m_flashapi_p->EvtLogPost(text);
      m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1);
    }
    // The free area continues after the table partition's last pair.
    if (enough) PairsMap(s, k, j, m_dev_blocks, &m_dwFreePairs[s]);
  }
}

int BBMgr_Skip_Partition_Table::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  MapBlocks();
  const uint32_t start = m_dwDevPartitionSt[1];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? m_num_bad_listed[s] : 0;
    m_dwBadPairBlocks[s] = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t b = list[i].bad_blk;
      if (b < start) continue;
      m_dwBadPairBlocks[s] += 2;
      // Both blocks of one pair count once.
      if (b % 2 == 0 && i + 1 < n && list[i + 1].bad_blk == b + 1) ++i;
    }
    m_dwGoodBlocks[s] = m_dev_blocks - start - m_dwBadPairBlocks[s];
  }
  return 0;
}

// ---- Table pages ----

void BBMgr_Skip_Partition_Table::UpdateInfo(uint8_t* dest, uint32_t value) {
  dest[0] = static_cast<uint8_t>(value);
  dest[1] = static_cast<uint8_t>(value >> 8);
  dest[2] = 0x00;
  dest[3] = 0x00;
}

void BBMgr_Skip_Partition_Table::EntryPut(uint8_t* buf, uint32_t at, uint32_t value) const {
  if (static_cast<uint64_t>(at) + kEntryBytes <= m_page_sz_bytes) UpdateInfo(buf + at, value);
}

void BBMgr_Skip_Partition_Table::MapEntryPut(int socket, uint8_t* buf, uint32_t at, uint64_t logical) const {
  if (logical < m_dev_blocks) EntryPut(buf, at, m_pdwBlockMap[socket][logical]);
}

void BBMgr_Skip_Partition_Table::SectorEccPut(uint8_t* buf, uint32_t sector) const {
  const uint64_t dataAt = static_cast<uint64_t>(sector) * kSectorBytes;
  const uint64_t spareAt = static_cast<uint64_t>(m_mainarea_sz_bytes) + static_cast<uint64_t>(sector) * kSpareChunkBytes;
  if (dataAt + kSectorBytes > m_mainarea_sz_bytes || spareAt + kSpareChunkBytes > m_page_sz_bytes) return;
  uint8_t data[ECC_DATA_BYTES];
  std::memcpy(data, buf + dataAt, kSectorBytes);
  std::memcpy(data + kSectorBytes, buf + spareAt, kSpareEccBytes);
  Ecc_13B_BCH(data, buf + spareAt + kSpareEccBytes, ECC_DATA_BYTES);
}

void BBMgr_Skip_Partition_Table::TablePageBuild(int socket, uint32_t block, uint32_t page, uint8_t* buf) const {
  const uint32_t S = m_dwDevPartitionSt[1];
  const uint32_t t = (block - S) / 2;
  const uint32_t n = (t * m_pages_per_blk) / 2 + page / 2;
  const uint64_t dataFirst = static_cast<uint64_t>(m_dwDataStart) + 16ull * n;
  if (page % 2 == 1) {
    for (uint32_t i = 0; i < kDataEntries; ++i)
      MapEntryPut(socket, buf, kDataEntriesOddAt + kEntryBytes * i, dataFirst + 2 * i);
    SectorEccPut(buf, 0);
    return;
  }
  for (uint32_t i = 0; i < kFixedEntries; ++i)
    MapEntryPut(socket, buf, kFixedEntriesAt + kEntryBytes * i, kFixedFirstLogical + 2 * i);
  for (uint32_t i = 0; i < kDataEntries; ++i)
    MapEntryPut(socket, buf, kDataEntriesAt + kEntryBytes * i, dataFirst + 2 * i);
  MapEntryPut(socket, buf, kOwnPairAt, block & ~1u);
  if (n == kLastPagePair) {
    EntryPut(buf, kFreePairsAt, m_dwFreePairs[socket]);
    const uint64_t freeFirst = m_dev_blocks > m_dwFreeBlocks ? m_dev_blocks - m_dwFreeBlocks : 0;
    for (uint32_t j = 0; j < m_dwFreePairs[socket]; ++j)
      MapEntryPut(socket, buf, kFreeListAt + kEntryBytes * j, freeFirst + 2ull * j);
  }
  EntryPut(buf, kGoodBlocksAt, m_dwGoodBlocks[socket]);
  EntryPut(buf, kBadPairBlocksAt, m_dwBadPairBlocks[socket]);
  if (n == kLastPagePair) {
    for (uint32_t sector = 0; sector < m_mainarea_sz_bytes / kSectorBytes; ++sector) SectorEccPut(buf, sector);
  } else {
    for (uint32_t sector : kEvenPageSectors) SectorEccPut(buf, sector);
  }
}

void BBMgr_Skip_Partition_Table::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                             ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  const uint64_t S = m_dwDevPartitionSt[1];
  if (block < S || block >= S + kTableBlocks || !data[0]) return;
  if (block >= S + kFullTableBlocks) {
    // The last table pair holds table pages only up to the last page pair.
    const int64_t limit = static_cast<int64_t>(kLastPagePair + 1) - 3 * static_cast<int64_t>(m_pages_per_blk / 2);
    if (static_cast<int64_t>(page / 2) >= limit) return;
  }
  const uint8_t* image = data[0];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    std::memcpy(m_pPageBuf[s], image, m_page_sz_bytes);
    TablePageBuild(s, block, page, m_pPageBuf[s]);
    data[s] = m_pPageBuf[s];
  }
  mode = DATA_MODE_SCHEME;
}

void BBMgr_Skip_Partition_Table::Ecc_13B_BCH(const uint8_t* data, uint8_t* parity, uint32_t length) {
  Bch8Gf13PairsLsb515(data, parity, length);
}
