#include "bbm/mpf_table_ecc/BBMgr_GMPF_NFC_IMX25_BBT.h"

#include <cstdio>
#include <cstring>

#include "algorithm/LM_Phapi.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/SpecialBBMarkParams.h"
#include "bbm/framework/SpecialBBMarkTable.h"
#include "bbm/mpf_table_ecc/NfcTablePage.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Generic MPF NFC IMX25 BBT";
const char _BBFileName[] = "..\\BBMgr_GMPF_NFC_IMX25_BBT.cpp";
const uint32_t _BBUniqueID = 0xFC;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_GMPF_NFC_IMX25_BBT::Construct;

constexpr size_t kTextMax = 100;
constexpr uint32_t kSmallPageWords = 512;
constexpr uint32_t kMarkWord5 = 5;

int Dut(int s) { return static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<uint32_t>(s) + 1)); }
}  // namespace

bool BBMgr_GMPF_NFC_IMX25_BBT::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_GMPF_NFC_IMX25_BBT::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_GMPF_NFC_IMX25_BBT>(p);
}

bool BBMgr_GMPF_NFC_IMX25_BBT::ListingGet() const { return false; }

bool BBMgr_GMPF_NFC_IMX25_BBT::GeometryFits() const {
  return m_page_sz_bytes >= IMX25_MAP_UNITS * NfcTablePage::UNIT_BYTES;
}

// No level of its own: the read-back's lines always go to the console.
void BBMgr_GMPF_NFC_IMX25_BBT::DebugLevelRead() { m_alg_debug = 2; }

void BBMgr_GMPF_NFC_IMX25_BBT::DiagnosticPost(const char* text) { dbgprintf("%s\n", text); }

const char* BBMgr_GMPF_NFC_IMX25_BBT::NotEnoughTextGet() const { return "Not enough blocks in part %d on DUT%d \n"; }

void BBMgr_GMPF_NFC_IMX25_BBT::Initialize() {
  if (!m_flashapi_p) return;
  m_bbt_enabled = 0;
  DebugLevelRead();
  // The family's mark table is not this scheme's: its own is built first.
  Imx25MarkTableBuild();
  FamilyInitialize(IMX25_MAP_UNITS * NfcTablePage::UNIT_BYTES, true,
                   PARTITION_CHECK_LENGTH | PARTITION_CHECK_ENDS_ONLY | PARTITION_CHECK_PART_TEXT, IMX25_TABLE_AREA);
}

void BBMgr_GMPF_NFC_IMX25_BBT::Imx25MarkTableBuild() {
  if (m_special_bbmark_p) return;
  if (m_dev_word_size != 1 && m_dev_word_size != 2) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "device data width specified niether 16 nor 8!?");
    return;
  }
  const uint32_t markWord = m_dev_word_size == 1 && m_page_size == kSmallPageWords ? kMarkWord5 : 0;
  uint32_t offset = markWord;
  m_flashapi_p->SFValueGet(kBBMarkerOffsetParam, &offset);
  const uint32_t entry = m_dev_word_size == 2 ? offset / 2 : offset;
  // The last entry ends the table: an offset there or beyond would cut it
  // short or write past it.
  if (entry >= MARK_TABLE_ENTRIES - 1) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Invalid setting for \"BB Marker Offset\"");
    return;
  }
  uint16_t* table = MarkTableTake();
  if (!table) return;
  const uint16_t code = m_dev_word_size == 1 ? BBMK_LOW_ALL : BBMK_WORD_ALL;
  table[markWord] = code;
  table[entry] = code;
  m_special_bbmark_p = table;
}

void BBMgr_GMPF_NFC_IMX25_BBT::MapBlocks() {
  // The data partitions' ends, checked with this scheme's text before the
  // family's mapping checks them again.
  for (uint32_t j = 0; j + 1 < m_max_partitions; ++j)
    if (IsPartitionUsed(j) && m_part_end[j] >= m_dev_blocks) {
      ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, "assert failed: endPart < m_dev_blocks");
      return;
    }
  BBMgr_GMPF_NFC_IMX_ECC_BBT::MapBlocks();
}

void BBMgr_GMPF_NFC_IMX25_BBT::TablePartitionMap(int s, uint32_t j) {
  uint32_t* map = m_dwBlockMap[s];
  const BadBlkTable* list = m_bad_blk_tbl[s];
  uint32_t m = list ? ListedCountGet(s) : 0;
  const int64_t start = m_part_start[j];
  int64_t l = static_cast<int64_t>(m_dev_blocks) - 1;
  int64_t c = l;
  char text[kTextMax];
  for (uint32_t t = 0; t < IMX25_TABLE_AREA; ++t, --l, --c) {
    while (m > 0 && list[m - 1].bad_blk > c) --m;
    while (m > 0 && list[m - 1].bad_blk == c) {
      --c;
      --m;
    }
    // No block of the partition left for it (the table area reaches below
    // the partition, or every candidate down to its Start is bad), or more
    // than four bad blocks passed: the socket has no table area.
    if (l < start || c < start || l - c > static_cast<int64_t>(IMX25_TABLE_AREA)) {
      std::snprintf(text, sizeof text, "Too many bad (%d) blocks in part %d on DUT%d",
                    static_cast<int>(m_part_bad[s][j]), static_cast<int>(j), Dut(s));
      m_flashapi_p->EvtLogPost(text);
      m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), m_part_bad[s][j], 0x4444);
      return;
    }
    map[l] = static_cast<uint32_t>(c);
    if (c != l)
      dbgprintf("Mapped socket: %d  BB/PP-table %d blocks to: %d \n", Dut(s), static_cast<int>(l), static_cast<int>(c));
  }
}

int BBMgr_GMPF_NFC_IMX25_BBT::GetNumBlocksPreProg() { return 0; }

uint32_t BBMgr_GMPF_NFC_IMX25_BBT::GetPreProgBlock(uint32_t, uint32_t phys[4]) {
  return PreProgBlockAnnounce(m_dev_blocks - 1, phys, "", true);
}

void BBMgr_GMPF_NFC_IMX25_BBT::ComputeNFC_ECC_IMX25(const uint8_t* data, uint8_t* out, int offset) {
  ComputeNFC_ECC_IMX35(data, out, offset);
  dbgprintf("ECC : ");
  for (uint32_t k = 0; k < NfcTablePage::CODE_BYTES; ++k) dbgprintf("%2X ", out[k]);
  dbgprintf("\n");
}

void BBMgr_GMPF_NFC_IMX25_BBT::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                           ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  mode = DATA_MODE_IMAGE;
  if (block < m_dev_blocks - 2) return;
  if (!PageBuffersReady()) return;
  for (uint8_t* buf : m_bbt_page_buf) std::memset(buf, 0xFF, m_page_sz_bytes);
  if (page != 0) {
    // The table blocks' other pages are programmed erased.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_bbt_page_buf[s];
    return;
  }
  dbgprintf("PageDataGet Blk:%d P:%d S:%d\n", static_cast<int>(block), static_cast<int>(page),
            static_cast<int>(m_page_sz_bytes));
  mode = DATA_MODE_SCHEME;
  const bool mirror = block != m_dev_blocks - 1;
  const uint16_t active = theLM_Phapi.ActiveDUTMaskGet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* buf = m_bbt_page_buf[s];
    data[s] = buf;
    if (!(active >> s & 1)) continue;
    NfcTablePage::RecordWrite(buf, mirror);
    std::memcpy(buf + NfcTablePage::CODE_AT, NfcTablePage::RecordCodeGet(mirror), NfcTablePage::CODE_BYTES);
    if (!EncoderCheck(buf, mirror, nullptr)) return;
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? ListedCountGet(s) : 0;
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t b = list[k].bad_blk;
      uint32_t at = 0;
      if (b >= m_dev_blocks || !NfcTablePage::BlockBadSet(buf, IMX25_MAP_UNITS, b, &at)) continue;
      dbgprintf("skt: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x\n", static_cast<unsigned>(Dut(s)),
                static_cast<unsigned>(m_dev_blocks - block), static_cast<int>(b), static_cast<unsigned>(at), buf[at],
                static_cast<unsigned>(b % 4));
    }
    if (m_dev_word_size == 2) SwapEndianBuff(buf, m_page_sz_bytes);
    ComputeNFC_ECC_IMX25(buf, buf + NfcTablePage::CODE_AT, 0);
    if (m_dev_blocks / 4 > NfcTablePage::UNIT_DATA_BYTES)
      ComputeNFC_ECC_IMX25(buf, buf + NfcTablePage::UNIT_BYTES + NfcTablePage::CODE_AT,
                           static_cast<int>(NfcTablePage::UNIT_BYTES));
  }
  dbgprintf("Added BB-TABLE in image.bin %d %d %x %x\n", static_cast<int>(block), static_cast<int>(page), data[0][512],
            data[0][513]);
}

int BBMgr_GMPF_NFC_IMX25_BBT::BB_TableAnalyzeResult(int index, uint16_t* pages[4]) {
  if (!m_flashapi_p || index < 0 || index >= TABLE_SEARCH_BLOCKS || m_dev_blocks < TABLE_SEARCH_BLOCKS) return 0;
  // A table marking its own block always puts that block in.
  NfcTablesTake(index, pages, "GMPF_NFC_BBT_ECC", true, [&](int dut, uint32_t b, int) {
    dbgprintf("BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.\n", dut, static_cast<int>(b),
              index);
    m_flashapi_p->RangeUnitSelect(RANGE_ERASE, b, 1);
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 1);
    m_flashapi_p->RangeUnitCommit();
  });
  return 1;
}
