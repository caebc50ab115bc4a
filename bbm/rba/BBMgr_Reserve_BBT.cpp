#include "bbm/rba/BBMgr_Reserve_BBT.h"

#include <cstdio>

#include "bbm/framework/BBSchemeRegistry.h"

namespace {
const char _BBSchemeName[] = "BBM_Reserve_BBT";
const char _BBFileName[] = "..\\BBMgr_Reserve_BBT.cpp";
const uint32_t _BBUniqueID = 0x11E;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Reserve_BBT::Construct;
constexpr uint32_t kForbiddenBlock = 4015;
}  // namespace

bool BBMgr_Reserve_BBT::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Reserve_BBT::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Reserve_BBT>(p); }

BBMgr_Reserve_BBT::BBMgr_Reserve_BBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                     uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                     FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                     uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                     uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Monahans(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                     die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset) {
  DebugTextsSet("BBMgr_Monahans_AtmelECC::Initialize () m_dev_word_size = #%dByte\n",
                "BBMgr_Monahans_AtmelECC: dtor\n");
}

int BBMgr_Reserve_BBT::DevicesCheck() {
  int result = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const BadBlkTable* list = m_bad_blk_tbl[s];
    bool bad = false;
    for (uint32_t i = 0; list && i < m_num_bad_listed[s]; ++i) bad |= list[i].bad_blk == kForbiddenBlock;
    if (!bad) continue;
    char text[64];
    std::snprintf(text, sizeof text, "Block 4015 is bad on Skt%d \n",
                  static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
    m_flashapi_p->EvtLogPost(text);
    if (m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1) == 0) result = 1;
  }
  return result;
}
