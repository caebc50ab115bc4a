#include "bbm/ftl/BBMgr_QualcommMPF_21_FlashFX_Pro_4.h"

#include <cstdio>

#include "algorithm/LM_Phapi.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Qualcomm V2.1 FlashFXPro 4";
const char _BBFileName[] = "..\\BBMgr_QualcommMPF_21_FlashFX_Pro_4.cpp";
const uint32_t _BBUniqueID = 0x117;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_QualcommMPF_21_FX4::Construct;
}  // namespace

bool BBMgr_QualcommMPF_21_FX4::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_QualcommMPF_21_FX4::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_QualcommMPF_21_FX4>(p);
}

BBMgr_QualcommMPF_21_FX4::BBMgr_QualcommMPF_21_FX4(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                                   uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                                   FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                                   uint32_t die_avail_start, uint32_t die_img_start,
                                                   uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                                                   uint32_t bb_mark_offset)
    : BBMgr_FfxComposite(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                         dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                         bb_mark_offset) {
  m_szDtorText = "BBMgr_QualcommMPF_21_FX4: dtor\n";
}

void BBMgr_QualcommMPF_21_FX4::Initialize() {
  dbgprintf("BBMgr_QualcommMPF_21_FX4::Initialize () m_dev_word_size = #%dByte\n", static_cast<int>(m_dev_word_size));
  BadBlockMgr::Initialize();
  LargePageCheck();
  uint32_t partitions = 0, fx_start = 0, offset_bytes = 0;
  SFValueGetPrivate("QMP Max Partitions", &partitions, __LINE__, __FILE__);
  if (partitions == 0 || partitions > 256) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Parameter out of range: QMP Max Partitions");
    return;
  }
  char name[64];
  std::snprintf(name, sizeof name, "QMP Partition %d Start", static_cast<int>(partitions - 1));
  SFValueGetPrivate(name, &fx_start, __LINE__, __FILE__);
  SFValueGetPrivate("QMP Data Offset", &offset_bytes, __LINE__, __FILE__);
  const uint32_t block_bytes = (m_page_size + m_spare_sz) * m_pages_per_blk;
  const uint32_t offset = block_bytes ? offset_bytes / block_bytes : 0;
  char text[64];
  std::snprintf(text, sizeof text, "m_FXstartBlock= #%d \n", static_cast<int>(fx_start));
  m_flashapi_p->EvtLogPost(text);
  dbgprintf("m_dev_blocks= %d\n", static_cast<int>(m_dev_blocks));
  // The last partition must start inside the device and the image.
  if (fx_start == 0 || fx_start >= m_dev_blocks || fx_start >= m_img_blocks) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Parameter out of range: QMP Partition Start of the FlashFX area");
    return;
  }
  InnerSchemesInitialize(0x73, "QualcommMPF V2.1 not contructed", fx_start, offset, m_dev_blocks);
}

int BBMgr_QualcommMPF_21_FX4::ReportBadBlock(uint16_t socket_mask, uint32_t block) {
  return InnerReportBadBlock(socket_mask, block, false);
}

int BBMgr_QualcommMPF_21_FX4::BadBlocksReadNotify() {
  const int result = BBMgr_FfxComposite::BadBlocksReadNotify();
  if (result != 0) return result;
  for (uint32_t block : {1792u, 2048u}) {
    if (block >= NumBlocksProgGet()) continue;
    uint32_t phys[4];
    BlockNumTranslate(block, phys);
    dbgprintf("blk %d, translated_block_nums[3] %d\n", static_cast<int>(block), static_cast<int>(phys[3]));
  }
  return result;
}

int BBMgr_QualcommMPF_21_FX4::QueryExpOnChipECCState(int /*block*/) { return 0; }
