#include "bbm/mpf_table_ecc/BBMgr_V6200_MPF_BBT.h"

#include <cstdio>
#include <cstring>

#include "bbm/ecc/Bch4Gf13Sector.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/SmpPartitionParams.h"
#include "bbm/framework/SpecialBBMarkTable.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "V6200 Multiple Partition style";
const char _BBFileName[] = "..\\BBMgr_V6200_MPF_BBT.cpp";
const uint32_t _BBUniqueID = 0x75;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_V6200_MPF_BBT::Construct;

const char kNoMemoryText[] = "No enough memory for the signature block pages";
const char kNotEnoughText[] = "Not enough blocks in partition %d on SKT %d \n";
constexpr uint32_t kCodewords = 4;
constexpr uint32_t kCodewordStride = 519;  // 512 data bytes and 7 parity bytes
constexpr uint32_t kDataBytes = 512;
constexpr uint32_t kTailAt = 2076;
constexpr uint32_t kTailBytes = 29;
constexpr uint32_t kTailParityAt = 2105;
constexpr uint32_t kMapMarkAt = kTailAt + 8;  // BB BB AC AC in the tail
const uint8_t kMark[] = {0xBB, 0xBB, 0xAC, 0xAC};
constexpr uint32_t kSigZeroAt = 3;
constexpr uint32_t kSigMarkAt = 28;
constexpr uint8_t kBadCode = 0x3F;
constexpr uint32_t kTopBlocks = 4;  // the signature block belongs among them
constexpr size_t kTextMax = 100;

int Dut(int s) { return static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<uint32_t>(s) + 1)); }
}  // namespace

bool BBMgr_V6200_MPF_BBT::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_V6200_MPF_BBT::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_V6200_MPF_BBT>(p); }

BBMgr_V6200_MPF_BBT::BBMgr_V6200_MPF_BBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                         uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                         FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                         uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                         uint32_t dev_avail_max, uint32_t)
    : BBMgr_QualcommPartitions(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                               dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end,
                               dev_avail_max, 0),
      m_sig_page_buf(nullptr),
      m_bbmap_page_buf{nullptr, nullptr, nullptr, nullptr},
      m_data_block_bits(nullptr) {
  for (uint32_t p = 0; p < QMP_PARTITIONS; ++p) {
    SmpPartitionParams::NameFormat(m_sf_start_name[p], QMP_NAME_MAX, p + 1, SmpPartitionParams::SMP_START);
    SmpPartitionParams::NameFormat(m_sf_end_name[p], QMP_NAME_MAX, p + 1, SmpPartitionParams::SMP_END);
    SmpPartitionParams::NameFormat(m_sf_length_name[p], QMP_NAME_MAX, p + 1, SmpPartitionParams::SMP_LENGTH);
  }
  dbgprintf("BBMgr_V6200_MPF_BBT: ctor\n");
}

// The maps and the mark table go with the base.
BBMgr_V6200_MPF_BBT::~BBMgr_V6200_MPF_BBT() {
  dbgprintf("BBMgr_V6200_MPF_BBT: dtor\n");
  heap_free(m_sig_page_buf);
  m_sig_page_buf = nullptr;
  for (uint8_t*& p : m_bbmap_page_buf) {
    heap_free(p);
    p = nullptr;
  }
  heap_free(m_data_block_bits);
  m_data_block_bits = nullptr;
}

void BBMgr_V6200_MPF_BBT::SwapEndianBuff(uint8_t* buf, uint32_t n) { BBMgr_SwapEndian(buf, n & ~1u, nullptr, 16); }

void BBMgr_V6200_MPF_BBT::CalculateECC(uint8_t* code, const uint8_t* data, int length) {
  if (length < 0 || length > static_cast<int>(kDataBytes)) return;
  Bch4Gf13SectorParity(data, static_cast<uint32_t>(length), code);
}

void BBMgr_V6200_MPF_BBT::MakeSpare(uint8_t* page) {
  dbgprintf("BBMgr_V6200_MPF_BBT: PageDataGet : MakeSpare\n");
  for (uint32_t k = 0; k < kCodewords; ++k)
    CalculateECC(page + kCodewordStride * k + kDataBytes, page + kCodewordStride * k, kDataBytes);
  CalculateECC(page + kTailParityAt, page + kTailAt, kTailBytes);
}

void BBMgr_V6200_MPF_BBT::Initialize() {
  if (!m_flashapi_p) return;
  BBMgr_Qualcomm::Initialize();
  dbgprintf("BBMgr_V6200_MPF_BBT: Initialize\n");
  // The codeword layout is that of a 2112-byte page.
  if (m_page_sz_bytes < V6200_PAGE_BYTES) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Page Size is not supported");
    return;
  }
  const uint32_t mapBytes = MapPagesGet() * m_page_sz_bytes;
  if (!m_sig_page_buf) {
    dbgprintf("Write the signature in the 1st page of the last block.\n");
    if (!(m_sig_page_buf = static_cast<uint8_t*>(heap_alloc(m_page_sz_bytes)))) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
      return;
    }
    std::memset(m_sig_page_buf, 0xFF, m_page_sz_bytes);
    m_sig_page_buf[kSigZeroAt] = 0x00;
    std::memcpy(m_sig_page_buf + kSigMarkAt, kMark, sizeof kMark);
    MakeSpare(m_sig_page_buf);
    if (m_dev_word_size == 2) SwapEndianBuff(m_sig_page_buf, m_page_sz_bytes);
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_bbmap_page_buf[s]) continue;
    if (!(m_bbmap_page_buf[s] = static_cast<uint8_t*>(heap_alloc(mapBytes)))) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
      return;
    }
    MapPagesBuild(s);
  }
  dbgprintf("Write the signature in the 2nd page of the last block.\n");
  if (!m_data_block_bits && !(m_data_block_bits = static_cast<uint8_t*>(heap_alloc(m_dev_blocks / 8 + 1)))) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
    return;
  }

  PartitionParamsRead();
  for (uint32_t p = 0; p < QMP_PARTITIONS; ++p) {
    if (m_part_end[p] != QMP_UNUSED && m_part_end[p] >= m_dev_blocks) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition End Address exceeds device size.");
      return;
    }
  }
  PartitionSpansCheck();
  ProgramRangeAroundData();
  // The signature block is always programmed.
  m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, m_dev_blocks - 1, 1);
  m_flashapi_p->RangeUnitCommit();

  BlockMapsAllocate();
  if (!m_special_bbmark_p)
    m_special_bbmark_p = SpecialBBMarkTableMPFBuild(m_flashapi_p, m_page_size, m_spare_sz, m_dev_word_size,
                                                    SpecialBBMarkSettingsGet(m_flashapi_p));
}

int BBMgr_V6200_MPF_BBT::HasSpecialBBmark() { return 1; }

int BBMgr_V6200_MPF_BBT::BadBlocksReadNotify() {
  dbgprintf("BBMgr_V6200_MPF_BBT: BadBlocksReadNotify\n");
  const int base = BadBlockMgr::BadBlocksReadNotify();
  if (base) return base;
  int result = 0;
  char text[kTextMax];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = ListedCountGet(s);
    uint32_t run = 0;
    for (uint32_t k = 1; k < n; ++k) {
      run = list[k].bad_blk == list[k - 1].bad_blk + 1 ? run + 1 : 0;
      if (run < 3) continue;
      std::snprintf(text, sizeof text, "There are 4 bad blocks straight on SKT %d \n", Dut(s));
      m_flashapi_p->EvtLogPost(text);
      if (m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1) == 0) result = 1;
      break;
    }
  }
  if (result == 0) MapBlocks();
  return result;
}

void BBMgr_V6200_MPF_BBT::MapPagesBuild(int s) {
  uint8_t* pages = m_bbmap_page_buf[s];
  if (!pages) return;
  for (uint32_t m = 0; m < MapPagesGet(); ++m) {
    uint8_t* page = pages + m * m_page_sz_bytes;
    std::memset(page, 0xFF, m_page_sz_bytes);
    std::memcpy(page + kMapMarkAt, kMark, sizeof kMark);
  }
  const BadBlkTable* list = m_bad_blk_tbl[s];
  const uint32_t n = ListedCountGet(s);
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t b = list[k].bad_blk;
    if (b >= m_dev_blocks) continue;
    const uint32_t i = b % V6200_MAP_BLOCKS;
    pages[(b / V6200_MAP_BLOCKS) * m_page_sz_bytes + 2 * i + 7 * (i / 256) + 1] = kBadCode;
  }
  for (uint32_t m = 0; m < MapPagesGet(); ++m) {
    uint8_t* page = pages + m * m_page_sz_bytes;
    MakeSpare(page);
    if (m_dev_word_size == 2) SwapEndianBuff(page, m_page_sz_bytes);
  }
}

void BBMgr_V6200_MPF_BBT::SignatureBlockPlace(int s) {
  uint32_t* map = m_dwBlockMap[s];
  const uint32_t top = m_dev_blocks - 1;
  // The blocks that hold a partition's data on this socket.
  std::memset(m_data_block_bits, 0, m_dev_blocks / 8 + 1);
  for (uint32_t p = 0; p < QMP_PARTITIONS; ++p) {
    if (!IsPartitionUsed(p)) continue;
    const uint64_t end = uint64_t{m_part_start[p]} + m_part_length[p];
    for (uint64_t l = m_part_start[p]; l < end && l < m_dev_blocks; ++l) {
      const uint32_t phys = map[l];
      if (l != top && phys < m_dev_blocks) m_data_block_bits[phys / 8] |= static_cast<uint8_t>(1u << (phys % 8));
    }
  }
  const BadBlkTable* list = m_bad_blk_tbl[s];
  const uint32_t n = ListedCountGet(s);
  uint32_t k = n;  // the list is ascending: walk it down with the candidate
  char text[kTextMax];
  bool reported = false;
  for (uint32_t c = top + 1; c-- > 0;) {
    while (k > 0 && list[k - 1].bad_blk > c) --k;
    const bool bad = k > 0 && list[k - 1].bad_blk == c;
    const bool data = m_data_block_bits[c / 8] >> (c % 8) & 1;
    if (c + kTopBlocks <= top && !reported) {
      std::snprintf(text, sizeof text, "There is no block for the bad block table on SKT %d. \n", Dut(s));
      m_flashapi_p->EvtLogPost(text);
      m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1);
      reported = true;
    }
    if (bad || data) continue;
    map[top] = c;
    return;
  }
  map[top] = 0xFFFFFFFFu;  // every block bad or holding data
}

void BBMgr_V6200_MPF_BBT::MapBlocks() {
  dbgprintf("BBMgr_V6200_MPF_BBT: MapBlocks\n");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) MapPagesBuild(s);
  PartitionBlocksMap(kNotEnoughText);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_dwBlockMap[s] || !m_data_block_bits) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
      return;
    }
    SignatureBlockPlace(s);
  }
}

void BBMgr_V6200_MPF_BBT::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                      ImagePageInfo& window) {
  mode = DATA_MODE_IMAGE;
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  mode = DATA_MODE_IMAGE;
  if (block != m_dev_blocks - 1 || page > MapPagesGet()) return;
  if (page == 0) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_sig_page_buf;
    dbgprintf("BBMgr_V6200_MPF_BBT: PageDataGet : 1st page\n");
    return;
  }
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    data[s] = m_bbmap_page_buf[s] ? m_bbmap_page_buf[s] + (page - 1) * m_page_sz_bytes : nullptr;
  dbgprintf("BBMgr_V6200_MPF_BBT: PageDataGet : 2nd page\n");
}
