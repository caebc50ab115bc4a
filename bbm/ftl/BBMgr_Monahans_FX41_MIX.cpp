#include "bbm/ftl/BBMgr_Monahans_FX41_MIX.h"

#include <cstdio>

#include "algorithm/LM_Phapi.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Monahans_FX41_MIX";
const char _BBFileName[] = "..\\BBMgr_Monahans_FX41_MIX.cpp";
const uint32_t _BBUniqueID = 0xEC;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Monahans_FX41_MIX::Construct;
}  // namespace

bool BBMgr_Monahans_FX41_MIX::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Monahans_FX41_MIX::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_Monahans_FX41_MIX>(p);
}

BBMgr_Monahans_FX41_MIX::BBMgr_Monahans_FX41_MIX(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                                 uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                                 FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                                 uint32_t die_avail_start, uint32_t die_img_start,
                                                 uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                                                 uint32_t bb_mark_offset)
    : BBMgr_FfxComposite(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                         dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                         bb_mark_offset),
      m_dwMonahansBlocks(6),
      m_dwReserved(5) {
  m_szDtorText = "BBMgr_Monahans_FX41_MIX: dtor\n";
}

void BBMgr_Monahans_FX41_MIX::Initialize() {
  dbgprintf("BBMgr_Monahans_FX41_MIX::Initialize () m_dev_word_size = #%dByte\n", static_cast<int>(m_dev_word_size));
  BadBlockMgr::Initialize();
  LargePageCheck();
  m_dwMonahansBlocks = 6;
  m_flashapi_p->SFValueGet("MONFX41_MIX: Monahans blocks", &m_dwMonahansBlocks);
  m_dwReserved = m_dwMonahansBlocks - 1;
  m_flashapi_p->SFValueGet("MON: Number of Reserved blocks", &m_dwReserved);
  char text[160];
  std::snprintf(text, sizeof text,
                "Monahans Managed Area takes #%d blocks(in the front of the chip) and reserved #%d blocks for BB(at "
                "the end of the chip)\n",
                static_cast<int>(m_dwMonahansBlocks), static_cast<int>(m_dwReserved));
  m_flashapi_p->EvtLogPost(text);
  // The FlashFX area lies between the two and must hold its image.
  const uint64_t taken = static_cast<uint64_t>(m_dwMonahansBlocks) + m_dwReserved;
  if (m_dwMonahansBlocks == 0 || taken >= m_dev_blocks || taken >= m_img_blocks) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Monahans area and reserve exceed the device");
    return;
  }
  InnerSchemesInitialize(0x6C, "Monahans not contructed", m_dwMonahansBlocks, 0, m_dev_blocks - m_dwReserved);
}

int BBMgr_Monahans_FX41_MIX::ReportBadBlock(uint16_t socket_mask, uint32_t block) {
  return InnerReportBadBlock(socket_mask, block, true);
}

int BBMgr_Monahans_FX41_MIX::QueryExpOnChipECCState(int block) {
  return static_cast<uint32_t>(block) < m_dwMonahansBlocks ? 0 : 15;
}
