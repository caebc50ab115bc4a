/*
 * Turns the job's partition settings into a program range and one logical-to-physical block map
 * per socket, and keeps a Hamming-coded bad-block table in the last logical block.
 * FamilyInitialize has to come first, since it takes the maps and buffers the other methods use;
 * MapBlocks follows once the bad-block lists are read, and BlockNumTranslate and PageDataGet serve
 * programming after that. Read-back runs apart from this: BB_InitialHandleBBMark clears the
 * collected information, BB_TableAnalyzeResult fills it page by page and BB_GetBadBlockInfo hands
 * it over. Derived schemes alter the flow through DataPartitionsGet, TablePartitionMap and the
 * arguments of FamilyInitialize.
 */
#include "bbm/mpf_table_ecc/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"

#include <cstdio>
#include <cstring>

#include "algorithm/LM_Phapi.h"
#include "bbm/ecc/HammingNfc512.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/MtdStyleBbt.h"
#include "bbm/partition_skip/PartitionSkipMap.h"
#include "bbm/framework/SpecialBBMarkParams.h"
#include "bbm/framework/SpecialBBMarkTable.h"
#include "bbm/framework/TableReadBack.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Generic MPF NFC_IMX_ECC & BBT";
const char _BBFileName[] = "..\\BBMgr_GMPF_NFC_IMX_ECC_BBT.cpp";
const uint32_t _BBUniqueID = 0xAD;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_GMPF_NFC_IMX_ECC_BBT::Construct;

const char kDebugParam[] = "Debug Messages in Eventlog";
const char kNoMemoryText[] = "Malloc is not successful.";
const char kNotEnoughText[] = "Not enough blocks in partition %d on DUT%d \n";
// "Bbt0", version 1, FF: the record, and the template the image carries.
const uint8_t kRecord[] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};
constexpr uint32_t kRecordBytes = sizeof kRecord;
constexpr uint32_t kEccUnitBytes = 512;
constexpr uint32_t kSmallPageWords512 = 512;
constexpr uint32_t kSmallPageWords256 = 256;
constexpr uint32_t kMarkWord5 = 5;
constexpr size_t kTextMax = 100;
}  // namespace

bool BBMgr_GMPF_NFC_IMX_ECC_BBT::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_GMPF_NFC_IMX_ECC_BBT::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_GMPF_NFC_IMX_ECC_BBT>(p);
}

// Takes no memory; that waits for Initialize. The table record stands behind page_size / 4 map
// bytes of four blocks each, so a page size of 2048 puts it at byte 512 and leaves room for 2048
// blocks. A found index of -1 means that no table has been read back.
BBMgr_GMPF_NFC_IMX_ECC_BBT::BBMgr_GMPF_NFC_IMX_ECC_BBT(uint32_t dev_blocks, uint32_t img_blocks,
                                                       uint32_t pages_per_blk, uint32_t blk_bad_max,
                                                       uint32_t page_size, uint32_t spare_sz,
                                                       FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                                       uint32_t die_avail_start, uint32_t die_img_start,
                                                       uint32_t die_avail_end, uint32_t die_img_end,
                                                       uint32_t dev_avail_max, uint32_t)
    : BBMgr_QualcommPartitions(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                               dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end,
                               dev_avail_max, 0),
      m_table_record(page_size / 4),
      m_max_partitions(0),
      m_alg_debug(0),
      m_bbt_page_buf{nullptr, nullptr, nullptr, nullptr},
      m_bbt_found_index(-1),
      m_bbt_bad_info(nullptr),
      m_bbt_found_block{0, 0, 0, 0} {}

// The maps and the mark table go with the base.
BBMgr_GMPF_NFC_IMX_ECC_BBT::~BBMgr_GMPF_NFC_IMX_ECC_BBT() {
  // Memory is taken and given back through the same interface, so without it there is nothing to
  // free.
  if (!m_flashapi_p) return;
  for (uint8_t*& buf : m_bbt_page_buf) {
    if (buf) m_flashapi_p->MemFree(buf);
    buf = nullptr;
  }
  if (m_bbt_bad_info) m_flashapi_p->MemFree(m_bbt_bad_info);
  m_bbt_bad_info = nullptr;
}

// Returns null after raising, so a caller only has to stop. The memory belongs to the caller and
// goes back through MemFree.
void* BBMgr_GMPF_NFC_IMX_ECC_BBT::MemTake(uint32_t bytes) {
  void* p = m_flashapi_p->MemAlloc(bytes);
  if (!p) ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
  return p;
}

// Each entry but the last starts as "skip", and the last one ends the table. MarkTableBuild then
// replaces single entries, which must stay in front of that end. The caller owns the table.
uint16_t* BBMgr_GMPF_NFC_IMX_ECC_BBT::MarkTableTake() {
  auto* table = static_cast<uint16_t*>(MemTake(MARK_TABLE_ENTRIES * sizeof(uint16_t)));
  if (!table) return nullptr;
  for (uint32_t e = 0; e + 1 < MARK_TABLE_ENTRIES; ++e) table[e] = BBMK_SKIP;
  table[MARK_TABLE_ENTRIES - 1] = BBMK_END;
  return table;
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::DebugLevelRead() {
  if (m_flashapi_p) m_flashapi_p->SFValueGet(kDebugParam, &m_alg_debug);
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::Initialize() {
  if (!m_flashapi_p) return;
  char text[kTextMax];
  std::snprintf(text, sizeof text, "BBMgr_GMPF_NFC_IMX_ECC_BBT was built on %s %s", __DATE__, __TIME__);
  m_flashapi_p->EvtLogPost(text);
  // No optional partition checks here. The table partition is selected like the data partitions,
  // its Length counted from Start, instead of from End down.
  FamilyInitialize(0, true, 0, TABLE_RANGE_FROM_START);
}

// The steps build on each other: the partitions must be read before the highest used one is known,
// and that count decides which partitions the program range covers. The maps only start as
// identity here, as the bad blocks are not needed yet. False means that an error was raised and
// the later steps did not run.
bool BBMgr_GMPF_NFC_IMX_ECC_BBT::FamilyInitialize(uint32_t page_bytes_needed, bool page_buffers, uint32_t checks,
                                                  int64_t table_top) {
  BBMgr_Qualcomm::Initialize();
  if (m_page_sz_bytes < page_bytes_needed) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Page Size is not supported");
    return false;
  }
  if (page_buffers && !PageBuffersTake()) return false;
  PartitionsRead(checks);
  MaxPartitionsSet();
  // An open End lets a Start pass the checks above; the device has no such block.
  for (uint32_t i = 0; i < m_max_partitions; ++i) {
    if (m_part_start[i] >= m_dev_blocks) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition Start Address exceeds device size.");
      return false;
    }
  }
  if (table_top == TABLE_RANGE_FROM_START) {
    ProgramRangeSet(m_max_partitions, 0);
  } else {
    // A table_top of 0 or more is the number of table blocks itself; otherwise the Length of the
    // last used partition is taken, or 0 when no partition is used.
    const uint64_t top = table_top >= 0 ? static_cast<uint64_t>(table_top)
                         : m_max_partitions ? m_part_length[m_max_partitions - 1]
                                            : 0;
    ProgramRangeSet(DataPartitionsGet(), top);
  }
  if (!MapsTake()) return false;
  MarkTableBuild();
  return true;
}

// Partition tables are posted for active sockets only. The mapped blocks are asked for on every
// socket, and MappedBlocksList drops those without a list or a map.
void BBMgr_GMPF_NFC_IMX_ECC_BBT::ListingPost(bool mapped, MAPPED_LIST_E style) {
  const uint16_t active = theLM_Phapi.ActiveDUTMaskGet();
  for (int s = MAX_SOCKET_NUM - 1; s >= 0; --s)
    if (active >> s & 1)
      for (uint32_t j = 0; j < m_max_partitions; ++j) PrintPartitionTable(s, static_cast<int>(j));
  if (mapped)
    for (int s = MAX_SOCKET_NUM - 1; s >= 0; --s) MappedBlocksList(s, style);
}

// Fills phys with the block each socket really uses, but returns the logical number. console picks
// the debug output over the event log.
uint32_t BBMgr_GMPF_NFC_IMX_ECC_BBT::PreProgBlockAnnounce(uint32_t block, uint32_t phys[4], const char* head,
                                                          bool console) {
  BlockNumTranslate(block, phys);
  if (console) {
    dbgprintf("%sPreProgram (BB-table) Block # %d \n", head, static_cast<int>(block));
    return block;
  }
  char text[kTextMax];
  std::snprintf(text, sizeof text, "%sPreProgram (BB-table) Block # %d ", head, static_cast<int>(block));
  if (m_flashapi_p) m_flashapi_p->EvtLogPost(text);
  return block;
}

// Takes a socket out of the programming of one block by clearing its data pointer when the block
// is on its bad list; the other sockets keep theirs. The mode must change as well, because the
// pages now differ between sockets.
void BBMgr_GMPF_NFC_IMX_ECC_BBT::BadSocketsLeaveOut(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                                    uint8_t* data[4], const char* line, bool mapped) {
  char text[kTextMax];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? ListedCountGet(s) : 0;
    // The bad lists hold physical numbers, so a mapped block is translated before it is compared.
    // A block outside the device, or a socket without a map, is compared as it stands.
    const uint32_t phys = mapped && m_dwBlockMap[s] && block < m_dev_blocks ? m_dwBlockMap[s][block] : block;
    for (uint32_t k = 0; k < n; ++k) {
      if (list[k].bad_blk != phys) continue;
      mode = DATA_MODE_SCHEME;
      data[s] = nullptr;
      if (m_alg_debug && page == 0) {
        // line is used as the format and must take exactly two unsigned values, the socket number
        // and the block. Posting at page 0 only gives one line per block instead of one per page.
        std::snprintf(text, sizeof text, line, static_cast<unsigned>(SocketNumChange(static_cast<uint32_t>(s) + 1)),
                      static_cast<unsigned>(block));
        m_flashapi_p->EvtLogPost(text);
      }
    }
  }
}

// Buffers already held are kept, so a second Initialize does not take them twice, while the
// bad-block information is cleared each time. If one cannot be had, those taken before stay with
// the object until its destructor.
bool BBMgr_GMPF_NFC_IMX_ECC_BBT::PageBuffersTake() {
  for (uint8_t*& buf : m_bbt_page_buf)
    if (!buf && !(buf = static_cast<uint8_t*>(MemTake(m_page_sz_bytes)))) return false;
  if (!m_bbt_bad_info && !(m_bbt_bad_info = static_cast<uint8_t*>(MemTake(m_dev_blocks)))) return false;
  std::memset(m_bbt_bad_info, 0, m_dev_blocks);
  return true;
}

// Takes no memory itself. It asks for all four buffers, whichever sockets are active, because
// callers fill all of them.
bool BBMgr_GMPF_NFC_IMX_ECC_BBT::PageBuffersReady() {
  for (const uint8_t* buf : m_bbt_page_buf)
    if (!buf) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
      return false;
    }
  return true;
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::TablePageRequestPost(uint32_t block, uint32_t page, uint32_t enabled) {
  char text[kTextMax];
  std::snprintf(text, sizeof text, "PageDataGet Blk:%d P:%d S:%d BBT-enabled? %X", static_cast<int>(block),
                static_cast<int>(page), static_cast<int>(m_page_sz_bytes), static_cast<unsigned>(enabled));
  m_flashapi_p->EvtLogPost(text);
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::TablePageAddedPost(uint32_t block, uint32_t page, const uint8_t* page_data) {
  char text[kTextMax];
  std::snprintf(text, sizeof text, "Added BB-TABLE in image.bin %d %d %x %x", static_cast<int>(block),
                static_cast<int>(page), page_data[512], page_data[513]);
  m_flashapi_p->EvtLogPost(text);
}

// A new map starts as identity, so BlockNumTranslate gives the logical number back until MapBlocks
// has run. Maps that exist already keep their content.
bool BBMgr_GMPF_NFC_IMX_ECC_BBT::MapsTake() {
  for (uint32_t*& map : m_dwBlockMap) {
    if (map) continue;
    if (!(map = static_cast<uint32_t*>(MemTake(m_dev_blocks * sizeof(uint32_t))))) return false;
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = b;
  }
  return true;
}

// The result is the highest used slot plus one: with slots 0 to 2 in use it is 3. Unused slots
// below the highest are counted too, which is why loops up to this count still ask
// IsPartitionUsed.
void BBMgr_GMPF_NFC_IMX_ECC_BBT::MaxPartitionsSet() {
  m_max_partitions = 0;
  for (uint32_t i = 0; i < QMP_PARTITIONS; ++i)
    if (IsPartitionUsed(i)) m_max_partitions = i + 1;
}

// Works through the slots in ascending order and stops at the first fault, so one call raises at
// most one partition error and leaves the later slots unread.
void BBMgr_GMPF_NFC_IMX_ECC_BBT::PartitionsRead(uint32_t checks) {
  char text[kTextMax];
  for (uint32_t i = 0; i < QMP_PARTITIONS; ++i) {
    SFValueGetPrivate(m_sf_start_name[i], &m_part_start[i], __LINE__, __FILE__);
    SFValueGetPrivate(m_sf_end_name[i], &m_part_end[i], __LINE__, __FILE__);
    SFValueGetPrivate(m_sf_length_name[i], &m_part_length[i], __LINE__, __FILE__);
    // Both ends belong to the partition: Start 10 and End 19 make 10 blocks.
    m_part_size[i] = m_part_end[i] - m_part_start[i] + 1;
    const bool endGiven = m_part_end[i] != QMP_UNUSED;
    // An open End skips the checks only with this flag. Without it, such a partition passes the
    // device-size test through endGiven and the order test because no Start is greater than all
    // ones.
    if ((checks & PARTITION_CHECK_ENDS_ONLY) && !endGiven) continue;
    const char* line = nullptr;
    const char* fault = nullptr;
    if (m_part_end[i] >= m_dev_blocks && endGiven) {
      line = "Partition Table Error: Partition End Address exceeds device size %x  %d %d ";
      fault = "Partition End Address exceeds device size.";
    } else if (m_part_end[i] < m_part_start[i]) {
      line = "Partition Table Error: Partition Start address exceeds end address %x  %d %d %d";
      fault = "Partition Start address exceeds end address.";
    } else if ((checks & PARTITION_CHECK_LENGTH) && m_part_size[i] < m_part_length[i]) {
      line = "Partition Table Error: Partition length exceeds partition size %x  %d %d %d";
      fault = (checks & PARTITION_CHECK_PART_TEXT) ? "Partition length exceeds part size."
                                                   : "Partition length exceeds partition size.";
    } else if (i > 0 && ((checks & PARTITION_CHECK_ENDS_ONLY) || m_part_start[i] != QMP_UNUSED) &&
               m_part_end[i - 1] >= m_part_start[i]) {
      // Only the neighbouring slot is compared, so partitions have to be listed in ascending
      // order. After an End of 9 a Start of 9 overlaps and a Start of 10 does not; an open End in
      // the slot before overlaps any Start that is checked.
      fault = "Partition overlap.";
    }
    if (!fault) continue;
    // An overlap has no log line of its own and is only raised.
    if (line && (checks & PARTITION_CHECK_LINES)) {
      // The end-past-device line shows the End; the others Start and End.
      if (m_part_end[i] >= m_dev_blocks && endGiven)
        std::snprintf(text, sizeof text, line, static_cast<unsigned>(i), static_cast<int>(m_dev_blocks),
                      static_cast<int>(m_part_end[i]));
      else
        std::snprintf(text, sizeof text, line, static_cast<unsigned>(i), static_cast<int>(m_dev_blocks),
                      static_cast<int>(m_part_start[i]), static_cast<int>(m_part_end[i]));
      m_flashapi_p->EvtLogPost(text);
    }
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, fault);
    return;
  }
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::MarkTableBuild() {
  // The table is built once; a later Initialize keeps the one in place.
  if (m_special_bbmark_p) return;
  if (m_dev_word_size != 1 && m_dev_word_size != 2) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "device data width specified nither 16 nor 8!?");
    return;
  }
  uint16_t* table = MarkTableTake();
  if (!table) return;
  // Handed to the member before the settings are checked, so the table is still freed with the
  // base when a bad offset ends the build.
  m_special_bbmark_p = table;
  const SpecialBBMarkSettings set = SpecialBBMarkSettingsGet(m_flashapi_p);
  // The last entry ends the table: an offset there or beyond would cut it
  // short or write past it.
  if (set.valid && set.offset >= MARK_TABLE_ENTRIES - 1) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Invalid setting for \"BB Marker Offset\"");
    return;
  }
  if (m_dev_word_size == 1) {
    // On an 8-bit bus a page size of 512 has its mark in entry 5, other sizes in entry 0. A given
    // offset adds a second entry and does not replace the first.
    table[m_page_size == kSmallPageWords512 ? kMarkWord5 : 0] = BBMK_LOW_ALL;
    if (set.valid) table[set.offset] = BBMK_LOW_ALL;
    return;
  }
  // On a 16-bit bus entry 0 is always checked; a page of 256 words has entry 5 checked in
  // addition.
  const bool small = m_page_size == kSmallPageWords256;
  table[0] = BBMK_WORD_ALL;
  if (small) table[kMarkWord5] = BBMK_WORD_ALL;
  if (!set.valid) return;
  table[set.offset] = BBMK_WORD_ALL;
  // Mask 1 narrows the check to the low byte and mask 2 to the high byte, for the default entries
  // as well as the given offset. With any other mask the full-word entries set above remain.
  uint16_t code = 0;
  if (set.masks == 1) code = BBMK_LOW_ALL;
  if (set.masks == 2) code = BBMK_HIGH_ALL;
  if (!code) return;
  table[set.offset] = code;
  table[0] = code;
  if (small) table[kMarkWord5] = code;
}

// The result is in phys; the return value is 0 in every case and says nothing about success. An
// out-of-range number leaves phys untouched, and a missing map leaves the entries from that socket
// on unset.
int BBMgr_GMPF_NFC_IMX_ECC_BBT::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (logical > m_dev_blocks - 1) {
    ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, "Wrong Block # Passed In");
    return 0;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_dwBlockMap[s]) {  // no Initialize yet
      ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, "Wrong Block # Passed In");
      return 0;
    }
    phys[s] = m_dwBlockMap[s][logical];
  }
  return 0;
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::MapBlocks() {
  DebugLevelRead();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_dwBlockMap[s];
    if (!map) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
      return;
    }
    // Maps and counts start afresh on each call, so nothing from the device handled before
    // survives. This also gives blocks outside the partitions their own number.
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = b;
    for (uint32_t& bad : m_part_bad[s]) bad = 0;
    const uint32_t data = DataPartitionsGet();
    for (uint32_t j = 0; j < m_max_partitions; ++j) {
      if (!IsPartitionUsed(j)) continue;
      if (j < data) {
        if (!PartitionSkipMap(s, j, NotEnoughTextGet())) return;
        continue;
      }
      const BadBlkTable* list = m_bad_blk_tbl[s];
      const uint32_t n = list ? ListedCountGet(s) : 0;
      m_part_bad[s][j] = PartitionBadCount(list, n, m_part_start[j], m_part_end[j]);
      // The spare blocks are size minus Length: 10 blocks with a Length of 8 stand two bad ones,
      // and the third is reported. The table is mapped even then, as it needs far fewer blocks
      // than the Length.
      if (m_part_bad[s][j] > m_part_size[j] - m_part_length[j]) PartitionShortReport(s, j, NotEnoughTextGet());
      TablePartitionMap(s, j);
    }
  }
}

uint32_t BBMgr_GMPF_NFC_IMX_ECC_BBT::DataPartitionsGet() { return m_max_partitions ? m_max_partitions - 1 : 0; }

const char* BBMgr_GMPF_NFC_IMX_ECC_BBT::NotEnoughTextGet() const { return kNotEnoughText; }

// Selects logical blocks. Data partitions count Length blocks up from Start, so their spare blocks
// stay unselected; the table partition counts table_top blocks down from End.
void BBMgr_GMPF_NFC_IMX_ECC_BBT::ProgramRangeSet(uint32_t data_parts, uint64_t table_top) {
  FlashProgAPI& api = *m_flashapi_p;
  // Everything is cleared first, so blocks of an earlier, larger setting do not stay selected. The
  // selection is completed by the commit at the end.
  for (uint32_t b = 0; b < m_dev_blocks; ++b) api.RangeUnitSelect(RANGE_PROGRAM, b, 0);
  for (uint32_t j = 0; j < data_parts && j < QMP_PARTITIONS; ++j) {
    if (!IsPartitionUsed(j)) continue;
    // An unchecked partition (End all ones) selects up to the device's end.
    for (uint64_t k = 0; k < m_part_length[j] && m_part_start[j] + k < m_dev_blocks; ++k)
      api.RangeUnitSelect(RANGE_PROGRAM, static_cast<uint32_t>(m_part_start[j] + k), 1);
  }
  if (table_top && m_max_partitions > 0) {
    const uint32_t end = m_part_end[m_max_partitions - 1];
    // With End 2047 and table_top 4 this selects 2047 down to 2044. The test k <= end stops at
    // block 0 before the subtraction could wrap, and an End outside the device selects nothing.
    if (end < m_dev_blocks)
      for (uint64_t k = 0; k < table_top && k <= end; ++k)
        api.RangeUnitSelect(RANGE_PROGRAM, static_cast<uint32_t>(end - k), 1);
  }
  api.RangeUnitCommit();
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::TableCopiesMapTopDown(int s, uint32_t j) {
  uint32_t* map = m_dwBlockMap[s];
  const uint32_t start = m_part_start[j];
  const uint32_t end = m_part_end[j];
  if (end >= m_dev_blocks) {
    ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, "assert failed: endPart<m_dev_blocks");
    return;
  }
  // Two copies need two blocks, so a partition whose End equals its Start is refused. This also
  // keeps end - 1 below inside the partition.
  if (static_cast<int32_t>(end) <= static_cast<int32_t>(start) || m_dev_blocks < 2) {
    TableRoomMissingReport(s, j);
    return;
  }
  // From End down, each logical block on the next good block; none left
  // in the partition: no block.
  const BadBlkTable* list = m_bad_blk_tbl[s];
  // Example: in partition 2040 to 2047 with 2045 and 2047 bad, logical 2047 goes to 2046 and
  // logical 2046 to 2044.
  PartitionSkipMapDown(map, list, list ? ListedCountGet(s) : 0, start, end, start);
  // Both values are read before the device's last two entries are written, because these are the
  // same entries when the partition ends at the last block. All ones stands for "no good block
  // left".
  const uint32_t good[2] = {map[end], map[end - 1]};
  const uint32_t found = good[0] == 0xFFFFFFFFu ? 0 : good[1] == 0xFFFFFFFFu ? 1 : 2;
  if (found < 2) {
    TableRoomMissingReport(s, j);
    return;
  }
  // The copies are always addressed as the device's last two logical blocks, even when the table
  // partition ends lower down.
  map[m_dev_blocks - 1] = good[0];
  map[m_dev_blocks - 2] = good[1];
  if (good[0] != m_dev_blocks - 1) TableBlockMovedPost(s, good[0]);
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::TableRoomMissingReport(int s, uint32_t j) {
  char text[kTextMax];
  std::snprintf(text, sizeof text, "Too many bad (%d) blocks in partition %d on DUT%d",
                static_cast<int>(m_part_bad[s][j]), static_cast<int>(j),
                static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
  m_flashapi_p->EvtLogPost(text);
  // The socket is passed as a bit mask: socket 2 gives 4. The bad count must already stand in
  // m_part_bad, which MapBlocks sets before it maps the partition.
  m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), m_part_bad[s][j], 0x4444);
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::TableBlockMovedPost(int s, uint32_t c) {
  char text[kTextMax];
  std::snprintf(text, sizeof text, "Mapped socket: %d  BB/PP-table blocks to: %d ",
                static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)), static_cast<int>(c));
  m_flashapi_p->EvtLogPost(text);
}

// Places a single table, where TableCopiesMapTopDown places two. Only the last logical block is
// redirected; the other blocks of the partition keep the identity from MapBlocks.
void BBMgr_GMPF_NFC_IMX_ECC_BBT::TablePartitionMap(int s, uint32_t j) {
  const BadBlkTable* list = m_bad_blk_tbl[s];
  const uint32_t n = list ? ListedCountGet(s) : 0;
  const uint32_t start = m_part_start[j];
  const uint32_t end = m_part_end[j];
  // The table partition: its highest good block takes the table.
  bool room = static_cast<int32_t>(end) > static_cast<int32_t>(start);
  uint32_t c = end;
  if (room) {
    // The walk starts at the end of the list and relies on ascending block numbers.
    uint32_t m = n;
    // Bad blocks above the partition do not hide one at its top.
    while (m > 0 && list[m - 1].bad_blk > c) --m;
    // With 2046 and 2047 bad and End 2047, c stops at 2045. In a partition that starts at block 0
    // and is wholly bad, c wraps to all ones, which the test after the loop has to catch apart
    // from c >= start.
    while (m > 0 && list[m - 1].bad_blk == c && c >= start) {
      --c;
      --m;
    }
    // A partition bad from top to Start has no block for the table.
    room = c >= start && c != QMP_UNUSED;
  }
  if (!room) {
    TableRoomMissingReport(s, j);
    return;
  }
  m_dwBlockMap[s][m_dev_blocks - 1] = c;
  if (c != m_dev_blocks - 1) TableBlockMovedPost(s, c);
}

int BBMgr_GMPF_NFC_IMX_ECC_BBT::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result) return result;
  // The maps need the lists the base call has just accepted, and the listing shows the counts and
  // moves that MapBlocks leaves behind.
  MapBlocks();
  DebugLevelRead();
  if (m_alg_debug) ListingPost(true, MAPPED_LIST_ALL_AS_MAPPED);
  return 0;
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::PrintPartitionTable(int s, int j) {
  if (!m_flashapi_p || j < 0 || j >= static_cast<int>(QMP_PARTITIONS)) return;
  // Posted before the test for use, so each socket's listing has its heading even when partition 0
  // is unused. The Size column shows the Length setting, not the span from Start to End.
  if (j == 0) m_flashapi_p->EvtLogPost("Skt P StartB EndB Size BB");
  if (!IsPartitionUsed(static_cast<uint32_t>(j))) return;
  char text[kTextMax];
  std::snprintf(text, sizeof text, "%3X %1X %4d %4d %4d %4d",
                static_cast<unsigned>(SocketNumChange(static_cast<uint32_t>(s) + 1)), static_cast<unsigned>(j),
                static_cast<int>(m_part_start[j]), static_cast<int>(m_part_end[j]),
                static_cast<int>(m_part_length[j]), static_cast<int>(m_part_bad[s][j]));
  m_flashapi_p->EvtLogPost(text);
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::PrintMappedBlocks(int s) { MappedBlocksList(s, MAPPED_LIST_ALL_AS_MAPPED); }

// Looks up each bad block's number as a logical block. An entry that still points to itself was
// not moved, and style decides whether it is shown as mapped, shown as not used or left out.
void BBMgr_GMPF_NFC_IMX_ECC_BBT::MappedBlocksList(int s, MAPPED_LIST_E style) {
  if (!m_flashapi_p || !m_bad_blk_tbl[s] || !m_dwBlockMap[s]) return;
  char text[kTextMax];
  const int dut = static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1));
  for (uint32_t k = 0; k < ListedCountGet(s); ++k) {
    const uint32_t b = m_bad_blk_tbl[s][k].bad_blk;
    if (b >= m_dev_blocks) continue;
    const uint32_t m = m_dwBlockMap[s][b];
    if (style == MAPPED_LIST_ALL_AS_MAPPED || m != b)
      std::snprintf(text, sizeof text, "SKT:%d, Blocks mapped %d --> %d", dut, static_cast<int>(b),
                    static_cast<int>(m));
    else if (style == MAPPED_LIST_UNMOVED_NOT_USED)
      std::snprintf(text, sizeof text, "SKT:%d, Blocks mapped %d --> Not used", dut, static_cast<int>(b));
    else
      continue;
    m_flashapi_p->EvtLogPost(text);
  }
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::SwapEndianBuff(uint8_t* buf, uint32_t n) {
  // Swaps whole pairs only: with n = 5 bytes 0 to 3 change places and byte 4 stays. A second call
  // restores the buffer.
  for (uint32_t k = 0; 2 * k + 1 < n; ++k) {
    const uint8_t t = buf[2 * k];
    buf[2 * k] = buf[2 * k + 1];
    buf[2 * k + 1] = t;
  }
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::Flexmemcpy(uint8_t* dst, const uint16_t* src, uint32_t count, uint8_t width) {
  // A width of 0 stands for the device's own bus width and a count of 0 for a whole page with its
  // spare area.
  const uint32_t bits = width ? width : m_dev_word_size * 8;
  if (count == 0) count = m_page_size + m_spare_sz;
  if (!TableReadWordsToBytes(dst, src, count, bits)) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Flexmemcpy Error\n");
}

// Expects the image's table page in buf and rewrites only the map, the record and the five code
// bytes behind it; the rest stays as the image has it. For a mirror the front of the record is
// overwritten with the mirror pattern.
void BBMgr_GMPF_NFC_IMX_ECC_BBT::TablePageBuild(int s, uint8_t* buf, bool mirror) {
  const uint32_t q = m_table_record;
  std::memset(buf, 0xFF, q);
  std::memcpy(buf + q, kRecord, kRecordBytes);
  if (mirror) std::memcpy(buf + q, MtdStyleBbt::m_mirror_pattern, MtdStyleBbt::BBT_PATTERN_BYTES);
  // The map has room for 4q blocks in front of the record; blocks above
  // stay out rather than overwrite it.
  const BadBlkTable* list = m_bad_blk_tbl[s];
  const uint32_t n = list ? m_num_bad_listed[s] : 0;
  for (uint32_t k = 0; k < n && k <= m_blk_bad_max; ++k)
    if (list[k].bad_blk < m_dev_blocks) MtdStyleBbt::BlockBadSet(buf, q, list[k].bad_blk);
  // Swapped before the codes are made, so they cover the bytes in device order and are not swapped
  // themselves. Moving the swap below them would change both.
  if (m_dev_word_size == 2) SwapEndianBuff(buf, m_page_sz_bytes);
  const uint32_t ecc = make_ecc_512byte(buf);
  const uint32_t ecc3 = make_ecc_3byte(buf + q);
  // The codes follow the six record bytes, low byte first: an ecc of 0xAABBCC is stored as CC, BB,
  // AA. The record's own code fills two more bytes.
  buf[q + 6] = static_cast<uint8_t>(ecc);
  buf[q + 7] = static_cast<uint8_t>(ecc >> 8);
  buf[q + 8] = static_cast<uint8_t>(ecc >> 16);
  buf[q + 9] = static_cast<uint8_t>(ecc3);
  buf[q + 10] = static_cast<uint8_t>(ecc3 >> 8);
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                             ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  mode = DATA_MODE_IMAGE;
  if (block < m_dev_blocks - 1 || page != 0) return;
  mode = DATA_MODE_SCHEME;
  // The image's page is copied into all four buffers before any data pointer is replaced, as
  // data[0] is the common source.
  for (uint8_t* buf : m_bbt_page_buf) {
    if (!buf || !data[0]) {  // no Initialize yet
      ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, "Bbt0 Signature not found in image.bin");
      return;
    }
    std::memcpy(buf, data[0], m_page_sz_bytes);
  }
  // In the image the record stands at the very start of the page and marks it as the table's
  // template. TablePageBuild then overwrites it with the map and puts the record behind the map.
  if (std::memcmp(m_bbt_page_buf[0], kRecord, kRecordBytes) != 0) {
    char text[kTextMax];
    std::snprintf(text, sizeof text, "BB-TABLE not found in image.bin - %d", static_cast<int>(page));
    m_flashapi_p->EvtLogPost(text);
    ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, "Bbt0 Signature not found in image.bin");
    return;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    TablePageBuild(s, m_bbt_page_buf[s]);
    data[s] = m_bbt_page_buf[s];
  }
}

int BBMgr_GMPF_NFC_IMX_ECC_BBT::HasSpecialBBmark() { return 1; }

int BBMgr_GMPF_NFC_IMX_ECC_BBT::GetNumBlocksPreProg() { return 1; }

uint32_t BBMgr_GMPF_NFC_IMX_ECC_BBT::GetPreProgBlock(uint32_t, uint32_t phys[4]) {
  return PreProgBlockAnnounce(m_dev_blocks - 1, phys, "GMPF_NFC_IMX_ECC- ", false);
}

int BBMgr_GMPF_NFC_IMX_ECC_BBT::BB_QueryStyle() { return BBMARK_TABLE; }

int BBMgr_GMPF_NFC_IMX_ECC_BBT::BB_InitialHandleBBMark() {
  // Start of a new detection: without this, a table found on the previous devices would still
  // count in BB_GetBadBlockInfo.
  m_bbt_found_index = -1;
  if (m_bbt_bad_info) std::memset(m_bbt_bad_info, 0, m_dev_blocks);
  return 1;
}

int BBMgr_GMPF_NFC_IMX_ECC_BBT::BB_TableQueryPage(int index, int& block, int& page) {
  // With 2048 blocks and a search over four, indexes 0 to 3 give blocks 2044 to 2047. A device
  // with fewer blocks than the search covers is refused, since the subtraction would wrap.
  if (index < 0 || index >= TABLE_SEARCH_BLOCKS || m_dev_blocks < TABLE_SEARCH_BLOCKS) return 0;
  block = static_cast<int>(m_dev_blocks - TABLE_SEARCH_BLOCKS + index);
  page = 0;
  return 1;
}

int BBMgr_GMPF_NFC_IMX_ECC_BBT::BB_TableGetNumPages() { return TABLE_SEARCH_BLOCKS; }

// Common start of a page's analysis; false tells the caller to leave the page alone. The debug
// level is read again for every page, so a changed setting takes effect during the search.
bool BBMgr_GMPF_NFC_IMX_ECC_BBT::TableSearchBegin(int index) {
  if (!m_flashapi_p) return false;
  if (index == 0) {
    char text[kTextMax];
    std::snprintf(text, sizeof text, "GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#%d %x", index,
                  static_cast<unsigned>(m_page_size));
    m_flashapi_p->EvtLogPost(text);
  }
  DebugLevelRead();
  return index >= 0 && index < TABLE_SEARCH_BLOCKS && m_dev_blocks >= TABLE_SEARCH_BLOCKS;
}

int BBMgr_GMPF_NFC_IMX_ECC_BBT::BB_TableAnalyzeResult(int index, uint16_t* pages[4]) {
  if (!TableSearchBegin(index)) return 0;
  // Accepts a page by the main record at m_table_record; a mirror page does not match, as its
  // pattern replaces the front of the record. The return value of 1 does not depend on a match.
  HammingTablesTake(index, pages, [this](int, const uint8_t* buf) {
    return std::memcmp(buf + m_table_record, kRecord, kRecordBytes) == 0;
  });
  return 1;
}

bool BBMgr_GMPF_NFC_IMX_ECC_BBT::BB_GetBadBlockInfo(uint8_t* info) {
  // False without touching info when no table was found since the last BB_InitialHandleBBMark. The
  // lambda below only words the message for sockets that disagree.
  if (!info || m_bbt_found_index == -1 || !m_bbt_bad_info) return false;
  return BadInfoHandOver(info, m_bbt_found_block, [this](int, char* text, size_t size) {
    std::snprintf(text, size, "Fresh and Reprogram devices are mixed %x", static_cast<unsigned>(m_bbt_found_index));
  });
}
