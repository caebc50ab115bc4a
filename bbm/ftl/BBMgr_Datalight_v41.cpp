#include "bbm/ftl/BBMgr_Datalight_v41.h"

#include <cstdio>

#include "algorithm/LM_Phapi.h"
#include "bbm/ecc/Hamming32SmartMediaWord.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Datalight FlashFX Pro 4.1";
const char _BBFileName[] = "..\\BBMgr_Datalight_v41.cpp";
const uint32_t _BBUniqueID = 0xD2;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgrDatalight_v41::Construct;
}  // namespace

bool BBMgrDatalight_v41::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgrDatalight_v41::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgrDatalight_v41>(p); }

BBMgrDatalight_v41::BBMgrDatalight_v41(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                       uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                       FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                       uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                       uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgrDatalight_v3(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                        dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                        bb_mark_offset),
      m_wEcc1Offset(12),
      m_wEcc2Offset(8),
      m_wStatusPos(7),
      m_bHwEcc(0),
      m_bHeaderEcc(1) {
  dbgprintf("BBMgrDatalight_v41 construct\n");
}

BBMgrDatalight_v41::~BBMgrDatalight_v41() { dbgprintf("BBMgrDatalight_v41 Destruct()\n"); }

void BBMgrDatalight_v41::Initialize() {
  dbgprintf("BBMgrDatalight_v41 Initialize()\n");
  BBMgrDatalight_v3::Initialize();
  const uint32_t spare = m_spare_sz_bytes;
  uint32_t v = 0;
  // An offset is taken only when its three bytes fit the spare area.
  if (m_flashapi_p->SFValueGet("ECC1 store from", &v) && spare >= 3 && v <= spare - 3)
    m_wEcc1Offset = static_cast<uint16_t>(v);
  if (m_flashapi_p->SFValueGet("ECC2 store from", &v) && spare >= 3 && v <= spare - 3)
    m_wEcc2Offset = static_cast<uint16_t>(v);
  if (m_flashapi_p->SFValueGet("Hardware ECC", &v) && v == 1) m_bHwEcc = 1;
  m_wStatusPos = m_bHwEcc ? 3 : static_cast<uint16_t>(m_wEcc2Offset - 1);
  if (m_flashapi_p->SFValueGet("Block Status Position", &v)) m_wStatusPos = static_cast<uint16_t>(v);
  if (m_flashapi_p->SFValueGet("FlashFX: Header ECC", &v) && v == 0) m_bHeaderEcc = 0;

  char text[100];
  if (m_bHwEcc)
    std::snprintf(text, sizeof text, "HW ECC will be used for the header.");
  else
    std::snprintf(text, sizeof text, "Two copies of ECC result stored from #%d and #%d of spare area, 0 based.",
                  m_wEcc1Offset, m_wEcc2Offset);
  m_flashapi_p->EvtLogPost(text);
  if (m_wStatusPos < spare) {
    std::snprintf(text, sizeof text, "Block Status is stored at #%dth byte of spare area, 0 based. will be updated",
                  m_wStatusPos);
    m_flashapi_p->EvtLogPost(text);
  }
}

void BBMgrDatalight_v41::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                     ImagePageInfo& window) {
  BBMgrDatalight_v3::PageDataGet(block, page, mode, data, window);
  const uint32_t e = MapLogicalBlockGet();
  if (page != 0 || block < e || !m_bHeaderEcc) return;
  const uint32_t main = m_mainarea_sz_bytes, spare = m_spare_sz_bytes;
  const uint32_t apart = m_wEcc1Offset > m_wEcc2Offset ? m_wEcc1Offset - m_wEcc2Offset : m_wEcc2Offset - m_wEcc1Offset;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* buf = PageBufferGet(s, block - e);
    if (m_wStatusPos < spare) buf[main + m_wStatusPos] = 0x0F;
    if (m_bHwEcc) continue;
    BBMgr_SwapEndian(buf, m_page_sz_bytes, nullptr, 0);
    for (uint32_t j = 0, p = 0; j < main / 512 && p + 3 <= apart; ++j, p += 3) {
      uint8_t code[3];
      DclEccStore(DclEccGenerate(buf + 512 * j, 512), code);
      for (uint32_t at : {static_cast<uint32_t>(m_wEcc1Offset), static_cast<uint32_t>(m_wEcc2Offset)})
        if (at + p + 3 <= spare)
          for (uint32_t i = 0; i < 3; ++i) buf[main + at + p + i] = code[i];
    }
    BBMgr_SwapEndian(buf, m_page_sz_bytes, nullptr, 0);
  }
}

int BBMgrDatalight_v41::BadBlocksReadNotify() { return BBMgrDatalight_v3::BadBlocksReadNotify(); }
