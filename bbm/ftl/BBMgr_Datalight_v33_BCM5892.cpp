#include "bbm/ftl/BBMgr_Datalight_v33_BCM5892.h"

#include <cstdio>
#include <cstring>

#include "algorithm/LM_Phapi.h"
#include "bbm/ecc/Hamming24FfxSector512.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "FlashFX Pro 3.3 with BCM5892";
const char _BBFileName[] = "..\\BBMgr_Datalight_v33_BCM5892.cpp";
const uint32_t _BBUniqueID = 0xD0;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgrDatalight_v33_BCM5892::Construct;

constexpr uint32_t kSectorBytes = 512;
const uint8_t kMarker512[5] = {0x42, 0x64, 0xD9, 0x12, 0x0F};
const uint8_t kMarker2048[5] = {0x0F, 0x42, 0x64, 0xD9, 0x12};
}  // namespace

bool BBMgrDatalight_v33_BCM5892::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgrDatalight_v33_BCM5892::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgrDatalight_v33_BCM5892>(p);
}

BBMgrDatalight_v33_BCM5892::BBMgrDatalight_v33_BCM5892(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                                       uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                                       FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                                       uint32_t die_avail_start, uint32_t die_img_start,
                                                       uint32_t die_avail_end, uint32_t die_img_end,
                                                       uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgrDatalight_v33(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                         dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                         bb_mark_offset),
      m_wEccStoreFrom(0) {
  dbgprintf("BBMgrDatalight_v33_BCM5892 construct\n");
}

BBMgrDatalight_v33_BCM5892::~BBMgrDatalight_v33_BCM5892() { dbgprintf("BBMgrDatalight_v33_BCM5892 Destruct()\n"); }

void BBMgrDatalight_v33_BCM5892::Initialize() {
  dbgprintf("BBMgrDatalight_v33_BCM5892 Initialize()\n");
  BBMgrDatalight_v33::Initialize();
  const uint32_t sectors = m_mainarea_sz_bytes / kSectorBytes;
  uint32_t offset = m_mainarea_sz_bytes == 512 ? 8 : 32;
  uint32_t given = 0;
  if (m_flashapi_p->SFValueGet("ECC store from", &given)) {
    // The sector codes and the two bytes of the spare code behind them must
    // end inside the spare area.
    const int64_t max = static_cast<int64_t>(m_spare_sz_bytes) - 3 * static_cast<int64_t>(sectors) - 2;
    if (static_cast<int64_t>(given) <= max) {
      offset = given;
    } else {
      char text[100];
      std::snprintf(text, sizeof text, "WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n",
                    static_cast<int>(given), static_cast<int>(max));
      m_flashapi_p->EvtLogPost(text);
    }
  }
  m_wEccStoreFrom = static_cast<uint16_t>(offset);
  char text[100];
  std::snprintf(text, sizeof text, "ECC result store from #%d byte of spare area, 0 based.\n",
                static_cast<int>(m_wEccStoreFrom));
  m_flashapi_p->EvtLogPost(text);
}

void BBMgrDatalight_v33_BCM5892::HeaderPageSpareComplete(uint8_t* page_buf, uint32_t /*page*/) {
  const uint32_t main = m_mainarea_sz_bytes;
  uint8_t* spare = page_buf + main;
  uint32_t span = 0;
  if (main == 512) {
    span = 8;
  } else if (main == 2048) {
    span = 32;
  } else {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Page size note supported yet!\n");
    return;
  }
  BBMgr_SwapEndian(page_buf, m_page_sz_bytes, nullptr, 0);
  if (main == 512)
    std::memcpy(spare, kMarker512, sizeof kMarker512);
  else
    std::memcpy(spare + 1, kMarker2048, sizeof kMarker2048);
  const uint32_t sectors = main / kSectorBytes;
  const uint32_t o = m_wEccStoreFrom;
  for (uint32_t j = 0; j < sectors; ++j)
    NANDCalcSwEccStore(NANDCalcSwEcc(page_buf + kSectorBytes * j, kSectorBytes), spare + o + 3 * j);
  uint8_t block[kSectorBytes];
  std::memset(block, 0xFF, sizeof block);
  std::memcpy(block, spare, span);
  uint8_t c[3];
  NANDCalcSwEccStore(NANDCalcSwEcc(block, kSectorBytes), c);
  spare[o + 3 * sectors] = c[0];
  spare[o + 3 * sectors + 1] = static_cast<uint8_t>(c[1] >> 4 | (c[2] << 4 & 0xF0));
  BBMgr_SwapEndian(page_buf, m_page_sz_bytes, nullptr, 0);
}
