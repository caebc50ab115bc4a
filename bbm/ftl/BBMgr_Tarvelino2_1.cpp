#include "bbm/ftl/BBMgr_Tarvelino2_1.h"

#include "bbm/framework/BBSchemeRegistry.h"

namespace {
const char _BBSchemeName[] = "Tarvelino2";
const char _BBFileName[] = "..\\BBMgr_Tarvelino2_1_27.cpp";
const uint32_t _BBUniqueID = 0x41;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Tarvelino2_1::Construct;

const char kLanguageCount[] = "Tarvelino2 - language cnt";
// Regions: s_0, p_1..p_7, H, J.
constexpr uint32_t kS0 = 0, kH = 8, kJ = 9;
}  // namespace

bool BBMgr_Tarvelino2_1::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Tarvelino2_1::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Tarvelino2_1>(p); }

BBMgr_Tarvelino2_1::BBMgr_Tarvelino2_1(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                       uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                       FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                       uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                       uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Tarvelino2(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                       dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                       bb_mark_offset) {
  m_szDtorLine = "BBMgr_Tarvelino2_1: dtor\n";
}

BBMgr_Tarvelino2_1::~BBMgr_Tarvelino2_1() = default;

bool BBMgr_Tarvelino2_1::LayoutSet() {
  uint32_t groups = 0;
  SFValueGetPrivate(kLanguageCount, &groups, __LINE__, __FILE__);
  if (groups != 4 && groups != 5) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Parameter out of range: Tarvelino2 - language cnt ");
    return false;
  }
  const uint64_t below = static_cast<uint64_t>(GROUP_BLOCKS) * groups;
  // The groups must lie above the fixed regions.
  if (m_dev_blocks < below + 449 + 1) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Device too small for the Tarvelino2 layout.");
    return false;
  }
  m_sets[0] = WorkSpaceSet{0, 2, {80, 81}};
  m_sets[1] = WorkSpaceSet{10, 2, {84, 85}};
  GroupsPlace(groups, static_cast<uint32_t>(m_dev_blocks - below), 2, 20);
  m_dwSets = 2 + groups;
  m_dwSpecialSet = 0;
  m_dwSpecials = 2;
  m_dwTailFirst = m_dev_blocks;
  m_dwSharedFirst = 88;
  m_dwSharedBlock = 128;
  m_dwWsBlocks = 20 + 30 * groups;
  return true;
}

uint64_t BBMgr_Tarvelino2_1::LowTranslate(int s, uint32_t l) {
  const uint32_t* r = m_dwRegion[s];
  if (l == 0) return SkipRun(s, 0, 0, m_dev_blocks);
  if (l <= 64) return SkipRun(s, l, 1, 64);
  if (l == 65) return r[kS0];
  if (l <= 79) return r[1 + (l - 66) / 2] + (l - 66) % 2;
  if (l <= 83) return r[kH] + (l - 80);
  if (l <= 87) return r[kJ] + (l - 84);
  if (l <= 128) return 128;
  if (l <= 384) return SkipRun(s, l, 129, 384);
  if (l <= 448) return SkipRun(s, l, 385, 448);
  return SkipRun(s, l, 449, m_dwGroupFirst - 1);
}

void BBMgr_Tarvelino2_1::FixedEntriesWrite(int s) {
  EntryStore(s, 1, 65);
  EntryStore(s, 22, 129);
  EntryStore(s, 24, 385);
  EntryStore(s, 26, 449);
}

void BBMgr_Tarvelino2_1::RegionsFind(int s) {
  uint32_t* r = m_dwRegion[s];
  EntryStore(s, 0, FirstGood(s, 1));
  r[kS0] = static_cast<uint32_t>(FirstGood(s, 65));
  EntryStore(s, 2, r[kS0]);
  uint64_t from = r[kS0] + 1;
  for (uint32_t i = 0; i < 7; ++i) {
    r[1 + i] = static_cast<uint32_t>(GoodRun(s, from, 2));
    EntryStore(s, 3 + 2 * i, r[1 + i]);
    EntryStore(s, 4 + 2 * i, r[1 + i] + 2);
    from = r[1 + i] + 2;
  }
  r[kH] = static_cast<uint32_t>(GoodRun(s, from, 4));
  EntryStore(s, 17, r[kH]);
  EntryStore(s, 18, r[kH] + 4);
  r[kJ] = static_cast<uint32_t>(GoodRun(s, r[kH] + 4, 4));
  EntryStore(s, 19, r[kJ]);
  EntryStore(s, 20, r[kJ] + 4);
  EntryStore(s, 21, r[kJ] + 4);
  EntryStore(s, 23, FirstGood(s, 129));
  EntryStore(s, 25, FirstGood(s, 385));
}

uint64_t BBMgr_Tarvelino2_1::SpecialTarget(int s, uint32_t i) const {
  return static_cast<uint64_t>(m_dwRegion[s][i == 0 ? kH : kJ]) + 2;
}
