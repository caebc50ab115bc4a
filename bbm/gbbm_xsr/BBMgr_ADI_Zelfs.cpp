#include "bbm/gbbm_xsr/BBMgr_ADI_Zelfs.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "algorithm/LM_Phapi.h"
#include "bbm/ecc/Hamming3ByteXsr512.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/gbbm_xsr/ZelfsMapPage.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "ADI With Zelfs System";
const char _BBFileName[] = "..\\BBMgr_Zelfs_ADI.cpp";
const uint32_t _BBUniqueID = 0xA3;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_ADI_Zelfs::Construct;

const char* const kVersionStr = "Zelfs Version";
const char* const kBootCodeStr = "BootCode SizeBlock";
constexpr uint32_t kDefaultMapBlocks = 2;
constexpr uint32_t kSpareBytesSet = 16;
}  // namespace

bool BBMgr_ADI_Zelfs::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_ADI_Zelfs::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_ADI_Zelfs>(p); }

BBMgr_ADI_Zelfs::BBMgr_ADI_Zelfs(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                 uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p,
                                 uint8_t dev_word_bits, uint32_t die_avail_start, uint32_t die_img_start,
                                 uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                                 uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_usRBAStartNo(0),
      m_usRBABlkAmount(0),
      m_dwLogicalBlks(0),
      m_dwPageBytes(m_page_size_bytes),
      m_pRsvMap{},
      m_pBlankPage(nullptr),
      m_pMapPage{},
      m_pBootMap{},
      m_pMapBlk{},
      m_dwBootAreaBlks(BOOT_AREA_BLOCKS),
      m_dwBootLoaderBlks(0),
      m_dwMapBlkCnt(0) {
  dbgprintf("BBMgr_ADI_Zelfs::ctor\n");
}

BBMgr_ADI_Zelfs::~BBMgr_ADI_Zelfs() {
  dbgprintf("BBMgr_ADI_Zelfs: dtor\n");
  if (!m_flashapi_p) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    for (uint32_t* p : {m_pRsvMap[s], m_pBootMap[s], m_pMapBlk[s]})
      if (p) m_flashapi_p->MemFree(p);
    if (m_pMapPage[s]) m_flashapi_p->MemFree(m_pMapPage[s]);
  }
  if (m_pBlankPage) m_flashapi_p->MemFree(m_pBlankPage);
}

void BBMgr_ADI_Zelfs::Initialize() {
  dbgprintf("BBMgr_ADI_Zelfs::Initialize\n");
  BadBlockMgr::Initialize();
  if (!m_flashapi_p) return;
  SFValueGetPrivate(kVersionStr, &m_dwMapBlkCnt, __LINE__, __FILE__);
  if (m_dwMapBlkCnt == 0) m_dwMapBlkCnt = kDefaultMapBlocks;
  SFValueGetPrivate(kBootCodeStr, &m_dwBootLoaderBlks, __LINE__, __FILE__);
  m_dwBootAreaBlks = BOOT_AREA_BLOCKS;
  // The counts size the buffers and bound the loops: checked first, in 64
  // bits. The map blocks follow the image, which starts past the boot area.
  const uint64_t rba = uint64_t{m_blk_bad_max} + m_dwMapBlkCnt;
  const char* fault = nullptr;
  if (m_img_blocks > m_dev_blocks)
    fault = "Image blks exceed device blks";
  else if (m_dwBootLoaderBlks > BOOT_AREA_BLOCKS)
    fault = "BootCode SizeBlock exceeds the boot area";
  else if (rba + BOOT_AREA_BLOCKS > m_img_blocks)
    fault = "Reserved area does not fit the device";
  if (fault) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, fault);
    return;
  }
  m_usRBABlkAmount = static_cast<uint32_t>(rba);
  if (MapPagesGet() > m_pages_per_blk || m_mainarea_sz_bytes < ZelfsMapPage::PAGE_BYTES ||
      m_spare_sz_bytes < kSpareBytesSet) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Reserved area does not fit the device");
    return;
  }
  m_dwPageBytes = m_page_size_bytes;
  auto take = [&](auto*& p, uint32_t bytes) {
    using T = std::remove_reference_t<decltype(*p)>;
    if (!p) p = static_cast<T*>(m_flashapi_p->MemAlloc(bytes));
    if (!p) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the Zelfs maps");
      return;
    }
    std::memset(p, 0xFF, bytes);
  };
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    take(m_pRsvMap[s], 4 * m_usRBABlkAmount);
    take(m_pMapPage[s], m_dwPageBytes);
    take(m_pBootMap[s], 4 * BOOT_AREA_BLOCKS);
    take(m_pMapBlk[s], 4 * m_dwMapBlkCnt);
  }
  take(m_pBlankPage, m_dwPageBytes);
  m_usRBAStartNo = m_dev_blocks - m_usRBABlkAmount;
  m_dwLogicalBlks = m_img_blocks - m_usRBABlkAmount;

  for (uint32_t b = m_dwBootLoaderBlks; b < BOOT_AREA_BLOCKS; ++b) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 0);
  m_flashapi_p->RangeUnitCommit();
  // The map blocks are the logical blocks after the image (the program
  // range); the erase range, in device blocks, gains the reserved area's
  // first N.
  for (uint32_t k = 0; k < m_dwMapBlkCnt; ++k) {
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, m_dwLogicalBlks + k, 1);
    m_flashapi_p->RangeUnitSelect(RANGE_ERASE, m_usRBAStartNo + k, 1);
    dbgprintf("%d block of Map Blocks sets enabled for program\n", static_cast<int>(m_dwLogicalBlks + k));
  }
  m_flashapi_p->RangeUnitCommit();
}

uint32_t BBMgr_ADI_Zelfs::MapPagesGet() const {
  return (m_usRBABlkAmount + ZelfsMapPage::ENTRIES - 1) / ZelfsMapPage::ENTRIES;
}

uint32_t BBMgr_ADI_Zelfs::NumBlocksProgGet() { return m_dwLogicalBlks + m_dwMapBlkCnt; }
uint32_t BBMgr_ADI_Zelfs::NumBlocksReadGet() { return NumBlocksProgGet(); }

uint32_t BBMgr_ADI_Zelfs::NumWordsProgPerPageGet(uint32_t block, uint32_t) {
  if (!m_prog_spare_area && block < m_dwLogicalBlks) return m_page_size;
  return m_page_size + m_spare_sz;
}

void BBMgr_ADI_Zelfs::NewImageDataNotify() {}

void BBMgr_ADI_Zelfs::MakeECC(const uint8_t* data, uint8_t* ecc) {
  Hamming3ByteXsr512(data, m_dev_word_size != 1, ecc);
}

int BBMgr_ADI_Zelfs::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (logical < BOOT_AREA_BLOCKS) {
      phys[s] = m_pBootMap[s] ? m_pBootMap[s][logical] : logical;
    } else if (logical >= m_dwLogicalBlks && logical - m_dwLogicalBlks < m_dwMapBlkCnt) {
      phys[s] = m_pMapBlk[s] ? m_pMapBlk[s][logical - m_dwLogicalBlks] : logical;
      dbgprintf("map blk = %d, translated_block_nums = %d\n", static_cast<int>(logical), static_cast<int>(phys[s]));
    } else {
      phys[s] = ListedReplacementGet(s, logical);
      if (phys[s] != logical)
        dbgprintf("skt : %d bad blk = %d, translated_block_nums = %d\n", s, static_cast<int>(logical),
                  static_cast<int>(phys[s]));
    }
  }
  return 0;
}

int BBMgr_ADI_Zelfs::BadBlocksReadNotify() {
  const int checked = BadBlockMgr::BadBlocksReadNotify();
  if (checked) return checked;
  int result = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t boot_bad = 0;
    for (uint32_t i = 0; i < m_num_bad_listed[s]; ++i) {
      const uint32_t b = m_bad_blk_tbl[s][i].bad_blk;
      if (b >= 1 && b < BOOT_AREA_BLOCKS) ++boot_bad;
    }
    if (boot_bad <= BOOT_AREA_BLOCKS - m_dwBootLoaderBlks) continue;
    char text[140];
    std::snprintf(text, sizeof text,
                  "There are too many bad blocks in boot partition on the device need:%d blocks of padding on DUT%d \n",
                  static_cast<int>(BOOT_AREA_BLOCKS - m_dwBootLoaderBlks),
                  static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
    if (SocketRefuse(s, text)) result = 1;
  }
  if (result) return result;
  BootLoaderBlockMapGenerate();
  return static_cast<int>(BMPBufferGenerate());
}

void BBMgr_ADI_Zelfs::BootLoaderBlockMapGenerate() {
  dbgprintf("BBMgr_ADI_Zelfs::BootLoaderBlockMapGenerate()\n");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    std::memset(m_pBootMap[s], 0xFF, 4 * BOOT_AREA_BLOCKS);
    // Every boot block, the last included: boot block i is the (i + 1)-th
    // good block from block 0.
    for (uint32_t i = 0; i < BOOT_AREA_BLOCKS; ++i) {
      uint32_t p = i, low = 0, n = 0;
      do {
        n = 0;
        for (uint32_t j = 0; j < m_num_bad_listed[s]; ++j) {
          const uint32_t b = m_bad_blk_tbl[s][j].bad_blk;
          if (low <= b && b <= p) ++n;
        }
        low = p + 1;
        p += n;
      } while (n);
      m_pBootMap[s][i] = p;
    }
  }
}

uint32_t BBMgr_ADI_Zelfs::BMPBufferGenerate() {
  dbgprintf("BBMgr_ADI_Zelfs::BMPBufferGenerate()\n");
  uint32_t result = 0;
  const uint32_t R = m_usRBABlkAmount;
  const uint64_t top_listed = static_cast<uint64_t>(m_dev_blocks) - m_blk_bad_max;  // D - M
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_pRsvMap[s];
    for (uint32_t i = 0; i < R; ++i) map[i] = ZelfsMapPage::ENTRY_FREE;
    uint32_t b = m_usRBAStartNo;
    for (uint32_t k = 0; k < m_dwMapBlkCnt; ++k) {
      while (b < m_dev_blocks && BlockListedBad(s, b)) map[b++ - m_usRBAStartNo] = ZelfsMapPage::ENTRY_BAD;
      m_pMapBlk[s][k] = b;
      if (b < m_dev_blocks) map[b++ - m_usRBAStartNo] = ZelfsMapPage::ENTRY_MAP;
    }
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = m_num_bad_listed[s];
    uint32_t handled = 0, skipped = 0;
    bool used_up = false;
    for (uint32_t i = 0; i < n && list[i].bad_blk <= top_listed; ++i) {
      const uint32_t bad = list[i].bad_blk;
      if (bad < BOOT_AREA_BLOCKS) continue;  // the boot map's
      int64_t candidate = static_cast<int64_t>(m_dev_blocks) - 1 - handled - skipped;
      for (uint32_t j = n; j-- > 0;)
        if (list[j].bad_blk == candidate) {
          if (candidate >= m_usRBAStartNo) map[candidate - m_usRBAStartNo] = ZelfsMapPage::ENTRY_BAD;
          --candidate;
          ++skipped;
        }
      ++handled;
      // A candidate that reaches the map blocks or leaves the reserved area
      // has no block to give: the socket is reported.
      if (candidate < m_usRBAStartNo || map[candidate - m_usRBAStartNo] == ZelfsMapPage::ENTRY_MAP) {
        used_up = true;
        m_bad_blk_tbl[s][i].aux_word = bad;
        continue;
      }
      m_bad_blk_tbl[s][i].aux_word = static_cast<uint32_t>(candidate);
      if (bad < top_listed) map[candidate - m_usRBAStartNo] = bad & 0xFFFFFFu;
    }
    if (used_up) {
      char text[100];
      std::snprintf(text, sizeof text, "Reserved area is used up by %d bad blocks on DUT%d.", static_cast<int>(n),
                    s + 1);
      if (SocketRefuse(s, text)) result = 1;
    }
  }
  return result;
}

void BBMgr_ADI_Zelfs::SetSpareAreaValues(uint8_t* page, uint8_t* spare) {
  std::memset(spare, 0xFF, m_spare_sz_bytes);
  MakeECC(page, spare + 8);
  // Bytes 11, 12 and 14 hold the code of spare bytes 2..7, which are all
  // 0xFF here: two inverted parity bytes of FF and a count of zero bits of 0.
  spare[11] = 0xFF;
  spare[12] = 0xFF;
  spare[14] = 0x00;
}

void BBMgr_ADI_Zelfs::SwapEndianBuff(uint8_t* page) {
  if (m_dev_word_size == 2 && m_flashapi_p->ByteLaneGet(8) == 0) BBMgr_SwapEndian(page, m_dwPageBytes, nullptr, 16);
}

uint8_t* BBMgr_ADI_Zelfs::MapPageBuild(int s, uint32_t p, uint32_t sequence) {
  uint8_t* page = m_pMapPage[s];
  std::memset(page, 0xFF, m_dwPageBytes);
  uint8_t header[8];
  StoreLE32(header, sequence);
  StoreLE32(header + 4, p);
  const uint32_t first = p * ZelfsMapPage::ENTRIES;
  const uint32_t count = m_usRBABlkAmount - first < ZelfsMapPage::ENTRIES ? m_usRBABlkAmount - first
                                                                           : ZelfsMapPage::ENTRIES;
  ZelfsMapPage::Write(page, header, m_pRsvMap[s] + first, count);
  SetSpareAreaValues(page, page + m_mainarea_sz_bytes);
  SwapEndianBuff(page);
  return page;
}

void BBMgr_ADI_Zelfs::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                  ImagePageInfo& window) {
  if (block < m_dwLogicalBlks) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    return;
  }
  const uint64_t k = static_cast<uint64_t>(block) - m_dwLogicalBlks;
  if (k >= m_dwMapBlkCnt) {
    ExcErrorMsg(ERR_ASSERT, __LINE__, __FILE__, "assert failed: bmp_copy < MAP_TABLE_NUM_BLOCKS && bmp_copy >= 0");
    return;
  }
  if (page >= m_pages_per_blk) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return;
  }
  const uint32_t q = MapPagesGet();
  if (page >= q) {
    mode = DATA_MODE_IMAGE;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pBlankPage;
    return;
  }
  const uint32_t sequence = page + static_cast<uint32_t>(k) * q;
  dbgprintf("map blk = %d, dwSequence = %d\n", static_cast<int>(block), static_cast<int>(sequence));
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = MapPageBuild(s, page, sequence);
}
