#include "bbm/ftl/BBMgr_Datalight_FlashFX_Tera.h"

#include <cstdio>
#include <cstring>

#include "algorithm/LM_Phapi.h"
#include "bbm/ecc/Hamming24FfxSector512.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Datalight FlashFX Tera";
const char _BBFileName[] = "..\\BBMgr_Datalight_FlashFX_Tera.cpp";
const uint32_t _BBUniqueID = 0x107;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Datalight_FlashFX_Tera::Construct;

constexpr uint32_t kSectorBytes = 512;
const uint8_t kMarker512[6] = {0x42, 0x64, 0xD9, 0x12, 0x0F, 0xFF};
const uint8_t kMarker2048[6] = {0xFF, 0x0F, 0x42, 0x64, 0xD9, 0x12};
}  // namespace

bool BBMgr_Datalight_FlashFX_Tera::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Datalight_FlashFX_Tera::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_Datalight_FlashFX_Tera>(p);
}

BBMgr_Datalight_FlashFX_Tera::BBMgr_Datalight_FlashFX_Tera(uint32_t dev_blocks, uint32_t img_blocks,
                                                           uint32_t pages_per_blk, uint32_t blk_bad_max,
                                                           uint32_t page_size, uint32_t spare_sz,
                                                           FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                                           uint32_t die_avail_start, uint32_t die_img_start,
                                                           uint32_t die_avail_end, uint32_t die_img_end,
                                                           uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_FfxBbmLine(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                       dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                       bb_mark_offset),
      m_ECCStoreFrom_Byte(0) {
  ShapeSet({20, 1, true, "BBMgr_Datalight_FlashFX_Tera: dtor\n"});
}

void BBMgr_Datalight_FlashFX_Tera::EarlyParamsRead() {
  if (!m_flashapi_p->SFValueGet("ECC store from", &m_ECCStoreFrom_Byte)) {
    ErrorRaise(ERR_NO_MEMORY, __LINE__, __FILE__, "<<ECC store from>> missed, check Database !!!");
    return;
  }
  dbgprintf("m_ECCStoreFrom_Byte = %x\n", static_cast<unsigned>(m_ECCStoreFrom_Byte));
  // Three bytes per sector from the offset on must stay inside the spare area.
  const int64_t last = static_cast<int64_t>(m_spare_sz_bytes) - 3 * (m_mainarea_sz_bytes / kSectorBytes);
  if (static_cast<int64_t>(m_ECCStoreFrom_Byte) > last) {
    char text[100];
    std::snprintf(text, sizeof text, "The value %u of [ECC store from] is invalid, max #%d allowed\n",
                  static_cast<unsigned>(m_ECCStoreFrom_Byte), static_cast<int>(last));
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, text);
  }
}

void BBMgr_Datalight_FlashFX_Tera::HeaderPageSpareComplete(uint8_t* page_buf, uint32_t /*page*/) {
  const uint32_t main = m_mainarea_sz_bytes;
  uint8_t* spare = page_buf + main;
  if (main != 512 && main != 2048) {
    ErrorRaise(ERR_NO_MEMORY, __LINE__, __FILE__, nullptr);
    return;
  }
  BBMgr_SwapEndian(page_buf, m_page_sz_bytes, nullptr, 0);
  if (main == 512) {
    std::memcpy(spare, kMarker512, sizeof kMarker512);
    spare[11] = spare[12] = 0xC2;
  } else {
    std::memcpy(spare, kMarker2048, sizeof kMarker2048);
    spare[44] = spare[45] = 0xC2;
  }
  for (uint32_t j = 0; j < main / kSectorBytes; ++j)
    NANDCalcSwEccStore(NANDCalcSwEcc(page_buf + kSectorBytes * j, kSectorBytes), spare + m_ECCStoreFrom_Byte + 3 * j);
  BBMgr_SwapEndian(page_buf, m_page_sz_bytes, nullptr, 0);
}
