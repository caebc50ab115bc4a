#include "bbm/rba/BBMgr_Mixed_QP4417.h"

#include <cstdio>
#include <cstring>

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/rba/NrRelocationTable.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "BBM Mixed QP4417";
const char _BBFileName[] = "..\\BBMgr_Mixed_QP4417.cpp";
const uint32_t _BBUniqueID = 0x11F;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Mixed_QP4417::Construct;

using Parts = Qp4417Partitions;

const char kSfSpareArea[] = "Spare area";
const char kSfByteSwap[] = "ECC Byte Swap Enable";
const char kSfForceFill[] = "MON: Force filling FF to reserved bad block tables";
const char kSfReserveEnd[] = "MON: Next Block of Reserved Area";
const char kSfHeaderVersion[] = "bootHeaderVersion";
const char kSfStartBootAddr[] = "StartBootAddr";

constexpr uint32_t kSpareBytes = 64;
constexpr uint32_t kMainBytes = 2048;
constexpr uint32_t kBootBlocks = 3;  // blocks 1 .. 3

// Words 8 to 19 of the boot descriptor by header version.
const uint32_t kDescriptorTail[3][12] = {
    {0x0104886C, 0x00000700, 0x00800000, 0x00000080, 0x12923252, 0x000A0006, 0x1F20011F, 0x02F25F13, 0x0000C621,
     0x00000759, 0x10912A0A, 0x00090005},
    {0x0104886C, 0x00000700, 0x00800000, 0x00000080, 0x12923252, 0x000A0006, 0x1F300016, 0x03F27F13, 0x0001C621,
     0x000007DF, 0x10912A0A, 0x00090005},
    {0x01080840, 0x00000200, 0x00800000, 0x00000080, 0x12923252, 0x000A0006, 0x1F200119, 0x02F24F22, 0x0000C621,
     0x00000759, 0x0A492189, 0x00070004},
};
}  // namespace

bool BBMgr_Mixed_QP4417::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Mixed_QP4417::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Mixed_QP4417>(p); }

BBMgr_Mixed_QP4417::BBMgr_Mixed_QP4417(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                       uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                       FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                       uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                       uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_parts(flashapi_p),
      m_dwReservedBlks(16),
      m_dwReserveEnd(dev_blocks),
      m_dwBootHeaderVersion(0),
      m_dwStartBootAddr(0),
      m_dwRawStartBlk(0),
      m_startRaw{},
      m_endRaw{},
      m_dwArmDspChecksum{},
      m_dwBlockMap{},
      m_pDescPage{},
      m_pSystemPage{} {}

BBMgr_Mixed_QP4417::~BBMgr_Mixed_QP4417() {
  if (!m_flashapi_p) return;
  for (uint32_t* p : m_dwBlockMap)
    if (p) m_flashapi_p->MemFree(p);
  for (uint8_t* p : m_pDescPage)
    if (p) m_flashapi_p->MemFree(p);
  for (uint8_t* p : m_pSystemPage)
    if (p) m_flashapi_p->MemFree(p);
}

void BBMgr_Mixed_QP4417::Initialize() {
  BadBlockMgr::Initialize();
  m_parts.Read(m_dev_blocks, m_mainarea_sz_bytes, m_pages_per_blk);
  m_dwRawStartBlk = m_parts.Get(Parts::KIND_RAW, 0).dwStartBlk;
  // The system page's records reach to the last word of a 2048-byte main area.
  if (m_spare_sz * m_dev_word_size != kSpareBytes || m_mainarea_sz_bytes != kMainBytes) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Only Large page devices supportted by this BBM now");
    return;
  }
  m_dwReservedBlks = NrRelocationTable::ReservedCountRead(m_flashapi_p, NrRelocationTable::MON_RESERVE, m_dev_blocks,
                                                          m_mainarea_sz_bytes, __FILE__, __LINE__);
  uint32_t value = 0;
  // Read as the family reads them; nothing here depends on them.
  if (m_flashapi_p->SFValueGet(kSfSpareArea, &value) && value != 0) dbgprintf("Need to Update ECC field\n");
  m_flashapi_p->SFValueGet(kSfByteSwap, &value);
  m_flashapi_p->SFValueGet(kSfForceFill, &value);
  m_flashapi_p->SFValueGet(kSfHeaderVersion, &m_dwBootHeaderVersion);
  m_flashapi_p->SFValueGet(kSfStartBootAddr, &m_dwStartBootAddr);
  for (uint32_t i = 0; i < m_parts.CountGet(Parts::KIND_ARMDSP); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "ARMDSP Checksum %u ", i);
    SFValueGetPrivate(name, &m_dwArmDspChecksum[i], __LINE__, __FILE__);
  }
  m_flashapi_p->SFValueGet(kSfReserveEnd, &m_dwReserveEnd);

  for (uint32_t b = m_dev_blocks - m_dwReservedBlks; b < m_dev_blocks; ++b)
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 0);
  m_flashapi_p->RangeUnitCommit();

  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_dwBlockMap[s]) m_dwBlockMap[s] = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(4 * m_dev_blocks));
    if (!m_pSystemPage[s]) m_pSystemPage[s] = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
    if (!m_dwBlockMap[s] || !m_pSystemPage[s]) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No Enough memory allocated\n");
      return;
    }
    for (uint32_t b = 0; b < m_dev_blocks; ++b) m_dwBlockMap[s][b] = b;
    std::memset(m_pSystemPage[s], 0xFF, m_page_sz_bytes);
  }
  for (uint8_t*& p : m_pDescPage) {
    if (!p) p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
    if (!p) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No Enough memory allocated\n");
      return;
    }
    std::memset(p, 0xFF, m_page_sz_bytes);
  }
}

uint32_t BBMgr_Mixed_QP4417::NumBlocksProgGet() {
  const uint32_t usable = m_dev_blocks - m_dwReservedBlks;
  return m_img_blocks < usable ? m_img_blocks : usable;
}

uint32_t BBMgr_Mixed_QP4417::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_Mixed_QP4417::BBMDisturbBlankCheck() { return 1; }

uint32_t BBMgr_Mixed_QP4417::BlockMapGet(int s, uint32_t logical) const {
  return m_dwBlockMap[s] && logical < m_dev_blocks ? m_dwBlockMap[s][logical] : logical;
}

uint32_t BBMgr_Mixed_QP4417::PhysicalGet(int s, uint32_t logical) const {
  const uint32_t p = BlockMapGet(s, logical);
  return p == NOT_WRITTEN ? logical : p;
}

int BBMgr_Mixed_QP4417::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = PhysicalGet(s, logical);
  return 0;
}

int BBMgr_Mixed_QP4417::BadBlocksReadNotify() {
  int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? m_num_bad_listed[s] : 0;
    char text[100];
    text[0] = '\0';
    if (n > m_dwReservedBlks) {
      std::snprintf(text, sizeof text, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                    static_cast<int>(n), static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)),
                    static_cast<int>(m_dwReservedBlks));
    } else if (n >= kBootBlocks && list[0].bad_blk == 1 && list[1].bad_blk == 2 && list[2].bad_blk == 3) {
      std::snprintf(text, sizeof text, "All three bootloader block are bad. Bad device \n");
    }
    if (text[0]) {
      m_flashapi_p->EvtLogPost(text);
      if (m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1) == 0) result = 1;
    }
    if (m_pSystemPage[s]) std::memset(m_pSystemPage[s], 0xFF, m_page_sz_bytes);
  }
  if (result != 0) return result;
  MapBlocks();
  DescriptorsBuild();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) SystemPageBuild(s);
  return 0;
}

void BBMgr_Mixed_QP4417::RegionMap(int s, const Qp4417Partitions::Partition& p, uint32_t blocks, const char* error) {
  const uint32_t f = p.dwStartBlk;
  for (uint32_t j = f; j < f + blocks; ++j) {
    const uint64_t phys = SkipWalk(s, j, f);
    m_dwBlockMap[s][j] = phys < m_dev_blocks ? static_cast<uint32_t>(phys) : NOT_WRITTEN;
  }
  // The block after the data must still lie inside the region.
  const uint64_t endPhys = p.qwEndBlk < f + blocks ? SkipWalk(s, static_cast<uint32_t>(p.qwEndBlk), f) : p.qwEndBlk;
  if (endPhys >= static_cast<uint64_t>(f) + blocks) {
    dbgprintf("m_dwRSCEndBlk[%d] = %d, m_dwBlockMap[socket] = %d\n", 0, static_cast<int>(p.qwEndBlk),
              static_cast<int>(endPhys));
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, error);
  }
}

void BBMgr_Mixed_QP4417::MapBlocks() {
  // The RAW window must end below the first RSC partition, or on the device
  // when there is none.
  const uint32_t rawLimit =
      m_parts.CountGet(Parts::KIND_RSC) ? m_parts.Get(Parts::KIND_RSC, 0).dwStartBlk : m_dev_blocks;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_dwBlockMap[s];
    if (!map) continue;
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = b;
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? m_num_bad_listed[s] : 0;
    for (uint32_t i = 0; i < n; ++i)
      if (list[i].bad_blk <= kBootBlocks) map[list[i].bad_blk] = NOT_WRITTEN;
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, 0, 1);

    // The RAW window moves behind every bad block inside it.
    uint32_t start = m_dwRawStartBlk;
    uint32_t end = start + 2;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t b = list[i].bad_blk;
      if (start <= b && b <= end) {
        start = b + 1;
        end = b + 3;
      }
    }
    if (end >= rawLimit) {
      dbgprintf("m_endRaw[socket]=%d,m_dwRSCStartBlk[0]=%d", static_cast<int>(end), static_cast<int>(rawLimit));
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Too many bad blocks in RAW Persitence Partition\n");
      return;
    }
    m_startRaw[s] = start;
    m_endRaw[s] = end;
    const uint32_t rawLast = m_dwRawStartBlk + Parts::RAW_WINDOW_BLOCKS - 1;
    for (uint32_t k = 0; k < Parts::RAW_WINDOW_BLOCKS; ++k) map[m_dwRawStartBlk + k] = start + k;
    // The window's first block is programmed as the logical block that maps
    // to it. A window moved by one or two blocks also selects its start, a
    // RAW block too; one moved further starts on a block that is no RAW
    // block, whose own number would program its own data over the window.
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, m_dwRawStartBlk, 1);
    if (start <= rawLast) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, start, 1);

    for (uint32_t i = 0; i < m_parts.CountGet(Parts::KIND_RSC); ++i) {
      const Parts::Partition& p = m_parts.Get(Parts::KIND_RSC, i);
      if (p.dwStartBlk >= m_dev_blocks) {
        dbgprintf("Not Flash RSC data!!!!\n");
        continue;
      }
      RegionMap(s, p, Parts::RSC_REGION_BLOCKS, "Too many bad blocks in RSC Partition\n");
    }
    for (uint32_t i = 0; i < m_parts.CountGet(Parts::KIND_ARMDSP); ++i) {
      const Parts::Partition& p = m_parts.Get(Parts::KIND_ARMDSP, i);
      if (p.dwStartBlk >= m_dev_blocks) continue;
      char text[64];
      std::snprintf(text, sizeof text, "Too many bad blocks in ARM DSP instance %u Partition\n", i);
      RegionMap(s, p, Parts::ARMDSP_REGION_BLOCKS, text);
    }
    RawWindowFreeCheck(s);
  }
  m_flashapi_p->RangeUnitCommit();
}

void BBMgr_Mixed_QP4417::RawWindowFreeCheck(int s) {
  const uint32_t rawNext = m_dwRawStartBlk + Parts::RAW_WINDOW_BLOCKS;
  const uint32_t first = m_startRaw[s] > rawNext ? m_startRaw[s] : rawNext;
  const uint32_t last = m_endRaw[s];
  if (first > last) return;
  // Every map sends a block to itself or further up, so only blocks up to
  // the window's end can land in it.
  const uint32_t progBlocks = NumBlocksProgGet();
  for (uint32_t b = 0; b <= last && b < progBlocks; ++b) {
    if (b >= m_dwRawStartBlk && b < rawNext) continue;
    const uint32_t phys = m_dwBlockMap[s][b];
    if (phys == NOT_WRITTEN || phys < first || phys > last || !m_flashapi_p->RangeUnitSelected(RANGE_PROGRAM, b))
      continue;
    dbgprintf("m_endRaw[socket]=%d, block %d programmed to %d\n", static_cast<int>(last), static_cast<int>(b),
              static_cast<int>(phys));
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Too many bad blocks in RAW Persitence Partition\n");
    return;
  }
}

void BBMgr_Mixed_QP4417::DescriptorsBuild() {
  if (m_dwBootHeaderVersion > 2) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Not valid bootloader header version \n");
    return;
  }
  for (uint32_t k = 0; k < m_parts.CountGet(Parts::KIND_BOOT); ++k) {
    uint8_t* d = m_pDescPage[k];
    if (!d) continue;
    const Parts::Partition& p = m_parts.Get(Parts::KIND_BOOT, k);
    std::memset(d, 0xFF, m_page_sz_bytes);
    std::memset(d, 0x00, 4 * DESCRIPTOR_WORDS);
    const uint32_t head[8] = {0xA1ACED00, m_dwStartBootAddr, p.dwPages,  p.dwStartBlk,
                              1,          0x40900000,        0x12345678, 0xA1ACEDEF};
    for (uint32_t w = 0; w < 8; ++w) StoreLE32(d + 4 * w, head[w]);
    for (uint32_t w = 0; w < 12; ++w) StoreLE32(d + 4 * (8 + w), kDescriptorTail[m_dwBootHeaderVersion][w]);
  }
}

void BBMgr_Mixed_QP4417::SystemPageBuild(int s) {
  uint8_t* sp = m_pSystemPage[s];
  if (!sp) return;
  auto put = [&](uint32_t at, uint32_t v) { StoreLE32(sp + at, v); };
  const uint32_t armCount = m_parts.CountGet(Parts::KIND_ARMDSP);
  put(400, m_startRaw[s]);
  put(404, m_endRaw[s]);
  // Without an ARM DSP instance there is no end of the last one to give.
  if (armCount) put(408, m_parts.Get(Parts::KIND_ARMDSP, armCount - 1).dwStartBlk + Parts::ARMDSP_REGION_BLOCKS);
  put(412, m_dev_blocks - 1);
  const uint32_t rscCount = m_parts.CountGet(Parts::KIND_RSC);
  put(416, rscCount);
  for (uint32_t i = 0; i < rscCount; ++i) {
    const Parts::Partition& r = m_parts.Get(Parts::KIND_RSC, i);
    const Parts::Partition& info = m_parts.Get(Parts::KIND_RSC_INFO, i);
    const uint32_t at = 420 + 32 * i;
    const uint32_t words[8] = {r.dwAttribute & 0xFFFFFFu,    info.dwStartBlk, info.dwStartPage, info.dwSizeByte,
                               PhysicalGet(s, r.dwStartBlk), r.dwStartPage,   r.dwPages,        r.dwSizeByte};
    for (uint32_t w = 0; w < 8; ++w) put(at + 4 * w, words[w]);
  }
  for (uint32_t i = 0; i < armCount; ++i) {
    const Parts::Partition& a = m_parts.Get(Parts::KIND_ARMDSP, i);
    const Parts::Partition& c = m_parts.Get(Parts::KIND_COMPANION, i);
    const uint32_t arm[4] = {PhysicalGet(s, a.dwStartBlk), a.dwPages, a.dwSizeByte, m_dwArmDspChecksum[i]};
    for (uint32_t w = 0; w < 4; ++w) put(200 * i + 4 * w, arm[w]);
    const uint32_t comp[6] = {PhysicalGet(s, c.dwStartBlk), 0, c.dwPages, c.dwSizeByte, 1, 1};
    for (uint32_t w = 0; w < 6; ++w) put(200 * i + 100 + 4 * w, comp[w]);
  }
  if (!armCount) return;
  sp[2044] = 0x34;
  sp[2045] = 0x12;
  sp[2046] = 0x55;
  sp[2047] = 0xAA;
}

void BBMgr_Mixed_QP4417::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                     ImagePageInfo& window) {
  if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return;
  }
  mode = DATA_MODE_IMAGE;
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  auto none = [&]() {
    mode = DATA_MODE_IMAGE;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
  };
  auto system = [&]() {
    mode = DATA_MODE_SCHEME;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pSystemPage[s];
  };
  if (block == 0) {
    if (page == m_pages_per_blk - 1)
      system();
    else
      none();
    return;
  }
  if (block <= kBootBlocks) {
    const uint32_t copy = block - 1;
    // A boot block without its copy has no descriptor: page 0 goes nowhere.
    const bool described = copy < m_parts.CountGet(Parts::KIND_BOOT);
    uint8_t* image = data[0];
    mode = DATA_MODE_SCHEME;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (BlockMapGet(s, block) == NOT_WRITTEN)
        data[s] = nullptr;
      else if (page == 0)
        data[s] = described ? m_pDescPage[copy] : nullptr;
      else
        data[s] = image ? image - m_page_sz_bytes : nullptr;
    }
    return;
  }
  if (block == m_dwRawStartBlk) {
    if (page == 0)
      system();
    else
      none();
  }
}

void BBMgr_Mixed_QP4417::PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) {
  DATA_MODE_E mode = DATA_MODE_IMAGE;
  uint8_t* pages[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  BadBlockMgr::PageDataGet(block, page, mode, pages, window);
  data = pages[0];
}
