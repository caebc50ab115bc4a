#include "bbm/rba/BBMgrRBA4BCM.h"

#include <cstdio>

#include "bbm/ecc/Bch4Gf13Spare512Ff.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "BCM Rererved Style";
const char _BBFileName[] = "..\\BBMgrRBA4BCM.cpp";
const uint32_t _BBUniqueID = 0xC1;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgrRBA4BCM::Construct;

const uint16_t kLayoutErrorLines[4] = {283, 286, 289, 293};
constexpr uint32_t kReservedPer1024 = 32;
constexpr uint32_t kSmallMainBytes = 2048;
}  // namespace

bool BBMgrRBA4BCM::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgrRBA4BCM::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgrRBA4BCM>(p); }

BBMgrRBA4BCM::BBMgrRBA4BCM(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                           uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                           uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                           uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_RbaLine(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                    die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset) {}

BBMgrRBA4BCM::~BBMgrRBA4BCM() { dbgprintf("BBMgrRBA4BCM: dtor\n"); }

void BBMgrRBA4BCM::Initialize() {
  m_eForm = RbaBmpPage::FORM_A;
  m_dwSignature = RbaBmpPage::SIGNATURE_A;
  m_dwReservedBlks = m_dev_blocks / 1024 * kReservedPer1024;
  m_usRBAStart = m_dev_blocks - m_dwReservedBlks;
  m_dwUserBlkStart = 0;
  const uint32_t below = m_mainarea_sz_bytes <= kSmallMainBytes ? 32 : 16;
  m_dwTableBlks = 2;
  // A device too small for the table area puts the tables past it, which
  // the layout check refuses.
  m_dwTableBlk[0] = m_usRBAStart >= below ? m_usRBAStart - below : m_dev_blocks;
  m_dwTableBlk[1] = m_usRBAStart >= 1 ? m_usRBAStart - 1 : m_dev_blocks;
  LayoutPost();
  LayoutCheck(kLayoutErrorLines);

  m_stRule.dwFirstCandidate = m_dev_blocks - 1;
  m_stRule.dwCandidateLow = m_usRBAStart;
  m_stRule.bCandidateAtLow = false;
  m_stRule.dwEntryLimit = m_dwTableBlk[0];
  m_stRule.bEntryAtLimit = true;
  m_stRule.dwCountBelow = 0;
  m_stRule.bCountTaken = true;
  m_stRule.dwPairLimit = m_dwTableBlk[0];
  m_stRule.dwMapLimit = UINT32_MAX;

  ListsInitialize();
  MapsAlloc(0x00);
  m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, m_dwTableBlk[0], 1);
  m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, m_dwTableBlk[1], 1);
  m_flashapi_p->RangeUnitCommit();
  ProgramRangeSet(m_usRBAStart, m_dev_blocks - 1, 0);
  m_flashapi_p->RangeUnitCommit();
}

uint32_t BBMgrRBA4BCM::NumBlocksProgGet() { return m_usRBAStart + 2; }

int BBMgrRBA4BCM::MapBlocks(int s) {
  int stop = BBMgr_RbaLine::MapBlocks(s);
  uint32_t first = m_dwTableBlk[0];
  while (first < m_dev_blocks - 1 && BlockIsBad(s, first)) ++first;
  uint32_t second = m_dwTableBlk[1];
  while (BlockIsBad(s, second) && second > first) --second;
  if (second <= first) {
    // No good block is left above the first copy: the second copy has no
    // place of its own.
    char text[100];
    std::snprintf(text, sizeof text, "Not enough blocks for bad block table area %d on DUT%d \n",
                  static_cast<int>(m_dwTableBlk[1]), static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
    stop |= SocketRefuse(s, text);
  }
  m_pdwBlockMap[s][m_dwTableBlk[0]] = first;
  m_pdwBlockMap[s][m_dwTableBlk[1]] = second;
  return stop;
}

void BBMgrRBA4BCM::CalculateECC(const uint8_t* sector, uint8_t* parity) { Bcm4Bch13SectorParity(sector, parity); }

void BBMgrRBA4BCM::SetSpareAreaValues(const uint8_t* main, uint8_t* spare) {
  Bcm4Bch13PageSpareSet(main, m_mainarea_sz_bytes, spare, m_spare_sz_bytes);
}

void BBMgrRBA4BCM::BmpSpareSet(int /*s*/, uint8_t* page) { SetSpareAreaValues(page, page + m_mainarea_sz_bytes); }

void BBMgrRBA4BCM::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                               ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  mode = DATA_MODE_IMAGE;
  if (page != 0 || (block != m_dwTableBlk[0] && block != m_dwTableBlk[1])) return;
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pBmpPage[s];
}
