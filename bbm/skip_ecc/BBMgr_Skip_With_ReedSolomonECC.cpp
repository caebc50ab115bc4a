#include "bbm/skip_ecc/BBMgr_Skip_With_ReedSolomonECC.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip With ReedSolomonECC";
const char _BBFileName[] = "..\\BBMgr_Skip_With_ReedSolomonECC.cpp";
const uint32_t _BBUniqueID = 0xF2;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_With_ReedSolomonECC::Construct;
}  // namespace

bool BBMgr_Skip_With_ReedSolomonECC::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_With_ReedSolomonECC::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_Skip_With_ReedSolomonECC>(p);
}

BBMgr_Skip_With_ReedSolomonECC::BBMgr_Skip_With_ReedSolomonECC(
    uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max, uint32_t page_size,
    uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
    uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
    uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                 die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_bSetBBTable(false) {}

BBMgr_Skip_With_ReedSolomonECC::~BBMgr_Skip_With_ReedSolomonECC() {
  dbgprintf("BBMgr_Skip_With_ReedSolomonECC: dtor\n");
}

void BBMgr_Skip_With_ReedSolomonECC::Initialize() {
  BBMgr_Skip::Initialize();
  dbgprintf("BBMgr_Skip_With_Hamming_ECC::Initialize\n");
}

uint32_t BBMgr_Skip_With_ReedSolomonECC::NumBlocksProgGet() { return SkipBlocksGet() + 1; }

uint32_t BBMgr_Skip_With_ReedSolomonECC::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_Skip_With_ReedSolomonECC::BadBlocksReadNotify() {
  m_bSetBBTable = false;
  const int result = BBMgr_Skip::BadBlocksReadNotify();
  m_bSetBBTable = true;
  dbgprintf("m_bSetBBTable = %d\n", m_bSetBBTable ? 1 : 0);
  return result;
}
