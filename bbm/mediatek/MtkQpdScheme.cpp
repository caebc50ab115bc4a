/*
 * Places a partitioned MediaTek image on each socket and rewrites the pages that name where its
 * blocks landed. Initialize reads and checks the job, takes the tables and selects the block
 * ranges. BadBlocksReadNotify then fills m_dwBlockMap through FMD4MapBlocks or FMD5MapBlocks, and
 * BlockNumTranslate and PageDataGet answer from it, so pages must be asked for after the mapping.
 * Under FDM 5 a second table, m_dwRemapIndex, holds the position of code blocks in the image's
 * block table, and ValueGet chooses which of the two the pages carry.
 */
#include "bbm/mediatek/MtkQpdScheme.h"

#include <cstdio>
#include <cstring>

#include "bbm/partition_skip/PartitionSkipMap.h"
#include "bbm/mediatek/MtkFdm4Regions.h"
#include "bbm/mediatek/MtkSpareLayout.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const uint32_t kRangeProgram = 1;
const uint32_t kFdm5RecordBytes = 10;
const char kFotaHeaderText[] = "MTK_FOTA_SUPER_BLOCK_HEADER_V01";

enum PageKind {
  kImage,
  kBootHeader,
  kListHeader,
  kSpace,
  kList,
  kBlockTable,
  kExHeader,
  kPattern,
  kMappingTable,
};
}  // namespace

MtkQpdScheme::MtkQpdScheme(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                           uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                           uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                           uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Qualcomm(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                     dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                     bb_mark_offset),
      m_dwPartitionStartBlock(),
      m_dwPartitionSize(),
      m_dwPartitionAttr(),
      m_dwPartitionMaxblocks(),
      m_dwFdmVersion(0),
      m_dwEccVersion(0),
      m_Feature(0),
      m_dwMapTableOffset(0),
      m_dwMaxPartitions(0),
      m_num_code_partitions(0),
      m_num_fs_partitions(0),
      m_dwHeaderBlocks(0),
      m_bFsPresent(false),
      m_FS_Start_L(0),
      m_FS_Start_P(0),
      m_dwFsPhysBlocks(0),
      m_region_num(0),
      m_logical_blk_num(0),
      m_ex_header0(0),
      m_ex_header1(0),
      m_ex_addr(0),
      m_ExHeaderImage(),
      m_dwBlockMap(),
      m_dwRemapIndex(),
      m_pRemapRecords(),
      m_dwRemapCount(),
      m_logical_remap_blk(nullptr) {}

MtkQpdScheme::~MtkQpdScheme() {
  if (!m_flashapi_p) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_dwBlockMap[s]) m_flashapi_p->MemFree(m_dwBlockMap[s]);
    if (m_dwRemapIndex[s]) m_flashapi_p->MemFree(m_dwRemapIndex[s]);
    if (m_pRemapRecords[s]) m_flashapi_p->MemFree(m_pRemapRecords[s]);
    m_dwBlockMap[s] = m_dwRemapIndex[s] = nullptr;
    m_pRemapRecords[s] = nullptr;
  }
  if (m_logical_remap_blk) m_flashapi_p->MemFree(m_logical_remap_blk);
  m_logical_remap_blk = nullptr;
}

uint32_t MtkQpdScheme::NumBlocksProgGet() { return m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0; }

// ---- Reading the image and the job ----

uint32_t MtkQpdScheme::ImageWordGet(uint64_t offset) {
  uint8_t word[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  if (offset + 4 > 0x100000000ull) return LoadLE32(word);
  uint8_t* buf = word;
  m_flashapi_p->ImageBufGet(static_cast<uint32_t>(offset), &buf, 4);
  if (m_dev_word_size == 2) BBMgr_SwapEndian(word, 4, nullptr, 16);
  return LoadLE32(word);
}

uint32_t MtkQpdScheme::BlockTableEntryGet(uint32_t i) {
  // Entry 0 lies 4 bytes into the table. x counts main bytes alone, and the spare bytes of the
  // pages before it are added next. With 2048 main and 64 spare bytes, a table offset of 4096 and
  // entry 225 give x = 5000, which is on page 2 and becomes 5000 + 128 = 5128.
  const uint64_t x = uint64_t{m_dwMapTableOffset} + 4 + 4ull * i;
  return ImageWordGet(x + (x / MainBytes()) * m_spare_sz_bytes);
}

// The order of the reads matters: the feature set comes before Layout() is tested, the layout
// before the parameters that differ by layout, the partition count before the partitions.
// Partition names count from 0 here.
void MtkQpdScheme::ParamsRead() {
  SFValueGetPrivate("FMD Version", &m_dwFdmVersion, __LINE__, __FILE__);
  SFValueGetPrivate("ECC Version", &m_dwEccVersion, __LINE__, __FILE__);
  SFValueGetPrivate("Feature set", &m_Feature, __LINE__, __FILE__);
  SFValueGetPrivate("Map Table Offset", &m_dwMapTableOffset, __LINE__, __FILE__);
  if (Layout() == 0) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Unsupported Feature set.");

  // Every job states its own layout: nothing of an earlier one is kept.
  m_bFsPresent = false;
  m_FS_Start_L = m_dev_blocks;
  m_FS_Start_P = m_dwFsPhysBlocks = m_region_num = m_logical_blk_num = 0;
  if (Layout() == 1) {
    uint32_t blocks = 0;
    SFValueGetPrivate("Ex-Header Block", &blocks, __LINE__, __FILE__);
    SFValueGetPrivate("Ex-Header Addr", &m_ex_addr, __LINE__, __FILE__);
    // One parameter names two blocks: 0x00050004 gives block 4 as the first and 5 as the second.
    m_ex_header0 = blocks & 0xFFFF;
    m_ex_header1 = blocks >> 16;
  } else {
    uint32_t fs = 0;
    SFValueGetPrivate("FielSystem Start Block", &fs, __LINE__, __FILE__);
    if (fs != QPD_NONE) {
      m_bFsPresent = true;
      m_FS_Start_L = fs;
      // The first word of the map table is the number of file-system blocks; the entries follow
      // it.
      m_logical_blk_num = ImageWordGet(m_dwMapTableOffset);
      SFValueGetPrivate("FielSystem Start Physical Block", &m_FS_Start_P, __LINE__, __FILE__);
      SFValueGetPrivate("FileSystem Physical number of Blocks", &m_dwFsPhysBlocks, __LINE__, __FILE__);
      m_region_num = (m_dwFsPhysBlocks / MTK_FDM4_REGION_BLOCKS) & 0xFFFF;
    }
  }
  SFValueGetPrivate("Max Partitions", &m_dwMaxPartitions, __LINE__, __FILE__);
  if (m_dwMaxPartitions == 0) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Image Error: Number of Partitions set to 0.");
  if (m_dwMaxPartitions > QPD_PARTITIONS)
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Image Error: Max Partitions exceeds 16.");

  m_num_code_partitions = m_dwMaxPartitions;
  bool fsFound = false;
  char name[48];
  for (uint32_t i = 0; i < QPD_PARTITIONS; ++i) {
    // Cleared for all 16, because MakeListPage also looks at partitions beyond m_dwMaxPartitions.
    m_dwPartitionStartBlock[i] = m_dwPartitionSize[i] = m_dwPartitionAttr[i] = m_dwPartitionMaxblocks[i] = 0;
    if (i >= m_dwMaxPartitions) continue;
    std::snprintf(name, sizeof name, "MTK Partition %u Start", i);
    SFValueGetPrivate(name, &m_dwPartitionStartBlock[i], __LINE__, __FILE__);
    std::snprintf(name, sizeof name, "MTK Partition %u Size", i);
    SFValueGetPrivate(name, &m_dwPartitionSize[i], __LINE__, __FILE__);
    std::snprintf(name, sizeof name, "MTK Partition %u Attribute", i);
    SFValueGetPrivate(name, &m_dwPartitionAttr[i], __LINE__, __FILE__);
    std::snprintf(name, sizeof name, "MTK Partition %u Max Blks", i);
    SFValueGetPrivate(name, &m_dwPartitionMaxblocks[i], __LINE__, __FILE__);
    if (m_dwPartitionStartBlock[i] != QPD_NONE && m_dwPartitionStartBlock[i] > m_dev_blocks)
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition Address exceeds device size.");
    // In layout 1 the first partition with attribute bit 2 starts the file system, and all behind
    // it count as file-system partitions whatever their bits say.
    if (Layout() == 1 && !fsFound && (m_dwPartitionAttr[i] & 0x04)) {
      fsFound = true;
      m_num_code_partitions = i;
      m_bFsPresent = true;
    }
  }
  // The blocks before partition 0 are in the image but get no place on the device; the mapping
  // subtracts them from the logical number.
  m_dwHeaderBlocks = m_dwPartitionStartBlock[0];
  m_num_fs_partitions = m_dwMaxPartitions - m_num_code_partitions;
}

// What the loops over blocks and the tables rely on.
void MtkQpdScheme::PartitionsCheck() {
  const uint32_t nc = m_num_code_partitions;
  if (nc == 0) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Image Error: no code partition.");
  const uint32_t fsLast = Layout() == 1 ? m_dwMaxPartitions : nc;
  // Each starts on a block of the device: the placement looks up the
  // block of a partition's start even when the partition is empty.
  for (uint32_t i = 0; i < fsLast; ++i) {
    const uint64_t start = m_dwPartitionStartBlock[i];
    if (start >= m_dev_blocks || start + m_dwPartitionSize[i] > m_dev_blocks)
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition Address exceeds device size.");
  }
  const uint64_t M = MainBytes();
  const uint64_t P = m_page_sz_bytes;
  if (Layout() == 1) {
    if (m_ex_header0 >= m_dev_blocks || m_ex_header1 >= m_dev_blocks ||
        uint64_t{m_ex_addr} + QPD_EX_HEADER_BYTES > M * m_pages_per_blk || M < QPD_EX_HEADER_BYTES)
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Ex-Header exceeds its block.");
    return;
  }
  if (!m_bFsPresent) return;
  if (m_FS_Start_L > m_dev_blocks) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition Address exceeds device size.");
  if (Fdm5()) {
    if (uint64_t{m_FS_Start_L} + m_logical_blk_num > m_dev_blocks)
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "FS Image exceeds device size.");
    return;
  }
  const uint64_t R = m_region_num;
  if (uint64_t{m_FS_Start_L} + m_logical_blk_num + R > m_dev_blocks ||
      uint64_t{m_FS_Start_P} + R * MTK_FDM4_REGION_BLOCKS > m_dev_blocks)
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "FS Image exceeds device size.");
  if (m_logical_blk_num > R * MTK_FDM4_REGION_FS_BLOCKS)
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "FS blocks exceed the capacity of the FS regions.");
  if (m_dwMapTableOffset < P) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Map Table Offset before the pattern page.");
}

// Tables are allocated when their pointer is null, and page buffers resized when the page size
// differs. The index table is taken for FDM 5 alone. The pattern page, the image page right before
// the map table, is needed in the other case.
void MtkQpdScheme::TablesTake() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_dwBlockMap[s]) m_dwBlockMap[s] = PartitionMapTake(m_flashapi_p, m_dev_blocks);
    if (Fdm5() && !m_dwRemapIndex[s]) m_dwRemapIndex[s] = PartitionMapTake(m_flashapi_p, m_dev_blocks);
    if (m_PageBuf[s].size() != m_page_sz_bytes) m_PageBuf[s].assign(m_page_sz_bytes, 0xFF);
  }
  if (!Fdm5() && m_pattern_data.size() != m_page_sz_bytes) {
    m_pattern_data.assign(m_page_sz_bytes, 0xFF);
    if (m_dwMapTableOffset >= m_page_sz_bytes) {
      uint8_t* buf = m_pattern_data.data();
      m_flashapi_p->ImageBufGet(m_dwMapTableOffset - m_page_sz_bytes, &buf, m_page_sz_bytes);
    }
  }
}

// Walks the region headers of the file-system image and records where each region starts, which
// logical block holds its mapping table and how large that table is. A region is HB header blocks,
// one mapping block and its data blocks. With HB = 1 and 100 data blocks at 500, the header is
// 500, the mapping block 501, the data 502 to 601, and the next region starts at 602.
void MtkQpdScheme::MakeFSData() {
  const uint64_t B = uint64_t{m_page_sz_bytes} * m_pages_per_blk;
  m_dwRegionStart.clear();
  m_dwRegionDisk.clear();
  std::vector<uint32_t> logBlk, tableSize;
  struct Disk {
    uint32_t start, blocks;
  };
  std::vector<Disk> disks;
  if (Layout() == 1) {
    for (uint32_t i = m_num_code_partitions; i < m_dwMaxPartitions; ++i)
      disks.push_back({m_dwPartitionStartBlock[i], m_dwPartitionSize[i]});
  } else {
    disks.push_back({m_FS_Start_L, m_logical_blk_num});
  }
  for (uint32_t d = 0; d < disks.size(); ++d) {
    uint64_t b = disks[d].start;
    while (b - disks[d].start < disks[d].blocks) {
      const uint32_t HB = ImageWordGet(B * b);
      const uint32_t groups = ImageWordGet(B * b + 4);
      const uint32_t entries = ImageWordGet(B * b + 8);
      const uint32_t data = ImageWordGet(B * b + 12);
      const uint32_t reserve = ImageWordGet(B * b + 20);
      // MakeMappingTablePage subtracts 16 from this size, which is why the check below wants at
      // least 16.
      const uint32_t mts = ImageWordGet(B * b + 28);
      // A region header the walk and the placement can trust: the region
      // and its table on the device, groups that fit the entries' group
      // byte, a reserve inside the table, a mapping table in one block.
      if (b + HB + uint64_t{data} + 1 > m_dev_blocks || groups == 0 || groups > 256 || entries < data ||
          entries > m_dev_blocks || reserve > entries ||
          uint64_t{mts} > uint64_t{MainBytes()} * m_pages_per_blk || mts < 16)
        ErrorRaise(ERR_ALG, __LINE__, __FILE__, "FS region header error.");
      // The region number is one byte of a remap record.
      if (m_dwRegionStart.size() >= QPD_MAX_REGIONS) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Too many FS regions.");
      // Header blocks are read here but get no entry in the map, so they are passed with 0 and the
      // mapping block behind them with 1.
      for (uint64_t h = b; h < b + HB; ++h) m_flashapi_p->RangeUnitSelect(kRangeProgram, static_cast<uint32_t>(h), 0);
      m_flashapi_p->RangeUnitCommit();
      m_flashapi_p->RangeUnitSelect(kRangeProgram, static_cast<uint32_t>(b + HB), 1);
      m_flashapi_p->RangeUnitCommit();
      m_dwRegionStart.push_back(static_cast<uint32_t>(b));
      m_dwRegionDisk.push_back(d);
      logBlk.push_back(static_cast<uint32_t>(b + HB));
      tableSize.push_back(mts);
      // The step is at least 1 even when HB and data are 0, so the walk ends.
      b += uint64_t{HB} + data + 1;
    }
  }
  m_region_num = static_cast<uint32_t>(m_dwRegionStart.size());
  if (m_logical_remap_blk) m_flashapi_p->MemFree(m_logical_remap_blk);
  m_logical_remap_blk = nullptr;
  if (m_region_num == 0) return;
  m_logical_remap_blk = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(8 * m_region_num));
  if (!m_logical_remap_blk) ErrorRaise(ERR_NO_MEMORY, __LINE__, __FILE__, "No enough memory for the FS regions");
  std::memset(m_logical_remap_blk, 0xFF, 8 * m_region_num);
  for (uint32_t r = 0; r < m_region_num; ++r) {
    m_logical_remap_blk[2 * r] = logBlk[r];
    m_logical_remap_blk[2 * r + 1] = tableSize[r];
  }
}

// Reads the 128 bytes of the ex-header from its first block into m_ExHeaderImage. m_ex_addr counts
// main bytes, so an ex-header that crosses a page end continues after the spare area: with 2048
// main bytes an address of 2000 gives 48 bytes from page 0 and 80 from the start of page 1.
void MtkQpdScheme::GetExtBlkData() {
  const uint64_t B = uint64_t{m_page_sz_bytes} * m_pages_per_blk;
  const uint32_t M = MainBytes();
  const uint32_t A = m_ex_addr / M, off = m_ex_addr % M;
  const uint32_t first = M - off < QPD_EX_HEADER_BYTES ? M - off : QPD_EX_HEADER_BYTES;
  std::memset(m_ExHeaderImage, 0xFF, sizeof m_ExHeaderImage);
  uint8_t* buf = m_ExHeaderImage;
  const uint64_t at = B * m_ex_header0 + uint64_t{A} * m_page_sz_bytes + off;
  if (at + QPD_EX_HEADER_BYTES + m_page_sz_bytes <= 0x100000000ull) {
    m_flashapi_p->ImageBufGet(static_cast<uint32_t>(at), &buf, first);
    buf = m_ExHeaderImage + first;
    if (first < QPD_EX_HEADER_BYTES)
      m_flashapi_p->ImageBufGet(static_cast<uint32_t>(B * m_ex_header0 + uint64_t{A + 1} * m_page_sz_bytes), &buf,
                                QPD_EX_HEADER_BYTES - first);
  }
  if (m_dev_word_size == 2) BBMgr_SwapEndian(m_ExHeaderImage, sizeof m_ExHeaderImage, nullptr, 16);
}

// The file system comes before the code partitions, because the gap behind the last code partition
// ends at m_FS_Start_L, which layout 1 with FDM 5 sets in here.
void MtkQpdScheme::RangeSet() {
  for (uint32_t b = 0; b < m_dwHeaderBlocks; ++b) m_flashapi_p->RangeUnitSelect(kRangeProgram, b, 0);
  m_flashapi_p->RangeUnitCommit();
  if (m_bFsPresent) {
    if (Fdm5()) {
      if (Layout() == 1) m_FS_Start_L = m_dwPartitionStartBlock[m_num_code_partitions];
      MakeFSData();
      // Nothing of the image behind the file system has a place.
      uint64_t fsEnd = uint64_t{m_FS_Start_L} + m_logical_blk_num;
      if (Layout() == 1)
        for (uint32_t i = m_num_code_partitions; i < m_dwMaxPartitions; ++i)
          fsEnd = uint64_t{m_dwPartitionStartBlock[i]} + m_dwPartitionSize[i];
      for (uint64_t b = fsEnd; b < m_dev_blocks; ++b)
        m_flashapi_p->RangeUnitSelect(kRangeProgram, static_cast<uint32_t>(b), 0);
      m_flashapi_p->RangeUnitCommit();
      for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_pRemapRecords[s]) {
          // Room for m_blk_bad_max records, the limit RemapRecordAdd enforces; the extra byte
          // keeps the request above 0 when that maximum is 0.
          m_pRemapRecords[s] = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_blk_bad_max * kFdm5RecordBytes + 1));
          if (!m_pRemapRecords[s])
            ErrorRaise(ERR_NO_MEMORY, __LINE__, __FILE__, "No enough memory for the FS remap records");
        }
        std::memset(m_pRemapRecords[s], 0xFF, m_blk_bad_max * kFdm5RecordBytes);
        m_dwRemapCount[s] = 0;
      }
    } else if (Layout() != 1) {
      const uint32_t pattern = m_FS_Start_L + m_logical_blk_num;
      for (uint32_t r = 0; r < m_region_num; ++r) m_flashapi_p->RangeUnitSelect(kRangeProgram, pattern + r, 1);
      m_flashapi_p->RangeUnitCommit();
      for (uint32_t b = pattern + m_region_num; b < m_dev_blocks; ++b)
        m_flashapi_p->RangeUnitSelect(kRangeProgram, b, 0);
      m_flashapi_p->RangeUnitCommit();
      for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_BadBlksInRegion[s].assign(m_region_num, 0);
    }
  }
  const uint32_t nc = m_num_code_partitions;
  for (uint32_t i = 0; i < nc; ++i) {
    m_flashapi_p->RangeUnitSelect(kRangeProgram, m_dwPartitionStartBlock[i], 1);
    const uint32_t next = i + 1 < nc ? m_dwPartitionStartBlock[i + 1] : m_FS_Start_L;
    // A partition at 10 with 5 blocks and the next one at 20 leave 15 to 19 to be passed with 0.
    for (uint32_t b = m_dwPartitionStartBlock[i] + m_dwPartitionSize[i]; b < next && b < m_dev_blocks; ++b)
      m_flashapi_p->RangeUnitSelect(kRangeProgram, b, 0);
    m_flashapi_p->RangeUnitCommit();
  }
}

// Attribute bit 4 marks a U-Image. ListLimitsGet and SpaceSpecialSlotSet look for it in the last
// code partition alone, so it is refused in an earlier one.
void MtkQpdScheme::ImageKindsCheck() {
  const uint32_t nc = m_num_code_partitions;
  for (uint32_t i = 0; i + 1 < nc; ++i)
    if (m_dwPartitionAttr[i] & 0x10) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "U-Image is not the last code image");
}

// PartitionsCheck bounds the numbers that RangeSet loops over, so it has to run first. Blocks are
// mapped later, in BadBlocksReadNotify.
void MtkQpdScheme::Initialize() {
  BadBlockMgr::Initialize();
  ParamsRead();
  PartitionsCheck();
  TablesTake();
  RangeSet();
  if (Layout() == 1) {
    GetExtBlkData();
    ImageKindsCheck();
  }
}

// ---- Mapping ----

uint32_t MtkQpdScheme::MapGet(int s, uint32_t logical) const {
  if (!m_dwBlockMap[s] || logical >= m_dev_blocks) return QPD_NONE;
  return m_dwBlockMap[s][logical];
}

// The number the control pages carry: the physical block, or under FDM 5 the position in the
// image's block table. FMD5MapBlocks records no position for partition 0, so its blocks give
// QPD_NONE here and the boot header uses MapGet instead.
uint32_t MtkQpdScheme::ValueGet(int s, uint32_t logical) const {
  if (!Fdm5()) return MapGet(s, logical);
  if (!m_dwRemapIndex[s] || logical >= m_dev_blocks) return QPD_NONE;
  return m_dwRemapIndex[s][logical];
}

int MtkQpdScheme::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint32_t p = MapGet(s, logical);
    phys[s] = p == QPD_NONE ? m_dev_blocks - 1 : p;
  }
  return 0;
}

// Counting blocks past the device as bad makes the table searches step over entries that name no
// block of the device.
bool MtkQpdScheme::IsBad(int s, uint64_t block) const {
  if (block >= m_dev_blocks) return true;  // no such block on this device
  for (uint32_t i = 0; i < m_num_bad_listed[s]; ++i)
    if (m_bad_blk_tbl[s][i].bad_blk == block) return true;
  return false;
}

// Logs the text and reports the socket by its bit. The result is 1 when FailureReport returns 0;
// callers OR these results together, so one such report makes the whole step return 1.
int MtkQpdScheme::SocketRefuse(int s, const char* text) {
  m_flashapi_p->EvtLogPost(text);
  return m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1) == 0 ? 1 : 0;
}

// Puts the partition on the good blocks from c upward. Bad blocks below c do not shift it: c = 40
// with block 41 bad gives 40, 42, 43. False means the device ended first, with the blocks placed
// so far left in the map.
bool MtkQpdScheme::ReservedPlace(int s, uint32_t part, uint64_t c) {
  const uint32_t start = m_dwPartitionStartBlock[part];
  for (uint32_t l = start; l < start + m_dwPartitionSize[part]; ++l) {
    while (c < m_dev_blocks && IsBad(s, c)) ++c;
    if (c >= m_dev_blocks) return false;
    m_dwBlockMap[s][l] = static_cast<uint32_t>(c++);
  }
  return true;
}

// Maps a socket in three steps: one skip run over the leading code partitions, then the later
// partitions one by one behind the room of the one before, then the file system through
// MtkFdm4Place. A socket whose code does not fit is refused and gets no file system.
int MtkQpdScheme::FMD4MapBlocks() {
  const uint32_t nc = m_num_code_partitions;
  const uint32_t H = m_dwHeaderBlocks;
  const uint32_t* st = m_dwPartitionStartBlock;
  int result = 0;
  char text[128];
  // A pass that ends early leaves the sockets after it unmapped.
  for (uint32_t* map : m_dwBlockMap)
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = QPD_NONE;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_dwBlockMap[s];
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t listed = m_num_bad_listed[s];
    auto skip = [&](uint32_t from, uint32_t to, uint32_t shift) {
      for (uint32_t l = from; l < to && l < m_dev_blocks; ++l) {
        // Physical counting starts at 0 for logical block H, and shift moves blocks up by that
        // many good ones: with H = 4 and no bad blocks, logical 24 goes to 20, or to 25 with a
        // shift of 5.
        const uint64_t p = MtkSkipWalk(list, listed, l - H + shift, 0);
        if (p < m_dev_blocks) map[l] = static_cast<uint32_t>(p);
      }
    };
    // mx is the first partition placed on its own. The run ends at the first one, from index 2 or
    // 4 on, that has a maximum; in layout 3 it takes in all code partitions.
    uint32_t mx = nc;
    if (Layout() != 3) {
      mx = Layout() == 2 ? 2 : 4;
      while (mx < nc && m_dwPartitionMaxblocks[mx] == 0) ++mx;
      if (mx > nc) mx = nc;
    }
    const uint32_t end = mx < nc ? st[mx] : m_FS_Start_L;
    if (Layout() == 1) {
      const uint32_t p3 = st[3] < end ? st[3] : end;
      skip(H, p3, 0);
      skip(p3 > H ? p3 : H, end, 5);
    } else {
      skip(H, end, 0);
    }
    bool placed = true;
    for (uint32_t i = mx; i < nc && placed; ++i) {
      const uint32_t q = i - 1;
      const uint32_t last = st[q] + (m_dwPartitionSize[q] ? m_dwPartitionSize[q] - 1 : 0);
      // With a maximum, the next partition starts that far from the start of partition q: first
      // block 100 and a maximum of 50 give 150, however many blocks in between are bad. Without
      // one it starts right behind the last block.
      const uint64_t c = m_dwPartitionMaxblocks[q] ? uint64_t{map[st[q]]} + m_dwPartitionMaxblocks[q]
                                                   : uint64_t{map[last]} + 1;
      // An unmapped block in partition q would make c meaningless, so both map entries are tested
      // before c is used.
      placed = map[st[q]] != QPD_NONE && map[last] != QPD_NONE && ReservedPlace(s, i, c);
    }
    if (!placed) {
      std::snprintf(text, sizeof text, "Code partitions exceed device size on DUT%d\n",
                    static_cast<int>(SocketNumChange(s + 1)));
      result |= SocketRefuse(s, text);
      continue;
    }
    if (!m_bFsPresent) continue;
    if (Layout() == 1) {
      result |= SocketRefuse(s, "Format 3 does not use FMD4x \n");
      break;
    }
    // The code area must end below the file system: its highest block is
    // compared, wherever the reservations put it.
    uint32_t highest = 0;
    for (uint32_t l = H; l < m_FS_Start_L; ++l)
      if (map[l] != QPD_NONE && map[l] > highest) highest = map[l];
    if (m_FS_Start_L > H && highest >= m_FS_Start_P) {
      std::snprintf(text, sizeof text, "FS Image start after %d, on DUT%d, currently %d \n",
                    static_cast<int>(m_FS_Start_P), static_cast<int>(SocketNumChange(s + 1)),
                    static_cast<int>(highest));
      result |= SocketRefuse(s, text);
      continue;
    }
    // The two starts are separate parameters of the job, so logical and physical numbers differ.
    // The table words are read at plain image offsets, behind the count in the first word.
    const MtkFdm4Area area = {m_FS_Start_P, m_FS_Start_L, m_region_num, m_logical_blk_num};
    if (!MtkFdm4Place(area, list, listed, map, m_BadBlksInRegion[s].data(),
                      [this](uint32_t j) { return ImageWordGet(uint64_t{m_dwMapTableOffset} + 4 + 4ull * j); },
                      false, s)) {
      std::snprintf(text, sizeof text, "FS block table does not fit the FS regions on DUT%d\n",
                    static_cast<int>(SocketNumChange(s + 1)));
      result |= SocketRefuse(s, text);
    }
  }
  return result;
}

bool MtkQpdScheme::RemapRecordAdd(int s, uint32_t region, uint32_t d, uint32_t g, uint32_t q) {
  // The records have room for the maximum of bad blocks.
  if (m_dwRemapCount[s] >= m_blk_bad_max) return false;
  // Region 1, data block 300, group 2 and q = 7 give the bytes 01 FF 01 2C 02 FF 00 08 00 07.
  // MakeMappingTablePage reads the fields at 0, 2, 4 and 8 back, so the two must change together.
  uint8_t* rec = m_pRemapRecords[s] + kFdm5RecordBytes * m_dwRemapCount[s]++;
  rec[0] = static_cast<uint8_t>(region);
  rec[1] = 0xFF;
  StoreBE16(rec + 2, static_cast<uint16_t>(d));
  rec[4] = static_cast<uint8_t>(g);
  rec[5] = 0xFF;
  StoreBE16(rec + 6, static_cast<uint16_t>(q + 1));
  StoreBE16(rec + 8, static_cast<uint16_t>(q));
  return true;
}

// Takes the file-system blocks from each region's own table. An entry holds the block number above
// a group byte: 0x12C02 is block 300 of group 2. The first data entries are used as they stand; a
// bad one is replaced by an entry of the same group, searched from index reserve upward.
int MtkQpdScheme::Fdm5FsPlace(int s) {
  const uint64_t B = uint64_t{m_page_sz_bytes} * m_pages_per_blk;
  char text[128];
  const int sn = static_cast<int>(SocketNumChange(s + 1));
  int result = 0;
  uint32_t* map = m_dwBlockMap[s];
  for (uint32_t r = 0; r < m_region_num; ++r) {
    const uint64_t b = m_dwRegionStart[r];
    const uint64_t hdr = B * b;
    const uint32_t HB = ImageWordGet(hdr);
    const uint32_t groups = ImageWordGet(hdr + 4);
    const uint32_t entries = ImageWordGet(hdr + 8);
    const uint32_t data = ImageWordGet(hdr + 12);
    const uint32_t reserve = ImageWordGet(hdr + 20);
    auto entry = [&](uint32_t e) { return ImageWordGet(hdr + 48 + 4ull * e); };
    // One cursor for each group, so a reserve entry that was used or found bad is not tried again.
    std::vector<uint32_t> cursor(groups, reserve);
    for (uint32_t d = 0; d < data; ++d) {
      const uint32_t e = entry(d);
      uint32_t blk = e >> 8;
      const uint32_t g = e & 0xFF;
      while (IsBad(s, blk)) {
        // A group byte outside the header's groups has no cursor; idx = entries sends it to the
        // refusal below.
        uint32_t idx = g < groups ? cursor[g] : entries;
        while (idx < entries && (entry(idx) & 0xFF) != g) ++idx;
        if (idx >= entries) {
          std::snprintf(text, sizeof text, "Not enough blocks on SKT %d \n", sn);
          return result | SocketRefuse(s, text);
        }
        cursor[g] = idx + 1;
        blk = entry(idx) >> 8;
        // A replacement that is bad as well leads to a further record for the same d.
        // MakeMappingTablePage applies records in order, so the last one holds. With 4 groups, idx
        // 42 is recorded as q = 10.
        if (!RemapRecordAdd(s, r, d, g, idx / groups)) {
          std::snprintf(text, sizeof text, "Found too many bad blocks on DUT%d, Can not remap FS block \n", sn);
          return result | SocketRefuse(s, text);
        }
      }
      map[b + HB + 1 + d] = blk;
    }
    if (m_dwRegionDisk[r] == 0 && data > 0 && map[b + HB + 1] < m_FS_Start_P) {
      std::snprintf(text, sizeof text, "FS Image start after %d, on DUT%d, currently %d \n",
                    static_cast<int>(m_FS_Start_P), sn, static_cast<int>(map[b + HB + 1]));
      result |= SocketRefuse(s, text);
    }
    // The mapping block: the highest good group-0 entry above the group-0
    // reserve cursor.
    bool found = false;
    // Counts down from entries - 1 to cursor[0] itself: with 100 entries and a cursor of 90 it
    // tries 99 to 90. Stopping there keeps the mapping table off a reserve block that already
    // holds data.
    for (uint32_t idx = entries; idx-- > cursor[0];) {
      const uint32_t e = entry(idx);
      if ((e & 0xFF) != 0 || IsBad(s, e >> 8)) continue;
      map[b + HB] = e >> 8;
      found = true;
      break;
    }
    if (!found) {
      std::snprintf(text, sizeof text, "Found too many bad blocks on DUT%d, Can not allocate FS remap block \n", sn);
      result |= SocketRefuse(s, text);
    }
  }
  return result;
}

// Partition 0 is a skip run from physical block 0. The others follow the image's block table,
// starting behind the entry that names the last block of partition 0, so the order of the table
// decides and not that of the device. remap keeps the position of each block for ValueGet.
int MtkQpdScheme::FMD5MapBlocks() {
  const uint32_t nc = m_num_code_partitions;
  const uint32_t* st = m_dwPartitionStartBlock;
  const uint32_t* sz = m_dwPartitionSize;
  int result = 0;
  char text[128];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_dwBlockMap[s];
    uint32_t* remap = m_dwRemapIndex[s];
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = remap[b] = QPD_NONE;
    const int sn = static_cast<int>(SocketNumChange(s + 1));
    for (uint32_t l = st[0]; l < st[0] + sz[0]; ++l) {
      const uint64_t p = MtkSkipWalk(m_bad_blk_tbl[s], m_num_bad_listed[s], l - st[0], 0);
      if (p < m_dev_blocks) map[l] = static_cast<uint32_t>(p);
    }
    // The table lists at most the device's blocks: the search ends there.
    const uint32_t lastOf0 = map[st[0] + (sz[0] ? sz[0] - 1 : 0)];
    uint64_t idx = 0;
    while (idx < m_dev_blocks && BlockTableEntryGet(static_cast<uint32_t>(idx)) != lastOf0) ++idx;
    bool placed = lastOf0 != QPD_NONE && idx < m_dev_blocks;
    ++idx;
    for (uint32_t b = 1; b < nc && placed; ++b) {
      if (b >= 2 && m_dwPartitionMaxblocks[b - 1] != 0) {
        placed = remap[st[b - 1]] != QPD_NONE;
        // The reservation is counted in table entries, not in device blocks: a start at entry 100
        // with a maximum of 50 puts the next partition at entry 150. Partition 0 is left out, as
        // it has no position in remap.
        idx = uint64_t{remap[st[b - 1]]} + m_dwPartitionMaxblocks[b - 1];
      }
      // The partition before ended where partition 3 starts; five table entries stay free there,
      // as five good blocks do in FMD4MapBlocks under layout 1.
      if (uint64_t{st[b - 1]} + sz[b - 1] == st[3]) idx += 5;
      for (uint32_t l = st[b]; l < st[b] + sz[b] && placed; ++l) {
        while (idx < m_dev_blocks && IsBad(s, BlockTableEntryGet(static_cast<uint32_t>(idx)))) ++idx;
        if (idx >= m_dev_blocks) {
          placed = false;
          break;
        }
        map[l] = BlockTableEntryGet(static_cast<uint32_t>(idx));
        remap[l] = static_cast<uint32_t>(idx++);
      }
      if (placed) CodePartitionMapped(s, b);
    }
    if (!placed) {
      std::snprintf(text, sizeof text, "Block table has no place for the code partitions on DUT%d\n", sn);
      result |= SocketRefuse(s, text);
      continue;
    }
    if (!m_bFsPresent) continue;
    // RemapRecordAdd appends, so without the reset the records of an earlier mapping would stay
    // and use up part of the limit.
    if (RecordsClearedByMapping()) {
      std::memset(m_pRemapRecords[s], 0xFF, m_blk_bad_max * kFdm5RecordBytes);
      m_dwRemapCount[s] = 0;
    }
    result |= Fdm5FsPlace(s);
  }
  return result;
}

// Judges first, maps second. Each socket is held against the device's maximum and then, outside
// layout 1, against what the file-system regions can spare. Mapping starts if no report asked for
// a stop, and it also covers sockets that were refused.
int MtkQpdScheme::BadBlocksReadNotify() {
  int result = BadBlockMgr::BadBlocksReadNotify();
  if (result) return result;
  char text[128];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint32_t count = m_num_bad_listed[s];
    const int sn = static_cast<int>(SocketNumChange(s + 1));
    if (count > m_blk_bad_max) {
      std::snprintf(text, sizeof text, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                    static_cast<int>(count), sn, static_cast<int>(m_blk_bad_max));
      result |= SocketRefuse(s, text);
      continue;
    }
    if (!m_bFsPresent || Layout() == 1) continue;
    // FDM 5 counts the image's regions; a budget that would be negative
    // leaves nothing to judge.
    const int64_t allowed = int64_t{MTK_FDM4_REGION_FS_BLOCKS} * m_region_num - int64_t{m_logical_blk_num};
    if (allowed < 0) continue;
    const uint32_t bad =
        MtkBadCountIn(m_bad_blk_tbl[s], m_num_bad_listed[s], m_FS_Start_P, m_dwFsPhysBlocks);
    // With 4 regions and 900 blocks allowed is 976 - 900 = 76, so the 77th bad block refuses the
    // socket.
    if (bad <= allowed) continue;
    std::snprintf(text, sizeof text, "Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n",
                  static_cast<int>(bad), sn, static_cast<int>(allowed));
    result |= SocketRefuse(s, text);
  }
  if (result) return result;
  return Fdm5() ? FMD5MapBlocks() : FMD4MapBlocks();
}

// ---- Pages ----

void MtkQpdScheme::SpareApply(uint8_t* page, bool marker, uint32_t w) const {
  // The value w reaches the spare area only in the V1 layout, and there only on marked pages
  // without FDM 5. Marked pages under FDM 5 are the mapping tables, which pass 0.
  const bool four = MainBytes() == 2048;
  if (m_dwEccVersion == 2)
    MtkSpareV2Set(page, MainBytes(), four, marker, MTK_MARKED_SECTORS_QPD);
  else
    MtkSpareV1Set(page, MainBytes(), m_spare_sz_bytes, four, marker, MTK_MARKED_SECTORS_QPD, marker && !Fdm5(), w);
}

// Ten entries lie 8 bytes apart from byte 32, and the last block is at 108, right behind the
// tenth, which ends at 107. Entries past the last block keep their bytes. When the first ex-header
// block is 0 the list starts at logical block 0, otherwise at partition 1.
void MtkQpdScheme::ExHeaderEntriesSet(int s, uint8_t* exh) const {
  const uint32_t first = m_ex_header0 != 0 ? m_dwPartitionStartBlock[1] : 0;
  const uint32_t last = m_dwPartitionStartBlock[1] + m_dwPartitionSize[1] - 1;
  for (uint32_t k = 0; k < 10; ++k)
    if (uint64_t{first} + k <= last) StoreLE32(exh + 32 + 8 * k, ValueGet(s, first + k));
  StoreLE32(exh + 108, ValueGet(s, last));
}

// In layout 1 the ex-header is finished first, in a local copy, since the XOR of its 32 words goes
// into the word at 24 of each 64-byte chunk. A change to ExHeaderEntriesSet therefore changes this
// page too.
void MtkQpdScheme::BootHeaderPageBuild(int s, uint8_t* page) const {
  uint32_t X = 0;
  if (Layout() == 1) {
    uint8_t exh[QPD_EX_HEADER_BYTES];
    std::memcpy(exh, m_ExHeaderImage, sizeof exh);
    ExHeaderEntriesSet(s, exh);
    for (uint32_t w = 0; w < 32; ++w) X ^= LoadLE32(exh + 4 * w);
  }
  const uint32_t H = m_dwHeaderBlocks;
  for (uint32_t c = 0; c < 8; ++c) {
    uint8_t* chunk = page + 64 * c;
    if (Layout() == 1) StoreLE32(chunk + 24, LoadLE32(chunk + 24) ^ X);
    for (uint32_t k = 1; k <= 6; ++k) {
      // Names the six blocks after H, with 0 once partition 1 begins: with H = 4 and partition 1
      // at 7, blocks 5 and 6 are named and the other four fields are 0. The fields keep the low 16
      // bits.
      const uint32_t v = uint64_t{H} + k < m_dwPartitionStartBlock[1] ? MapGet(s, H + k) & 0xFFFF : 0;
      StoreLE16(chunk + 50 + 2 * (k - 1), static_cast<uint16_t>(v));
    }
  }
  SpareApply(page, false, 0);
}

// Lists partitions f0 to lim - 1. With layout 1, six code partitions and a U-Image as the last,
// the space page gets f0 = 3, lim = 5 and cnt = 2, the list page f0 = 2 and cnt = 3.
void MtkQpdScheme::ListLimitsGet(bool space, uint32_t& f0, uint32_t& lim, uint32_t& cnt, uint32_t& skip) const {
  const uint32_t nc = m_num_code_partitions;
  const bool uImage = (m_dwPartitionAttr[nc - 1] & 0x10) != 0;
  skip = QPD_NONE;
  lim = nc;
  if (Layout() == 3) {
    f0 = 1;
  } else if (Layout() == 2) {
    f0 = 2;
  } else {
    f0 = space ? 3 : 2;
    if (uImage) lim = nc - 1;
  }
  cnt = lim - f0;
  if (Layout() == 1 && uImage) cnt = nc - f0 - 1;
}

// In layout 1 lim stops short of a U-Image, so this slot is where the space page names it. Without
// a U-Image the 16 bytes stay 0xFF.
void MtkQpdScheme::SpaceSpecialSlotSet(int s, uint8_t* slot) const {
  const uint32_t nc = m_num_code_partitions;
  std::memset(slot, 0xFF, 16);
  if (!(m_dwPartitionAttr[nc - 1] & 0x10)) return;
  const uint32_t start = m_dwPartitionStartBlock[nc - 1];
  StoreLE32(slot, ValueGet(s, start));
  StoreLE32(slot + 4, ValueGet(s, start + m_dwPartitionSize[nc - 1] - 1));
}

// The page has fixed places: the count at 4, ten 12-byte records from 8 to 127, the special slot
// from 128 to 143, four more records up to 191, zeros up to 267 and the sum at 268.
void MtkQpdScheme::MakeSpacePage(uint8_t* page, int s) const {
  uint32_t f0, lim, cnt, skip;
  ListLimitsGet(true, f0, lim, cnt, skip);
  StoreLE32(page + 4, cnt);
  uint8_t* at = page + 8;
  for (uint32_t i = f0; i < f0 + 14; ++i) {
    if (i == f0 + 10) {
      SpaceSpecialSlotSet(s, at);
      at += 16;
    }
    std::memset(at, 0, 12);
    if (i < lim && i != skip && i < QPD_PARTITIONS) {
      const uint32_t start = m_dwPartitionStartBlock[i];
      const uint32_t first = ValueGet(s, start);
      const uint32_t last = ValueGet(s, start + m_dwPartitionSize[i] - 1);
      StoreLE32(at, first);
      StoreLE32(at + 4, last);
      // This is the end of the room, not of the data: first = 100 with a maximum of 50 gives 149.
      // Under FDM 5 these are table positions, the unit in which FMD5MapBlocks counts the
      // reservation.
      StoreLE32(at + 8, m_dwPartitionMaxblocks[i] != 0 ? first + m_dwPartitionMaxblocks[i] - 1 : last);
    }
    at += 12;
  }
  std::memset(page + 192, 0, 268 - 192);
  uint32_t sum = 0;
  // Adds the 67 words before byte 268, wrapping at 32 bits. All of them, also bytes 0 to 3 from
  // the image, must be final by now.
  for (uint32_t w = 0; w < 67; ++w) sum += LoadLE32(page + 4 * w);
  StoreLE32(page + 268, sum);
  SpareApply(page, false, 0);
}

// Ten 16-byte records, each with a value at 8 and a tag at 12, come before the count at 160.
// Layout 1 writes 0 as the value of record 0, which the second loop can fill; that loop therefore
// has to run after the first.
void MtkQpdScheme::MakeListPage(uint8_t* page, int s) const {
  uint32_t f0, lim, cnt, skip;
  ListLimitsGet(false, f0, lim, cnt, skip);
  for (uint32_t k = 0; k < 10; ++k) {
    const uint32_t i = f0 + k;
    if (i == skip) continue;
    uint8_t* rec = page + 16 * k;
    const bool valued = i < lim && !(Layout() == 1 && k == 0);
    const uint32_t v = valued ? ValueGet(s, m_dwPartitionStartBlock[i]) : 0;
    StoreLE32(rec + 8, v);
    const uint32_t attr = i < QPD_PARTITIONS ? m_dwPartitionAttr[i] : 0;
    // Bit 0 wins when both are set; with neither, the image's four bytes stay.
    if (attr & 0x01)
      std::memcpy(rec + 12, "ENFB", 4);
    else if (attr & 0x02)
      std::memcpy(rec + 12, "RESB", 4);
  }
  // Bit 3 also names the partition in record 0; the last such one wins.
  for (uint32_t k = 0; k < 10; ++k) {
    const uint32_t i = f0 + k;
    if (i == skip || i >= lim || (Layout() == 1 && k == 0) || !(m_dwPartitionAttr[i] & 0x08)) continue;
    StoreLE32(page + 8, ValueGet(s, m_dwPartitionStartBlock[i]));
  }
  StoreLE32(page + 160, cnt);
  SpareApply(page, false, 0);
}

void MtkQpdScheme::BlockTablePageBuild(int s, uint8_t* page, uint32_t part, uint32_t e0) const {
  const uint32_t E = MainBytes() / 4;
  const uint32_t size = m_dwPartitionSize[part];
  // PageDataGet lets e0 reach size but not pass it, so the difference does not wrap; e0 == size
  // gives a page without entries.
  const uint32_t n = size - e0 < E ? size - e0 : E;
  for (uint32_t k = 0; k < n; ++k)
    StoreLE32(page + 4 * k, ValueGet(s, m_dwPartitionStartBlock[part] + 1 + e0 + k));
  SpareApply(page, false, 0);
}

void MtkQpdScheme::ExHeaderPageBuild(int s, uint8_t* page, uint32_t pageNo) const {
  const uint32_t M = MainBytes();
  const uint32_t A = m_ex_addr / M, off = m_ex_addr % M;
  const uint32_t inA = M - off < QPD_EX_HEADER_BYTES ? M - off : QPD_EX_HEADER_BYTES;
  // This page's part of the ex-header: [from, to) of its 128 bytes, at `at`.
  const uint32_t from = pageNo == A ? 0 : inA;
  // An address of 2000 with 2048 main bytes puts bytes 0 to 47 at the end of page 0 and 48 to 127
  // at the start of page 1.
  const uint32_t to = pageNo == A ? inA : QPD_EX_HEADER_BYTES;
  const uint32_t at = pageNo == A ? off : 0;
  uint8_t exh[QPD_EX_HEADER_BYTES];
  // The block numbers are set in the full 128 bytes and then this page's part is copied, so an
  // entry cut by the page end comes out right on both pages. Bytes filled with 0xFF belong to the
  // other page and are not copied.
  if (ExHeaderOwnBytes()) {
    std::memset(exh, 0xFF, sizeof exh);
    std::memcpy(exh + from, page + at, to - from);
  } else {
    std::memcpy(exh, m_ExHeaderImage, sizeof exh);
  }
  ExHeaderEntriesSet(s, exh);
  std::memcpy(page + at, exh + from, to - from);
  SpareApply(page, false, 0);
}

// Turns the remap records into table slots: q goes to byte 2 * d for the data block, and q + 1 to
// the group's slot, counted from mts - 16. The page shows bytes lo to hi - 1 of the table: with
// 2048 main bytes, d = 1500 is at byte 3000, so on page 1 at 952. Slots without a record keep the
// image's value.
void MtkQpdScheme::MakeMappingTablePage(uint8_t* page, int s, uint32_t pageNo, uint32_t region) const {
  const uint64_t M = MainBytes();
  const uint64_t lo = pageNo * M, hi = lo + M;
  const uint32_t mts = m_logical_remap_blk[2 * region + 1];
  for (uint32_t k = 0; k < m_dwRemapCount[s]; ++k) {
    const uint8_t* rec = m_pRemapRecords[s] + kFdm5RecordBytes * k;
    if (rec[0] != region) continue;
    const uint64_t d = LoadBE16(rec + 2), g = rec[4], q = LoadBE16(rec + 8);
    if (2 * d >= lo && 2 * d + 2 <= hi) StoreLE16(page + (2 * d - lo), static_cast<uint16_t>(q));
    const uint64_t at = mts - 16 + 2 * g;
    if (at >= lo && at + 2 <= hi) StoreLE16(page + (at - lo), static_cast<uint16_t>(q + 1));
  }
  SpareApply(page, true, 0);
}

// Decides first which kind the page is, then builds it for each socket in that socket's buffer, as
// the maps differ. The boot header is tested before all other kinds. The pointers in data lead to
// m_PageBuf, so the next built page overwrites what they show.
void MtkQpdScheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                               ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  const uint32_t* st = m_dwPartitionStartBlock;
  const uint32_t M = MainBytes();
  PageKind kind = kImage;
  uint32_t part = 0, e0 = 0, region = 0;
  const uint32_t listBlock = Layout() == 1 ? st[2] : st[1];
  if (block == m_dwHeaderBlocks && page == 0) {
    kind = kBootHeader;
  } else if (block < m_FS_Start_L) {
    if (Layout() == 1 && (block == m_ex_header0 || block == m_ex_header1)) {
      const uint32_t A = m_ex_addr / M;
      const bool runsOn = m_ex_addr % M + QPD_EX_HEADER_BYTES > M;
      // Page A + 1 counts when the ex-header crosses the page end: an address of 2000 ends at
      // 2128, past 2048 main bytes.
      if (page == A || (runsOn && page == A + 1)) kind = kExHeader;
    } else if (Layout() == 3 && block == st[1] && page == m_pages_per_blk - 1) {
      kind = kList;
    } else if (Layout() != 3 && block == listBlock && page < 3) {
      kind = page == 0 ? kListHeader : page == 1 ? kSpace : kList;
    }
    if (kind == kImage) {
      const uint32_t from = Layout() == 3 ? 2 : Layout() == 2 ? 3 : 4;
      for (uint32_t i = from; i < m_num_code_partitions; ++i) {
        if (st[i] != block || !(m_dwPartitionAttr[i] & BlockTableAttrGet())) continue;
        const bool fromPage1 = Layout() == 1 && (m_dwPartitionAttr[i] & 0x20);
        // Attribute bit 5 moves the table one page on and leaves page 0 to the image; with 2048
        // main bytes page 3 then starts at entry 1024.
        if (fromPage1 && page == 0) break;
        e0 = (fromPage1 ? page - 1 : page) * (M / 4);
        if (e0 <= m_dwPartitionSize[i]) {
          kind = kBlockTable;
          part = i;
        }
        break;
      }
    }
  } else if (m_bFsPresent) {
    if (Layout() != 1 && !Fdm5()) {
      const uint64_t r = uint64_t{block} - m_FS_Start_L - m_logical_blk_num;
      if (page == 0 && block >= m_FS_Start_L + m_logical_blk_num && r < m_region_num) {
        kind = kPattern;
        region = static_cast<uint32_t>(r);
      }
    } else if (Layout() == 1 && Fdm5()) {
      // A table of 4096 bytes with 2048 main bytes takes pages 0 and 1 of the mapping block; later
      // pages stay as in the image.
      for (uint32_t r = 0; r < m_region_num; ++r)
        if (m_logical_remap_blk[2 * r] == block && uint64_t{page} * M < m_logical_remap_blk[2 * r + 1]) {
          kind = kMappingTable;
          region = r;
          break;
        }
    }
  }
  // A block a socket has no place for is not written there (it would land
  // on the device's last block with every other such block).
  auto unplaced = [&] {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
      if (MapGet(s, block) == QPD_NONE) {
        data[s] = nullptr;
        mode = DATA_MODE_SCHEME;
      }
  };
  if (kind == kImage) {
    unplaced();
    return;
  }

  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* buf = m_PageBuf[s].data();
    if (kind == kPattern)
      std::memcpy(buf, m_pattern_data.data(), m_page_sz_bytes);
    else if (data[s])
      std::memcpy(buf, data[s], m_page_sz_bytes);
    else
      std::memset(buf, 0xFF, m_page_sz_bytes);
    // On a 16-bit device the page is swapped for the builders, which write little-endian fields,
    // and swapped back after the switch. A field written outside the two calls would end up in the
    // wrong byte order.
    if (m_dev_word_size == 2) BBMgr_SwapEndian(buf, m_page_sz_bytes, nullptr, 16);
    switch (kind) {
      case kBootHeader:
        BootHeaderPageBuild(s, buf);
        break;
      case kListHeader:
        // The length leaves out the terminating zero. This page gets no spare layout, so its spare
        // bytes stay as they were copied.
        std::memcpy(buf, kFotaHeaderText, sizeof kFotaHeaderText - 1);
        break;
      case kSpace:
        MakeSpacePage(buf, s);
        break;
      case kList:
        MakeListPage(buf, s);
        break;
      case kBlockTable:
        BlockTablePageBuild(s, buf, part, e0);
        break;
      case kExHeader:
        ExHeaderPageBuild(s, buf, page);
        break;
      case kPattern: {
        const uint32_t e = m_BadBlksInRegion[s][region] + 12;
        StoreLE32(buf + 64, e);
        StoreLE32(buf + 320, e);
        SpareApply(buf, true, e);
        break;
      }
      case kMappingTable:
        MakeMappingTablePage(buf, s, page, region);
        break;
      case kImage:
        break;
    }
    if (m_dev_word_size == 2) BBMgr_SwapEndian(buf, m_page_sz_bytes, nullptr, 16);
    data[s] = buf;
  }
  mode = DATA_MODE_SCHEME;
  // Runs after the loop, which has set data[s] for all sockets, also for those without a place for
  // the block.
  unplaced();
}
