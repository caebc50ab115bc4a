#include "bbm/skip/BBMgr_1000_Logical_Block_Skip.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "1000 Logical Block Skip";
const char _BBFileName[] = "..\\BBMgr_1000_Logical_Block_Skip.cpp";
const uint32_t _BBUniqueID = 0x15;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_1000_Logical_Block_Skip::Construct;

constexpr uint32_t kZoneBadMax = 22;
constexpr uint32_t kMarkerOffsetPageWords = 2048;
constexpr uint32_t kMarkerOffset = 53;
}  // namespace

bool BBMgr_1000_Logical_Block_Skip::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_1000_Logical_Block_Skip::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_1000_Logical_Block_Skip>(p);
}

BBMgr_1000_Logical_Block_Skip::BBMgr_1000_Logical_Block_Skip(
    uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max, uint32_t page_size,
    uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
    uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
    uint32_t bb_mark_offset)
    : BBMgr_ZoneSkip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                     dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                     bb_mark_offset) {
  ZoneCountSet();
  uint32_t selector = 0;
  if (!m_flashapi_p || !m_flashapi_p->SFValueGet("Bad Block Marker Offset", &selector) || selector != 1) return;
  if (m_page_size != kMarkerOffsetPageWords) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Invalid setting for \"BB Marker Offset\"");
    return;
  }
  m_bb_mark_offset = kMarkerOffset;
}

BBMgr_1000_Logical_Block_Skip::~BBMgr_1000_Logical_Block_Skip() {
  dbgprintf("BBMgr_1000_Logical_Block_Skip: dtor\n");
}

void BBMgr_1000_Logical_Block_Skip::Initialize() {
  ZoneCountCheck();
  BadBlockMgr::Initialize();
}

int BBMgr_1000_Logical_Block_Skip::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  // Logical block 0 sits alone before zone 0's thousand.
  const uint32_t zone = logical == 0 ? 0 : (logical - 1) / ZONE_LOGICAL_BLOCKS;
  const uint32_t candidate = zone == 0 ? logical : logical + ZONE_SPARE_BLOCKS * zone - 1;
  ZoneWalk(zone, candidate, phys);
  return 0;
}

uint32_t BBMgr_1000_Logical_Block_Skip::NumBlocksProgGet() {
  const uint32_t blocks = m_dev_blocks - ZONE_SPARE_BLOCKS * m_zone_count + 1;
  return m_img_blocks < blocks ? m_img_blocks : blocks;
}

uint32_t BBMgr_1000_Logical_Block_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_1000_Logical_Block_Skip::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  return ZoneBadBlocksCheck(kZoneBadMax);
}
