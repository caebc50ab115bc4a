#include "bbm/ftl/BBMgr_Datalight_v41_OMAP.h"

#include <cstdio>

#include "algorithm/LM_Phapi.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "FlashFX Pro 4.1 with OMAP";
const char _BBFileName[] = "..\\BBMgr_Datalight_v41_OMAP.cpp";
const uint32_t _BBUniqueID = 0xD4;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgrDatalight_v41_OMAP::Construct;
}  // namespace

bool BBMgrDatalight_v41_OMAP::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgrDatalight_v41_OMAP::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgrDatalight_v41_OMAP>(p);
}

BBMgrDatalight_v41_OMAP::BBMgrDatalight_v41_OMAP(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                                 uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                                 FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                                 uint32_t die_avail_start, uint32_t die_img_start,
                                                 uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                                                 uint32_t bb_mark_offset)
    : BBMgrDatalight_v3(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                        dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                        bb_mark_offset),
      m_dwOmapEccBlocks(4),
      m_wEccStoreFrom(2) {
  dbgprintf("BBMgrDatalight_v41_OMAP construct\n");
}

BBMgrDatalight_v41_OMAP::~BBMgrDatalight_v41_OMAP() { dbgprintf("BBMgrDatalight_v41_OMAP Destruct()\n"); }

void BBMgrDatalight_v41_OMAP::Initialize() {
  dbgprintf("BBMgrDatalight_v41_OMAP Initialize()\n");
  BBMgrDatalight_v3::Initialize();
  m_dwOmapEccBlocks = 4;
  m_flashapi_p->SFValueGet("OMAP ECC Block Cnt", &m_dwOmapEccBlocks);
  uint32_t given = 0;
  m_wEccStoreFrom = 2;
  if (m_flashapi_p->SFValueGet("ECC store from", &given)) {
    const int64_t limit = static_cast<int64_t>(m_spare_sz_bytes) - 3 * static_cast<int64_t>(m_mainarea_sz_bytes / 512);
    if (static_cast<int64_t>(given) < limit) {
      m_wEccStoreFrom = static_cast<uint16_t>(given);
    } else {
      char text[100];
      std::snprintf(text, sizeof text, "WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n",
                    static_cast<int>(given), static_cast<int>(limit - 1));
      m_flashapi_p->EvtLogPost(text);
    }
  }
  char text[100];
  std::snprintf(text, sizeof text, "OMAP ECC result store from #%d byte of spare area, 0 based.\n", m_wEccStoreFrom);
  m_flashapi_p->EvtLogPost(text);
}

void BBMgrDatalight_v41_OMAP::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                          ImagePageInfo& window) {
  BBMgrDatalight_v3::PageDataGet(block, page, mode, data, window);
  const uint32_t e = MapLogicalBlockGet();
  if (page != 0 || block < e || m_spare_sz_bytes <= 3) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* buf = PageBufferGet(s, block - e);
    BBMgr_SwapEndian(buf, m_page_sz_bytes, nullptr, 0);
    buf[m_mainarea_sz_bytes + 3] = 0x00;
    BBMgr_SwapEndian(buf, m_page_sz_bytes, nullptr, 0);
  }
}

int BBMgrDatalight_v41_OMAP::BadBlocksReadNotify() { return BBMgrDatalight_v3::BadBlocksReadNotify(); }

int BBMgrDatalight_v41_OMAP::QueryExpOnChipECCState(int block) {
  return static_cast<uint32_t>(block) < m_dwOmapEccBlocks ? 0 : 15;
}
