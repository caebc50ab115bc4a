#include "bbm/rba/BBMgrGallovar.h"

#include <cstdio>
#include <cstring>

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/ecc/Hamming3Byte512.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Gallovar";
const char _BBFileName[] = "..\\BBMgrGallovar.cpp";
const uint32_t _BBUniqueID = 0xDA;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgrGallovar::Construct;

const uint16_t kLayoutErrorLines[4] = {256, 259, 262, 266};
constexpr uint32_t kReservedPer1024 = 20;
constexpr uint32_t kTableBlocks = 2;
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kSpareGroup = 16;
constexpr uint32_t kEccAt = 6;
constexpr uint32_t kHeaderBytes = 4;
constexpr uint32_t kPairBytes = 4;
}  // namespace

bool BBMgrGallovar::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgrGallovar::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgrGallovar>(p); }

BBMgrGallovar::BBMgrGallovar(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                             uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                             uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                             uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_RbaLine(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                    die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset) {}

BBMgrGallovar::~BBMgrGallovar() { dbgprintf("BBMgrGallovar: dtor\n"); }

void BBMgrGallovar::Initialize() {
  m_eForm = RbaBmpPage::FORM_B;
  m_dwSignature = RbaBmpPage::SIGNATURE_B;
  m_dwReservedBlks = m_dev_blocks / 1024 * kReservedPer1024;
  m_dwUserBlkStart = 0;
  m_dwTableBlks = kTableBlocks;
  // A device too small for the area and its tables puts them past it,
  // which the layout check refuses.
  const bool fits = m_dev_blocks >= m_dwReservedBlks + kTableBlocks;
  m_usRBAStart = fits ? m_dev_blocks - m_dwReservedBlks - kTableBlocks : m_dev_blocks;
  m_dwTableBlk[0] = fits ? m_dev_blocks - 2 : m_dev_blocks;
  m_dwTableBlk[1] = fits ? m_dev_blocks - 1 : m_dev_blocks;
  LayoutPost();
  LayoutCheck(kLayoutErrorLines);

  m_stRule.dwFirstCandidate = m_dev_blocks - 3;
  m_stRule.dwCandidateLow = m_usRBAStart;
  m_stRule.bCandidateAtLow = false;
  m_stRule.dwEntryLimit = m_usRBAStart;
  m_stRule.bEntryAtLimit = true;
  m_stRule.dwCountBelow = 0;
  m_stRule.bCountTaken = true;
  m_stRule.dwPairLimit = m_dwTableBlk[0];
  m_stRule.dwMapLimit = UINT32_MAX;

  ListsInitialize();
  MapsAlloc(0xFF);
  m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, m_dwTableBlk[0], 1);
  m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, m_dwTableBlk[1], 1);
  m_flashapi_p->RangeUnitCommit();
  ProgramRangeSet(m_usRBAStart, m_dev_blocks - 3, 0);
  m_flashapi_p->RangeUnitCommit();
}

uint32_t BBMgrGallovar::NumBlocksProgGet() { return m_dev_blocks; }

int BBMgrGallovar::MapBlocks(int s) {
  int stop = BBMgr_RbaLine::MapBlocks(s);
  for (uint32_t t = 0; t < kTableBlocks; ++t) {
    const uint32_t table = m_dwTableBlk[t];
    m_pdwBlockMap[s][table] = table;
    if (!BlockIsBad(s, table)) continue;
    char text[100];
    std::snprintf(text, sizeof text, "Not enough blocks for bad block table area %d on DUT%d \n",
                  static_cast<int>(table), static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
    stop |= SocketRefuse(s, text);
  }
  return stop;
}

void BBMgrGallovar::Calculate_ECC(const uint8_t* data, uint8_t* ecc) {
  EccGen3(data, true);
  std::memcpy(ecc, ecc_gen, 3);
}

void BBMgrGallovar::BMPBufferGenerate(int s) {
  dbgprintf("BBMgrRBA4ZKT::BMPBufferGenerate()\n");
  BBMgr_RbaLine::BMPBufferGenerate(s);
}

void BBMgrGallovar::BmpSpareSet(int s, uint8_t* page) {
  // The first sector always carries its code; a further one only when
  // the pairs reach into it (more than 127 of them).
  const uint32_t slots = RbaBmpPage::SlotsMaxGet(m_eForm, m_mainarea_sz_bytes);
  const uint32_t n = m_bad_blk_tbl[s] ? m_num_bad_listed[s] : 0;
  const uint64_t content = kHeaderBytes + static_cast<uint64_t>(kPairBytes) * (n < slots ? n : slots);
  uint8_t* spare = page + m_mainarea_sz_bytes;
  for (uint32_t k = 0; k * kSectorBytes < m_mainarea_sz_bytes; ++k) {
    if (k > 0 && content <= k * kSectorBytes) break;
    if ((k + 1) * kSectorBytes > m_mainarea_sz_bytes || (k + 1) * kSpareGroup > m_spare_sz_bytes) break;
    Calculate_ECC(page + k * kSectorBytes, spare + k * kSpareGroup + kEccAt);
  }
}

void BBMgrGallovar::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  mode = DATA_MODE_IMAGE;
  if (page != 0 || (block != m_dwTableBlk[0] && block != m_dwTableBlk[1])) return;
  dbgprintf("Map Block = %d\n", static_cast<int>(block));
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pBmpPage[s];
}
