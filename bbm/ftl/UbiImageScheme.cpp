#include "bbm/ftl/UbiImageScheme.h"

#include <cstdio>
#include <cstring>

#include "bbm/ecc/Crc.h"
#include "bbm/partition_skip/PartitionSkipMap.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const uint32_t kRangeProgram = 1;
const uint32_t kCountOffset = 4;
const uint32_t kEntriesOffset = 512;
const uint32_t kFlagsOffset = 752;
}  // namespace

UbiImageScheme::UbiImageScheme(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                               uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p,
                               uint8_t dev_word_bits, uint32_t die_avail_start, uint32_t die_img_start,
                               uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                               uint32_t bb_mark_offset)
    : BBMgr_Qualcomm(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                     dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                     bb_mark_offset),
      m_num_partitions(0),
      m_dwPartitions(0),
      m_entry(),
      m_IsUBIFS(),
      m_dwFillSt(),
      m_dwFillEnd(),
      m_tot_real_img_blks(0),
      m_tot_img_blks(0),
      m_bOverflow(false),
      m_dwOverflowPart(0),
      m_dwOverflowCut(0),
      m_dwBlockMap(),
      m_pUbiPage(),
      m_pFFPage(nullptr),
      blankdatacheck(0),
      currentblocknum(0) {}

UbiImageScheme::~UbiImageScheme() {
  if (!m_flashapi_p) return;
  for (uint32_t*& map : m_dwBlockMap)
    if (map) {
      m_flashapi_p->MemFree(map);
      map = nullptr;
    }
  for (uint8_t*& page : m_pUbiPage)
    if (page) {
      m_flashapi_p->MemFree(page);
      page = nullptr;
    }
  if (m_pFFPage) m_flashapi_p->MemFree(m_pFFPage);
  m_pFFPage = nullptr;
}

uint32_t UbiImageScheme::NumBlocksProgGet() { return m_img_blocks; }

uint8_t* UbiImageScheme::MemTake(uint32_t bytes) {
  auto* p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(bytes));
  if (!p) ErrorRaise(ERR_NO_MEMORY, __LINE__, __FILE__, "No enough memory for the UBI pages");
  return p;
}

void UbiImageScheme::ImageRead(uint64_t offset, uint8_t* buf, uint32_t bytes) {
  std::memset(buf, 0xFF, bytes);
  if (offset + bytes > 0x100000000ull) return;
  m_flashapi_p->ImageBufGet(static_cast<uint32_t>(offset), &buf, bytes);
}

void UbiImageScheme::ImageSeqRead(uint32_t i, uint8_t seq[4]) {
  const uint64_t blockBytes = uint64_t{m_pages_per_blk} * m_page_sz_bytes;
  ImageRead(blockBytes * (uint64_t{m_entry[i].LStart} + 1) + 24, seq, 4);
}

void UbiImageScheme::EcHeaderBuild(uint8_t* h, const uint8_t seq[4]) const {
  constexpr uint32_t kMagic = 0x55424923;  // "UBI#"
  std::memset(h, 0, 64);
  StoreBE32(h, kMagic);
  h[4] = 1;  // version
  StoreBE32(h + 16, m_mainarea_sz_bytes);
  StoreBE32(h + 20, 2 * m_mainarea_sz_bytes);
  std::memcpy(h + 24, seq, 4);
  StoreBE32(h + 60, UbiCrc32(0xFFFFFFFFu, h, 60));
}

void UbiImageScheme::HeaderRead() {
  for (uint32_t i = 0; i < UBI_MAX_PARTITIONS; ++i) m_dwFillSt[i] = m_dwFillEnd[i] = 0;
  m_bOverflow = false;
  m_dwOverflowCut = 0;

  uint8_t count[4];
  uint8_t entries[16 * UBI_MAX_PARTITIONS];
  ImageRead(kCountOffset, count, sizeof count);
  ImageRead(kEntriesOffset, entries, sizeof entries);
  ImageRead(kFlagsOffset, m_IsUBIFS, sizeof m_IsUBIFS);
  if (m_dev_word_size == 2) BBMgr_SwapEndian(entries, sizeof entries, nullptr, 16);
  m_num_partitions = LoadLE32(count);
  dbgprintf("m_num_partitions = %d\n", static_cast<int>(m_num_partitions));
  dbgprintf("IsUBIFS = ");
  for (uint32_t i = 0; i < UBI_MAX_PARTITIONS; ++i) dbgprintf("%d ", m_IsUBIFS[i]);
  dbgprintf("\n");

  if (m_num_partitions == 0) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Image Error: Number of Partitions set to 0.");
  // The header has room for 15 entries; a larger count would read past it.
  if (m_num_partitions > UBI_MAX_PARTITIONS)
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Image Error: Number of Partitions exceeds 15.");

  // Every entry is decoded (the boot descriptor of one scheme names entries
  // 1 and 2 whatever the count); the partitions are those before the first
  // empty one, and no step looks behind it.
  for (uint32_t i = 0; i < UBI_MAX_PARTITIONS; ++i) {
    const uint8_t* e = entries + 16 * i;
    m_entry[i] = {LoadLE32(e), LoadLE32(e + 4), LoadLE32(e + 8), LoadLE32(e + 12)};
  }
  uint64_t total = 1;
  m_dwPartitions = 0;
  while (m_dwPartitions < m_num_partitions && m_entry[m_dwPartitions].LSize != 0) {
    const UbiEntry& e = m_entry[m_dwPartitions];
    dbgprintf("ubi: %d, LStart = %d, LSize = %d, PStart = %d, PSize = %d\n", static_cast<int>(m_dwPartitions),
              static_cast<int>(e.LStart), static_cast<int>(e.LSize), static_cast<int>(e.PStart),
              static_cast<int>(e.PSize));
    total += e.LSize;
    ++m_dwPartitions;
  }
  if (m_dwPartitions == 0) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Image Error: Number of Partitions set to 0.");

  // Each partition must hold its data, lie on the device, and its data
  // must take its own place among the image blocks before the filler.
  if (total > m_img_blocks) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Image Error: Partitions exceed the image size.");
  char text[100];
  for (uint32_t i = 0; i < m_dwPartitions; ++i) {
    const UbiEntry& e = m_entry[i];
    const uint64_t dataEnd = uint64_t{e.LStart} + e.LSize;  // the last data block
    if (e.LSize > e.PSize || uint64_t{e.PStart} + e.PSize > m_dev_blocks || dataEnd >= total) {
      std::snprintf(text, sizeof text, "Image Error: Partition %d does not fit the device.", static_cast<int>(i));
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, text);
    }
    for (uint32_t j = 0; j < i; ++j) {
      const UbiEntry& o = m_entry[j];
      const bool dataMeet = e.LStart < uint64_t{o.LStart} + o.LSize && o.LStart < dataEnd;
      const bool physMeet = e.PStart < uint64_t{o.PStart} + o.PSize && o.PStart < uint64_t{e.PStart} + e.PSize;
      if (dataMeet || physMeet) {
        std::snprintf(text, sizeof text, "Image Error: Partitions %d and %d overlap.", static_cast<int>(j),
                      static_cast<int>(i));
        ErrorRaise(ERR_ALG, __LINE__, __FILE__, text);
      }
    }
  }
  m_tot_real_img_blks = static_cast<uint32_t>(total);
}

void UbiImageScheme::RangeSet(RangeStyle style) {
  m_flashapi_p->RangeUnitSelect(kRangeProgram, 0, 0);
  if (style == RANGE_DESCRIPTOR) m_flashapi_p->RangeUnitSelect(kRangeProgram, 1, 0);
  m_flashapi_p->RangeUnitCommit();

  uint64_t total = m_tot_real_img_blks;
  for (uint32_t i = 0; i < m_dwPartitions; ++i) {
    if (!IsUbi(i)) continue;
    const UbiEntry& e = m_entry[i];
    for (uint32_t b = e.LStart + 1; b <= e.LStart + e.LSize; ++b) m_flashapi_p->RangeUnitSelect(kRangeProgram, b, 1);
    m_flashapi_p->RangeUnitCommit();
    const uint64_t fill = e.PSize - e.LSize;
    const uint64_t st = total;
    uint64_t end = st + fill;
    dbgprintf("ubi: %d, dwSt = %d, PSize = %d, LSize = %d, dwEnd = %d\n", static_cast<int>(i), static_cast<int>(st),
              static_cast<int>(e.PSize), static_cast<int>(e.LSize), static_cast<int>(end));
    if (style == RANGE_OVERFLOW) {
      if (end > m_img_blocks && st < m_img_blocks) {
        m_bOverflow = true;
        m_dwOverflowPart = i;
        m_dwOverflowCut = static_cast<uint32_t>(end - m_img_blocks);
        m_flashapi_p->RangeUnitSelect(kRangeProgram, 0, 1);
        m_flashapi_p->RangeUnitCommit();
        end = m_img_blocks;
      }
      if (st >= m_img_blocks) ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, "assert failed: dwSt < m_img_blocks");
      if (end > m_img_blocks) ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, "assert failed: dwEnd <= m_img_blocks");
    } else {
      if (st >= m_img_blocks) ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, "assert failed: dwSt < m_img_blocks");
      if (end >= m_img_blocks) ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, "assert failed: dwEnd < m_img_blocks");
    }
    m_dwFillSt[i] = static_cast<uint32_t>(st);
    m_dwFillEnd[i] = static_cast<uint32_t>(end);
    for (uint64_t b = st; b < end; ++b) m_flashapi_p->RangeUnitSelect(kRangeProgram, static_cast<uint32_t>(b), 1);
    m_flashapi_p->RangeUnitCommit();
    total += fill;
  }
  // Past the image's end the total only counts (the overflow case).
  m_tot_img_blks = total < m_img_blocks ? static_cast<uint32_t>(total) : m_img_blocks;
  if (style == RANGE_DESCRIPTOR) {
    m_flashapi_p->RangeUnitSelect(kRangeProgram, 0, 1);
  } else {
    for (uint32_t b = m_tot_img_blks; b < m_img_blocks; ++b) m_flashapi_p->RangeUnitSelect(kRangeProgram, b, 0);
  }
  m_flashapi_p->RangeUnitCommit();
}

void UbiImageScheme::MapsTake() {
  for (uint32_t*& map : m_dwBlockMap)
    if (!map) map = PartitionMapTake(m_flashapi_p, m_img_blocks);
}

void UbiImageScheme::FFPageTake() {
  if (m_pFFPage) return;
  m_pFFPage = MemTake(m_page_sz_bytes);
  std::memset(m_pFFPage, 0xFF, m_page_sz_bytes);
}

void UbiImageScheme::HeaderPagesFromImage() {
  for (uint32_t i = 0; i < m_dwPartitions; ++i)
    if (IsUbi(i)) ImageRead(uint64_t{i + 1} * m_page_sz_bytes, HeaderPageTake(i), m_page_sz_bytes);
}

uint8_t* UbiImageScheme::HeaderPageTake(uint32_t i) {
  if (!m_pUbiPage[i]) m_pUbiPage[i] = MemTake(m_page_sz_bytes);
  return m_pUbiPage[i];
}

uint32_t UbiImageScheme::FillerOwnerGet(uint32_t block) const {
  for (uint32_t i = 0; i < m_dwPartitions; ++i)
    if (IsUbi(i) && block >= m_dwFillSt[i] && block < m_dwFillEnd[i]) return i;
  return UBI_MAX_PARTITIONS;
}

uint32_t UbiImageScheme::DataOwnerGet(uint32_t block) const {
  for (uint32_t i = 0; i < m_dwPartitions; ++i)
    if (IsUbi(i) && block > m_entry[i].LStart && block <= m_entry[i].LStart + m_entry[i].LSize) return i;
  return UBI_MAX_PARTITIONS;
}

uint32_t UbiImageScheme::MapGet(int socket, uint32_t logical) const {
  if (!m_dwBlockMap[socket] || logical >= m_img_blocks) return UBI_NO_BLOCK;
  return m_dwBlockMap[socket][logical];
}

int UbiImageScheme::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint32_t p = MapGet(s, logical);
    phys[s] = p == UBI_NO_BLOCK ? m_dev_blocks - 1 : p;
  }
  if (BlankDataChecked() && logical < m_tot_img_blks && logical + 9 >= m_tot_img_blks)
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
      dbgprintf("skt = %d, blk = %d, actual blk = %d\n", s, static_cast<int>(logical), static_cast<int>(phys[s]));
  return 0;
}

void UbiImageScheme::PagesSet(uint32_t block, uint8_t* page, DATA_MODE_E& mode, uint8_t* data[4]) const {
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = MapGet(s, block) == UBI_NO_BLOCK ? nullptr : page;
}

void UbiImageScheme::UnmappedLeftOut(uint32_t block, DATA_MODE_E& mode, uint8_t* data[4]) const {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    if (MapGet(s, block) == UBI_NO_BLOCK && data[s]) {
      mode = DATA_MODE_SCHEME;
      data[s] = nullptr;
    }
}

int UbiImageScheme::PartitionReport(int s, uint32_t i) {
  char text[100];
  std::snprintf(text, sizeof text, "Not enough blocks in partition %d on SKT %d \n", static_cast<int>(i),
                static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
  m_flashapi_p->EvtLogPost(text);
  return m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1) == 0 ? 1 : 0;
}

int UbiImageScheme::MapBlocks() {
  int result = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_dwBlockMap[s];
    for (uint32_t b = 0; b < m_img_blocks; ++b) map[b] = UBI_NO_BLOCK;
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t listed = m_num_bad_listed[s];
    for (uint32_t i = 0; i < m_dwPartitions; ++i) {
      const UbiEntry& e = m_entry[i];
      const uint32_t end = e.PStart + e.PSize;  // checked against the device
      const uint32_t bad = PartitionBadCount(list, listed, e.PStart, end - 1);
      if (bad > e.PSize - e.LSize) result |= PartitionReport(s, i);
      if (e.LStart + e.LSize >= m_dev_blocks)
        ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, "assert failed: endPart<m_dev_blocks");
      // The partition's good blocks in order: its data first, then its
      // filler. Data that find none left stay without a place rather than
      // running into the next partition.
      uint32_t k = 0;
      while (k < listed && list[k].bad_blk < e.PStart) ++k;
      uint32_t p = e.PStart;
      auto next = [&]() -> uint32_t {
        while (p < end && k < listed && list[k].bad_blk == p) {
          ++p;
          ++k;
        }
        return p < end ? p++ : UBI_NO_BLOCK;
      };
      for (uint32_t l = e.LStart + 1; l <= e.LStart + e.LSize; ++l) map[l] = next();
      dbgprintf("part: %d, logBlock = %d, logEnd = %d, PhyBlock = %d, phyEnd = %d\n", static_cast<int>(i),
                static_cast<int>(e.LStart + 1), static_cast<int>(e.LStart + e.LSize), static_cast<int>(e.PStart),
                static_cast<int>(end));
      if (!IsUbi(i)) continue;
      dbgprintf("ubi: %d, dwSt = %d, dwNextSt = %d\n", static_cast<int>(i), static_cast<int>(m_dwFillSt[i]),
                static_cast<int>(m_dwFillEnd[i]));
      for (uint32_t l = m_dwFillSt[i]; l < m_dwFillEnd[i]; ++l) map[l] = next();
      // Of the filler blocks cut off at the image's end, the partition's
      // last good block is written through logical block 0.
      if (m_bOverflow && i == m_dwOverflowPart) {
        uint32_t last = UBI_NO_BLOCK;
        for (uint32_t left = m_dwOverflowCut, q; left > 0 && (q = next()) != UBI_NO_BLOCK; --left) last = q;
        map[0] = last;
      }
    }
  }
  return result;
}

int UbiImageScheme::BadBlocksReadNotify() {
  dbgprintf("%s::BadBlocksReadNotify\n", ClassNameGet());
  int result = BadBlockMgr::BadBlocksReadNotify();
  if (result) return result;
  result = MapBlocks();
  MapsDone();
  return result;
}

void UbiImageScheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                 ImagePageInfo& window) {
  BlankDataPageGet(block, page, mode, data, window);
}

void UbiImageScheme::BlankDataPageGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                      ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  const uint32_t length = m_page_sz_bytes;
  const bool erased = data[0] && m_pFFPage && std::memcmp(data[0], m_pFFPage, length) == 0;
  if (block < m_tot_real_img_blks) {
    const uint32_t i = DataOwnerGet(block);
    if (i < UBI_MAX_PARTITIONS) {
      if (block != currentblocknum) blankdatacheck = currentblocknum = 0;
      if (page == 0 && erased) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pUbiPage[i];
        blankdatacheck = 1;
        currentblocknum = block;
      } else if (page != 0 && blankdatacheck == 1 && block == currentblocknum) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
      }
    }
  } else if (block <= m_tot_img_blks) {
    const uint32_t i = FillerOwnerGet(block);
    if (i < UBI_MAX_PARTITIONS) {
      PagesSet(block, page == 0 && erased ? m_pUbiPage[i] : nullptr, mode, data);
      if (page == 0)
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
          if (!data[s] && erased)
            dbgprintf("Skip to program on skt %d: block_num == %d && page_num == %d\n", s, static_cast<int>(block),
                      static_cast<int>(page));
      return;
    }
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    if (MapGet(s, block) == UBI_NO_BLOCK && data[s])
      dbgprintf("Skip to program : block_num == %d && page_num == %d on Skt = %d\n", static_cast<int>(block),
                static_cast<int>(page), s);
  UnmappedLeftOut(block, mode, data);
}

void UbiImageScheme::MapsDone() {
  if (!BlankDataChecked()) return;
  blankdatacheck = currentblocknum = 0;
  dbgprintf("blankdatacheck == %d, currentblocknum == %d\n", static_cast<int>(blankdatacheck),
            static_cast<int>(currentblocknum));
}
