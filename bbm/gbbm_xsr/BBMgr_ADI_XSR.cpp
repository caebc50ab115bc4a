#include "bbm/gbbm_xsr/BBMgr_ADI_XSR.h"

#include <cstdio>
#include <cstring>

#include "bbm/ecc/Hamming3ByteXsr512.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "XSR with ADI solution";
const char _BBFileName[] = "..\\BBMgr_ADI_XSR.cpp";
const uint32_t _BBUniqueID = 0xAC;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_ADI_XSR::Construct;

const char* const kBootCodeStr = "BootCode SizeBlock";
const uint8_t kMapHeader[4] = {0xFE, 0xFC, 0x01, 0x00};
}  // namespace

bool BBMgr_ADI_XSR::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_ADI_XSR::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_ADI_XSR>(p); }

BBMgr_ADI_XSR::BBMgr_ADI_XSR(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                             uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                             uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                             uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_GbbmV22Line(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                        dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                        bb_mark_offset),
      m_dwBootLoaderBlks(0),
      m_pEmptyMapPage(nullptr) {
  m_bLargeSpareEcc = false;
  m_bPost511 = false;
  m_dwPartTableVersion = 0x00010000;
  m_UnlockedAreaStartBlk = 0;
}

BBMgr_ADI_XSR::~BBMgr_ADI_XSR() {
  dbgprintf("BBMgr_ADI_XSR: dtor\n");
  if (m_flashapi_p && m_pEmptyMapPage) m_flashapi_p->MemFree(m_pEmptyMapPage);
}

void BBMgr_ADI_XSR::InitializePartInfo() {
  m_partition_num = m_part.OpenListRead(m_flashapi_p);
  dbgprintf("m_partition_num = %d\n", static_cast<int>(m_partition_num));
}

void BBMgr_ADI_XSR::BuffersPlace() {
  BBMgr_GbbmV22Line::BuffersPlace();
  if (!m_pEmptyMapPage) m_pEmptyMapPage = BufferTake();
}

uint8_t* BBMgr_ADI_XSR::PageBufferGet(int s, uint8_t kind) {
  if (kind == PAGE_EMPTY_MAP) return nullptr;  // not one per socket
  return BBMgr_GbbmV22Line::PageBufferGet(s, kind);
}

void BBMgr_ADI_XSR::Initialize() {
  if (!m_flashapi_p) return;
  dbgprintf("BBMgr_ADI_XSR::Initialize\n");
  InitializePartInfo();
  AreaInitialize();
  ControlRoomCheck();
  BuffersPlace();

  SFValueGetPrivate(m_spec_func_RBA_start, &m_usRBAStartNo, __LINE__, __FILE__);
  SFValueGetPrivate(m_spec_func_RBA_size, &m_usRBABlkAmount, __LINE__, __FILE__);
  SFValueGetPrivate(kBootCodeStr, &m_dwBootLoaderBlks, __LINE__, __FILE__);
  char text[100];
  std::snprintf(text, sizeof text, "m_usRBAStartNo=%d, m_usRBABlkAmount=%d m_dwBootLoaderBlks = %d",
                static_cast<int>(m_usRBAStartNo), static_cast<int>(m_usRBABlkAmount),
                static_cast<int>(m_dwBootLoaderBlks));
  m_flashapi_p->EvtLogPost(text);
  std::snprintf(text, sizeof text, "m_UnlockedAreaStartBlk=%d", static_cast<int>(m_UnlockedAreaStartBlk));
  m_flashapi_p->EvtLogPost(text);

  const uint64_t rba_end = static_cast<uint64_t>(m_usRBAStartNo) + m_usRBABlkAmount;
  const char* fault = nullptr;
  if (m_img_blocks > m_dev_blocks)
    fault = "Image blks exceed device blks";
  else if (rba_end > m_dev_blocks)
    fault = "RBA area exceeds device size.";
  else if (rba_end != m_img_blocks)
    // The control blocks are numbered from L = image blocks - RBA count and
    // translated from the RBA start: the two must be one block.
    fault = "RBA area is not at the end of the device";
  else if (m_UnlockedAreaStartBlk < BOOT_BLOCKS)
    fault = "Start of second partition is below UBA start";
  else if (m_UnlockedAreaStartBlk >= m_usRBAStartNo)
    fault = "Start of second partition overlaps with RBA area";
  else if (m_dwBootLoaderBlks >= BOOT_BLOCKS)
    fault = "bootloader block size overlaps with XSR area";
  if (fault) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, fault);
    return;
  }
  m_dwLogicalBlks = m_usRBAStartNo;

  for (uint32_t b = m_dwBootLoaderBlks; b < BOOT_BLOCKS; ++b) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 0);
  for (uint32_t b = m_usRBAStartNo; b < m_dev_blocks; ++b)
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, b < m_usRBAStartNo + CTRL_BLOCKS ? 1 : 0);
  m_flashapi_p->RangeUnitCommit();
}

int BBMgr_ADI_XSR::GetECC(const uint8_t* data, uint8_t* ecc) {
  Hamming3ByteXsr512(data, m_dev_word_size != 1, ecc);
  return 0;
}

BBMgr_GbbmLine::GBBM_SIDE_E BBMgr_ADI_XSR::ReplacementSideGet(uint32_t block) const {
  if (block < BOOT_BLOCKS) return SIDE_NONE;  // skip-mapped
  return BBMgr_GbbmLine::ReplacementSideGet(block);
}

int BBMgr_ADI_XSR::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (logical > NumBlocksProgGet()) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return 0;
  }
  if (logical < BOOT_BLOCKS) {
    // The (logical + 1)-th good block from block 0, block 0 counted good.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      const BadBlkTable* t = m_bad_blk_tbl[s];
      uint32_t p = logical, low = 0, count = 0;
      do {
        count = 0;
        for (uint32_t i = 0; t && i < m_num_bad_listed[s]; ++i)
          if (t[i].bad_blk != 0 && low <= t[i].bad_blk && t[i].bad_blk <= p) ++count;
        low = p + 1;
        p += count;
      } while (count);
      phys[s] = p;
    }
    return 0;
  }
  if (m_usRBAStartNo <= logical && logical <= m_dev_blocks) {
    const uint32_t k = logical - m_usRBAStartNo;
    if (k >= CTRL_BLOCKS) {
      ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
      return 0;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = ControlBlkGet(s, k);
    return 0;
  }
  if (logical >= m_dev_blocks) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "effective block number exceeds device size");
    return 0;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = ListedReplacementGet(s, logical);
  return 0;
}

int BBMgr_ADI_XSR::BadBlocksReadNotify() {
  dbgprintf("BBMgr_ADI_XSR::Initialize\n");
  const int checked = BadBlockMgr::BadBlocksReadNotify();
  if (checked) return checked;
  int result = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t boot_bad = 0;
    for (uint32_t i = 0; i < m_num_bad_listed[s]; ++i)
      if (m_bad_blk_tbl[s][i].bad_blk < BOOT_BLOCKS) ++boot_bad;
    if (boot_bad <= BOOT_BLOCKS - m_dwBootLoaderBlks) continue;
    char text[120];
    std::snprintf(text, sizeof text,
                  "There are too many bad blocks in BootLoader Area on the device need:%d blocks of padding on DUT%d \n",
                  2, static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
    if (SocketRefuse(s, text)) result = 1;
  }
  if (result) return result;
  return static_cast<int>(PCBBufferGenerate());
}

uint32_t BBMgr_ADI_XSR::PCBBufferGenerate() {
  const uint32_t result = BBMgr_GbbmV22Line::PCBBufferGenerate();
  std::memset(m_pEmptyMapPage, 0xFF, m_dwPageBytes);
  std::memcpy(m_pEmptyMapPage, kMapHeader, sizeof kMapHeader);
  SpareAreaFill(m_pEmptyMapPage, PAGE_EMPTY_MAP);
  if (m_dev_word_size == 2 && m_flashapi_p->ByteLaneGet(8) == 0)
    BBMgr_SwapEndian(m_pEmptyMapPage, m_dwPageBytes, nullptr, 16);
  return result;
}

void BBMgr_ADI_XSR::SetSpareAreaValuesLargeDW(uint8_t* page, uint8_t* spare, uint8_t kind) {
  BBMgr_GbbmV22Line::SetSpareAreaValuesLargeDW(page, spare, kind);
  if (m_spare_sz_bytes >= 11) GetECC(page, spare + 8);
}

uint8_t* BBMgr_ADI_XSR::LargePcbPageCompose(int s, uint32_t k, uint32_t page) {
  if (k == CTRL_UPCB)
    return PairCompose(s, page == 0 ? m_pUPCBPage[s] : m_pUMapPage[s], page == 0 ? m_pBlankPage : m_pEmptyMapPage);
  return PairCompose(s, page == 0 ? m_pLPCBPage[s] : m_pLMapPage[s],
                     page == 0 ? m_pPartTablePage[s] : m_pEmptyMapPage);
}
