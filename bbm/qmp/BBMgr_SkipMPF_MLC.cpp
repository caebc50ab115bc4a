#include "bbm/qmp/BBMgr_SkipMPF_MLC.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/ErasedPageSkip.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Multiple Parition Skip for MLC";
const char _BBFileName[] = "..\\BBMgr_SkipMPF_MLC.cpp";
const uint32_t _BBUniqueID = 0x99;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_SkipMPF_MLC::Construct;
constexpr uint32_t kMarkTableEntries = 64;
}  // namespace

bool BBMgr_SkipMPF_MLC::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_SkipMPF_MLC::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_SkipMPF_MLC>(p); }

BBMgr_SkipMPF_MLC::BBMgr_SkipMPF_MLC(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                     uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                     FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                     uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                     uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_QualcommMPFCopy(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                            dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                            bb_mark_offset),
      m_erased_page_p(ErasedPageTake(m_page_sz_bytes)) {
  if (!m_erased_page_p) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the erased page");
}

BBMgr_SkipMPF_MLC::~BBMgr_SkipMPF_MLC() {
  dbgprintf("BBMgr_SkipMPF_MLC: dtor\n");
  heap_free(m_erased_page_p);
  m_erased_page_p = nullptr;
}

void BBMgr_SkipMPF_MLC::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                    ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  mode = DATA_MODE_IMAGE;
  ErasedPageSkip(m_flashapi_p, m_erased_page_p, m_page_sz_bytes, block, page, data);
}

void BBMgr_SkipMPF_MLC::MapBlocks() { PartitionBlocksMap(QMP_SHORT_DUT); }

uint16_t* BBMgr_SkipMPF_MLC::SpecialBBMarkTableMake() { return SpecialBBMarkTableFromParams(kMarkTableEntries); }
