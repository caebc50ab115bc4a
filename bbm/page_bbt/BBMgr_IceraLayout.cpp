#include "bbm/page_bbt/BBMgr_IceraLayout.h"

#include <cstdio>
#include <cstring>

#include "algorithm/LM_Phapi.h"
#include "bbm/ecc/ChecksumI4Fold.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {

const char* const SPNAMEs_FILESYSTEMPRTs_START_BLK[BBMgr_IceraLayout::FS_PARTITIONS] = {
    "ICERA: Filesystem Start Block", "ICERA: Filesystem 2nd Partition Start Block",
    "ICERA: Filesystem 3rd Partition Start Block", "ICERA: Filesystem 4th Partition Start Block",
    "ICERA: Filesystem 5th Partition Start Block"};
const char* const SPNAMEs_FILESYSTEMPRTs_DATABLKs[BBMgr_IceraLayout::FS_PARTITIONS] = {
    "ICERA: Filesystem 1st Partition Blocks", "ICERA: Filesystem 2nd Partition Blocks",
    "ICERA: Filesystem 3rd Partition Blocks", "ICERA: Filesystem 4th Partition Blocks",
    "ICERA: Filesystem 5th Partition Blocks"};

constexpr size_t kTextMax = 100;
constexpr uint32_t kBitmapPage = 1;

uint16_t ActiveMaskGet() {
  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
  return theLM_Phapi.ActiveDUTMaskGet();
}

}  // namespace

BBMgr_IceraLayout::BBMgr_IceraLayout(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                     uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                     FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                     uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                     uint32_t dev_avail_max, uint32_t bb_mark_offset, const char* class_name)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_class_name(class_name),
      m_dwRBAStartBlock(0),
      m_dwRBASize(0),
      m_dwUBAStartBlock(0),
      m_dwUBASize(0),
      m_table_index(-1),
      m_BadBlockInfo_p(nullptr),
      m_dwNumHeaderCpy(4),
      m_dwMaxBBallowedWithinHeaderArea(0),
      m_dwBootCodeBlocks(1),
      m_dwBootCodeCopies(4),
      m_dwImageFSStartBlock(16),
      m_dwFSStartBlock(),
      m_dwFSDataBlocks(),
      m_dwFSMaxBB(),
      m_dwBootSpareBlocks(0),
      m_header_buf{nullptr, nullptr, nullptr, nullptr},
      m_bitmap_buf{nullptr, nullptr, nullptr, nullptr},
      m_work_buf{nullptr, nullptr, nullptr, nullptr} {}

BBMgr_IceraLayout::~BBMgr_IceraLayout() {
  dbgprintf("%s: dtor\n", m_class_name);
  if (!m_flashapi_p) return;
  for (uint8_t** set : {m_header_buf, m_bitmap_buf, m_work_buf})
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (set[s]) m_flashapi_p->MemFree(set[s]);
      set[s] = nullptr;
    }
  if (m_BadBlockInfo_p) m_flashapi_p->MemFree(m_BadBlockInfo_p);
  m_BadBlockInfo_p = nullptr;
}

uint8_t* BBMgr_IceraLayout::PageTake() {
  auto* p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
  if (!p) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the page buffers");
  return p;
}

bool BBMgr_IceraLayout::FSPartitionUsed(uint32_t i) const {
  return m_dwFSStartBlock[i] < SkipBlocksGet() && m_dwFSDataBlocks[i] != 0;
}

int BBMgr_IceraLayout::FindFSPartition(uint32_t block) {
  for (uint32_t i = 0; i < FS_PARTITIONS; ++i) {
    if (!FSPartitionUsed(i)) continue;
    const uint64_t start = m_dwFSStartBlock[i];
    if (start <= block && block < start + m_dwFSDataBlocks[i]) return static_cast<int>(i);
  }
  return -1;
}

void BBMgr_IceraLayout::Initialize() {
  dbgprintf("%s::Initialize ()\n", m_class_name);
  dbgprintf("m_mainarea_sz_bytes = #%d, m_spare_sz_bytes = #%d, m_page_sz_bytes = #%d\n",
            static_cast<int>(m_mainarea_sz_bytes), static_cast<int>(m_spare_sz_bytes),
            static_cast<int>(m_page_sz_bytes));
  BadBlockMgr::Initialize();

  m_dwNumHeaderCpy = 4;
  m_dwMaxBBallowedWithinHeaderArea = 0;
  m_dwBootCodeBlocks = 1;
  m_dwBootCodeCopies = 4;
  m_dwImageFSStartBlock = 16;
  m_flashapi_p->SFValueGet("ICERA: Header Copies", &m_dwNumHeaderCpy);
  m_flashapi_p->SFValueGet("ICERA: Boot Code Blocks", &m_dwBootCodeBlocks);
  m_flashapi_p->SFValueGet("ICERA: Boot Code Copies", &m_dwBootCodeCopies);
  m_flashapi_p->SFValueGet(SPNAMEs_FILESYSTEMPRTs_START_BLK[0], &m_dwImageFSStartBlock);
  m_flashapi_p->SFValueGet("ICERA: Max BB in Header Area", &m_dwMaxBBallowedWithinHeaderArea);

  const uint32_t H = m_dwNumHeaderCpy;
  const uint32_t F = m_dwImageFSStartBlock;
  // Signed: no header copies at all leave no table to read, and are
  // refused like too few of them.
  if (static_cast<int64_t>(m_dwMaxBBallowedWithinHeaderArea) >= static_cast<int64_t>(H) - 1) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Too many BB allowed in header area!");
    return;
  }

  const uint32_t N = SkipBlocksGet();
  for (uint32_t i = 0; i < FS_PARTITIONS; ++i) {
    uint32_t start = F;
    if (i > 0) {
      start = N;
      uint32_t given = 0;
      if (m_flashapi_p->SFValueGet(SPNAMEs_FILESYSTEMPRTs_START_BLK[i], &given) && given > m_dwFSStartBlock[i - 1] &&
          given < N)
        start = given;
    }
    m_dwFSStartBlock[i] = start;
    const uint32_t room = start < N ? N - start : 0;
    uint32_t blocks = 0;
    m_dwFSDataBlocks[i] = room;
    if (m_flashapi_p->SFValueGet(SPNAMEs_FILESYSTEMPRTs_DATABLKs[i], &blocks) && blocks != 0 && blocks < room)
      m_dwFSDataBlocks[i] = blocks;
  }
  for (uint32_t j = 0; j < FS_PARTITIONS; ++j) {
    m_dwFSMaxBB[j] = 0;
    if (!FSPartitionUsed(j)) continue;
    m_dwFSMaxBB[j] = m_blk_bad_max;
    for (uint32_t k = 0; k < FS_PARTITIONS; ++k) {
      if (!(m_dwFSStartBlock[k] < N && m_dwFSStartBlock[k] > m_dwFSStartBlock[j])) continue;
      const int64_t room = static_cast<int64_t>(m_dwFSStartBlock[k]) -
                           (static_cast<int64_t>(m_dwFSStartBlock[j]) + m_dwFSDataBlocks[j]);
      if (room < 0) {
        dbgprintf("ERROR, current FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n",
                  static_cast<int>(j), static_cast<int>(m_dwFSStartBlock[j]), static_cast<int>(m_dwFSDataBlocks[j]),
                  static_cast<int>(room));
        dbgprintf("ERROR, next FS partition[#%d], start blok = #%d\n", static_cast<int>(k),
                  static_cast<int>(m_dwFSStartBlock[k]));
        ErrorRaise(ERR_ALG, __LINE__, __FILE__, "FS partition settings overlapped!");
        return;
      }
      m_dwFSMaxBB[j] = static_cast<uint32_t>(room);
      break;
    }
  }
  // In 64 bits, and not past the device: the boot-code area and its spare
  // blocks lie below F.
  const uint64_t bootEnd = static_cast<uint64_t>(H) + static_cast<uint64_t>(m_dwBootCodeBlocks) * m_dwBootCodeCopies;
  if (F < bootEnd || F > m_dev_blocks) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Filesystem start block error");
    return;
  }
  m_dwBootSpareBlocks = F - static_cast<uint32_t>(bootEnd);

  for (uint8_t** set : {m_header_buf, m_bitmap_buf, m_work_buf})
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
      if (!set[s] && !(set[s] = PageTake())) return;

  for (uint32_t b = F - m_dwBootSpareBlocks; b < F; ++b) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 0);
  for (uint32_t b = F; b < N; ++b)
    if (FindFSPartition(b) < 0) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 0);

  for (uint32_t& n : m_num_bad_listed) n = 0;
  m_dwRBAStartBlock = m_dev_blocks - m_blk_bad_max;
  m_dwRBASize = m_blk_bad_max;
  m_dwUBAStartBlock = 0;
  m_dwUBASize = m_img_blocks - m_blk_bad_max;
  if (m_img_blocks > m_dev_blocks) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Image blks exceed device blks");
    return;
  }
  if (m_blk_bad_max >= m_dev_blocks) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "UBA start block is in RBA area.");
    return;
  }
  m_flashapi_p->RangeUnitCommit();

  if (!m_BadBlockInfo_p) {
    m_BadBlockInfo_p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_dev_blocks));
    if (!m_BadBlockInfo_p) {
      ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, "assert failed: m_BadBlockInfo_p");
      return;
    }
    std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
  }

  dbgprintf("%s:\n", m_class_name);
  dbgprintf("m_dwNumHeaderCpy = #%d, m_dwMaxBBallowedWithinHeaderArea = #%d\n", static_cast<int>(H),
            static_cast<int>(m_dwMaxBBallowedWithinHeaderArea));
  dbgprintf("m_dwBootCodeBlocks = #%d, m_dwBootCodeCopies = #%d, m_dwImageFSStartBlock = #%d\n",
            static_cast<int>(m_dwBootCodeBlocks), static_cast<int>(m_dwBootCodeCopies), static_cast<int>(F));
  for (uint32_t i = 0; i < FS_PARTITIONS; ++i)
    if (FSPartitionUsed(i))
      dbgprintf("FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n", static_cast<int>(i),
                static_cast<int>(m_dwFSStartBlock[i]), static_cast<int>(m_dwFSDataBlocks[i]),
                static_cast<int>(m_dwFSMaxBB[i]));
}

uint32_t BBMgr_IceraLayout::NumBlocksProgGet() { return SkipBlocksGet(); }

uint32_t BBMgr_IceraLayout::NumBlocksReadGet() { return SkipBlocksGet(); }

int BBMgr_IceraLayout::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (logical < m_dwNumHeaderCpy) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = logical;
    return 0;
  }
  if (logical < m_dwImageFSStartBlock) {
    BlockNumTranslate_Skip(logical, phys, m_dwNumHeaderCpy);
    return 0;
  }
  const int i = FindFSPartition(logical);
  BlockNumTranslate_Skip(logical, phys, i < 0 ? m_dwImageFSStartBlock : m_dwFSStartBlock[i]);
  return 0;
}

uint32_t BBMgr_IceraLayout::BootPositionGet(int socket, uint64_t logical) const {
  if (logical >= m_dev_blocks) return static_cast<uint32_t>(logical);
  return static_cast<uint32_t>(SkipWalk(socket, static_cast<uint32_t>(logical), m_dwNumHeaderCpy));
}

void BBMgr_IceraLayout::HeaderFieldsAdd(int, uint8_t*) {}

void BBMgr_IceraLayout::HeaderPageBuild(int socket, const uint8_t* image, uint32_t copy) {
  uint8_t* page = m_header_buf[socket];
  std::memcpy(page, image, m_page_sz_bytes);
  BBMgr_SwapEndian(page, 0, nullptr, 0);
  StoreLE32(page + DEVICE_BLOCKS_FIELD, m_dev_blocks);
  StoreLE32(page + COPY_FIELD, copy);
  for (uint32_t k = 0; k < BOOT_FIELDS; ++k)
    StoreLE32(page + BOOT_COPIES_FIELD + 4 * k,
              BootPositionGet(socket, m_dwNumHeaderCpy + static_cast<uint64_t>(k) * m_dwBootCodeBlocks));
  HeaderFieldsAdd(socket, page);
  StoreLE32(page + CHECKSUM_FIELD, CalculateChecksumI4(page + CHECKSUM_FROM, CHECKSUM_BYTES));
  BBMgr_SwapEndian(page, 0, nullptr, 0);
}

void BBMgr_IceraLayout::BitmapPageBuild(int socket) {
  uint8_t* page = m_bitmap_buf[socket];
  std::memset(page, 0, m_mainarea_sz_bytes);
  std::memset(page + m_mainarea_sz_bytes, 0xFF, m_spare_sz_bytes);
  const BadBlkTable* list = m_bad_blk_tbl[socket];
  for (uint32_t k = 0; list && k < m_num_bad_listed[socket]; ++k) {
    const uint32_t b = list[k].bad_blk;
    if (b / 8 < m_mainarea_sz_bytes) page[b / 8] |= static_cast<uint8_t>(1u << (b % 8));
  }
  BBMgr_SwapEndian(page, 0, nullptr, 0);
}

bool BBMgr_IceraLayout::Listed(int socket, uint32_t block) const {
  return ListedIn(socket, block, static_cast<uint64_t>(block) + 1) != 0;
}

uint32_t BBMgr_IceraLayout::ListedIn(int socket, uint64_t first, uint64_t end) const {
  const BadBlkTable* list = m_bad_blk_tbl[socket];
  uint32_t n = 0;
  for (uint32_t k = 0; list && k < m_num_bad_listed[socket]; ++k)
    if (first <= list[k].bad_blk && list[k].bad_blk < end) ++n;
  return n;
}

void BBMgr_IceraLayout::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                    ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  if (block >= m_dwNumHeaderCpy || !data[0]) return;
  if (page == 0 || page == kBitmapPage) {
    mode = DATA_MODE_SCHEME;
    const uint8_t* image = data[0];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (!m_work_buf[s]) {
        ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, "not intialized");
        return;
      }
      if (page == 0)
        HeaderPageBuild(s, image, block);
      else
        BitmapPageBuild(s);
      uint8_t* work = m_work_buf[s];
      std::memcpy(work, page == 0 ? m_header_buf[s] : m_bitmap_buf[s], m_page_sz_bytes);
      BBMgr_SwapEndian(work, 0, nullptr, 0);
      FragmentCodesSet(work);
      BBMgr_SwapEndian(work, 0, nullptr, 0);
      data[s] = work;
    }
  }
  if (m_dwMaxBBallowedWithinHeaderArea != 0) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
      if (Listed(s, block)) {
        data[s] = nullptr;
        mode = DATA_MODE_SCHEME;
      }
  }
}

bool BBMgr_IceraLayout::SocketReport(int socket, const char* text) {
  m_flashapi_p->EvtLogPost(text);
  return m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << socket), 0, 1) == 0;
}

int BBMgr_IceraLayout::BadBlocksReadNotify() {
  const int r = BadBlockMgr::BadBlocksReadNotify();
  if (r != 0) return r;
  int err = 0;
  const uint32_t H = m_dwNumHeaderCpy;
  const uint32_t F = m_dwImageFSStartBlock;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const int dut = static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1));
    char text[kTextMax];
    if (m_num_bad_listed[s] > m_blk_bad_max) {
      std::snprintf(text, sizeof text, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                    static_cast<int>(m_num_bad_listed[s]), dut, static_cast<int>(m_blk_bad_max));
      if (SocketReport(s, text)) err = 1;
      continue;
    }
    if (err) continue;
    const uint32_t header = ListedIn(s, 0, H);
    const uint32_t boot = ListedIn(s, H, F);
    if (header > m_dwMaxBBallowedWithinHeaderArea) {
      std::snprintf(text, sizeof text,
                    "There are too many bad blocks(%d) within header copy area on DUT%d, only #%d BB allowed\n",
                    static_cast<int>(header), dut, static_cast<int>(m_dwMaxBBallowedWithinHeaderArea));
      if (SocketReport(s, text)) err = 1;
      continue;
    }
    if (boot > m_dwBootSpareBlocks) {
      std::snprintf(text, sizeof text,
                    "There are too many bad blocks(%d) within boot code copy area on DUT%d, only #%d BB allowed\n",
                    static_cast<int>(boot), dut, static_cast<int>(m_dwBootSpareBlocks));
      if (SocketReport(s, text)) err = 1;
      continue;
    }
    for (uint32_t i = 0; i < FS_PARTITIONS && !err; ++i) {
      if (!FSPartitionUsed(i)) continue;
      const uint64_t start = m_dwFSStartBlock[i];
      const uint32_t n = ListedIn(s, start, start + m_dwFSDataBlocks[i] + m_dwFSMaxBB[i]);
      if (n <= m_dwFSMaxBB[i]) continue;
      std::snprintf(text, sizeof text,
                    "There are too many bad blocks(%d) within FS partition(%d) on DUT%d, only #%d BB allowed\n",
                    static_cast<int>(n), static_cast<int>(i), dut, static_cast<int>(m_dwFSMaxBB[i]));
      if (SocketReport(s, text)) err = 1;
    }
  }
  return err;
}

int BBMgr_IceraLayout::BBMDisturbBlankCheck() { return m_dwMaxBBallowedWithinHeaderArea != 0 ? 1 : 0; }

int BBMgr_IceraLayout::BB_QueryStyle() { return BBMARK_TABLE; }

int BBMgr_IceraLayout::BB_InitialHandleBBMark() {
  m_table_index = -1;
  if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
  return 1;
}

int BBMgr_IceraLayout::BB_TableQueryPage(int index, int& block, int& page) {
  if (index < 0 || static_cast<uint32_t>(index) >= m_dwNumHeaderCpy) return 0;
  block = index;
  page = static_cast<int>(kBitmapPage);
  return 1;
}

int BBMgr_IceraLayout::BB_TableGetNumPages() { return static_cast<int>(m_dwNumHeaderCpy); }

int BBMgr_IceraLayout::BB_TableAnalyzeResult(int index, uint16_t* data[4]) {
  if (index < 0 || static_cast<uint32_t>(index) >= m_dwNumHeaderCpy || !m_BadBlockInfo_p) return 0;
  const uint16_t active = ActiveMaskGet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(active >> s & 1u)) continue;
    uint8_t* work = m_work_buf[s];
    if (!work || !data[s]) return 0;
    std::memset(work, 0xFF, m_page_sz_bytes);
    BBTable_Flexmemcpy(work, reinterpret_cast<uint8_t*>(data[s]), m_page_size + m_spare_sz, 0);
    if (!BitmapCodesMatch(s, index, work)) {
      m_flashapi_p->EvtLogPost("BB_TableAnalyzeResult ECC mismatch!\n");
      return 0;
    }
    std::memset(work, 0xFF, m_page_sz_bytes);
    BBTable_Flexmemcpy(work, reinterpret_cast<uint8_t*>(data[s]), m_page_size + m_spare_sz, 0);
    BBMgr_SwapEndian(work, 0, nullptr, 0);
    for (uint32_t j = 0; j < m_mainarea_sz_bytes && 8 * static_cast<uint64_t>(j) < m_dev_blocks; ++j)
      for (uint32_t k = 0; k < 8; ++k)
        if ((work[j] >> k & 1u) && 8 * j + k < m_dev_blocks) m_BadBlockInfo_p[8 * j + k] |= static_cast<uint8_t>(1u << s);
  }
  m_table_index = index;
  return 1;
}

bool BBMgr_IceraLayout::BB_GetBadBlockInfo(uint8_t* info) {
  if (!info || !m_BadBlockInfo_p || static_cast<int64_t>(m_table_index) != static_cast<int64_t>(m_dwNumHeaderCpy) - 1)
    return false;
  std::memcpy(info, m_BadBlockInfo_p, m_dev_blocks);
  return true;
}
