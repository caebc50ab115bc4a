#include "bbm/qmp/BBMgr_Skip_ECC_BL.h"

#include <cstring>

#include "bbm/ecc/Hamming256SmartMedia.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip ECC BL";
const char _BBFileName[] = "..\\BBMgr_Skip_ECC_BL.cpp";
const uint32_t _BBUniqueID = 0x105;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_ECC_BL::Construct;

constexpr uint32_t kBootPageSlack = 100;
const char kNoMemoryText[] = "No enough memory for the partition block maps";
}  // namespace

bool BBMgr_Skip_ECC_BL::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_ECC_BL::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Skip_ECC_BL>(p); }

BBMgr_Skip_ECC_BL::BBMgr_Skip_ECC_BL(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                     uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                     FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                     uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                     uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_QmpSkipPattern(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                           dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                           bb_mark_offset),
      m_boot_map{nullptr, nullptr, nullptr, nullptr},
      m_boot_page{nullptr, nullptr, nullptr, nullptr} {}

BBMgr_Skip_ECC_BL::~BBMgr_Skip_ECC_BL() {
  dbgprintf("BBMgr_Skip_ECC_BL: dtor\n");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_flashapi_p && m_boot_map[s]) m_flashapi_p->MemFree(m_boot_map[s]);
    if (m_flashapi_p && m_boot_page[s]) m_flashapi_p->MemFree(m_boot_page[s]);
    m_boot_map[s] = m_boot_page[s] = nullptr;
  }
}

void BBMgr_Skip_ECC_BL::Initialize() {
  BBMgr_QmpSkipPattern::Initialize();
  if (!m_flashapi_p) return;
  // The boot page holds eight 256-byte sectors of one byte per word: any
  // other page would be read past its end or coded wrongly.
  if (m_dev_word_size != 1 || m_mainarea_sz_bytes != BOOT_MAIN_BYTES || m_spare_sz_bytes < 4 * 8) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Page Size is not supported");
    return;
  }
  const uint32_t pageBytes = m_page_size_bytes + kBootPageSlack;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_boot_map[s]) {
      m_boot_map[s] = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(BOOT_MAP_BYTES));
      if (m_boot_map[s]) std::memset(m_boot_map[s], 0xFF, BOOT_MAP_BYTES);
    }
    if (!m_boot_page[s]) {
      m_boot_page[s] = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(pageBytes));
      if (m_boot_page[s]) std::memset(m_boot_page[s], 0xFF, pageBytes);
    }
    if (!m_boot_map[s] || !m_boot_page[s]) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
      return;
    }
  }
}

int BBMgr_Skip_ECC_BL::BadBlocksReadNotify() {
  const int result = BBMgr_QmpSkipPattern::BadBlocksReadNotify();
  if (result == 0) BootMapsFill();
  return result;
}

void BBMgr_Skip_ECC_BL::BootMapsFill() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_boot_map[s] || !m_dwBlockMap[s]) continue;
    for (uint32_t i = 0; i + 1 < BOOT_MAP_BYTES; ++i) {
      const uint32_t logical = i + 1;
      const uint32_t phys = logical < m_dev_blocks ? m_dwBlockMap[s][logical] : 0xFFFFFFFFu;
      m_boot_map[s][i] = static_cast<uint8_t>(phys & 0xFF);
    }
  }
}

void BBMgr_Skip_ECC_BL::BootPageBuild(int s, const uint8_t* main) {
  uint8_t* page = m_boot_page[s];
  std::memset(page, 0xFF, m_page_size_bytes);
  std::memcpy(page, main, BOOT_MAIN_BYTES);
  std::memcpy(page + BOOT_MAP_OFFSET, m_boot_map[s], BOOT_MAP_PLACED);
  uint8_t* spare = page + BOOT_MAIN_BYTES;
  for (uint32_t k = 0; k < BOOT_MAIN_BYTES / ECC_SECTOR_BYTES; ++k) {
    uint8_t e1 = 0, e2 = 0, e3 = 0;
    SmartMediaEcc21(page + ECC_SECTOR_BYTES * k, &e1, &e2, &e3);
    spare[4 * k] = e2;
    spare[4 * k + 1] = e1;
    spare[4 * k + 2] = e3;
  }
}

void BBMgr_Skip_ECC_BL::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                    ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  if (block != 0 || page != 0 || !data[0]) return;
  const uint8_t* image = data[0];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_boot_page[s] || !m_boot_map[s]) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
      return;
    }
    BootPageBuild(s, image);
    data[s] = m_boot_page[s];
  }
  mode = DATA_MODE_SCHEME;
}
