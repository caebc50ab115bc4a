/*
 * Skips bad blocks and stores a bad block table twice, in a main and a mirror block near the top
 * of the device. Initialize builds the fixed signature pages and reserves two logical numbers for
 * the table blocks. When the bad lists are known, BadBlocksReadNotify has MapBlocks fill each
 * socket's table page and find the physical table blocks, which BlockNumTranslate and PageDataGet
 * then deliver. In the other direction the BB_Table methods read the tables of a programmed device
 * back into m_bb_info, one bit per socket.
 */
#include "bbm/page_bbt/BBMgr_ST_SKIP_BBT.h"

#include <cstdio>
#include <cstring>

#include "algorithm/LM_Phapi.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/MtdStyleBbt.h"
#include "bbm/partition_skip/PartitionSkipMap.h"
#include "bbm/page_bbt/PageBbtBlocks.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "ST Skip Bad Blocks";
const char _BBFileName[] = "..\\BBMgr_ST_SKIP_BBT.cpp";
const uint32_t _BBUniqueID = 0x11D;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_ST_SKIP_BBT::Construct;

// Two pages in each of the last four blocks; BB_TableQueryPage turns the index into block and
// page.
constexpr int kTablePages = 8;
const char kSignatureText[] = "STMicroelectronics U-Boot (stm24_0120)";
// The target's codes of the signature pages' sectors: the long BCH code
// of each, with the pad bits above the parity as the target wrote them.
const uint8_t kMainCode0[32] = {0x00, 0x72, 0xDB, 0x19, 0x57, 0xC4, 0x5A, 0xEA, 0x2C, 0x4A, 0x2D,
                                0x64, 0xF0, 0x28, 0xFA, 0xB5, 0x1E, 0x24, 0x90, 0xB6, 0x57, 0x51,
                                0xF8, 0xDF, 0x42, 0x90, 0x1A, 0xBB, 0x5D, 0x55, 0xAB, 0x59};
const uint8_t kMirrorCode0[32] = {0x71, 0xDF, 0x01, 0x22, 0xB0, 0xE5, 0x80, 0x95, 0x65, 0x7B, 0x4A,
                                  0x5A, 0xA8, 0x9D, 0x02, 0x53, 0xDD, 0x5A, 0xAF, 0x70, 0xC3, 0xA5,
                                  0x35, 0x3D, 0x76, 0x12, 0x17, 0x07, 0x28, 0x04, 0xCD, 0x05};
const uint8_t kErasedCode[32] = {0x4E, 0x58, 0x0C, 0x7D, 0x69, 0x8F, 0x04, 0x46, 0x3C, 0x7C, 0xC2,
                                 0x8E, 0x2A, 0x3E, 0xE1, 0xBA, 0xEF, 0x92, 0xDD, 0xEC, 0xE5, 0x65,
                                 0x8C, 0xC8, 0x8E, 0xF1, 0x65, 0xC0, 0x03, 0x33, 0xD9, 0x30};

// One bit per socket, bit 0 for the first. The hardware layer is brought up on demand before the
// mask is read.
uint32_t ActiveMask() {
  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
  return theLM_Phapi.ActiveDUTMaskGet();
}
}  // namespace

bool BBMgr_ST_SKIP_BBT::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_ST_SKIP_BBT::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_ST_SKIP_BBT>(p); }

// m_logical_main stays 0 until Initialize succeeds, and BlockNumTranslate and PageDataGet take 0
// as "no table blocks yet".
BBMgr_ST_SKIP_BBT::BBMgr_ST_SKIP_BBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                     uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                     FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                     uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                     uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                 die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_read_buf{nullptr, nullptr, nullptr, nullptr},
      m_bb_info(nullptr),
      m_FoundTableInDevice{},
      m_bBBT_mirror_sig(nullptr),
      m_bBBT_main_sig(nullptr),
      m_table_page{nullptr, nullptr, nullptr, nullptr},
      m_location_mirror{},
      m_location_main{},
      m_logical_mirror(0),
      m_logical_main(0) {
  dbgprintf("BBMgr_ST_SKIP_BBT: ctor\n");
}

// All buffers come from the flash API's MemAlloc, so without that object nothing was allocated and
// there is nothing to free.
BBMgr_ST_SKIP_BBT::~BBMgr_ST_SKIP_BBT() {
  dbgprintf("BBMgr_ST_SKIP_BBT: dtor\n");
  if (!m_flashapi_p) return;
  for (uint8_t* p : {m_bb_info, m_bBBT_mirror_sig, m_bBBT_main_sig})
    if (p) m_flashapi_p->MemFree(p);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_read_buf[s]) m_flashapi_p->MemFree(m_read_buf[s]);
    if (m_table_page[s]) m_flashapi_p->MemFree(m_table_page[s]);
  }
}

// Can be called again: buffers are kept and the found flags are cleared. The logical table numbers
// are set last, so a first call that fails leaves them at 0.
void BBMgr_ST_SKIP_BBT::Initialize() {
  BadBlockMgr::Initialize();
  if (!m_flashapi_p) return;
  dbgprintf("BBMgr_ST_SKIP_BBT: Initialize\n");
  dbgprintf("BBMgr_ST_SKIP_BBT::Initialize->m_bBBT_main_sig\n");
  dbgprintf("BBMgr_ST_SKIP_BBT::Initialize->m_bBBT_mirror_sig\n");
  // The coded layout and the fixed signature pages are those of 2112-byte
  // pages on an 8-bit bus.
  if (m_page_size_bytes != LONG_BCH_PAGE_BYTES || m_mainarea_sz_bytes != 2048 || m_dev_word_size != 1 ||
      m_dev_blocks < 4 || m_dev_blocks <= m_blk_bad_max) {
    // Besides the page layout, the device needs its last four blocks for the table search, and
    // more blocks than m_blk_bad_max so that the subtraction for the mirror number below stays
    // above 0.
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Not supported NAND GEOMETRY ");
    return;
  }
  // Allocates and fills a buffer only if it is still missing, so the contents of an existing one
  // survive another call. A false return means the error has already been raised.
  auto take = [&](uint8_t*& p, uint32_t bytes, uint8_t fill) {
    if (!p) {
      p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(bytes));
      if (!p) {
        ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Malloc is not successful.");
        return false;
      }
      std::memset(p, fill, bytes);
    }
    return true;
  };
  // Both pages are rebuilt if either was missing, because SignaturesBuild writes the two together.
  if (!m_bBBT_main_sig || !m_bBBT_mirror_sig) {
    if (!take(m_bBBT_main_sig, m_page_size_bytes, 0xFF) || !take(m_bBBT_mirror_sig, m_page_size_bytes, 0xFF)) return;
    SignaturesBuild();
  }
  if (!take(m_bb_info, m_dev_blocks, 0x00)) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    if (!take(m_table_page[s], m_page_size_bytes, 0xFF) || !take(m_read_buf[s], m_page_size_bytes, 0xFF)) return;
  std::memset(m_FoundTableInDevice, 0, sizeof m_FoundTableInDevice);
  // With 1024 blocks and at most 20 bad ones the mirror is logical 1004 and the main table 1005.
  // These numbers are just handles; the physical blocks come from MapBlocks.
  m_logical_mirror = m_dev_blocks - m_blk_bad_max;
  m_logical_main = m_logical_mirror + 1;
  // The image need not reach these two blocks, so they are selected explicitly to be programmed
  // with it.
  m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, m_logical_mirror, 1);
  m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, m_logical_main, 1);
  m_flashapi_p->RangeUnitCommit();
}

// Lays out a 2112-byte page as 1024 data bytes, 32 code bytes, 1024 data bytes and 32 code bytes.
// The two pages differ in their pattern and in the code of the first half.
void BBMgr_ST_SKIP_BBT::SignaturesBuild() {
  for (uint8_t* sig : {m_bBBT_main_sig, m_bBBT_mirror_sig}) {
    std::memset(sig, 0xFF, m_page_size_bytes);
    std::memcpy(sig, sig == m_bBBT_main_sig ? MtdStyleBbt::m_main_pattern : MtdStyleBbt::m_mirror_pattern,
                MtdStyleBbt::BBT_PATTERN_BYTES);
    // BB_TableAnalyzeResult recognizes a table by the main pattern plus bytes 4 and 5, so a change
    // here must be made there as well.
    sig[4] = 0x01;
    std::memset(sig + 8, 0x10, 8);
    std::memset(sig + 16, 0x20, 4);
    // The text is copied without its terminator: 38 characters fill bytes 20 to 57, and the zero
    // at byte 58 closes it.
    std::memcpy(sig + 20, kSignatureText, sizeof kSignatureText - 1);
    sig[58] = 0x00;
    // These codes are constants, not computed from the page. Any change to the bytes set above
    // makes the first one stale. The second half, bytes 1056 to 2079, stays 0xFF and takes the
    // code for erased data at 2080.
    std::memcpy(sig + 1024, sig == m_bBBT_main_sig ? kMainCode0 : kMirrorCode0, 32);
    std::memcpy(sig + 2080, kErasedCode, 32);
  }
}

// The smaller of the image size and the room up to and including the main table block. For 1024
// blocks and 20 bad the room is 1006, that is logical 0 to 1005. The sum is made in 64 bits so
// that adding 2 cannot wrap.
uint32_t BBMgr_ST_SKIP_BBT::NumBlocksProgGet() {
  const uint64_t room = static_cast<uint64_t>(m_dev_blocks) + 2 - m_blk_bad_max;
  return m_img_blocks < room ? m_img_blocks : static_cast<uint32_t>(room);
}

uint32_t BBMgr_ST_SKIP_BBT::NumBlocksReadGet() { return NumBlocksProgGet(); }

// The two table numbers bypass the skip walk and use the places MapBlocks found, so they are
// meaningful only after BadBlocksReadNotify. Other blocks are walked past the bad ones of each
// socket.
void BBMgr_ST_SKIP_BBT::BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t) {
  if (m_logical_main && (logical == m_logical_main || logical == m_logical_mirror)) {
    const uint32_t* at = logical == m_logical_main ? m_location_main : m_location_mirror;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = at[s];
    return;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint64_t p = SkipWalk(s, logical, 0);
    // A walk result that does not fit 32 bits becomes 0xFFFFFFFF instead of being cut down to a
    // valid-looking block.
    phys[s] = p < 0xFFFFFFFFu ? static_cast<uint32_t>(p) : 0xFFFFFFFFu;
  }
}

// In a table block page 0 carries the table and the last page the signature; with 64 pages per
// block, pages 1 to 62 are left out through a null data[0]. Main and mirror share the same table
// page and differ in the signature.
void BBMgr_ST_SKIP_BBT::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                    ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  mode = DATA_MODE_IMAGE;
  if (!m_logical_main || (block != m_logical_main && block != m_logical_mirror)) return;
  if (page == 0) {
    mode = DATA_MODE_SCHEME;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_table_page[s];
  } else if (page == m_pages_per_blk - 1) {
    mode = DATA_MODE_SCHEME;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = block == m_logical_main ? m_bBBT_main_sig : m_bBBT_mirror_sig;
  } else {
    data[0] = nullptr;
  }
}

int BBMgr_ST_SKIP_BBT::GetNumBlocksPreProg() { return 1; }

// The single block programmed ahead is the main table block. Its index argument is ignored, and
// phys receives the places found by MapBlocks, which must have run before.
uint32_t BBMgr_ST_SKIP_BBT::GetPreProgBlock(uint32_t, uint32_t phys[4]) {
  BlockNumTranslate(m_logical_main, phys, 0);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) dbgprintf("AFTER chipblocks[%d]=%d \t", s, static_cast<int>(phys[s]));
  dbgprintf("\n");
  char text[100];
  std::snprintf(text, sizeof text, "PreProgram (BB-table) Block # %d ", static_cast<int>(m_dev_blocks - 1));
  m_flashapi_p->EvtLogPost(text);
  return m_logical_main;
}

// A nonzero return stops the job. The table space is checked on all sockets before anything is
// mapped, so each failing socket is reported and not just the first.
int BBMgr_ST_SKIP_BBT::BadBlocksReadNotify() {
  dbgprintf("BBMgr_ST_SKIP_BBT: BadBlocksReadNotify\n");
  int result = BadBlockMgr::BadBlocksReadNotify();
  if (result) return result;
  if (!m_table_page[0] || m_dev_blocks < 4) return 0;  // no Initialize
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? m_num_bad_listed[s] : 0;
    // Main and mirror need a good block each. With three of the last four bad, for example 1021 to
    // 1023 of 1024, at most one is left.
    if (PartitionBadCount(list, n, m_dev_blocks - 4, m_dev_blocks - 1) < 3) continue;
    char text[100];
    std::snprintf(text, sizeof text, "Can't find the block for bad block table in the last 4 blocks on SKT %d. \n",
                  static_cast<int>(SocketNumChange(s + 1)));
    m_flashapi_p->EvtLogPost(text);
    // Only the answer 0 stops the job; otherwise the loop goes on and the socket is mapped like
    // the others.
    if (m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1) == 0) result = 1;
  }
  if (result) return result;
  dbgprintf("BBMgr_ST_SKIP_BBT: BadBlocksReadNotify::MapBlocks\n");
  MapBlocks();
  // The image's blocks climb with the bad blocks below them: the highest
  // one the job programs must stay below the mirror on every socket.
  const uint32_t active = ActiveMask();
  // Starts just below the mirror, so the two table numbers are not taken for image blocks. The
  // first selected block found going down is the highest, and the break ends the search there
  // because lower blocks map lower.
  for (uint32_t j = m_logical_mirror; j-- > 0;) {
    if (!m_flashapi_p->RangeUnitSelected(RANGE_PROGRAM, j) || j >= NumBlocksProgGet()) continue;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
      if ((active >> s & 1u) && SkipWalk(s, j, 0) >= m_location_mirror[s]) {
        ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Image blocks reach the bad block table blocks.");
        return 0;
      }
    break;
  }
  return 0;
}

// Writes the codes into the page itself, so it has to be the last change made to a table page.
void BBMgr_ST_SKIP_BBT::CalculateECC(uint8_t* page) {
  dbgprintf("BBMgr_ST_SKIP_BBT::CalculateECC\n");
  LongBchPageCode(page);
}

// Rebuilds the table page of each socket from its bad list and finds the blocks for main and
// mirror.
void BBMgr_ST_SKIP_BBT::MapBlocks() {
  dbgprintf("BBMgr_ST_SKIP_BBT::MapBlocks\n");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* page = m_table_page[s];
    // Blanking the page first removes the bad blocks of the device handled before.
    std::memset(page, 0xFF, m_page_size_bytes);
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? m_num_bad_listed[s] : 0;
    for (uint32_t i = 0; i < n && i <= m_blk_bad_max; ++i) {
      dbgprintf("MapBlocks::Make BBT::Find bad block #%d on socket %d***\n", static_cast<int>(list[i].bad_blk),
                static_cast<int>(SocketNumChange(s + 1)));
      MtdStyleBbt::BlockBadSet(page, m_mainarea_sz_bytes, list[i].bad_blk);
    }
    dbgprintf("BBMgr_ST_SKIP_BBT::MakeSpare\n");
    // Must follow the loop above: a block marked afterwards would not be covered by the codes.
    CalculateECC(page);
    // The search for the main table starts at the last block and that for the mirror one below it,
    // each going by the socket's bad list.
    m_location_main[s] = TableBlockTopDown(list, n, m_dev_blocks - 1, m_dev_blocks);
    m_location_mirror[s] = TableBlockTopDown(list, n, m_dev_blocks - 2, m_dev_blocks);
    dbgprintf("Find mainBBT == true,m_location_main:%d\n", static_cast<int>(m_location_main[s]));
    dbgprintf("Find mirrorBBT == true,m_location_mirror:%d\n", static_cast<int>(m_location_mirror[s]));
  }
}

int BBMgr_ST_SKIP_BBT::BB_QueryStyle() { return BBMARK_TABLE; }

// Forgets the previous device; a found flag left set would make BB_TableAnalyzeResult skip that
// socket.
int BBMgr_ST_SKIP_BBT::BB_InitialHandleBBMark() {
  std::memset(m_FoundTableInDevice, 0, sizeof m_FoundTableInDevice);
  if (m_bb_info) std::memset(m_bb_info, 0, m_dev_blocks);
  return 1;
}

int BBMgr_ST_SKIP_BBT::BB_TableGetNumPages() { return kTablePages; }

// Walks down from the last block, page 0 before the last page. With 1024 blocks of 64 pages, index
// 0 is block 1023 page 0, index 1 is block 1023 page 63, and index 7 is block 1020 page 63.
int BBMgr_ST_SKIP_BBT::BB_TableQueryPage(int index, int& block, int& page) {
  block = static_cast<int>(m_dev_blocks) - 1 - index / 2;
  page = index % 2 == 0 ? 0 : static_cast<int>(m_pages_per_blk) - 1;
  return 1;
}

// Relies on the indexes arriving in ascending order. The even index takes in a block's page 0 as
// if it were a table, and the odd one that follows either confirms it by the signature or takes it
// back.
int BBMgr_ST_SKIP_BBT::BB_TableAnalyzeResult(int index, uint16_t* data[4]) {
  if (!m_bb_info || !m_read_buf[0]) return 1;
  // Index 0 begins a new scan, so results of an earlier one are dropped here.
  if (index == 0) BB_InitialHandleBBMark();
  const uint32_t active = ActiveMask();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    // Once a socket's table is confirmed, its remaining pages are ignored, which keeps the data of
    // blocks further down from mixing with it.
    if (!(active >> s & 1u) || m_FoundTableInDevice[s] || !data[s]) continue;
    uint8_t* buf = m_read_buf[s];
    std::memset(buf, 0xFF, m_page_size_bytes);
    // One element per bus word (the byte in its low half on this 8-bit
    // bus): the page's bytes fill the buffer exactly, never past it.
    for (uint32_t k = 0; k < m_page_size_bytes; ++k) buf[k] = static_cast<uint8_t>(data[s][k] & 0xFF);
    if (index % 2 == 0) {
      MtdStyleBbt::BadInfoMerge(buf, m_dev_blocks, m_bb_info, s);
    } else if (std::memcmp(buf, MtdStyleBbt::m_main_pattern, MtdStyleBbt::BBT_PATTERN_BYTES) == 0 && buf[4] == 0x01 &&
               buf[5] == 0xFF) {
      m_FoundTableInDevice[s] = 1;
    } else {
      // Not this block's table: take back what its page 0 gave.
      for (uint32_t b = 0; b < m_dev_blocks; ++b) m_bb_info[b] = static_cast<uint8_t>(m_bb_info[b] & ~(1u << s));
    }
  }
  return 1;
}

// Hands out the table data only if all active sockets had a table. If none had one the result is
// false without a report, and a mix is reported before returning false.
bool BBMgr_ST_SKIP_BBT::BB_GetBadBlockInfo(uint8_t* info) {
  dbgprintf("BBMgr_ST_SKIP_BBT::BB_GetBadBlockInfo\n");
  const uint32_t active = ActiveMask();
  uint8_t found = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(active >> s & 1u)) {
      dbgprintf("Socket %d is not active !\n", static_cast<int>(SocketNumChange(s + 1)));
      continue;
    }
    if (m_FoundTableInDevice[s]) {
      found = static_cast<uint8_t>(found | 1u << s);
      dbgprintf("m_FoundTableInDevice[%d] == true -- Dut#%d has the signature, it's Re-PROGRAM.\n", s,
                static_cast<int>(SocketNumChange(s + 1)));
    } else {
      dbgprintf("m_FoundTableInDevice[%d] == false -- Dut#%d doesn't have the signature, it's NEW.\n", s,
                static_cast<int>(SocketNumChange(s + 1)));
    }
  }
  if (!found || !info || !m_bb_info) return false;
  // With sockets 0 to 3 active the mask is 15; tables on sockets 0 and 2 give 5, which counts as
  // mixed.
  if (found == (active & 0xFu)) {
    std::memcpy(info, m_bb_info, m_dev_blocks);
    return true;
  }
  dbgprintf("The devices are mixed.\n");
  char text[100];
  std::snprintf(text, sizeof text, "BYTE %d will to disable re-program ones\n", static_cast<int>(found));
  m_flashapi_p->EvtLogPost(text);
  // The mask passed on names the sockets that already hold a table, not the new ones.
  if (m_flashapi_p->FailureReport(AlgorithmTypes::PROGRAM, found, 0, 1) == 0) dbgprintf("Exception\n ");
  return false;
}
