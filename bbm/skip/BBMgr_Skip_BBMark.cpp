#include "bbm/skip/BBMgr_Skip_BBMark.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/SpecialBBMarkParams.h"
#include "bbm/framework/SpecialBBMarkTable.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip with Specail Bad Block Mark";
const char _BBFileName[] = "..\\BBMgr_Skip_BBMark.cpp";
const uint32_t _BBUniqueID = 0x3C;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_BBMark::Construct;
}  // namespace

bool BBMgr_Skip_BBMark::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_BBMark::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Skip_BBMark>(p); }

BBMgr_Skip_BBMark::BBMgr_Skip_BBMark(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                     uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                     FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                     uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                     uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_special_bbmark_p(nullptr) {}

BBMgr_Skip_BBMark::~BBMgr_Skip_BBMark() {
  dbgprintf("BBMgr_Skip_BBMark: dtor\n");
  if (m_special_bbmark_p) m_flashapi_p->MemFree(m_special_bbmark_p);
  m_special_bbmark_p = nullptr;
}

void BBMgr_Skip_BBMark::Initialize() {
  BadBlockMgr::Initialize();
  if (m_special_bbmark_p) return;  // later jobs keep the first job's table
  uint32_t offset = 0;
  SFValueGetPrivate(kBBMarkerOffsetParam, &offset, __LINE__, __FILE__);
  uint32_t masks = 0;
  m_flashapi_p->SFValueGet(kBBMarkMasksParam, &masks);
  m_special_bbmark_p = SpecialBBMarkTableSkipBuild(m_flashapi_p, m_dev_word_size, offset, masks);
}

int BBMgr_Skip_BBMark::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  BlockNumTranslate(logical, phys, 0);
  return 0;
}

void BBMgr_Skip_BBMark::BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t start) {
  SkipWalkAll(logical, phys, start, false);
}

uint32_t BBMgr_Skip_BBMark::NumBlocksProgGet() { return SkipBlocksGet(); }

uint32_t BBMgr_Skip_BBMark::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_Skip_BBMark::HasSpecialBBmark() { return 1; }

uint16_t* BBMgr_Skip_BBMark::GetSpecialBBmark() { return m_special_bbmark_p; }
