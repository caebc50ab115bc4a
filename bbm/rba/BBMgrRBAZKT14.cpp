#include "bbm/rba/BBMgrRBAZKT14.h"

#include <cstdio>
#include <cstring>

#include "bbm/ecc/Rs10Chunk518Swapped.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "RBAZKT14";
const char _BBFileName[] = "..\\BBMgrRBAZKT14.cpp";
const uint32_t _BBUniqueID = 0x115;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgrRBAZKT14::Construct;

const uint16_t kLayoutErrorLines[4] = {343, 346, 349, 352};
constexpr uint32_t kRbaStart = 960;
constexpr uint32_t kLogicalBlocks = 960;
// Logical block 959 lands on block 960: the user area runs to 960 and the
// replacements stop above it.
constexpr uint32_t kLastUserBlock = kLogicalBlocks;
}  // namespace

bool BBMgrRBAZKT14::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgrRBAZKT14::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgrRBAZKT14>(p); }

BBMgrRBAZKT14::BBMgrRBAZKT14(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                             uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                             uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                             uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_RbaLine(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                    die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_PBankpage(nullptr) {}

BBMgrRBAZKT14::~BBMgrRBAZKT14() {
  dbgprintf("BBMgrRBAZKT14: dtor\n");
  if (m_flashapi_p && m_PBankpage) m_flashapi_p->MemFree(m_PBankpage);
  m_PBankpage = nullptr;
}

void BBMgrRBAZKT14::Initialize() {
  m_eForm = RbaBmpPage::FORM_C;
  m_dwSignature = RbaBmpPage::SIGNATURE_C;
  m_dwTableBlks = 1;
  m_dwTableBlk[0] = 0;
  m_dwUserBlkStart = 1;
  m_usRBAStart = kRbaStart;
  m_dwReservedBlks = m_dev_blocks > kRbaStart ? m_dev_blocks - kRbaStart : 0;
  LayoutPost();
  // A device that ends at or below block 960 has no reserved area.
  if (m_dev_blocks <= kLastUserBlock) m_dwTableBlk[0] = m_dev_blocks;
  LayoutCheck(kLayoutErrorLines);

  m_stRule.dwFirstCandidate = m_dev_blocks - 1;
  m_stRule.dwCandidateLow = kLastUserBlock;
  m_stRule.bCandidateAtLow = false;
  m_stRule.dwEntryLimit = kLastUserBlock;
  m_stRule.bEntryAtLimit = true;
  m_stRule.dwCountBelow = kLastUserBlock + 1;
  m_stRule.bCountTaken = false;
  m_stRule.dwPairLimit = kLastUserBlock + 1;
  m_stRule.dwMapLimit = kLastUserBlock + 1;

  // The interleaved page needs whole 528-byte chunks.
  const uint32_t chunks = m_mainarea_sz_bytes / RbaBmpPage::CHUNK_DATA;
  if (chunks == 0 || m_mainarea_sz_bytes % RbaBmpPage::CHUNK_DATA != 0 ||
      static_cast<uint64_t>(chunks) * RbaBmpPage::CHUNK_SPARE > m_spare_sz_bytes) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Only Large page devices supportted by this BBM now");
    return;
  }

  ListsInitialize();
  MapsAlloc(0x00);
  if (!m_PBankpage) {
    m_PBankpage = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
    if (!m_PBankpage) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough space for malloc m_PBankpage.");
      return;
    }
    std::memset(m_PBankpage, 0xFF, m_page_sz_bytes);
    RbaBmpPage::InterleavedBuild(m_PBankpage, chunks, nullptr, 0);
    ChunksCode(m_PBankpage);
  }
  m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, 0, 1);
  m_flashapi_p->RangeUnitCommit();
  ProgramRangeSet(kLogicalBlocks, m_dev_blocks - 1, 0);
  m_flashapi_p->RangeUnitCommit();
  if (m_dev_word_size != 1 && m_dev_word_size != 2) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "device data width specified niether 16 nor 8!?");
    return;
  }
}

uint32_t BBMgrRBAZKT14::NumBlocksProgGet() { return kLogicalBlocks; }

int BBMgrRBAZKT14::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (logical == 0) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = 0;
    return 0;
  }
  return BBMgr_RbaLine::BlockNumTranslate(logical, phys);
}

int BBMgrRBAZKT14::BadBlocksCheck() {
  int result = 0;
  const uint64_t goodStart = m_needed_good_blk_start;
  const uint64_t goodEnd = goodStart + m_needed_good_blk_size;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint32_t n = m_num_bad_listed[s];
    const int socket = static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1));
    char text[100];
    text[0] = '\0';
    if (n > m_blk_bad_max) {
      std::snprintf(text, sizeof text, "To many bad blocks on Skt%d, need:%d blocks", socket, static_cast<int>(n + 1));
      m_num_bad_listed[s] = m_blk_bad_max;
    } else {
      for (uint32_t i = 0; i < n; ++i) {
        const uint32_t b = m_bad_blk_tbl[s][i].bad_blk;
        if (b != 0 && goodStart <= b && b < goodEnd) {
          std::snprintf(text, sizeof text, "Bad block in Required good block area on Skt%d", socket);
          break;
        }
      }
    }
    if (text[0] != '\0') result |= SocketRefuse(s, text);
  }
  return result;
}

int BBMgrRBAZKT14::MapBlocks(int s) {
  int stop = 0;
  if (BlockIsBad(s, 0)) {
    char text[100];
    std::snprintf(text, sizeof text, "0 block is bad block on DUT%d \n",
                  static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
    stop |= SocketRefuse(s, text);
  }
  stop |= BBMgr_RbaLine::MapBlocks(s);
  m_pdwBlockMap[s][0] = 0;
  return stop;
}

void BBMgrRBAZKT14::Calculate_ECC(const uint8_t* data, uint8_t* spare) { Rs10Zkt14ChunkParity(data, spare); }

void BBMgrRBAZKT14::ChunksCode(uint8_t* page) const {
  const uint32_t chunks = m_mainarea_sz_bytes / RbaBmpPage::CHUNK_DATA;
  for (uint32_t i = 0; i < chunks; ++i) {
    uint8_t* chunk = page + static_cast<size_t>(i) * RbaBmpPage::CHUNK_BYTES;
    Calculate_ECC(chunk, chunk + RbaBmpPage::CHUNK_DATA);
  }
}

void BBMgrRBAZKT14::BmpSpareSet(int /*s*/, uint8_t* page) { ChunksCode(page); }

void BBMgrRBAZKT14::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  mode = DATA_MODE_IMAGE;
  if (block != 0) return;
  if (page == 0) {
    dbgprintf("Map Block = %d\n", static_cast<int>(block));
    mode = DATA_MODE_SCHEME;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = page == 0 ? m_pBmpPage[s] : m_PBankpage;
}
