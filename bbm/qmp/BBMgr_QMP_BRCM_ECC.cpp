#include "bbm/qmp/BBMgr_QMP_BRCM_ECC.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "QMP with BRCM ECC";
const char _BBFileName[] = "..\\BBMgr_QMPBRCMECC.cpp";
const uint32_t _BBUniqueID = 0xE7;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_QMP_BRCM_ECC::Construct;
}  // namespace

// The pool slot is sized for the base class: this one adds nothing to it.
static_assert(sizeof(BBMgr_QMP_BRCM_ECC) == sizeof(BBMgr_QualcommMPF), "no members of its own");

bool BBMgr_QMP_BRCM_ECC::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_QMP_BRCM_ECC::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_QMP_BRCM_ECC>(p); }

BBMgr_QMP_BRCM_ECC::BBMgr_QMP_BRCM_ECC(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                       uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                       FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                       uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                       uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_QualcommMPF(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                        dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                        bb_mark_offset) {
  dbgprintf("BBMgr_QMP_BRCM_ECC construct\n");
}

BBMgr_QMP_BRCM_ECC::~BBMgr_QMP_BRCM_ECC() { dbgprintf("BBMgr_QMP_BRCM_ECC Destruct()\n"); }

void BBMgr_QMP_BRCM_ECC::Initialize() {
  dbgprintf("BBMgr_QMP_BRCM_ECC Initialize()\n");
  BBMgr_QualcommMPF::Initialize();
}
