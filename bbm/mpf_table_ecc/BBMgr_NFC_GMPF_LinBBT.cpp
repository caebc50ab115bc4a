#include "bbm/mpf_table_ecc/BBMgr_NFC_GMPF_LinBBT.h"

#include <cstring>

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/MtdStyleBbt.h"
#include "bbm/framework/SpecialBBMarkTable.h"
#include "bbm/mpf_table_ecc/NfcTablePage.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Multi-Partition w NFC an BBT";
const char _BBFileName[] = "..\\BBMgr_NFC_GMPF_LinBBT.cpp";
const uint32_t _BBUniqueID = 0xA0;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_NFC_GMPF_LinBBT::Construct;

const char kNoMemoryText[] = "No Enough memory allocated\n";
// The record as a 16-bit bus carries it: the bytes of each word exchanged.
const uint8_t kRecord16[NfcTablePage::RECORD_BYTES] = {0x62, 0x42, 0x30, 0x74, 0xFF, 0x01, 0xFF};
}  // namespace

bool BBMgr_NFC_GMPF_LinBBT::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_NFC_GMPF_LinBBT::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_NFC_GMPF_LinBBT>(p); }

BBMgr_NFC_GMPF_LinBBT::BBMgr_NFC_GMPF_LinBBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                             uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                             FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                             uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                             uint32_t dev_avail_max, uint32_t)
    : BBMgr_QualcommPartitions(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                               dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                               0),
      m_bbt_block(dev_blocks),
      m_bbt_page_buf{nullptr, nullptr, nullptr, nullptr} {}

BBMgr_NFC_GMPF_LinBBT::~BBMgr_NFC_GMPF_LinBBT() {
  dbgprintf("BBMgr_NFC_GMPF_LinBBT: dtor\n");
  for (uint8_t*& buf : m_bbt_page_buf) {
    if (buf && m_flashapi_p) m_flashapi_p->MemFree(buf);
    buf = nullptr;
  }
}

void BBMgr_NFC_GMPF_LinBBT::Initialize() {
  if (!m_flashapi_p) return;
  FlashProgAPI& api = *m_flashapi_p;
  BadBlockMgr::Initialize();
  if (!SpecialBBMarkWidthCheck(m_flashapi_p, m_dev_word_size)) return;
  if (m_page_sz_bytes < NfcTablePage::UNIT_BYTES) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Page Size is not supported");
    return;
  }
  for (uint32_t i = 0; i < QMP_PARTITIONS; ++i) {
    SFValueGetPrivate(m_sf_start_name[i], &m_part_start[i], __LINE__, __FILE__);
    SFValueGetPrivate(m_sf_end_name[i], &m_part_end[i], __LINE__, __FILE__);
    SFValueGetPrivate(m_sf_length_name[i], &m_part_length[i], __LINE__, __FILE__);
    m_part_size[i] = m_part_end[i] - m_part_start[i] + 1;
    if (m_part_end[i] >= m_dev_blocks && m_part_end[i] != QMP_UNUSED) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition End Address exceeds device size.");
      return;
    }
  }
  for (uint32_t i = 0; i < QMP_PARTITIONS; ++i) {
    if (!IsPartitionUsed(i)) continue;
    const int64_t start = static_cast<int32_t>(m_part_start[i]);
    const int64_t end = start + static_cast<int32_t>(m_part_length[i]);
    if (start < 0 || start > m_dev_blocks) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition Start Address is invalid value.");
      return;
    }
    if (end < 0 || end > m_dev_blocks || m_part_length[i] > m_dev_blocks) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition Length is invalid value.");
      return;
    }
  }
  // Partitions that end before they start, cannot hold their Length, or
  // overlap or follow an unused one would leave blocks of the program range
  // without a place.
  PartitionSpansCheck();
  PartitionOrderCheck();
  for (uint32_t b = 0; b < m_dev_blocks; ++b) api.RangeUnitSelect(RANGE_PROGRAM, b, 0);
  m_bbt_block = m_dev_blocks;
  for (uint32_t i = 0; i < QMP_PARTITIONS; ++i) {
    if (!IsPartitionUsed(i)) continue;
    for (uint64_t b = m_part_start[i]; b < uint64_t{m_part_start[i]} + m_part_length[i]; ++b)
      api.RangeUnitSelect(RANGE_PROGRAM, static_cast<uint32_t>(b), 1);
    m_bbt_block = m_part_start[i];
  }
  if (IsPartitionUsed(0) && m_bbt_block == m_part_start[0]) m_bbt_block = m_dev_blocks;
  // The selection takes effect only once committed.
  api.RangeUnitCommit();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_dwBlockMap[s]) m_dwBlockMap[s] = static_cast<uint32_t*>(api.MemAlloc(m_dev_blocks * sizeof(uint32_t)));
    if (!m_bbt_page_buf[s]) {
      m_bbt_page_buf[s] = static_cast<uint8_t*>(api.MemAlloc(m_page_sz_bytes));
      if (m_bbt_page_buf[s]) std::memset(m_bbt_page_buf[s], 0xFF, m_page_sz_bytes);
    }
    if (!m_dwBlockMap[s] || !m_bbt_page_buf[s]) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
      return;
    }
  }
  if (m_special_bbmark_p) return;
  // Spare byte 0 and 53, or spare words 0 and 5, carry the mark.
  const bool wide = m_dev_word_size == 2;
  const uint32_t second = wide ? MARK16_SECOND : MARK8_SECOND;
  m_special_bbmark_p = SpecialBBMarkTableTake(m_flashapi_p, second + 2);
  if (!m_special_bbmark_p) return;
  m_special_bbmark_p[0] = m_special_bbmark_p[second] = wide ? BBMK_WORD_ALL : BBMK_LOW_ALL;
}

int BBMgr_NFC_GMPF_LinBBT::HasSpecialBBmark() { return 1; }

int BBMgr_NFC_GMPF_LinBBT::FillBadBlocksWithZeros() { return 1; }

int BBMgr_NFC_GMPF_LinBBT::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  BlockNumTranslate(logical, phys, 0);
  return 0;
}

void BBMgr_NFC_GMPF_LinBBT::BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_dwBlockMap[s] || logical >= m_dev_blocks || m_dwBlockMap[s][logical] >= m_dev_blocks) {
      ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
      return;
    }
    phys[s] = m_dwBlockMap[s][logical];
  }
}

void BBMgr_NFC_GMPF_LinBBT::MapBlocks() {
  dbgprintf("BBMgr_NFC_GMPF_LinBBT::MapBlocks()\n");
  PartitionBlocksMap("Not enough blocks in partition %d on DUT%d \n");
}

void BBMgr_NFC_GMPF_LinBBT::TablePageBuild(int s) {
  uint8_t* buf = m_bbt_page_buf[s];
  std::memset(buf, 0xFF, m_page_sz_bytes);
  if (m_dev_word_size == 2)
    std::memcpy(buf + NfcTablePage::RECORD_AT, kRecord16, NfcTablePage::RECORD_BYTES);
  else
    NfcTablePage::RecordWrite(buf, false);
  // Blocks from 2048 up continue the map in the next units' data areas,
  // past the record and its code.
  const uint32_t units = NfcTablePage::UnitsGet(m_page_sz_bytes);
  const BadBlkTable* list = m_bad_blk_tbl[s];
  const uint32_t n = list ? ListedCountGet(s) : 0;
  for (uint32_t k = 0; k < n; ++k) {
    uint32_t at = 0;
    if (list[k].bad_blk < m_dev_blocks) NfcTablePage::BlockBadSet(buf, units, list[k].bad_blk, &at);
  }
  const uint64_t mapUnits =
      (uint64_t{m_dev_blocks} + NfcTablePage::BLOCKS_PER_UNIT - 1) / NfcTablePage::BLOCKS_PER_UNIT;
  for (uint32_t u = 0; u < units && (u == 0 || u < mapUnits); ++u) NfcTablePage::UnitCodeWrite(buf, u);
}

int BBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify() {
  dbgprintf("\nBBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify()\n");
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result) return result;
  dbgprintf("\nBBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify(); Build BBT\n");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_bbt_page_buf[s]) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
      return 0;
    }
    TablePageBuild(s);
    dbgprintf("\n ECC for Socket# %d: ", static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
    for (uint32_t k = 0; k < NfcTablePage::CODE_BYTES; ++k)
      dbgprintf("%02X ", m_bbt_page_buf[s][NfcTablePage::CODE_AT + k]);
    dbgprintf("\n");
  }
  dbgprintf("\nCall:  BBMgr_NFC_GMPF_LinBBT::MapBlocks()\n");
  MapBlocks();
  return result;
}

void BBMgr_NFC_GMPF_LinBBT::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                        ImagePageInfo& window) {
  if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return;
  }
  mode = DATA_MODE_IMAGE;
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  if (block < m_bbt_block || page != 0) return;
  dbgprintf("\n Location of BBT is Block# %d; page %d\n", static_cast<int>(block), static_cast<int>(page));
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_bbt_page_buf[s];
}
