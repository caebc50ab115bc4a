/*
 * Adds two copies of each socket's information page to the block replacement done by
 * BBMgr_RbaLine. LayoutInitialize has to run first: it fills the layout fields and the replacement
 * rule held in the object, then builds the blank page. MapBlocks later picks, socket by socket,
 * the physical blocks behind the two table numbers. PageDataGet hands out the built pages when
 * those numbers are asked for, and SetSpareAreaValues puts the spare code on them.
 */
#include "bbm/rba/BBMgrRBAZKT25.h"

#include <cstdio>
#include <cstring>

#include "bbm/ecc/Bch4Gf14Spare521.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "RBAZKT25";
const char _BBFileName[] = "..\\BBMgrRBAZKT25.cpp";
const uint32_t _BBUniqueID = 0x113;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgrRBAZKT25::Construct;

const uint16_t kLayoutErrorLines[4] = {306, 309, 312, 315};
constexpr uint32_t kFirstTable = 1976;
constexpr uint32_t kRbaStart = 1984;
constexpr uint16_t kNoCopiesLine = 615;
}  // namespace

bool BBMgrRBAZKT25::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgrRBAZKT25::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgrRBAZKT25>(p); }

BBMgrRBAZKT25::BBMgrRBAZKT25(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                             uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                             uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                             uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_RbaLine(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                    die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_pBlankPage(nullptr) {}

// The page is given back through the flash API object, which must therefore outlive this manager.
BBMgrRBAZKT25::~BBMgrRBAZKT25() {
  dbgprintf("BBMgrRBAZKT25: dtor\n");
  if (m_flashapi_p && m_pBlankPage) m_flashapi_p->MemFree(m_pBlankPage);
  m_pBlankPage = nullptr;
}

void BBMgrRBAZKT25::Initialize() { LayoutInitialize(kFirstTable, kRbaStart, kLayoutErrorLines); }

// The two block numbers are what sets the derived schemes apart; the other layout values follow
// from them and the device size. LayoutPost, LayoutCheck and ListsInitialize receive no layout
// numbers as arguments, so the fields are set before the calls.
void BBMgrRBAZKT25::LayoutInitialize(uint32_t first_table, uint32_t rba_start, const uint16_t lines[4]) {
  m_eForm = RbaBmpPage::FORM_A;
  m_dwSignature = RbaBmpPage::SIGNATURE_A;
  m_dwTableBlks = 2;
  m_dwTableBlk[0] = first_table;
  m_dwTableBlk[1] = first_table + 1;
  // With 2048 blocks and a start of 1984 the reserved count becomes 64. With 1024 blocks the
  // comparison yields 0, where the unsigned subtraction would wrap to a huge count.
  m_usRBAStart = rba_start;
  // A device below the area's start has none: the layout check refuses
  // the tables beyond it.
  m_dwReservedBlks = m_dev_blocks > rba_start ? m_dev_blocks - rba_start : 0;
  m_dwUserBlkStart = 0;
  LayoutPost();
  LayoutCheck(lines);

  // On a 2048-block device the candidates begin at block 2047 and are bounded below by 1984.
  m_stRule.dwFirstCandidate = m_dev_blocks - 1;
  m_stRule.dwCandidateLow = m_usRBAStart;
  m_stRule.bCandidateAtLow = true;
  m_stRule.dwEntryLimit = m_usRBAStart;
  m_stRule.bEntryAtLimit = false;
  m_stRule.dwCountBelow = m_dwTableBlk[0];
  m_stRule.bCountTaken = false;
  m_stRule.dwPairLimit = m_usRBAStart;
  m_stRule.dwMapLimit = m_usRBAStart;

  ListsInitialize();
  MapsAlloc(0x00);
  // A repeated call keeps the page already held. If none can be had, the program ranges below are
  // not set up either.
  if (!m_pBlankPage) m_pBlankPage = PageTake();
  if (!m_pBlankPage) return;
  // Both areas are filled before the code is computed, because the parity covers spare bytes as
  // well as data.
  std::memset(m_pBlankPage, 0x00, m_mainarea_sz_bytes);
  std::memset(m_pBlankPage + m_mainarea_sz_bytes, 0xFF, m_spare_sz_bytes);
  SetSpareAreaValues(m_pBlankPage, m_pBlankPage + m_mainarea_sz_bytes);

  // Blocks from the first table block to the end of the device are closed first and the two table
  // blocks opened afterwards; in the opposite order the wide range would close them again.
  ProgramRangeSet(m_dwTableBlk[0], m_dev_blocks - 1, 0);
  m_flashapi_p->RangeUnitCommit();
  m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, m_dwTableBlk[0], 1);
  dbgprintf("%d devices set enabled for BBT program\n", static_cast<int>(m_dwTableBlk[0]));
  m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, m_dwTableBlk[1], 1);
  dbgprintf("%d devices set enabled for BBT duplicate program\n", static_cast<int>(m_dwTableBlk[1]));
  m_flashapi_p->RangeUnitCommit();
}

// Counts from block 0 through the second table block, so 1976 gives 1978.
uint32_t BBMgrRBAZKT25::NumBlocksProgGet() { return m_dwTableBlk[0] + 2; }

int BBMgrRBAZKT25::MapBlocks(int s) {
  int stop = 0;
  // A bad block 0 refuses the socket, but the mapping still goes on and the result gathers both
  // outcomes.
  if (BlockIsBad(s, 0)) {
    char text[100];
    std::snprintf(text, sizeof text, "0 block is bad block on DUT%d \n",
                  static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
    stop |= SocketRefuse(s, text);
  }
  // The base map is made before the table entries are written, so that the two entries set below
  // are the ones that stand.
  stop |= BBMgr_RbaLine::MapBlocks(s);
  // The two copies: the lowest good block of the table area (its last
  // block left to the second) and the highest good one above it.
  uint32_t first = m_dwTableBlk[0];
  while (first + 1 < m_usRBAStart && BlockIsBad(s, first)) ++first;
  // With blocks 1976 and 1983 bad, the two searches end at 1977 and 1982.
  uint32_t second = m_usRBAStart - 1;
  while (second > first && BlockIsBad(s, second)) --second;
  // Two different good blocks are required. If 1983 is the only good one, the first search stops
  // there and the error is raised, leaving both map entries as the base made them.
  if (first + 1 >= m_usRBAStart || second <= first || BlockIsBad(s, first)) {
    ErrorRaise(ERR_ALG, kNoCopiesLine, __FILE__, ".");
    return stop;
  }
  m_pdwBlockMap[s][m_dwTableBlk[0]] = first;
  m_pdwBlockMap[s][m_dwTableBlk[1]] = second;
  dbgprintf("%d ==> %d\n", static_cast<int>(m_dwTableBlk[0]), static_cast<int>(first));
  dbgprintf("%d ==> %d\n", static_cast<int>(m_dwTableBlk[1]), static_cast<int>(second));
  return stop;
}

void BBMgrRBAZKT25::nand_calculate_ecc_BRCM_bch(const uint8_t* message, uint8_t* parity, int field_order, int n, int k,
                                                int level, int message_bytes, int parity_bytes) {
  ::nand_calculate_ecc_BRCM_bch(message, parity, field_order, n, k, level, message_bytes, parity_bytes);
}

void BBMgrRBAZKT25::SetSpareAreaValues(const uint8_t* main, uint8_t* spare) {
  BrcmBch4PageSpareSet(main, m_mainarea_sz_bytes, spare, m_spare_sz_bytes, true);
}

void BBMgrRBAZKT25::BmpSpareSet(int /*s*/, uint8_t* page) { SetSpareAreaValues(page, page + m_mainarea_sz_bytes); }

// The base call comes first and its answer stands for user blocks, apart from the mode. For a
// table block the data pointers are then replaced: page 0 is particular to the socket, while later
// pages share one blank page and keep the image mode.
void BBMgrRBAZKT25::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  mode = DATA_MODE_IMAGE;
  if (block != m_dwTableBlk[0] && block != m_dwTableBlk[1]) return;
  if (page == 0) mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = page == 0 ? m_pBmpPage[s] : m_pBlankPage;
}
