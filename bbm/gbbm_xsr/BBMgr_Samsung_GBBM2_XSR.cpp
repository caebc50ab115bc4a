#include "bbm/gbbm_xsr/BBMgr_Samsung_GBBM2_XSR.h"

#include <cstring>

#include "bbm/ecc/Hamming3ByteXsr512.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Samsung GBBM2 XSR";
const char _BBFileName[] = "..\\BBMgr_Samsung_GBBM2_XSR.cpp";
const uint32_t _BBUniqueID = 0x106;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Samsung_GBBM2_XSR::Construct;

const uint8_t kLockedMapHeader[4] = {0xFE, 0xFC, 0x00, 0x00};
const uint8_t kUnlockedMapHeader[4] = {0xFE, 0xFC, 0x01, 0x00};
const char kSignature[8] = {'P', 'A', 'R', 'T', 'I', 0, 0, 0};
constexpr uint32_t kEccAt = 8;  // bytes 8..10 of a spare slot
}  // namespace

bool BBMgr_Samsung_GBBM2_XSR::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Samsung_GBBM2_XSR::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_Samsung_GBBM2_XSR>(p);
}

BBMgr_Samsung_GBBM2_XSR::BBMgr_Samsung_GBBM2_XSR(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                                 uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                                 FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                                 uint32_t die_avail_start, uint32_t die_img_start,
                                                 uint32_t die_avail_end, uint32_t die_img_end,
                                                 uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Gbbm2Line(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                      dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                      bb_mark_offset),
      m_ucDevWordBits(dev_word_bits),
      m_partition_num(0),
      m_pPartTablePage{},
      m_pMarkedBlankPage(nullptr),
      m_pEmptyMapPage{} {
  dbgprintf("BBMgr_Samsung_GBBM2_XSR::ctor\n");
}

BBMgr_Samsung_GBBM2_XSR::~BBMgr_Samsung_GBBM2_XSR() {
  dbgprintf("BBMgr_Samsung_GBBM2_XSR: dtor\n");
  if (!m_flashapi_p) return;
  for (uint8_t* p : m_pPartTablePage)
    if (p) m_flashapi_p->MemFree(p);
  for (uint8_t* p : {m_pMarkedBlankPage, m_pEmptyMapPage[0], m_pEmptyMapPage[1]})
    if (p) m_flashapi_p->MemFree(p);
  m_part.TableFree(m_flashapi_p);
}

void BBMgr_Samsung_GBBM2_XSR::InitializePartInfo() {
  const uint32_t read = m_part.OpenListRead(m_flashapi_p);
  for (uint32_t i = 0; i < read; ++i)
    dbgprintf("m_Partition = %d, m_dwDevicePartitionID = %4X, m_dwDevicePartitionAttribute = %4X, "
              "m_dwDevicePartitionStart = %4X, m_dwDevicePartitionLength = %4X, \n",
              static_cast<int>(i), m_part.IdGet(i), m_part.AttributeGet(i), m_part.StartGet(i), m_part.LengthGet(i));
  m_partition_num = m_part.NonZeroStartRuleGet(read);
  dbgprintf("m_partition_num = %d\n", static_cast<int>(m_partition_num));
}

void BBMgr_Samsung_GBBM2_XSR::Initialize() {
  if (!m_flashapi_p) return;
  dbgprintf("OK1\n");
  InitializePartInfo();
  dbgprintf("OK1\n");
  AreaInitialize();
  PageBuffersAlloc();
  for (uint8_t*& p : m_pPartTablePage)
    if (!p) p = BufferTake();
  for (uint8_t** p : {&m_pMarkedBlankPage, &m_pEmptyMapPage[0], &m_pEmptyMapPage[1]})
    if (!*p) *p = BufferTake();
  if (!m_part.TableAlloc(m_flashapi_p)) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the partition table");
    return;
  }
  AreaParamsCheck(false);
  for (uint32_t n = NumBlocksReadGet(); n < NumBlocksProgGet(); ++n) {
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, n, 1);
    m_flashapi_p->RangeUnitSelect(RANGE_ERASE, n, 1);
  }
  m_flashapi_p->RangeUnitCommit();
}

uint8_t* BBMgr_Samsung_GBBM2_XSR::PageBufferGet(int s, uint8_t kind) {
  if (kind == PAGE_PART_TABLE) return m_pPartTablePage[s];
  return BBMgr_Gbbm2Line::PageBufferGet(s, kind);
}

const uint8_t* BBMgr_Samsung_GBBM2_XSR::LockedMapHeaderGet() const { return kLockedMapHeader; }

uint32_t BBMgr_Samsung_GBBM2_XSR::PCBBufferGenerate() {
  m_part.TableBuild(*this, m_partition_num, true, m_pages_per_blk * m_mainarea_sz_bytes);
  const uint32_t result = BBMgr_Gbbm2Line::PCBBufferGenerate();
  // The pages the composites take beside the socket's own: the marked blank
  // page and each map page's header alone, with the map pages' spare bytes.
  std::memset(m_pMarkedBlankPage, 0xFF, m_dwPageBytes);
  const uint8_t mark[4] = {0x01, 0xF8, 0x00, 0x00};
  std::memcpy(m_pMarkedBlankPage + 4, mark, sizeof mark);
  if (m_spare_sz_bytes > 4) m_pMarkedBlankPage[m_mainarea_sz_bytes + 4] = 0xFE;
  for (uint32_t locked = 0; locked < 2; ++locked) {
    uint8_t* e = m_pEmptyMapPage[locked];
    std::memset(e, 0xFF, m_dwPageBytes);
    std::memcpy(e, locked ? kLockedMapHeader : kUnlockedMapHeader, 4);
    SpareAreaFill(e, locked ? PAGE_LMAP : PAGE_UMAP);
    // The header as its map page stores it.
    if (m_dev_word_size == 2 && m_flashapi_p->ByteLaneGet(8) == 0) BBMgr_SwapEndian(e, m_dwPageBytes, nullptr, 16);
  }
  return result;
}

void BBMgr_Samsung_GBBM2_XSR::PagesClear(int s) {
  BBMgr_Gbbm2Line::PagesClear(s);
  std::memset(m_pPartTablePage[s], 0x00, m_mainarea_sz_bytes);
  std::memset(m_pPartTablePage[s] + m_mainarea_sz_bytes, 0xFF, m_spare_sz_bytes);
}

void BBMgr_Samsung_GBBM2_XSR::PageBuild(int s, uint8_t kind, uint8_t* page) {
  if (kind == PAGE_PART_TABLE) {
    m_part.PageWrite(page, m_mainarea_sz_bytes, kSignature, XsrPartitionTable::DEFAULT_VERSION, 0x00);
    return;
  }
  BBMgr_Gbbm2Line::PageBuild(s, kind, page);
}

void BBMgr_Samsung_GBBM2_XSR::SpareAreaFill(uint8_t* page, uint8_t kind) {
  if (m_page_size == 512 && m_ucDevWordBits == 16) {
    SmallSpare16Put(page + m_mainarea_sz_bytes);
    return;
  }
  BBMgr_Gbbm2Line::SpareAreaFill(page, kind);
}

void BBMgr_Samsung_GBBM2_XSR::SmallPagesGet(uint32_t k, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                            ImagePageInfo& window) {
  if (m_ucDevWordBits != 16) {
    // As the GBBM2 layout, with the partition table on pages 2 and 3.
    if (k == PCB_LPCB && (page == 2 || page == 3)) {
      mode = DATA_MODE_SCHEME;
      for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pPartTablePage[s];
      return;
    }
    BBMgr_Gbbm2Line::SmallPagesGet(k, page, mode, data, window);
    return;
  }
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint8_t* kind = nullptr;
    if (k == PCB_FIRST_UPCB)
      kind = page == 0 ? m_pUPCBPage[s] : page == 2 || page == 3 ? m_pUMapPage[s] : nullptr;
    else if (k == PCB_LPCB)
      kind = page == 0 ? m_pLPCBPage[s] : page == 1 ? m_pPartTablePage[s] : page < 4 ? m_pLMapPage[s] : nullptr;
    data[s] = kind ? SmallPage16Compose(s, kind) : m_pBlankPage;
  }
}

void BBMgr_Samsung_GBBM2_XSR::CompositeEccPut(uint8_t* page) {
  uint8_t* spare = page + COMPOSED_MAIN_BYTES;
  for (uint32_t k = 0; k < 4; ++k) {
    uint8_t copy[SECTOR_BYTES];
    std::memcpy(copy, page + k * SECTOR_BYTES, SECTOR_BYTES);
    BBMgr_SwapEndian(copy, SECTOR_BYTES, nullptr, 16);
    BBMgr_SwapEndian(copy, SECTOR_BYTES, nullptr, 32);
    uint8_t* slot = spare + k * SPARE_SLOT_BYTES;
    ECC_GenM(slot + kEccAt, copy, 16);
    BBMgr_SwapEndian(slot + kEccAt, 4, nullptr, 16);
  }
}

void BBMgr_Samsung_GBBM2_XSR::LargePagesGet(uint32_t k, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                            ImagePageInfo&) {
  // Only 1024 main words (a 16-bit bus) have the composite layout.
  if (m_page_size != 1024) {
    ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, "Under development.");
    return;
  }
  ComposedLayoutCheck();
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    // A plain blank page keeps its slots: the code of an erased sector is FF.
    if (k == PCB_SECOND_UPCB || page >= 2) {
      data[s] = m_pBlankPage;
      continue;
    }
    const bool locked = k == PCB_LPCB;
    const uint8_t* x =
        page == 0 ? (locked ? m_pLPCBPage[s] : m_pUPCBPage[s]) : locked ? m_pLMapPage[s] : m_pUMapPage[s];
    const uint8_t* y = page == 0 ? (locked ? m_pPartTablePage[s] : m_pMarkedBlankPage) : m_pEmptyMapPage[locked];
    uint8_t* dst = PairCompose(s, x, y);
    CompositeEccPut(dst);
    data[s] = dst;
  }
}
