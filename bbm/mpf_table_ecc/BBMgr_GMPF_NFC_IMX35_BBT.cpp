/*
 * Gives each socket its own Reed-Solomon-coded bad-block table pages and recognises such pages on
 * devices that already carry them. Initialize settles the table switch, the debug level and the
 * page layout before FamilyInitialize reads the partitions and takes the memory.
 * BadBlocksReadNotify then builds the block maps, which need the bad-block lists, and PageDataGet
 * has NfcTablePageBuild make page 0 of the last two logical blocks from the same lists. Building
 * and read-back both work in m_bbt_page_buf, so a page there lasts only until the next use.
 */
#include "bbm/mpf_table_ecc/BBMgr_GMPF_NFC_IMX35_BBT.h"

#include <cstdio>
#include <cstring>

#include "algorithm/LM_Phapi.h"
#include "bbm/ecc/Rs9NfcEcc.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/TableReadBack.h"
#include "bbm/mpf_table_ecc/NfcTablePage.h"

namespace {
const char _BBSchemeName[] = "Generic MPF NFC BBT ECC";
const char _BBFileName[] = "..\\BBMgr_GMPF_NFC_IMX35_BBT.cpp";
const uint32_t _BBUniqueID = 0xDC;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_GMPF_NFC_IMX35_BBT::Construct;

const char kDebugParam[] = "Debug Messages in Eventlog";
const char kNineBytes[] = "%X %X %X %X %X %X %X %X %X";
constexpr size_t kTextMax = 100;

// SocketNumChange takes sockets counted from 1, so socket index 0 is passed as 1.
int Dut(int s) { return static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<uint32_t>(s) + 1)); }

}  // namespace

// snprintf returns the length the head would have needed. A head of 100 characters or more is
// therefore dropped: going on would write behind text and wrap the remaining size around. b must
// hold nine bytes.
void BBMgr_GMPF_NFC_IMX35_BBT::NineBytesPost(const char* head, const uint8_t* b) {
  char text[kTextMax];
  const int n = std::snprintf(text, sizeof text, "%s", head);
  if (n < 0 || static_cast<size_t>(n) >= sizeof text) return;
  std::snprintf(text + n, sizeof text - static_cast<size_t>(n), kNineBytes, b[0], b[1], b[2], b[3], b[4], b[5], b[6],
                b[7], b[8]);
  m_flashapi_p->EvtLogPost(text);
}

bool BBMgr_GMPF_NFC_IMX35_BBT::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_GMPF_NFC_IMX35_BBT::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_GMPF_NFC_IMX35_BBT>(p);
}

BBMgr_GMPF_NFC_IMX35_BBT::BBMgr_GMPF_NFC_IMX35_BBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                                   uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                                   FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                                   uint32_t die_avail_start, uint32_t die_img_start,
                                                   uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                                                   uint32_t)
    : BBMgr_GMPF_NFC_IMX_ECC_BBT(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                                 dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end,
                                 dev_avail_max, 0),
      m_bbt_enabled(0) {
  m_alg_debug = 1;
}

const char* BBMgr_GMPF_NFC_IMX35_BBT::BuildNameGet() const { return "BBMgr_GMPF_NFC_BBT_ECC"; }

bool BBMgr_GMPF_NFC_IMX35_BBT::ListingGet() const { return true; }

void BBMgr_GMPF_NFC_IMX35_BBT::DiagnosticPost(const char* text) { m_flashapi_p->EvtLogPost(text); }

// The record and its code stand in unit 0, so in a page shorter than one unit they would be
// written past a buffer of m_page_sz_bytes.
bool BBMgr_GMPF_NFC_IMX35_BBT::GeometryFits() const { return m_page_sz_bytes >= NfcTablePage::UNIT_BYTES; }

bool BBMgr_GMPF_NFC_IMX35_BBT::TableSwitchCheck() {
  // 0 and 1 are the two settings: a larger value would count unused
  // partition slots among the data partitions.
  if (m_bbt_enabled <= 1) return true;
  ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Invalid setting for \"BBT Enabled\"");
  return false;
}

bool BBMgr_GMPF_NFC_IMX35_BBT::TableSwitchRead() {
  m_bbt_enabled = 0;
  m_flashapi_p->SFValueGet("BBT Enabled", &m_bbt_enabled);
  DebugLevelRead();
  return true;
}

// The level goes back to 1 before each read and a 0 is raised to 1, so the settings 0 and 1 act
// alike.
void BBMgr_GMPF_NFC_IMX35_BBT::DebugLevelRead() {
  m_alg_debug = 1;
  m_flashapi_p->SFValueGet(kDebugParam, &m_alg_debug);
  if (m_alg_debug == 0) m_alg_debug = 1;
}

void BBMgr_GMPF_NFC_IMX35_BBT::Initialize() {
  if (!m_flashapi_p) return;
  if (!TableSwitchRead()) return;
  char text[kTextMax];
  // Posted ahead of the checks, so the log shows the switch and the level even when one of the
  // settings is refused below.
  std::snprintf(text, sizeof text, "%s was built on %s %s    Bbt-P?:%d dbg:%d", BuildNameGet(), __DATE__, __TIME__,
                static_cast<int>(m_bbt_enabled), static_cast<int>(m_alg_debug));
  m_flashapi_p->EvtLogPost(text);
  if (!TableSwitchCheck()) return;
  if (!GeometryFits()) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Page Size is not supported");
    return;
  }
  // The page size is checked above, hence no minimum here. Page buffers are taken even with the
  // tables off, because the read-back needs them; a table range of 0 then selects no table blocks.
  FamilyInitialize(0, true, PARTITION_CHECK_LENGTH | PARTITION_CHECK_ENDS_ONLY,
                   m_bbt_enabled ? 0 : TABLE_RANGE_FROM_END);
}

uint32_t BBMgr_GMPF_NFC_IMX35_BBT::DataPartitionsGet() {
  // With three partitions this gives 2 data partitions when the tables are on (3 + 0 - 1) and 3
  // when they are off (3 + 1 - 1). The test keeps a count of 0 from wrapping below zero.
  return m_max_partitions + m_bbt_enabled > 0 ? m_max_partitions + m_bbt_enabled - 1 : 0;
}

void BBMgr_GMPF_NFC_IMX35_BBT::TablePartitionMap(int s, uint32_t j) { TableCopiesMapTopDown(s, j); }

int BBMgr_GMPF_NFC_IMX35_BBT::BadBlocksReadNotify() {
  // BadBlockMgr's version is called directly, passing over the parent's, which would map and list
  // by its own rules. A nonzero result ends here with the old maps in place.
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result) return result;
  MapBlocks();
  if (ListingGet()) ListingPost(true, MAPPED_LIST_UNMOVED_NOT_USED);
  return 0;
}

void BBMgr_GMPF_NFC_IMX35_BBT::PrintMappedBlocks(int s) { MappedBlocksList(s, MAPPED_LIST_UNMOVED_NOT_USED); }

uint32_t BBMgr_GMPF_NFC_IMX35_BBT::GetPreProgBlock(uint32_t, uint32_t phys[4]) {
  return PreProgBlockAnnounce(m_dev_blocks - 1, phys, "", false);
}

void BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35(const uint8_t* data, uint8_t* out, int offset) {
  // The frame's byte 519 is the first code byte: the code covers 519 bytes.
  uint8_t frame[NfcTablePage::UNIT_BYTES];
  // Only the bytes in front of the code are copied, so code bytes already in the caller's page do
  // not enter the result, and calc_ecc works on the copy instead of the page.
  std::memcpy(frame, data + offset, NfcTablePage::CODE_AT);
  calc_ecc(frame, frame + NfcTablePage::UNIT_DATA_BYTES);
  std::memcpy(out, frame + NfcTablePage::CODE_AT, NfcTablePage::CODE_BYTES);
}

// The page must hold the record but no bad-block marks yet, since the expected code is that of an
// empty table. The first differing byte ends the comparison.
bool BBMgr_GMPF_NFC_IMX35_BBT::EncoderCheck(const uint8_t* buf, bool mirror, const char* sanity_head) {
  uint8_t code[NfcTablePage::CODE_BYTES];
  ComputeNFC_ECC_IMX35(buf, code, 0);
  char text[kTextMax];
  if (sanity_head) NineBytesPost(sanity_head, code);
  const uint8_t* expect = NfcTablePage::RecordCodeGet(mirror);
  for (uint32_t k = 0; k < NfcTablePage::CODE_BYTES; ++k) {
    if (code[k] == expect[k]) continue;
    std::snprintf(text, sizeof text, "BB-TABLE ECC Calculation Error! %X %X %X ", static_cast<unsigned>(k), expect[k],
                  code[k]);
    m_flashapi_p->EvtLogPost(text);
    ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, "Bbt0 Signature has wrong ECC value.");
    return false;
  }
  return true;
}

void BBMgr_GMPF_NFC_IMX35_BBT::NfcMapMark(int s, uint8_t* buf, uint32_t units, uint32_t blk) {
  const BadBlkTable* list = m_bad_blk_tbl[s];
  const uint32_t n = list ? ListedCountGet(s) : 0;
  char text[kTextMax];
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t b = list[k].bad_blk;
    uint32_t at = 0;
    // Blocks past the device or past the units' data areas stay out.
    if (b >= m_dev_blocks || !NfcTablePage::BlockBadSet(buf, units, b, &at)) continue;
    if (m_alg_debug > 1) {
      // The Tbl value is 1 for the main and 2 for the mirror table, and dat shows the map byte
      // after marking. One map byte covers four blocks: block 10 lies in map byte 2 at place 2.
      std::snprintf(text, sizeof text, "Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x",
                    static_cast<unsigned>(Dut(s)), static_cast<unsigned>(m_dev_blocks - blk), static_cast<int>(b),
                    static_cast<unsigned>(at), buf[at], static_cast<unsigned>(b % 4));
      m_flashapi_p->EvtLogPost(text);
    }
  }
}

// The order matters: the encoder check needs the map still empty, the unit codes cover the
// finished map, and the byte swap comes last because the codes are computed over unswapped bytes.
bool BBMgr_GMPF_NFC_IMX35_BBT::NfcTablePageBuild(int s, uint8_t* buf, uint32_t blk) {
  const bool mirror = blk != m_dev_blocks - 1;
  NfcTablePage::RecordWrite(buf, mirror);
  // The expected code stands in the page while the encoder is checked.
  std::memcpy(buf + NfcTablePage::CODE_AT, NfcTablePage::RecordCodeGet(mirror), NfcTablePage::CODE_BYTES);
  char text[kTextMax];
  std::snprintf(text, sizeof text, "ecc-SanityChk blk:%d  ", static_cast<int>(blk));
  if (!EncoderCheck(buf, mirror, text)) return false;
  std::memset(buf + NfcTablePage::CODE_AT, 0xFF, NfcTablePage::CODE_BYTES);
  const uint32_t units = NfcTablePage::UnitsGet(m_page_sz_bytes);
  NfcMapMark(s, buf, units, blk);
  for (uint32_t k = 0; k < units; ++k) {
    NfcTablePage::UnitCodeWrite(buf, k);
    // Unit 0 always, unit 1 above level 1, the others above level 2.
    const uint32_t level = k == 0 ? 0 : k == 1 ? 1 : 2;
    if (k < 4 && m_alg_debug > level) {
      std::snprintf(text, sizeof text, "ecc-tbl%uCheck blk:%d  ", static_cast<unsigned>(k), static_cast<int>(blk));
      NineBytesPost(text, buf + NfcTablePage::UNIT_BYTES * k + NfcTablePage::CODE_AT);
    }
  }
  if (m_dev_word_size == 2 && m_flashapi_p->ByteLaneGet(8) == 0) SwapEndianBuff(buf, m_page_sz_bytes);
  return true;
}

void BBMgr_GMPF_NFC_IMX35_BBT::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                           ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  mode = DATA_MODE_IMAGE;
  // In a device of 2048 blocks, 2046 is the mirror and 2047 the main table. Other pages, and these
  // too with the tables off, come from the image.
  if (block < m_dev_blocks - 2 || page != 0 || m_bbt_enabled) return;
  if (!PageBuffersReady()) return;
  mode = DATA_MODE_SCHEME;
  for (uint8_t* buf : m_bbt_page_buf) std::memset(buf, 0xFF, m_page_sz_bytes);
  const uint16_t active = theLM_Phapi.ActiveDUTMaskGet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(active >> s & 1)) continue;
    if (!NfcTablePageBuild(s, m_bbt_page_buf[s], block)) return;
    data[s] = m_bbt_page_buf[s];
  }
  TablePageAddedPost(block, page, data[0]);
}

int BBMgr_GMPF_NFC_IMX35_BBT::BB_TableAnalyzeResult(int index, uint16_t* pages[4]) {
  if (!m_flashapi_p) return 0;
  char text[kTextMax];
  if (index == 0 || (m_alg_debug > 2 && index < 10)) {
    std::snprintf(text, sizeof text, "GMPF_NFC_BBT_ECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X", index,
                  static_cast<unsigned>(m_dev_blocks - TABLE_SEARCH_BLOCKS + index),
                  static_cast<unsigned>(m_page_size));
    m_flashapi_p->EvtLogPost(text);
  }
  DebugLevelRead();
  if (index < 0 || index >= TABLE_SEARCH_BLOCKS || m_dev_blocks < TABLE_SEARCH_BLOCKS) return 0;
  // The lambda is called for a table that marks the block it stands in. The 1 returned below means
  // that the page was looked at, not that a table was found; that shows in m_bbt_found_index.
  NfcTablesTake(index, pages, "GMPF_NFC_BBT_ECC", true, [&](int dut, uint32_t b, int skip) {
    TableOwnBlockRange(m_flashapi_p, m_alg_debug, dut, b, index, m_dev_blocks - 1, skip);
  });
  return 1;
}
