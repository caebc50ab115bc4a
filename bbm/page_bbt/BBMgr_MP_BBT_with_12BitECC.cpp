/*
 * Maps logical to physical blocks for up to four sockets around their bad blocks, and builds the
 * table page that tells the target which blocks were replaced. Initialize reads the partition
 * records, sizes the buffers and trims the program range. Once the bad lists are in,
 * BadBlocksReadNotify runs MakeBRTable, MapBlock and GenBBTPage in that order, since the last two
 * consume the replacement list of the first. BlockNumTranslate and PageDataGet then just serve the
 * finished maps and pages. The BB_ methods are a separate path that gathers marks read from a
 * device into m_bBBInfo, one bit per socket.
 */
#include "bbm/page_bbt/BBMgr_MP_BBT_with_12BitECC.h"

#include <cstdio>
#include <cstring>

#include "algorithm/LM_Phapi.h"
#include "bbm/ecc/Bch12Gf13Msb518.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/page_bbt/PageBbtBlocks.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "MP BBT with 12BitECC";
const char _BBFileName[] = "..\\BBMgr_MP_BBT_with_12BitECC.cpp";
const uint32_t _BBUniqueID = 0x12E;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_MP_BBT_with_12BitECC::Construct;

constexpr uint32_t kMainBytes = 2048;
constexpr uint32_t kSpareBytes = 128;
constexpr uint32_t kMaxBlocks = 4096;
// Four chunks take 4 * 538 = 2152 bytes of the 2176-byte page; the last 24 bytes stay 0xFF.
constexpr uint32_t kChunk = 538;
constexpr uint32_t kChunkData = 512;
constexpr uint32_t kEntryBytes = 8;
// Indexes into m_part_p count from 0, while the parameter names count from 1: index 2 is filled
// from "MP BBT Partition 3" and index 3 from "MP BBT Partition 4", hence the locals p3 and p4 in
// MapBlock.
constexpr uint32_t kSkipRecord = 2;
constexpr uint32_t kReplaceRecord = 3;
constexpr uint32_t kMinRecords = 5;  // records 2 and 3 are read only from 5 on
// First logical block of each adjacent pair; the second one simply follows it in MapBlock.
constexpr uint32_t kPairs[4] = {7, 9, 11, 13};

// Bit s stands for socket s. The hardware layer is initialized on first use, so callers need no
// set-up of their own.
uint32_t ActiveMask() {
  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
  return theLM_Phapi.ActiveDUTMaskGet();
}
}  // namespace

bool BBMgr_MP_BBT_with_12BitECC::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_MP_BBT_with_12BitECC::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_MP_BBT_with_12BitECC>(p);
}

// Allocates nothing. The null pointers let Initialize tell what is still to be allocated and let
// the destructor run after an Initialize that stopped halfway.
BBMgr_MP_BBT_with_12BitECC::BBMgr_MP_BBT_with_12BitECC(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                                       uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                                       FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                                       uint32_t die_avail_start, uint32_t die_img_start,
                                                       uint32_t die_avail_end, uint32_t die_img_end,
                                                       uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                 die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_bBBInfo(nullptr),
      m_dwBlockMap{nullptr, nullptr, nullptr, nullptr},
      m_bBBTPageBuff{nullptr, nullptr, nullptr, nullptr},
      m_BB_RP_Table{nullptr, nullptr, nullptr, nullptr},
      m_part_p(nullptr),
      m_dwPartNum(0),
      m_dwRPNum(0),
      m_dwTopBlock(0),
      m_bBBInfoValid(1),
      m_dwPartCapacity(0),
      m_bRPBuilt{} {
  dbgprintf("BBMgr_MP_BBT_with_12BitECC: Ctor\n");
}

// Two allocators are in play: m_bBBInfo and m_part_p come from heap_alloc, the per-socket buffers
// from the flash API's MemAlloc, and each must go back to its own.
BBMgr_MP_BBT_with_12BitECC::~BBMgr_MP_BBT_with_12BitECC() {
  dbgprintf("BBMgr_MP_BBT_with_12BitECC: dtor\n");
  if (m_bBBInfo) heap_free(m_bBBInfo);
  if (m_part_p) heap_free(m_part_p);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    for (void* p : {static_cast<void*>(m_dwBlockMap[s]), static_cast<void*>(m_bBBTPageBuff[s]),
                    static_cast<void*>(m_BB_RP_Table[s])})
      if (p && m_flashapi_p) m_flashapi_p->MemFree(p);
}

// The reserve is rounded down, so R follows from this result: for 1024 blocks 5120 / 100 = 51
// blocks are kept back and 973 remain.
uint32_t BBMgr_MP_BBT_with_12BitECC::NumBlocksProgGet() { return m_dev_blocks - 5 * m_dev_blocks / 100; }

// May run again on the same object: buffers already held are kept, while the partition records are
// read afresh. Each failed check raises an error and returns, so the later steps can rely on the
// geometry and the records checked before them.
void BBMgr_MP_BBT_with_12BitECC::Initialize() {
  BadBlockMgr::Initialize();
  if (!m_flashapi_p) return;
  // R has to be known before the allocations below, because it sizes m_BB_RP_Table.
  m_dwRPNum = m_dev_blocks - NumBlocksProgGet();
  m_dwTopBlock = m_dev_blocks;
  if (!m_bBBInfo) {
    m_bBBInfo = static_cast<uint8_t*>(heap_alloc(m_dev_blocks ? m_dev_blocks : 1));
    if (!m_bBBInfo) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Not Enough Available Memory.");
      return;
    }
    std::memset(m_bBBInfo, 0, m_dev_blocks);
  }
  struct Take {
    void** slot;
    uint64_t bytes;
    const char* text;
  };
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const Take takes[3] = {
        {reinterpret_cast<void**>(&m_dwBlockMap[s]), 4ull * m_dev_blocks, "No engoht memory for m_dwBlockMap\n"},
        {reinterpret_cast<void**>(&m_bBBTPageBuff[s]), m_page_size_bytes, "No engoht memory for m_bBBTPageBuff\n"},
        {reinterpret_cast<void**>(&m_BB_RP_Table[s]), 4ull * m_dwRPNum, "No engoht memory for m_BB_RP_Table\n"}};
    for (const Take& t : takes) {
      // A buffer from an earlier call is reused; a call that ran out of memory can thus be
      // repeated without leaking what it did get.
      if (*t.slot) continue;
      *t.slot = m_flashapi_p->MemAlloc(t.bytes ? t.bytes : 4);
      if (!*t.slot) {
        ErrorRaise(ERR_NO_MEMORY, __LINE__, __FILE__, t.text);
        return;
      }
    }
    // Until MapBlock runs, a lookup yields NO_BLOCK rather than leftover memory.
    for (uint32_t b = 0; b < m_dev_blocks; ++b) m_dwBlockMap[s][b] = NO_BLOCK;
  }
  dbgprintf("BBMARKPOS1 = %d\n", static_cast<int>(MARK_POS1));
  dbgprintf("BBMARKPOS2 = %d\n", static_cast<int>(MARK_POS2));
  if (m_dev_word_size != 1) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Current only support 8 bit device.");
    return;
  }
  if (m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes != kSpareBytes) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Current only support 2048+128 8bit.");
    return;
  }
  // At 4096 blocks R is 20480 / 100 = 204, and 204 entries of 8 bytes use 1632 of the 2048 stream
  // bytes. Block numbers also have to fit the 16-bit words of an entry.
  if (m_dev_blocks > kMaxBlocks) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__,
               "Unsupport dev_block.currently only support <= 4096: page buff should change in SW");
    return;
  }
  // Starting from 0 makes a count that never gets written fail the range check below.
  m_dwPartNum = 0;
  SFValueGetPrivate("MP BBT Totoal Partition:", &m_dwPartNum, __LINE__, __FILE__);
  // Records 2 and 3 hold the two areas; every record is a range of blocks.
  if (m_dwPartNum < kMinRecords || m_dwPartNum > m_dev_blocks) {
    char text[100];
    std::snprintf(text, sizeof text, "MP BBT Totoal Partition: %u is not in %u .. %u.",
                  static_cast<unsigned>(m_dwPartNum), static_cast<unsigned>(kMinRecords),
                  static_cast<unsigned>(m_dev_blocks));
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, text);
    return;
  }
  // The record buffer only grows. The capacity is zeroed before the new allocation, so after a
  // failure the null pointer and the capacity still agree and the next call allocates again.
  if (m_dwPartNum > m_dwPartCapacity) {
    if (m_part_p) heap_free(m_part_p);
    m_dwPartCapacity = 0;
    m_part_p = static_cast<Record*>(heap_alloc(sizeof(Record) * m_dwPartNum));
    if (!m_part_p) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Not Enough Available Memory. for m_part_p");
      return;
    }
    m_dwPartCapacity = m_dwPartNum;
  }
  // All-ones bytes turn each field into UNUSED, so a field that gets no value from its parameter
  // reads as unused.
  std::memset(m_part_p, 0xFF, sizeof(Record) * m_dwPartNum);
  // Fills indexes 1 to N - 2, which for N = 5 are the parameters "Partition 2" to "Partition 4".
  // The first and last records stay UNUSED.
  for (uint32_t i = 1; i + 1 < m_dwPartNum; ++i) {
    static const char* const kFields[4] = {"Attribute", "Start", "End", "Length"};
    uint32_t* const values[4] = {&m_part_p[i].attribute, &m_part_p[i].start, &m_part_p[i].end, &m_part_p[i].length};
    for (int f = 0; f < 4; ++f) {
      char name[48];
      std::snprintf(name, sizeof name, "MP BBT Partition %u %s", static_cast<unsigned>(i + 1), kFields[f]);
      SFValueGetPrivate(name, values[f], __LINE__, __FILE__);
    }
  }
  // Has to come before the loop below, which takes End as its bound for block numbers.
  if (!RecordsCheck()) return;
  for (uint32_t i = m_dwPartNum - 1; i >= 1; --i) {
    const Record& r = m_part_p[i];
    if (r.start == UNUSED) continue;
    // The sum is made in 64 bits so that a large Start plus Length cannot wrap to a low block.
    // With Start 100, Length 50 and End 200, blocks 150 to 199 are deselected.
    for (uint64_t b = uint64_t{r.start} + r.length; b < r.end; ++b)
      if (m_flashapi_p->RangeUnitSelected(RANGE_PROGRAM, static_cast<uint32_t>(b)))
        m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, static_cast<uint32_t>(b), 0);
    m_flashapi_p->RangeUnitCommit();
  }
  // Done after the records, because one of them may just have deselected block 1 or 2, and the
  // table page would then not be programmed.
  for (uint32_t b : {1u, 2u})
    if (!m_flashapi_p->RangeUnitSelected(RANGE_PROGRAM, b)) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 1);
  m_flashapi_p->RangeUnitCommit();
}

// The skip and replacement areas must be in use, as MapBlock reads both without asking again;
// other records may stay unused. The first offending record raises the error and ends the check.
bool BBMgr_MP_BBT_with_12BitECC::RecordsCheck() {
  for (uint32_t i = 1; i + 1 < m_dwPartNum; ++i) {
    const Record& r = m_part_p[i];
    const bool area = i == kSkipRecord || i == kReplaceRecord;
    // An End past the device would map past the D-entry maps.
    if ((area && r.start == UNUSED) || (r.start != UNUSED && r.end > m_dev_blocks)) {
      char text[100];
      std::snprintf(text, sizeof text, "MP BBT Partition %u: %s.", static_cast<unsigned>(i + 1),
                    r.start == UNUSED ? "the area is not used" : "End exceeds device size");
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, text);
      return false;
    }
  }
  return true;
}

// All sockets are checked before the first write, so on a range error phys is left untouched. An
// entry can be NO_BLOCK where the socket had no block to give.
int BBMgr_MP_BBT_with_12BitECC::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    if (!m_dwBlockMap[s] || logical >= m_dev_blocks) {
      ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
      return 0;
    }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_dwBlockMap[s][logical];
  return 0;
}

// Here block is a logical number. The base class fills the window first; mode and data are then
// overridden for the two table blocks.
void BBMgr_MP_BBT_with_12BitECC::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                             ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  mode = DATA_MODE_IMAGE;
  if (block != 1 && block != 2) return;
  if (page != 0) {
    // A null first pointer stands for a page that is left out.
    data[0] = nullptr;
    return;
  }
  mode = DATA_MODE_SCHEME;
  // Each socket gets its own page, since the replacements depend on that device's bad blocks.
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_bBBTPageBuff[s];
}

// Linear search through at most m_blk_bad_max + 1 entries, even if the count is higher. The block
// is 64 bits wide so that callers can probe past the device end; such numbers are not found and
// count as good, which is what ends MapBlock's search loops.
bool BBMgr_MP_BBT_with_12BitECC::Listed(int s, uint64_t block) const {
  const BadBlkTable* list = m_bad_blk_tbl[s];
  const uint32_t n = list ? m_num_bad_listed[s] : 0;
  for (uint32_t i = 0; i < n && i <= m_blk_bad_max; ++i)
    if (list[i].bad_blk == block) return true;
  return false;
}

// Returns 0 to go on and nonzero to stop. Maps and pages depend on the bad lists, so they are
// rebuilt on each call.
int BBMgr_MP_BBT_with_12BitECC::BadBlocksReadNotify() {
  int result = BadBlockMgr::BadBlocksReadNotify();
  const uint32_t active = ActiveMask();
  // Blocks 0 to 2 must be good, because the table goes to physical blocks 1 and 2 and a bad block
  // below them would shift logical 1 and 2 upwards. Looking at entry 0 is enough as long as the
  // list ascends. An answer of 0 from FailureReport means stop.
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(active >> s & 1u) || !m_bad_blk_tbl[s] || m_num_bad_listed[s] == 0 || m_bad_blk_tbl[s][0].bad_blk >= 3)
      continue;
    if (m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1) == 0) result = 1;
  }
  if (result) return result;
  if (!m_part_p || m_dwPartNum < kMinRecords || !m_bBBInfo) return 0;  // no Initialize
  if (MakeBRTable()) return 1;
  // The result is a socket mask, so sockets 0 and 2 refused gives 5. No table pages are built in
  // that case.
  const uint32_t refused = MapBlock();
  if (refused) return static_cast<int>(refused);
  const char* fault = PageBbtMappingFault(m_flashapi_p, m_dwBlockMap, m_dev_blocks, NumBlocksProgGet(), false, false);
  if (fault) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, fault);
    return 0;
  }
  GenBBTPage();
  return 0;
}

// Lists R good blocks per socket from the top down. With 1024 blocks and 1022 bad the list starts
// 1023, 1021, 1020. A socket with too many bad blocks keeps a list of NO_BLOCK and a false
// m_bRPBuilt, which MapBlock and GenBBTPage test before using the list.
bool BBMgr_MP_BBT_with_12BitECC::MakeBRTable() {
  const uint32_t R = m_dwRPNum;
  bool stop = false;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    m_bRPBuilt[s] = false;
    uint32_t* table = m_BB_RP_Table[s];
    for (uint32_t j = 0; j < R; ++j) table[j] = NO_BLOCK;
    const uint32_t count = m_bad_blk_tbl[s] ? m_num_bad_listed[s] : 0;
    if (count > R) {
      char text[100];
      std::snprintf(text, sizeof text, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                    static_cast<int>(count), static_cast<int>(SocketNumChange(s + 1)), static_cast<int>(R));
      m_flashapi_p->EvtLogPost(text);
      if (m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1) == 0) stop = true;
      continue;
    }
    uint32_t stored = 0;
    for (uint32_t b = m_dwTopBlock; b-- > 0 && stored < R;)
      if (!Listed(s, b)) table[stored++] = b;
    m_bRPBuilt[s] = true;
  }
  return stop;
}

// Builds the map of each socket even when its limits are exceeded; the returned mask tells the
// caller which ones to refuse. The counts a and c cover the first Length blocks of their areas,
// not the blocks up to End.
uint32_t BBMgr_MP_BBT_with_12BitECC::MapBlock() {
  const Record& p3 = m_part_p[kSkipRecord];
  const Record& p4 = m_part_p[kReplaceRecord];
  const uint32_t R = m_dwRPNum;
  uint32_t refused = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_dwBlockMap[s];
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = NO_BLOCK;
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? m_num_bad_listed[s] : 0;
    uint64_t a = 0;
    uint64_t c = 0;
    for (uint32_t i = 0; i < n && i <= m_blk_bad_max; ++i) {
      const uint64_t b = list[i].bad_blk;
      if (p3.start <= b && b < uint64_t{p3.start} + p3.length) ++a;
      if (p4.start <= b && b < uint64_t{p4.start} + p4.length) ++c;
    }
    // Signed arithmetic matters here: Start 0, End 10 and Length 20 give -9, which refuses the
    // socket, whereas an unsigned result would look like ample room.
    const int64_t room = int64_t{p3.end} - p3.start - p3.length + 1;
    if (static_cast<int64_t>(a) > room || c > R) refused |= 1u << s;

    // Skip area.
    uint64_t next = 0;
    // next is the lowest physical block not yet passed, so the mapping climbs steadily and never
    // hands out a block twice.
    for (uint32_t k = 0; k < p3.end; ++k) {
      while (Listed(s, next)) ++next;
      uint64_t at = next;
      bool pair = false;
      for (uint32_t q : kPairs) pair = pair || q == k;
      // The pair needs a good neighbour. If logical 7 lands on 7 and 8 is bad, 9 and 10 are tried:
      // when both are good, logical 7 goes to 9 and logical 8 to 10, and good block 7 stays
      // unused. If 10 is bad too, m climbs to 2 and the pair takes 11 and 12.
      if (pair && Listed(s, at + 1)) {
        uint64_t m = 0;
        while (m < p3.end && (Listed(s, at + m + 2) || Listed(s, at + m + 3))) ++m;
        at = at + m + 2;
      }
      map[k] = at < m_dev_blocks ? static_cast<uint32_t>(at) : NO_BLOCK;
      next = at + 1;
    }
    // Replacement area.
    uint32_t j = 0;
    // Bad blocks take the list in ascending order: with 120 and 130 bad and a list of 1023, 1021,
    // block 120 goes to 1023 and 130 to 1021. GenBBTPage must hand out the same list in the same
    // order, or the table would contradict the map. Running after the skip area, this loop wins
    // where the two overlap.
    for (uint32_t b = p4.start; b < p4.end; ++b) {
      map[b] = b;
      if (!Listed(s, b)) continue;
      // A bad block after the counted ones can find the list used up.
      if (j < R && m_bRPBuilt[s]) {
        map[b] = m_BB_RP_Table[s][j++];
      } else {
        map[b] = NO_BLOCK;
        refused |= 1u << s;
      }
    }
  }
  return refused;
}

// Writes the pairs MapBlock has assigned into a continuous stream, then spreads the stream over
// the page's chunks. Pages start at 0xFF, and a socket without a replacement list keeps that blank
// page.
void BBMgr_MP_BBT_with_12BitECC::GenBBTPage() {
  const Record& p4 = m_part_p[kReplaceRecord];
  const uint32_t R = m_dwRPNum;
  const uint32_t chunks = m_mainarea_sz_bytes / kChunkData;
  if (R * kEntryBytes > m_mainarea_sz_bytes || chunks * kChunk > m_page_size_bytes) return;
  uint8_t stream[kMainBytes];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* page = m_bBBTPageBuff[s];
    std::memset(page, 0xFF, m_page_size_bytes);
    if (!m_bRPBuilt[s]) continue;
    std::memset(stream, 0xFF, sizeof stream);
    uint32_t e = 0;
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? m_num_bad_listed[s] : 0;
    // Index e plays the part of j in MapBlock, which holds because the bad list ascends. Block 120
    // replaced by 1023 is stored as the bytes 00 00 78 00 00 00 FF 03.
    for (uint32_t i = 0; i < n && i <= m_blk_bad_max && e < R; ++i) {
      const uint32_t b = list[i].bad_blk;
      if (b < p4.start || b >= p4.end) continue;
      uint8_t* entry = stream + kEntryBytes * e;
      StoreLE16(entry, 0x0000);
      StoreLE16(entry + 2, static_cast<uint16_t>(b));
      StoreLE16(entry + 4, 0x0000);
      StoreLE16(entry + 6, static_cast<uint16_t>(m_BB_RP_Table[s][e]));
      ++e;
    }
    for (; e < R; ++e) {
      uint8_t* entry = stream + kEntryBytes * e;
      StoreLE16(entry, 0xEEEE);
      StoreLE16(entry + 2, 0xFFFE);
      StoreLE16(entry + 4, 0x0000);
      StoreLE16(entry + 6, static_cast<uint16_t>(m_BB_RP_Table[s][e]));
    }
    // The chunks start at page bytes 0, 538, 1076 and 1614. Each takes 512 / 8 = 64 entries, so no
    // entry is split and entry 64 begins at byte 538.
    for (uint32_t k = 0; k < chunks; ++k) std::memcpy(page + kChunk * k, stream + kChunkData * k, kChunkData);
    // The marker bytes lie in the part of chunk 0 that its parity covers, so they must be in place
    // before Bch12Parity runs.
    page[MARK_POS1] = 0xBB;
    page[MARK_POS2] = 0xBB;
    for (uint32_t k = 0; k < chunks; ++k) Bch12Parity(page + kChunk * k, page + kChunk * k + BCH12_MESSAGE_BYTES);
  }
}

int BBMgr_MP_BBT_with_12BitECC::BB_QueryStyle() { return BBMARK_PAGECHECK; }

// Run before a new scan: marks are only ever added during one, and nothing else sets
// m_bBBInfoValid back to 1.
int BBMgr_MP_BBT_with_12BitECC::BB_InitialHandleBBMark() {
  if (m_bBBInfo) std::memset(m_bBBInfo, 0, m_dev_blocks);
  m_bBBInfoValid = 1;
  return 1;
}

int BBMgr_MP_BBT_with_12BitECC::BB_MarkGetNumPages(int) { return 2; }

// Mask bits that are set exclude a bit from the comparison, so all words are excluded first and
// then just the low byte of the marker words is let in. Page 0 of blocks 1 and 2 is compared with
// the table marker, other pages with the bad mark 0x00.
int BBMgr_MP_BBT_with_12BitECC::BB_MarkQueryPage(int index, int block, int& page, uint16_t* compare, uint16_t* mask) {
  page = index;
  for (uint32_t w = 0; w < m_page_sz; ++w) mask[w] = 0xFFFF;
  // A page too short to hold the marker bytes is left fully masked, which avoids writing past the
  // arrays.
  if (m_page_sz <= MARK_POS2) return 1;
  if ((block == 1 || block == 2) && index == 0) {
    compare[MARK_POS1] = compare[MARK_POS2] = 0x00BB;
    mask[MARK_POS1] = mask[MARK_POS2] = 0xFF00;
  } else {
    compare[MARK_POS1] = 0x0000;
    mask[MARK_POS1] = 0xFF00;
  }
  return 1;
}

// Bit s of a result word is set when socket s differed from the compare value. For an ordinary
// page a match means bad: with sockets 0 and 1 active and a result of 1, socket 1 matched 0x00 and
// bad becomes 2. For a table page a difference in either marker byte counts instead.
int BBMgr_MP_BBT_with_12BitECC::BB_MarkAnalyzePageResult(int index, int block, uint16_t* result) {
  if (m_page_sz <= MARK_POS2 || !m_bBBInfo || block < 0 || static_cast<uint32_t>(block) >= m_dev_blocks) return 0;
  const uint32_t active = ActiveMask() & 0xFu;
  const bool table = (block == 1 || block == 2) && index == 0;
  const uint32_t bad = table ? active & (result[MARK_POS1] | result[MARK_POS2]) : active & ~uint32_t{result[MARK_POS1]};
  if (bad) {
    dbgprintf("pageidx = 0x%X, blkcnt = 0x%X, bb_val = 0x%X\n", static_cast<unsigned>(index),
              static_cast<unsigned>(block), static_cast<unsigned>(bad));
    // Merged with OR, because page 0 and page 1 can each mark the block.
    m_bBBInfo[block] = static_cast<uint8_t>(m_bBBInfo[block] | bad);
    if (table) m_bBBInfoValid = 0;
  }
  return 0;
}

// One active socket without the table marker withholds the result for all sockets.
bool BBMgr_MP_BBT_with_12BitECC::BB_GetBadBlockInfo(uint8_t* info) {
  if (m_bBBInfoValid != 1 || !m_bBBInfo || !info) return false;
  std::memcpy(info, m_bBBInfo, m_dev_blocks);
  return true;
}
