/*
 * Maps the logical blocks of a partitioned image to good blocks on each socket and builds the
 * pages that tell the target where they landed. Initialize reads the partitions, checks them
 * against the device and prepares empty maps. BadBlocksReadNotify fills m_blk_map once the bad
 * block lists are known: the code area as a skip run, the file system through MtkFdm4Place.
 * BlockNumTranslate and PageDataGet answer from that map, so they have to come after it.
 */
#include "bbm/mediatek/MtkFileTransScheme.h"

#include <cstdio>
#include <cstring>

#include "bbm/mediatek/MtkFdm4Regions.h"
#include "bbm/mediatek/MtkSpareLayout.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const uint32_t kNotUsed = 0xFFFFFFFFu;
const uint32_t kRangeProgram = 1;
const uint32_t kFourSectorWords = 2048;
// Built pages need the header copies, the partition table, the pattern
// value at bytes 320..323 and one 512-byte sector in the main area, and the
// codes and checksum in the spare area.
const uint32_t kMainBytesMin = 512;
const uint32_t kSpareBytesFourSectors = 64;
const uint32_t kSpareBytesOneSector = 16;
const char* const kParamKinds[4] = {"Start", "Size", "CodeFlag", "MFlag"};
}  // namespace

MtkFileTransScheme::MtkFileTransScheme(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                     uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                     uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                     uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Qualcomm(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                     dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                     bb_mark_offset),
      m_start(),
      m_size(),
      m_codeflag(),
      m_mflag(),
      m_sf_names(),
      m_Codepart_num(0),
      m_FS_Start(0),
      m_region_num(0),
      m_logical_blk_num(0),
      m_bFsArea(false),
      m_bFsLog(true),
      m_blk_map() {}

MtkFileTransScheme::~MtkFileTransScheme() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    if (m_blk_map[s]) {
      m_flashapi_p->MemFree(m_blk_map[s]);
      m_blk_map[s] = nullptr;
    }
}

void MtkFileTransScheme::PartitionParamRead(const char* name, uint32_t* value, bool start) {
  SFValueGetPrivate(name, value, __LINE__, __FILE__);
  if (start && *value != kNotUsed && *value > m_dev_blocks)
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition Address exceeds device size.");
}

// Builds all names in m_sf_names first, then reads. Kind k of partition n sits in row k * 16 + n,
// and the names count from 1, so tables[0][0] comes from "MTK Partition 1 Start". The array has
// rows for five kinds, the upper limit for count. Start has to be kind 0, because k == 0 turns on
// the address check.
void MtkFileTransScheme::PartitionsRead(const char* const kinds[], uint32_t* const tables[], uint32_t count) {
  for (uint32_t k = 0; k < count; ++k)
    for (uint32_t n = 0; n < MTK_PARTITIONS; ++n)
      std::snprintf(m_sf_names[k * MTK_PARTITIONS + n], sizeof m_sf_names[0], "MTK Partition %u %s", n + 1, kinds[k]);
  for (uint32_t n = 0; n < MTK_PARTITIONS; ++n)
    for (uint32_t k = 0; k < count; ++k) PartitionParamRead(m_sf_names[k * MTK_PARTITIONS + n], &tables[k][n], k == 0);
}

void MtkFileTransScheme::ParamsRead() {
  uint32_t* const tables[4] = {m_start, m_size, m_codeflag, m_mflag};
  PartitionsRead(kParamKinds, tables, 4);
}

// The first partition with code flag 0 ends the code partitions, and the search stops there. If
// its start is unused, m_Codepart_num is still its index but no file-system area is opened.
void MtkFileTransScheme::FsPartitionFind() {
  // Every job states its own layout: nothing of an earlier job is kept. A
  // job without a file-system partition is a code area over the device.
  m_bFsArea = false;
  m_FS_Start = m_dev_blocks;
  m_Codepart_num = MTK_PARTITIONS;
  m_region_num = 0;
  m_logical_blk_num = 0;
  for (uint32_t n = 0; n < MTK_PARTITIONS; ++n) {
    if (m_codeflag[n] != 0) continue;
    m_Codepart_num = n;
    if (m_start[n] != kNotUsed) {
      m_FS_Start = m_start[n];
      m_bFsArea = true;
      // The shift counts whole regions of 256 blocks: a size of 1024 gives 4, a size of 1000 gives
      // 3.
      m_region_num = m_size[n] >> 8;
      m_logical_blk_num = FsBlocksGet(n);
    }
    if (m_bFsLog)
      dbgprintf("m_region_num = %d, m_logical_blk_num = %d, m_Codepart_num = %d\n", static_cast<int>(m_region_num),
                static_cast<int>(m_logical_blk_num), static_cast<int>(m_Codepart_num));
    return;
  }
}

// The layout must be known before it can be checked, and the region count sizes m_BadBlksInRegion.
// The maps stay empty here, since BadBlocksReadNotify fills them later.
void MtkFileTransScheme::Initialize() {
  BadBlockMgr::Initialize();
  ParamsRead();
  FsPartitionFind();
  if (m_bFsArea) {
    // The regions must lie on the device and hold the file system.
    if (static_cast<uint64_t>(m_FS_Start) + static_cast<uint64_t>(m_region_num) * MTK_REGION_BLOCKS > m_dev_blocks)
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition Address exceeds device size.");
    // BadBlocksReadNotify subtracts the block count from this capacity in unsigned arithmetic and
    // relies on this check. Four regions hold at most 976 blocks.
    if (m_logical_blk_num > static_cast<uint64_t>(m_region_num) * MTK_REGION_FS_BLOCKS)
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "FS blocks exceed the capacity of the FS regions.");
  }
  const uint32_t spareMin = m_page_size == kFourSectorWords ? kSpareBytesFourSectors : kSpareBytesOneSector;
  if (m_mainarea_sz_bytes < kMainBytesMin || m_spare_sz_bytes < spareMin)
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Page size does not fit the MTK page layout.");

  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_blk_map[s]) {
      m_blk_map[s] = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(m_dev_blocks * 4));
      if (!m_blk_map[s]) ErrorRaise(ERR_NO_MEMORY, __LINE__, __FILE__, "No enough memory for the block map");
    }
    // Bytes of 0xFF make every entry MTK_UNMAPPED.
    std::memset(m_blk_map[s], 0xFF, static_cast<size_t>(m_dev_blocks) * 4);
    m_page_buf[s].assign(m_page_sz_bytes, 0xFF);
    m_BadBlksInRegion[s].assign(m_region_num, 0);
  }

  for (uint32_t k = 0; k < m_Codepart_num; ++k)
    if (m_start[k] != kNotUsed) m_flashapi_p->RangeUnitSelect(kRangeProgram, m_start[k], 1);
  if (!m_bFsArea) return;
  // Pattern blocks have logical numbers right behind the file-system blocks: a start of 1000 with
  // 900 blocks and 4 regions puts them at 1900 to 1903.
  const uint32_t patternFirst = m_FS_Start + m_logical_blk_num;
  for (uint32_t r = 0; r < m_region_num; ++r) m_flashapi_p->RangeUnitSelect(kRangeProgram, patternFirst + r, 1);
  if (m_Codepart_num > 0) {
    const uint32_t last = m_Codepart_num - 1;
    const uint32_t nBlk = m_start[last] + m_size[last];
    if (m_bFsLog) dbgprintf("nBlk = %d, m_FS_Start = %d\n", static_cast<int>(nBlk), static_cast<int>(m_FS_Start));
    for (uint32_t b = nBlk; b < m_FS_Start; ++b) m_flashapi_p->RangeUnitSelect(kRangeProgram, b, 0);
  }
  const uint32_t nBlk = patternFirst + m_region_num;
  if (m_bFsLog) dbgprintf("nBlk = %d, m_dev_blocks = %d\n", static_cast<int>(nBlk), static_cast<int>(m_dev_blocks));
  for (uint32_t b = nBlk; b < m_dev_blocks; ++b) m_flashapi_p->RangeUnitSelect(kRangeProgram, b, 0);
  m_flashapi_p->RangeUnitCommit();
}

uint32_t MtkFileTransScheme::NumBlocksProgGet() { return m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0; }

uint32_t MtkFileTransScheme::MappedBlockGet(int socket, uint32_t logical) const {
  if (!m_blk_map[socket] || logical >= m_dev_blocks || m_blk_map[socket][logical] == MTK_UNMAPPED)
    return m_dev_blocks - 1;
  return m_blk_map[socket][logical];
}

int MtkFileTransScheme::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_blk_map[s] || logical >= m_dev_blocks || m_blk_map[s][logical] == MTK_UNMAPPED)
      dbgprintf("unused %d blk in %d has called\n", static_cast<int>(logical), s);
    phys[s] = MappedBlockGet(s, logical);
  }
  return 0;
}

// Works in two passes: the first weighs the file-system area of every socket against its budget,
// the second maps. A FailureReport that returns 0 makes the result 1, and if that happens in the
// first pass no map is built. Otherwise a socket over budget still gets its code area, but no file
// system.
int MtkFileTransScheme::BadBlocksReadNotify() {
  int result = BadBlockMgr::BadBlocksReadNotify();
  if (result) return result;
  uint8_t refused = 0;
  if (m_bFsArea) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      const uint64_t end = static_cast<uint64_t>(m_FS_Start) + static_cast<uint64_t>(m_region_num) * MTK_REGION_BLOCKS;
      uint32_t count = 0;
      for (uint32_t i = 0; i < m_num_bad_listed[s]; ++i)
        if (m_bad_blk_tbl[s][i].bad_blk >= m_FS_Start && m_bad_blk_tbl[s][i].bad_blk < end) ++count;
      // What the regions can spare: 4 regions and 900 blocks leave 976 - 900 = 76, so the 77th bad
      // block refuses the socket.
      const uint32_t allowed = m_region_num * MTK_REGION_FS_BLOCKS - m_logical_blk_num;
      if (count <= allowed) continue;
      char text[128];
      std::snprintf(text, sizeof text, "Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n",
                    static_cast<int>(count), static_cast<int>(SocketNumChange(s + 1)), static_cast<int>(allowed));
      m_flashapi_p->EvtLogPost(text);
      refused |= static_cast<uint8_t>(1u << s);
      if (m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1) == 0) result = 1;
    }
  }
  if (result) return result;

  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    std::memset(m_blk_map[s], 0xFF, static_cast<size_t>(m_dev_blocks) * 4);
    if (!CodeAreaMap(s)) {
      if (m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1) == 0) result = 1;
      continue;
    }
    // The refused bit is tested before FsPlace, so a socket over budget is not reported twice.
    if (!m_bFsArea || (refused >> s & 1) || FsPlace(s)) continue;
    char text[128];
    std::snprintf(text, sizeof text, "FS block table does not fit the FS regions on DUT%d\n",
                  static_cast<int>(SocketNumChange(s + 1)));
    m_flashapi_p->EvtLogPost(text);
    if (m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1) == 0) result = 1;
  }
  return result;
}

// Each logical block is walked on its own from block 0. One whose walk ends past the device stays
// unmapped.
void MtkFileTransScheme::SkipRunMap(int s, uint32_t end) {
  if (end > m_dev_blocks) end = m_dev_blocks;
  for (uint32_t i = 0; i < end; ++i) {
    const uint64_t p = SkipWalk(s, i, 0);
    if (p < m_dev_blocks) m_blk_map[s][i] = static_cast<uint32_t>(p);
  }
}

// This version reports no failure: code blocks without room stay unmapped, and PageDataGet drops
// their data.
bool MtkFileTransScheme::CodeAreaMap(int s) {
  SkipRunMap(s, m_FS_Start);
  return true;
}

// The table starts in the image right behind the last pattern block, as plain 4-byte words. With
// 64 pages of 2112 bytes a block has 135168 bytes; a start of 100, 200 blocks and 1 region put
// value 0 at 301 * 135168 = 40685568 and value 3 at 40685580.
uint32_t MtkFileTransScheme::FsTableValueGet(uint32_t l) {
  const uint64_t blockBytes = static_cast<uint64_t>(m_pages_per_blk) * m_page_sz_bytes;
  const uint64_t offset =
      blockBytes * (static_cast<uint64_t>(m_FS_Start) + m_logical_blk_num + m_region_num) + 4ull * l;
  if (offset + 4 > 0x100000000ull) ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
  // What the image does not hold reads as erased.
  uint8_t word[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  uint8_t* buf = word;
  m_flashapi_p->ImageBufGet(static_cast<uint32_t>(offset), &buf, 4);
  if (buf && buf != word) std::memcpy(word, buf, 4);
  return LoadLE32(word);
}

// Logical and physical start are the same here. A table word that reads as erased lies above the
// regions' capacity, so MtkFdm4Place fails and the socket is reported.
bool MtkFileTransScheme::FsPlace(int s) {
  const MtkFdm4Area area = {m_FS_Start, m_FS_Start, m_region_num, m_logical_blk_num};
  return MtkFdm4Place(area, m_bad_blk_tbl[s], m_num_bad_listed[s], m_blk_map[s], m_BadBlksInRegion[s].data(),
                      [this](uint32_t l) { return FsTableValueGet(l); }, m_bFsLog, s);
}

void MtkFileTransScheme::SpareLayoutApply(uint8_t* page, bool pattern, uint32_t value) const {
  MtkSpareV1Set(page, m_mainarea_sz_bytes, m_spare_sz_bytes, m_page_size == kFourSectorWords, pattern,
                MTK_MARKED_SECTORS_FILE_TRANS, true, value);
}

void MtkFileTransScheme::HeaderPageBuild(int s, uint8_t* page) const {
  for (uint32_t n = 0; n < 8; ++n)
    for (uint32_t j = 1; j <= 6; ++j) {
      // Names blocks 1 to 6 of the first partition; a number past its size becomes 0. The fields
      // are 16 bits wide, so the upper half of a block number is dropped.
      const uint32_t v = j < m_size[0] ? MappedBlockGet(s, j) & 0xFFFF : 0;
      StoreLE16(page + 50 + 14 * n + 2 * (j - 1), static_cast<uint16_t>(v));
    }
}

// Slot j has 16 bytes and describes the partition with index j, so index 0 is not listed. Slot 1
// starts at byte 8 and slot 10 at 152; its tag ends at 159, right before the count at 160.
void MtkFileTransScheme::PartitionTablePageBuild(int s, uint8_t* page) const {
  for (uint32_t j = 1; j <= 10; ++j) {
    uint8_t* slot = page + 8 + 16 * (j - 1);
    StoreLE32(slot, j < m_Codepart_num ? MappedBlockGet(s, m_start[j]) : 0);
    PartitionTagSet(slot, j);
  }
  StoreLE16(page + 160, static_cast<uint16_t>(m_Codepart_num - 1));
}

void MtkFileTransScheme::PartitionTagSet(uint8_t* slot, uint32_t j) const {
  // Any other flag leaves the four bytes as the image has them, since PageDataGet copies the image
  // page first.
  if (m_mflag[j] == 1) std::memcpy(slot + 4, "ENFB", 4);
}

// The table names the blocks behind the partition's first one. With m_page_size 2048 a page has
// 512 entries, so page 1 starts at entry 512, which is logical block start + 513. Bytes behind the
// last entry keep the image's content.
void MtkFileTransScheme::BlockTablePageBuild(int s, uint8_t* page, uint32_t part, uint32_t pageNo) const {
  const uint64_t perPage = m_page_size / 4;
  const uint64_t first = pageNo * perPage;
  const uint64_t end = first + perPage < m_size[part] ? first + perPage : m_size[part];
  for (uint64_t t = first; t < end; ++t) {
    const uint64_t logical = static_cast<uint64_t>(m_start[part]) + 1 + t;
    const uint32_t v = logical < m_dev_blocks ? MappedBlockGet(s, static_cast<uint32_t>(logical)) : m_dev_blocks - 1;
    StoreLE32(page + 4 * (t - first), v);
  }
}

MtkFileTransScheme::PageKind MtkFileTransScheme::PageKindGet(uint32_t block, uint32_t page, uint32_t& part) const {
  if (block == 0 && page == 0) return kHeader;
  if (block < m_FS_Start) {
    if (PartitionTablePageIs(block, page)) return kPartitionTable;
    for (uint32_t i = 0; i < m_Codepart_num; ++i)
      if (m_start[i] == block && BlockTableFlagged(i)) {
        part = i;
        // A size of 512 with 512 entries a page makes both page 0 and page 1 table pages; page 1
        // has no entries and still gets the spare layout.
        return static_cast<uint64_t>(page) * (m_page_size / 4) <= m_size[i] ? kBlockTable : kImage;
      }
    return kImage;
  }
  if (m_bFsArea && page == 0 && block - m_FS_Start >= m_logical_blk_num &&
      block - m_FS_Start - m_logical_blk_num < m_region_num)
    return kPattern;
  return kImage;
}

void MtkFileTransScheme::PageBuild(PageKind kind, int s, uint8_t* buf, uint32_t part, uint32_t pageNo,
                                   uint32_t region) const {
  uint32_t value = 0;
  switch (kind) {
    case kHeader:
      HeaderPageBuild(s, buf);
      break;
    case kPartitionTable:
      PartitionTablePageBuild(s, buf);
      break;
    case kBlockTable:
      BlockTablePageBuild(s, buf, part, pageNo);
      break;
    case kPattern:
      // Three bad blocks give 15, written at bytes 64 and 320 and handed to the spare layout.
      value = m_BadBlksInRegion[s][region] + 12;
      StoreLE32(buf + 64, value);
      StoreLE32(buf + 320, value);
      if (m_bFsLog)
        dbgprintf("m_BadBlksInRegion[%d][%d] = %d (%d)\n", s, static_cast<int>(region),
                  static_cast<int>(m_BadBlksInRegion[s][region]), static_cast<int>(value));
      break;
    default:
      return;
  }
  SpareLayoutApply(buf, kind == kPattern, value);
}

// The base class supplies the image page first. A page to be built is then copied into the
// socket's own buffer, as block numbers differ between sockets. The pointers in data lead to
// m_page_buf, which the next built page overwrites.
void MtkFileTransScheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                     ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  uint32_t part = 0;
  const PageKind kind = PageKindGet(block, page, part);
  // A block a socket has no place for is not written there (it would land
  // on the device's last block with every other such block).
  auto unplaced = [&] {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
      if (!m_blk_map[s] || block >= m_dev_blocks || m_blk_map[s][block] == MTK_UNMAPPED) {
        data[s] = nullptr;
        mode = DATA_MODE_SCHEME;
      }
  };
  if (kind == kImage) {
    unplaced();
    return;
  }
  const uint32_t region = kind == kPattern ? block - m_FS_Start - m_logical_blk_num : 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* buf = m_page_buf[s].data();
    std::memset(buf, 0xFF, m_page_sz_bytes);
    if (data[s]) std::memcpy(buf, data[s], m_page_sz_bytes);
    PageBuild(kind, s, buf, part, page, region);
    data[s] = buf;
  }
  mode = DATA_MODE_SCHEME;
  unplaced();
}
