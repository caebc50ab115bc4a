#include "bbm/mpf_table_ecc/BBMgr_BBM_ZUV.h"

#include <cstdio>
#include <cstring>

#include "bbm/ecc/ByteSumChecksum.h"
#include "bbm/ecc/Hamming3Byte512.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "BBM ZUV";
const char _BBFileName[] = "..\\BBMgr_BBM_ZUV.cpp";
const uint32_t _BBUniqueID = 0x12C;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_BBM_ZUV::Construct;

const char kNotEnoughText[] = "Not enough blocks in partition %d on SKT %d \n";
constexpr uint32_t kUnitBytes = 512;
constexpr uint32_t kHeaderSumBytes = 28;
constexpr uint32_t kSpareCodeAt = 2;
constexpr uint32_t kSpareMarkAt = 6;
constexpr uint32_t kSpareZeroAt = 8;
constexpr uint32_t kSpareEndAt = 12;
constexpr size_t kTextMax = 100;

int Dut(int s) { return static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<uint32_t>(s) + 1)); }
}  // namespace

bool BBMgr_BBM_ZUV::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_BBM_ZUV::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_BBM_ZUV>(p); }

BBMgr_BBM_ZUV::BBMgr_BBM_ZUV(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                             uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                             uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                             uint32_t die_img_end, uint32_t dev_avail_max, uint32_t)
    : BBMgr_QualcommPartitions(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                               dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end,
                               dev_avail_max, 0),
      m_part_id{},
      m_page_buf{nullptr, nullptr, nullptr, nullptr},
      m_bbt_p{nullptr, nullptr, nullptr, nullptr},
      m_sbt_p{nullptr, nullptr, nullptr, nullptr},
      m_swap{},
      m_BbtPartition(-1),
      m_IplPartition(-1),
      m_SwapPartition(-1),
      m_SbtPartition(-1) {
  for (uint32_t p = 0; p < QMP_PARTITIONS; ++p) {
    const int n = static_cast<int>(p) + 1;
    std::snprintf(m_sf_start_name[p], QMP_NAME_MAX, "ZUV Partition %d Start", n);
    std::snprintf(m_sf_end_name[p], QMP_NAME_MAX, "ZUV Partition %d End", n);
    std::snprintf(m_sf_length_name[p], QMP_NAME_MAX, "ZUV Partition %d Size", n);
    std::snprintf(m_sf_id_name[p], QMP_NAME_MAX, "ZUV Partition %d ID", n);
  }
}

// The maps go with the base.
BBMgr_BBM_ZUV::~BBMgr_BBM_ZUV() {
  dbgprintf("BBMgr_BBM_ZUV: dtor\n");
  for (uint8_t*& p : m_page_buf) {
    if (p && m_flashapi_p) m_flashapi_p->MemFree(p);
    p = nullptr;
  }
}

uint32_t BBMgr_BBM_ZUV::CalcCS(const uint8_t* bytes, uint32_t count) { return ByteSum32(bytes, count); }

void BBMgr_BBM_ZUV::BS_swap(uint8_t* p, uint32_t n) {
  if (n == 2) {
    const uint8_t t = p[0];
    p[0] = p[1];
    p[1] = t;
  } else if (n == 4) {
    const uint8_t t0 = p[0], t1 = p[1];
    p[0] = p[3], p[1] = p[2], p[2] = t1, p[3] = t0;
  }
}

bool BBMgr_BBM_ZUV::TagsComplete() const { return m_BbtPartition >= 0 && m_SwapPartition >= 0 && m_SbtPartition >= 0; }

void BBMgr_BBM_ZUV::Initialize() {
  if (!m_flashapi_p) return;
  FlashProgAPI& api = *m_flashapi_p;
  BBMgr_Qualcomm::Initialize();
  // The table page's fields and its spare slots must fit the page.
  const uint32_t units = m_mainarea_sz_bytes / kUnitBytes;
  if (m_mainarea_sz_bytes < ZUV_TABLE_END || units == 0 || m_spare_sz_bytes <= kSpareEndAt + 4 + 2 ||
      m_spare_sz_bytes / units < kSpareCodeAt + 3) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Page Size is not supported");
    return;
  }
  for (uint32_t p = 0; p < QMP_PARTITIONS; ++p) {
    SFValueGetPrivate(m_sf_start_name[p], &m_part_start[p], __LINE__, __FILE__);
    SFValueGetPrivate(m_sf_end_name[p], &m_part_end[p], __LINE__, __FILE__);
    SFValueGetPrivate(m_sf_length_name[p], &m_part_length[p], __LINE__, __FILE__);
    SFValueGetPrivate(m_sf_id_name[p], &m_part_id[p], __LINE__, __FILE__);
    m_part_size[p] = m_part_end[p] - m_part_start[p] + 1;
    if (m_part_end[p] > m_dev_blocks && m_part_end[p] != QMP_UNUSED) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition End Address exceeds device ID.");
      return;
    }
  }
  PartitionSpansCheck();
  // The tags, among the partitions in use.
  m_BbtPartition = m_IplPartition = m_SwapPartition = m_SbtPartition = -1;
  for (uint32_t p = 0; p < QMP_PARTITIONS && !TagsComplete(); ++p) {
    if (!IsPartitionUsed(p)) continue;
    if (m_part_id[p] == ZUV_TAG_BBM && m_BbtPartition < 0) m_BbtPartition = static_cast<int32_t>(p);
    if (m_part_id[p] == ZUV_TAG_SWAP && m_SwapPartition < 0) m_SwapPartition = static_cast<int32_t>(p);
    if (m_part_id[p] == ZUV_TAG_SBT && m_SbtPartition < 0) {
      if (p + 1 < QMP_PARTITIONS && IsPartitionUsed(p + 1))
        m_SbtPartition = static_cast<int32_t>(p) + 1;
      else
        api.EvtLogPost("Please Add SBT area\n");
    }
  }
  if (m_BbtPartition >= 0 && IsPartitionUsed(static_cast<uint32_t>(m_BbtPartition) + 1))
    m_IplPartition = m_BbtPartition + 1;
  if (!TagsComplete()) api.EvtLogPost("Error : at least One of partition is incorrect\n");

  ProgramRangeAroundData();
  BlockMapsAllocate();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_page_buf[s] && !(m_page_buf[s] = static_cast<uint8_t*>(api.MemAlloc(m_page_sz_bytes)))) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the table pages");
      return;
    }
    m_bbt_p[s] = m_page_buf[s] + ZUV_BBT_AT;
    m_sbt_p[s] = m_page_buf[s] + ZUV_SBT_AT;
  }
  for (uint32_t p = QMP_PARTITIONS; p-- > 0;) {
    if (!IsPartitionUsed(p)) continue;
    for (uint64_t b = m_part_start[p]; b < uint64_t{m_part_start[p]} + m_part_length[p] && b < m_dev_blocks; ++b)
      api.RangeUnitSelect(RANGE_PROGRAM, static_cast<uint32_t>(b), 1);
    api.RangeUnitCommit();
  }
}

void BBMgr_BBM_ZUV::MapBlocks() { PartitionBlocksMap(kNotEnoughText); }

uint8_t BBMgr_BBM_ZUV::CheckIPLIsBad() {
  if (m_IplPartition < 0) return 0;
  const uint32_t first = m_part_start[m_IplPartition];
  uint8_t mask = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = ListedCountGet(s);
    for (uint32_t k = 0; k < n; ++k)
      if (list[k].bad_blk == first || list[k].bad_blk == first + 1) mask = static_cast<uint8_t>(mask | 1u << s);
  }
  return mask;
}

int BBMgr_BBM_ZUV::MakeBBTSBTAndMap() {
  char text[kTextMax];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* table = m_bbt_p[s];
    uint16_t* swap = m_swap[s];
    if (!table) continue;
    std::memset(table, 0xFF, ZUV_ENTRIES);
    for (uint16_t& e : m_swap[s]) e = 0xFFFF;
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = ListedCountGet(s);
    for (uint32_t k = 0; k < n && list[k].bad_blk < ZUV_ENTRIES; ++k) table[list[k].bad_blk] = 0x00;
    if (!TagsComplete()) continue;  // no swap area to serve
    const uint32_t sbtStart = m_part_start[m_SbtPartition], sbtEnd = m_part_end[m_SbtPartition];
    for (uint32_t i = sbtStart; i < sbtEnd && i < ZUV_ENTRIES; ++i)
      if (table[i] == 0x00) swap[i] = 0x0000;
    const uint32_t swapStart = m_part_start[m_SwapPartition];
    uint32_t j = 1;
    for (uint32_t i = swapStart; i < sbtStart && i < ZUV_ENTRIES; ++i) {
      if (table[i] == 0xFF) continue;
      // The j-th good block of the SBT partition, counted by position.
      uint32_t e = sbtStart, good = 0;
      for (; e < sbtEnd && e < ZUV_ENTRIES; ++e)
        if (table[e] == 0xFF && ++good == j) break;
      if (good < j || e >= sbtEnd || e >= ZUV_ENTRIES) {
        std::snprintf(text, sizeof text, "Fetal error, unable find replacment for block: Dut %d blk %d => \n", s,
                      static_cast<int>(i));
        m_flashapi_p->EvtLogPost(text);
        m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0xDEAD, 0x11);
        continue;
      }
      table[i] = 0x01;
      swap[i] = static_cast<uint16_t>(e);
      swap[e] = static_cast<uint16_t>(i);
      ++j;
    }
    uint32_t* map = m_dwBlockMap[s];
    if (!map) continue;
    for (uint32_t i = swapStart; i < sbtStart && i < ZUV_ENTRIES; ++i)
      map[i] = table[i] == 0xFF ? i : table[i] == 0x01 ? swap[i] : 0xFFFFFFFFu;
  }
  return 0;
}

void BBMgr_BBM_ZUV::GenBBTPage() {
  const uint32_t units = m_mainarea_sz_bytes / kUnitBytes;
  const uint32_t slot = m_spare_sz_bytes / units;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* page = m_page_buf[s];
    if (!page) continue;
    std::memcpy(page, "BBM", 4);
    StoreLE32(page + 4, ZUV_BBT_AT);
    StoreLE32(page + 8, ZUV_SBT_AT);
    StoreLE16(page + 12, ZUV_ENTRIES);
    StoreLE16(page + 14, 50);
    StoreLE16(page + 16, 260);
    StoreLE16(page + 18, 60);
    for (uint32_t e = 0; e < ZUV_ENTRIES; ++e) StoreLE16(m_sbt_p[s] + 2 * e, m_swap[s][e]);
    StoreLE32(page + 20, CalcCS(m_bbt_p[s], ZUV_ENTRIES));
    StoreLE32(page + 24, CalcCS(m_sbt_p[s], 2 * ZUV_ENTRIES));
    StoreLE32(page + 28, CalcCS(page, kHeaderSumBytes));
    uint8_t* spare = page + m_mainarea_sz_bytes;
    spare[kSpareMarkAt] = 'B';
    spare[kSpareMarkAt + 1] = 'M';
    StoreLE16(spare + kSpareZeroAt, 0);
    StoreLE32(spare + kSpareEndAt, ZUV_TABLE_END);
    for (uint32_t u = 0; u < units; ++u) EccGen_S(page + kUnitBytes * u, spare + slot * u + kSpareCodeAt);
    StoreLE16(spare + m_spare_sz_bytes - 2, static_cast<uint16_t>(CalcCS(spare, m_spare_sz_bytes - 2)));
  }
}

int BBMgr_BBM_ZUV::BadBlocksReadNotify() {
  const int r = BadBlockMgr::BadBlocksReadNotify();
  for (uint8_t* p : m_page_buf)
    if (p) std::memset(p, 0xFF, m_page_sz_bytes);
  const uint8_t ipl = CheckIPLIsBad();
  char text[kTextMax];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(ipl >> s & 1)) continue;
    std::snprintf(text, sizeof text, "%d socket at least one of blk 27 or 28 is bad!!!\n", Dut(s));
    m_flashapi_p->EvtLogPost(text);
  }
  if (ipl) m_flashapi_p->FailureReport(AlgorithmTypes::READ, ipl, 0, 1);
  if (r == 0) MapBlocks();
  MakeBBTSBTAndMap();
  GenBBTPage();
  return r;
}

void BBMgr_BBM_ZUV::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  mode = DATA_MODE_IMAGE;
  if (m_BbtPartition < 0) return;
  const uint32_t p = static_cast<uint32_t>(m_BbtPartition);
  if (block < m_part_start[p] || block > m_part_end[p]) return;
  if (page != 0) {
    data[0] = nullptr;
    return;
  }
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_page_buf[s];
}
