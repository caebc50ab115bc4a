#include "bbm/skip_ecc/BBMgr_Segger_StorageLayer.h"

#include <cstring>

#include "bbm/ecc/Hamming256SmartMedia.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip with Segger StorageLayer";
const char _BBFileName[] = "..\\BBMgr_Segger_StorageLayer.cpp";
const uint32_t _BBUniqueID = 0x136;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Segger_StorageLayer::Construct;

constexpr uint32_t kMainBytes = 2048;
constexpr uint32_t kUnitBytes = 256;
constexpr uint32_t kGroupBytes = 16;
// The layout reaches the last of 64 spare bytes.
constexpr uint32_t kLayoutBytes = kMainBytes + 4 * kGroupBytes;
}  // namespace

bool BBMgr_Segger_StorageLayer::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Segger_StorageLayer::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_Segger_StorageLayer>(p);
}

BBMgr_Segger_StorageLayer::BBMgr_Segger_StorageLayer(uint32_t dev_blocks, uint32_t img_blocks,
                                                     uint32_t pages_per_blk, uint32_t blk_bad_max,
                                                     uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p,
                                                     uint8_t dev_word_bits, uint32_t die_avail_start,
                                                     uint32_t die_img_start, uint32_t die_avail_end,
                                                     uint32_t die_img_end, uint32_t dev_avail_max,
                                                     uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                 die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_pPageBuf{nullptr, nullptr, nullptr, nullptr} {
  dbgprintf("BBMgr_Segger_StorageLayer: Ctor\n");
}

BBMgr_Segger_StorageLayer::~BBMgr_Segger_StorageLayer() {
  dbgprintf("BBMgr_Segger_StorageLayer: dtor\n");
  for (uint8_t*& buf : m_pPageBuf) {
    if (buf) m_flashapi_p->MemFree(buf);
    buf = nullptr;
  }
}

void BBMgr_Segger_StorageLayer::Initialize() {
  BBMgr_Skip::Initialize();
  if (m_mainarea_sz_bytes != kMainBytes) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Current only support 2048 bytes devices.");
    return;
  }
  // Never less than the layout, so that a smaller spare area cannot be overrun.
  const uint32_t bytes = m_page_sz_bytes > kLayoutBytes ? m_page_sz_bytes : kLayoutBytes;
  for (uint8_t*& buf : m_pPageBuf) {
    if (!buf) buf = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(bytes));
    if (!buf) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Malloc is not successful.\n");
      return;
    }
    std::memset(buf, 0xFF, bytes);
  }
}

int BBMgr_Segger_StorageLayer::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  BlockNumTranslate_Skip(logical, phys, 0);
  return 0;
}

int BBMgr_Segger_StorageLayer::QueryExpOnChipECCState(int block) { return block == 0 ? 0 : 15; }

uint32_t BBMgr_Segger_StorageLayer::_ParityToECC(uint8_t lineHigh, uint8_t lineLow, uint8_t column) {
  return lineLow | static_cast<uint32_t>(lineHigh) << 8 | static_cast<uint32_t>(column & 0xFC) << 16;
}

uint32_t BBMgr_Segger_StorageLayer::FS__ECC256_Calc(const uint8_t* unit) {
  uint8_t lineHigh = 0, lineLow = 0, column = 0;
  SmartMediaEcc21Le32(unit, &lineHigh, &lineLow, &column);
  return _ParityToECC(lineHigh, lineLow, column);
}

void BBMgr_Segger_StorageLayer::CaculateEccAndStore(uint8_t* data[4]) {
  uint8_t* page = m_pPageBuf[0];
  std::memcpy(page, data[0], m_page_sz_bytes);
  uint32_t code[kMainBytes / kUnitBytes];
  for (uint32_t u = 0; u < kMainBytes / kUnitBytes; ++u) code[u] = FS__ECC256_Calc(page + u * kUnitBytes);
  for (uint32_t g = 0; g < kMainBytes / kUnitBytes / 2; ++g) {
    uint8_t* spare = page + kMainBytes + g * kGroupBytes;
    const uint32_t even = code[2 * g], odd = code[2 * g + 1];
    const uint8_t image11 = spare[11], image12 = spare[12];
    spare[8] = static_cast<uint8_t>(odd);
    spare[9] = static_cast<uint8_t>(odd >> 8);
    spare[10] = image11;
    spare[11] = static_cast<uint8_t>(odd >> 16 | 0x03);
    spare[12] = static_cast<uint8_t>(even >> 8);
    spare[13] = image12;
    spare[14] = static_cast<uint8_t>(even >> 16 | 0x03);
    spare[15] = static_cast<uint8_t>(even);
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = page;
}

void BBMgr_Segger_StorageLayer::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                            ImagePageInfo& window) {
  BBMgr_Skip::PageDataGet(block, page, mode, data, window);
  if (block != 0 || !data[0]) return;
  if (!m_pPageBuf[0]) {  // Initialize did not complete
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Malloc is not successful.\n");
    return;
  }
  CaculateEccAndStore(data);
  mode = DATA_MODE_IMAGE;
}
