/*
 * Maps partitions around bad blocks and keeps a bad-block table on the flash itself. Initialize
 * checks the geometry, reads the parameters and allocates the buffers. BB_InitialHandleBBMark
 * resets the search state, and the table methods look for a stored table in the reserved blocks,
 * noting finished sockets in m_BBTExist. BadBlocksReadNotify turns the bad-block lists into flags,
 * runs MapBlocks and then CreateBBT, which updates or builds the page in m_bbt_page. PageDataGet
 * adds pattern and parity to that page and supplies it for the last two logical blocks.
 */
#include "bbm/qmp/BBMgr_MBBS_MPF_BCH4.h"

#include <cstdio>
#include <cstring>

#include "bbm/ecc/Bch4Gf13Poly2E91.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/BlockMapLookup.h"
#include "bbm/framework/MtdStyleBbt.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Multi bad block scheme multi partition style";
const char _BBFileName[] = "..\\BBMgr_MBBS_MPF_BCH4.cpp";
const uint32_t _BBUniqueID = 0xF9;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_MBBS_MPF_BCH4::Construct;

const char kNotEnoughText[] = "Not enough blocks in partition %d on SKT %d \n";
const char kNoMemoryText[] = "No enough memory for the partition block maps";
constexpr uint32_t kNoBlock = 0xFFFFFFFFu;
constexpr size_t kNameMax = 48;
constexpr size_t kTextMax = 128;
constexpr uint32_t kGoodListed = 20;  // must-be-good blocks posted one by one
}  // namespace

const char* const BBMgr_MBBS_MPF_BCH4::m_sTableMagic[2] = {"Bbt0", "1tbB"};
// Each mask clears one two-bit field and leaves the other three alone: block 5 is field 1 of byte
// 1, so 0xF3 is applied there.
const uint8_t BBMgr_MBBS_MPF_BCH4::m_saBBMark[4] = {0xFC, 0xF3, 0xCF, 0x3F};

bool BBMgr_MBBS_MPF_BCH4::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_MBBS_MPF_BCH4::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_MBBS_MPF_BCH4>(p); }

BBMgr_MBBS_MPF_BCH4::BBMgr_MBBS_MPF_BCH4(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                         uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                         FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                         uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                         uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_MbbsPartitions(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                           dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                           bb_mark_offset),
      m_bbs_part(0),
      m_must_good(nullptr),
      m_bbt_location(dev_blocks - 1),
      m_bbt_reserved(4),
      m_uboot_group(3),
      m_bbt_init_version(0),
      m_bbt_version_reset(false),
      m_bbt_page{nullptr, nullptr, nullptr, nullptr},
      m_phys_page{nullptr, nullptr, nullptr, nullptr},
      m_BBTExist(0) {}

BBMgr_MBBS_MPF_BCH4::~BBMgr_MBBS_MPF_BCH4() {
  dbgprintf("BBMgr_MBBS_MPF_BCH4: dtor\n");
  auto release = [this](uint8_t*& p) {
    if (p && m_flashapi_p) m_flashapi_p->MemFree(p);
    p = nullptr;
  };
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    release(m_bbt_page[s]);
    release(m_phys_page[s]);
  }
  release(m_must_good);
}

int BBMgr_MBBS_MPF_BCH4::BB_QueryStyle() { return BBMARK_TABLE; }

// The group limit is checked against the partition count before it serves as an index into
// m_part_length. With 3 blocks to a group, a Length of 6 passes and 7 is refused.
void BBMgr_MBBS_MPF_BCH4::PartitionsRead() {
  MbbsPartitionsRead(true);

  m_bbs_part = 0;
  m_flashapi_p->SFValueGet("ALG_MBBS: BBS 0 partition", &m_bbs_part);
  dbgprintf("BBS %d End block 0x%X\n", 0, m_bbs_part);
  // The group-1 partition's Length is looked at below.
  if (m_bbs_part >= QMP_PARTITIONS) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "BBS Partition index error.");
    return;
  }
  m_flashapi_p->SFValueGet("MBBS BCH4: Blocks Group for U-Boot", &m_uboot_group);
  // A group of 0 blocks would never advance.
  if (m_uboot_group == 0 || m_part_length[m_bbs_part] % m_uboot_group != 0) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "U-Boot Size must be multiple of Blocks Group.");
    return;
  }
  m_flashapi_p->SFValueGet("MBBS BCH4: BB-Table Init Version", &m_bbt_init_version);
  uint32_t reset = 0;
  if (m_flashapi_p->SFValueGet("MBBS BCH4: BB-Table Init Version", &reset) && reset != 0) m_bbt_version_reset = true;
}

// The table blocks run downwards from m_bbt_location, so location 3 allows 4 reserved blocks, down
// to block 0, and location 2 does not. The test for fewer than 2 comes first, so m_bbt_reserved -
// 1 cannot wrap.
void BBMgr_MBBS_MPF_BCH4::TableParamsRead() {
  m_flashapi_p->SFValueGet("BB-Table location", &m_bbt_location);
  m_flashapi_p->SFValueGet("BB-Table reserved block number", &m_bbt_reserved);
  if (m_bbt_location >= m_dev_blocks || m_bbt_reserved < 2 || m_bbt_reserved - 1 > m_bbt_location) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "BB-Table location or reserved block number error.");
    return;
  }
  // The comparison uses the value before the decrement, so the body sees the last block and then
  // the one before it. Both are selected for programming because PageDataGet delivers the table
  // there; a block that was already selected gets a warning.
  for (uint32_t b = m_dev_blocks; b-- > m_dev_blocks - 2;) {
    if (m_flashapi_p->RangeUnitSelected(RANGE_PROGRAM, b)) {
      char text[kTextMax];
      std::snprintf(text, sizeof text, "Warning: BBT reserved block %d may be replaced with BBT information!\n",
                    static_cast<int>(b));
      m_flashapi_p->EvtLogPost(text);
    }
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 1);
  }
  m_flashapi_p->RangeUnitCommit();
}

void BBMgr_MBBS_MPF_BCH4::BuffersAllocate() {
  BlockMapsAllocate();
  const uint32_t pageBytes = (m_page_size + m_spare_sz) * m_dev_word_size;
  auto take = [this](uint8_t*& p, uint32_t bytes, uint8_t fill) {
    if (!p) {
      p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(bytes));
      if (p) std::memset(p, fill, bytes);
    }
    return p != nullptr;
  };
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    if (!take(m_bad_flags[s], m_dev_blocks, 0) || !take(m_bbt_page[s], pageBytes, 0xFF) ||
        !take(m_phys_page[s], pageBytes, 0xFF)) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
      return;
    }
  if (!take(m_must_good, m_dev_blocks, 0)) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
    return;
  }
  // Cleared on every call, because GoodBlocksRead only sets entries and the marks of an earlier
  // job would stay.
  std::memset(m_must_good, 0, m_dev_blocks);
}

void BBMgr_MBBS_MPF_BCH4::GoodBlocksRead() {
  m_flashapi_p->EvtLogPost("Good block information start");
  for (uint32_t k = 0; k < m_dev_blocks; ++k) {
    char name[kNameMax];
    std::snprintf(name, sizeof name, "Good Block %d number", static_cast<int>(k));
    uint32_t block = 0;
    // The first number without a value ends the list, so entries must be numbered from 0 without a
    // gap; a block outside the device is passed over.
    if (!m_flashapi_p->SFValueGet(name, &block)) break;
    if (block >= m_dev_blocks) continue;
    m_must_good[block] = 1;
    char text[kTextMax];
    if (k < kGoodListed) {
      std::snprintf(text, sizeof text, "%d. block %d must be good", static_cast<int>(k), static_cast<int>(block));
      m_flashapi_p->EvtLogPost(text);
    } else if (k == kGoodListed) {
      m_flashapi_p->EvtLogPost("Only 20 items listed");
    }
  }
  m_flashapi_p->EvtLogPost("Good block information end");
}

void BBMgr_MBBS_MPF_BCH4::Initialize() {
  BBMgr_Qualcomm::Initialize();
  if (!m_flashapi_p) return;
  // The table page is laid out for 2048 main and 64 spare bytes.
  if (m_page_size * m_dev_word_size != BBT_MAIN_BYTES || m_spare_sz * m_dev_word_size < BBT_SPARE_BYTES) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "This BBM only support large page device.");
    return;
  }
  // Two bits per block put four blocks in a byte, so 2048 main bytes hold at most 8192 blocks.
  if (m_dev_blocks > 4 * BBT_MAIN_BYTES) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "BBTable format is wrong.");
    return;
  }
  PartitionsRead();
  ProgramRangeAroundData();
  TableParamsRead();
  BuffersAllocate();
  GoodBlocksRead();
}

// With 1024 blocks these are 1022 and 1023. They are logical numbers; TableBlocksMap decides which
// device blocks hold them on each socket.
bool BBMgr_MBBS_MPF_BCH4::TableBlock(uint32_t block) const {
  return block + 1 == m_dev_blocks || block + 2 == m_dev_blocks;
}

// Takes the image page first and then corrects it socket by socket: no data without a mapped
// block, the table page for page 0 of a table block, and nothing for that block's other pages. All
// sockets share mode, so one unmapped socket or one table page sets it to DATA_MODE_SCHEME for the
// whole call.
void BBMgr_MBBS_MPF_BCH4::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                      ImagePageInfo& window) {
  mode = DATA_MODE_IMAGE;
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  uint32_t phys[4];
  if (!BlockMapLookup(m_dwBlockMap, m_dev_blocks, block, phys)) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return;
  }
  const bool table = TableBlock(block);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    // A table without a block of its own is not written over some other one.
    if (phys[s] == kNoBlock) {
      mode = DATA_MODE_SCHEME;
      data[s] = nullptr;
      continue;
    }
    if (!table) continue;
    if (page != 0) {
      data[s] = nullptr;
      continue;
    }
    uint8_t* logical = m_bbt_page[s];
    uint8_t* physical = m_phys_page[s];
    if (!logical || !physical) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
      return;
    }
    // Both table blocks share one buffer per socket, so the pattern has to be written anew at each
    // call.
    std::memcpy(logical + BBT_PATTERN_OFFSET, m_sTableMagic[block + 1 == m_dev_blocks ? 0 : 1],
                MtdStyleBbt::BBT_PATTERN_BYTES);
    // The parity goes into the spare area of the logical page, where the conversion picks it up,
    // so it must be computed first.
    for (uint32_t k = 0; k < BBT_SECTORS; ++k)
      BCH_4bits_m13(logical + BBT_SECTOR_BYTES * k, logical + BBT_MAIN_BYTES + BBT_PARITY_BYTES * k,
                    BBT_SECTOR_BYTES, BBT_PARITY_BYTES);
    ConvertLogicPageToPhysicalPage(logical, physical);
    // Only the physical copy is swapped; the logical page stays as it is for the second table
    // block.
    if (m_dev_word_size == 2) BBMgr_SwapEndian(physical, BBT_PAGE_BYTES, nullptr, 16);
    data[s] = physical;
    mode = DATA_MODE_SCHEME;
  }
}

// Interleaves the page so that each sector's data is followed at once by its parity. Sector k
// starts at k * (BBT_SECTOR_BYTES + BBT_PARITY_BYTES), and the spare bytes not used for parity
// close the page.
void BBMgr_MBBS_MPF_BCH4::ConvertLogicPageToPhysicalPage(const uint8_t* logical, uint8_t* physical) {
  if (!logical || !physical) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "ConvertLogicPageToPhysicalPage() Parameter error");
    return;
  }
  uint8_t* out = physical;
  for (uint32_t k = 0; k < BBT_SECTORS; ++k) {
    std::memcpy(out, logical + BBT_SECTOR_BYTES * k, BBT_SECTOR_BYTES);
    out += BBT_SECTOR_BYTES;
    std::memcpy(out, logical + BBT_MAIN_BYTES + BBT_PARITY_BYTES * k, BBT_PARITY_BYTES);
    out += BBT_PARITY_BYTES;
  }
  const uint32_t rest = BBT_SECTORS * BBT_PARITY_BYTES;
  std::memcpy(out, logical + BBT_MAIN_BYTES + rest, BBT_SPARE_BYTES - rest);
}

// Mirrors ConvertLogicPageToPhysicalPage step by step; a change to one layout needs the same
// change in the other, or a stored table is taken apart wrongly.
void BBMgr_MBBS_MPF_BCH4::ConvertPhysicalPageToLogicPage(const uint8_t* physical, uint8_t* logical) {
  if (!logical || !physical) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "ConvertPhysicalPageToLogicPage() Parameter error");
    return;
  }
  const uint8_t* in = physical;
  for (uint32_t k = 0; k < BBT_SECTORS; ++k) {
    std::memcpy(logical + BBT_SECTOR_BYTES * k, in, BBT_SECTOR_BYTES);
    in += BBT_SECTOR_BYTES;
    std::memcpy(logical + BBT_MAIN_BYTES + BBT_PARITY_BYTES * k, in, BBT_PARITY_BYTES);
    in += BBT_PARITY_BYTES;
  }
  const uint32_t rest = BBT_SECTORS * BBT_PARITY_BYTES;
  std::memcpy(logical + BBT_MAIN_BYTES + rest, in, BBT_SPARE_BYTES - rest);
}

// A set bit among the low four of m_BBTExist means that the socket needs no more searching.
// Inactive sockets get theirs at once: with only sockets 0 and 1 active, the value starts as 0xFC.
int BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark() {
  m_BBTExist = 0xF0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint16_t shown = static_cast<uint16_t>(SocketNumChange(static_cast<uint32_t>(s) + 1));
    if (m_flashapi_p && m_flashapi_p->SocketStateGet(shown) != SKT_ACTIVE)
      m_BBTExist = static_cast<uint8_t>(m_BBTExist | (1u << s));
    const uint32_t pageBytes = (m_page_size + m_spare_sz) * m_dev_word_size;
    if (m_bbt_page[s]) std::memset(m_bbt_page[s], 0xFF, pageBytes);
    if (m_phys_page[s]) std::memset(m_phys_page[s], 0xFF, pageBytes);
  }
  return 0;
}

int BBMgr_MBBS_MPF_BCH4::BB_TableGetNumPages() { return static_cast<int>(m_bbt_reserved); }

// Counts downwards: with location 1023, index 0 asks for block 1023 and index 3 for block 1020.
int BBMgr_MBBS_MPF_BCH4::BB_TableQueryPage(int index, int& block, int& page) {
  block = static_cast<int>(m_bbt_location - static_cast<uint32_t>(index));
  page = 0;
  return 1;
}

// Returns 1 while an active socket still lacks a table and 0 once none does. A socket that has one
// is skipped, so the first table found stays in its buffer and later copies are not read over it.
int BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult(int, uint16_t* data[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_BBTExist & (1u << s)) continue;
    if (!data[s] || !m_phys_page[s] || !m_bbt_page[s]) continue;
    BBTable_Flexmemcpy(m_phys_page[s], reinterpret_cast<uint8_t*>(data[s]), 0, 0);
    ConvertPhysicalPageToLogicPage(m_phys_page[s], m_bbt_page[s]);
    if (m_dev_word_size == 2) BBMgr_SwapEndian(m_bbt_page[s], BBT_PAGE_BYTES, nullptr, 16);
    const uint8_t* pattern = m_bbt_page[s] + BBT_PATTERN_OFFSET;
    if (std::memcmp(pattern, m_sTableMagic[0], MtdStyleBbt::BBT_PATTERN_BYTES) == 0 ||
        std::memcmp(pattern, m_sTableMagic[1], MtdStyleBbt::BBT_PATTERN_BYTES) == 0) {
      m_BBTExist = static_cast<uint8_t>(m_BBTExist | (1u << s));
      dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult dut %d BB-Table found\n", s);
    }
  }
  return (m_BBTExist & 0x0F) != 0x0F ? 1 : 0;
}

// Answers only when every active socket has a table. If one lacks it, the result is false and info
// stays untouched, even for sockets whose table was found.
bool BBMgr_MBBS_MPF_BCH4::BB_GetBadBlockInfo(uint8_t* info) {
  if ((m_BBTExist & 0x0F) != 0x0F || !info) return false;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint16_t shown = static_cast<uint16_t>(SocketNumChange(static_cast<uint32_t>(s) + 1));
    if (!m_bbt_page[s] || !m_flashapi_p || m_flashapi_p->SocketStateGet(shown) != SKT_ACTIVE) continue;
    MtdStyleBbt::BadInfoMerge(m_bbt_page[s], m_dev_blocks, info, s);
  }
  return true;
}

int BBMgr_MBBS_MPF_BCH4::BadBlocksReadNotify() {
  int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  uint8_t failed = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* flags = m_bad_flags[s];
    if (!flags || !m_must_good) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
      return 1;
    }
    // Rebuilt from zero, because the mapping and CreateBBT read these flags, and one left from an
    // earlier device would shut out a good block.
    std::memset(flags, 0, m_dev_blocks);
    const uint32_t listed = m_bad_blk_tbl[s] ? m_num_bad_listed[s] : 0;
    for (uint32_t i = 0; i < listed; ++i) {
      const uint32_t b = m_bad_blk_tbl[s][i].bad_blk;
      if (b >= m_dev_blocks) continue;
      flags[b] = 1;
      if (m_must_good[b]) {
        char text[kTextMax];
        std::snprintf(text, sizeof text, "Dut %d found bad block at %d", s, static_cast<int>(b));
        m_flashapi_p->EvtLogPost(text);
        failed = static_cast<uint8_t>(failed | (1u << s));
        break;
      }
    }
  }
  // A report answered with 0 becomes result 1, which also keeps MapBlocks and CreateBBT from
  // running.
  if (failed && m_flashapi_p->FailureReport(AlgorithmTypes::READ, failed, 0, 0xFF) == 0) result = 1;
  if (result == 0) {
    MapBlocks();
    CreateBBT();
  }
  return result;
}

// Each group of m_uboot_group blocks needs at least one good block. With Start 0, End 5 and groups
// of 3, the groups are 0 to 2 and 3 to 5; a group without a good block is reported and ends the
// boot mapping for this socket.
void BBMgr_MBBS_MPF_BCH4::BootGroupMap(int s) {
  for (uint32_t a = 0; a <= m_bbs_part && a < QMP_PARTITIONS; ++a) {
    // An undefined partition's first group would wrap around the blocks.
    if (!IsPartitionUsed(a)) {
      PartitionShortReport(s, a, kNotEnoughText);
      return;
    }
    const uint32_t start = m_part_start[a];
    const uint32_t end = m_part_end[a];
    if (end < start) continue;
    for (uint64_t g = start; g <= end; g += m_uboot_group) {
      if (!GoodBlocksMap(s, g, g + m_uboot_group - 1)) {
        PartitionShortReport(s, a, kNotEnoughText);
        return;
      }
    }
  }
}

// Takes the first two good blocks downwards from m_bbt_location. With 1024 blocks, location 1023
// and block 1022 bad, logical 1023 goes to block 1023 and logical 1022 to block 1021. A single
// good block is accepted; only finding none is reported as a failure.
void BBMgr_MBBS_MPF_BCH4::TableBlocksMap(int s) {
  uint32_t* map = m_dwBlockMap[s];
  const uint8_t* flags = m_bad_flags[s];
  uint32_t found = 0;
  for (uint32_t i = 0; i < m_bbt_reserved && i <= m_bbt_location && found < 2; ++i) {
    const uint32_t b = m_bbt_location - i;
    if (flags[b] != 0) continue;
    map[m_dev_blocks - 1 - found] = b;
    ++found;
  }
  if (found == 0) {
    char text[kTextMax];
    std::snprintf(text, sizeof text, "Not enough blocks to store BBTable on SKT %d \n",
                  static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
    m_flashapi_p->EvtLogPost(text);
    m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1);
  }
}

void BBMgr_MBBS_MPF_BCH4::MapBlocks() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_dwBlockMap[s];
    if (!map || !m_bad_flags[s]) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
      return;
    }
    for (uint32_t k = 0; k < m_dev_blocks; ++k) map[k] = kNoBlock;
    for (uint32_t& bad : m_part_bad[s]) bad = 0;
    BootGroupMap(s);
    for (uint32_t p = m_bbs_part + 1; p < QMP_PARTITIONS; ++p)
      if (IsPartitionUsed(p) && !PartitionSkipMap(s, p, kNotEnoughText)) return;
    // Comes last so that the table blocks win over whatever a partition has entered for the last
    // two logical blocks.
    TableBlocksMap(s);
  }
}

// A table that was found keeps its contents and only its version rises, with 0xFF wrapping to 0.
// For a socket still without one, the page is built from the flags, and filling it with 0xFF also
// replaces the version just raised.
void BBMgr_MBBS_MPF_BCH4::CreateBBT() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* page = m_bbt_page[s];
    if (!page) continue;
    page[BBT_VERSION_OFFSET] = static_cast<uint8_t>(page[BBT_VERSION_OFFSET] + 1);
    if (!(m_BBTExist & (1u << s))) {
      std::memset(page, 0xFF, (m_page_size + m_spare_sz) * m_dev_word_size);
      // A field stays 11 for a good block and becomes 00 for a bad one: with blocks 4 and 5 bad,
      // byte 1 is 0xFF & 0xFC & 0xF3 = 0xF0.
      for (uint32_t b = 0; b < m_dev_blocks; ++b)
        if (m_bad_flags[s][b]) page[b / 4] &= m_saBBMark[b % 4];
    }
    if (m_bbt_version_reset) page[BBT_VERSION_OFFSET] = static_cast<uint8_t>(m_bbt_init_version);
  }
}
