/*
 * Treats bad blocks differently in three consecutive groups of partitions. Initialize reads the
 * layout and the group limits, then allocates the maps and one flag byte per block for each
 * socket. MapBlocks turns each socket's bad-block list into flags and hands the groups in order to
 * UnitGroupMap with single blocks, to UnitGroupMap with pairs, and to PartitionSkipMap.
 * PageDataGet later drops the pages of blocks that were left out of the map.
 */
#include "bbm/qmp/BBMgr_MBBS_MPF.h"

#include <algorithm>
#include <cstdio>

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/SpecialBBMarkTable.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Multi bad block scheme multi partition style";
const char _BBFileName[] = "..\\BBMgr_MBBS_MPF.cpp";
const uint32_t _BBUniqueID = 0xF3;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_MBBS_MPF::Construct;

const char kNotEnoughText[] = "Not enough blocks in partition %d on SKT %d \n";
constexpr uint32_t kNoBlock = 0xFFFFFFFFu;
constexpr size_t kNameMax = 40;
}  // namespace

bool BBMgr_MBBS_MPF::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_MBBS_MPF::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_MBBS_MPF>(p); }

// The starting split puts partition 0 alone in the first group, partition 1 alone in the second
// and the rest in the third.
BBMgr_MBBS_MPF::BBMgr_MBBS_MPF(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                               uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p,
                               uint8_t dev_word_bits, uint32_t die_avail_start, uint32_t die_img_start,
                               uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                               uint32_t bb_mark_offset)
    : BBMgr_MbbsPartitions(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                           dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                           bb_mark_offset),
      m_bbs_part{0, 1} {}

BBMgr_MBBS_MPF::~BBMgr_MBBS_MPF() { dbgprintf("BBMgr_MBBS_MPF: dtor\n"); }

int BBMgr_MBBS_MPF::HasSpecialBBmark() { return 1; }

// With limits 1 and 3, partitions 0 and 1 form the first group, 2 and 3 the second, and those from
// 4 on the third.
void BBMgr_MBBS_MPF::MbbsParamsRead() {
  MbbsPartitionsRead(false);

  for (uint32_t j = 0; j < MBBS_GROUPS_SPLIT; ++j) {
    char name[kNameMax];
    std::snprintf(name, sizeof name, "ALG_MBBS: BBS %d partition", static_cast<int>(j));
    // Set again before each read, so a repeated Initialize does not start from the limits of the
    // job before.
    m_bbs_part[j] = j;
    m_flashapi_p->SFValueGet(name, &m_bbs_part[j]);
  }
  // The split is taken as signed: -1 leaves a group empty. Group 3 must not
  // start inside group 1 and map its partitions again.
  const int32_t last1 = static_cast<int32_t>(m_bbs_part[0]);
  const int32_t last2 = static_cast<int32_t>(m_bbs_part[1]);
  // Equal limits are allowed and leave the pair group empty; -1 and -1 put every partition in the
  // third group.
  if (last1 < -1 || last2 < last1) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "BBS Partition index error.");
    return;
  }
  // A pair must not reach past its partition into the next one or off the
  // device.
  for (int32_t p = last1 + 1; p <= last2 && p < static_cast<int32_t>(QMP_PARTITIONS); ++p)
    if (IsPartitionUsed(static_cast<uint32_t>(p)) && (m_part_size[p] & 1) != 0) {
      // A partition of 5 blocks from 10 to 14 would have its last pair reach block 15.
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "BBS 2 must be aligned to 2.");
      return;
    }
}

void BBMgr_MBBS_MPF::Initialize() {
  BBMgr_Qualcomm::Initialize();
  if (!m_flashapi_p) return;

  MbbsParamsRead();
  ProgramRangeAroundData();
  BlockMapsAllocate();
  for (uint8_t*& flags : m_bad_flags) {
    if (!flags) flags = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_dev_blocks));
    if (!flags) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the partition block maps");
      return;
    }
  }
  // Built once: the special-mark settings of the first job stay.
  if (!m_special_bbmark_p)
    m_special_bbmark_p = SpecialBBMarkTableMPFBuild(m_flashapi_p, m_page_size, m_spare_sz, m_dev_word_size,
                                                    SpecialBBMarkSettingsGet(m_flashapi_p));
}

void BBMgr_MBBS_MPF::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                 ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  UnmappedPageDrop(block, mode, data);
}

// Units of 2 from 10 to 13 with block 12 bad map 10 and 11 to themselves, leave out 12 and 13, and
// return true. The 64-bit counters keep b + step from wrapping.
bool BBMgr_MBBS_MPF::WholeUnitsMap(int s, uint64_t start, uint64_t end, uint32_t step) {
  uint32_t* map = m_dwBlockMap[s];
  const uint8_t* flags = m_bad_flags[s];
  bool anyGood = false;
  for (uint64_t b = start; b <= end; b += step) {
    const uint64_t unitEnd = b + step;
    // A unit that would run past the device counts as bad, which also keeps the flags from being
    // read out of bounds.
    bool good = unitEnd <= m_dev_blocks;
    for (uint64_t k = b; good && k < unitEnd; ++k) good = flags[k] == 0;
    for (uint64_t k = b; k < unitEnd && k < m_dev_blocks; ++k) map[k] = good ? static_cast<uint32_t>(k) : kNoBlock;
    anyGood = anyGood || good;
  }
  return anyGood;
}

// False comes back only for an End beyond the device and makes MapBlocks stop altogether. A
// shortage is reported but returns true: the rest of this group stays unmapped, and the next group
// still gets its turn.
bool BBMgr_MBBS_MPF::UnitGroupMap(int s, int32_t first, int32_t last, uint32_t step) {
  for (int32_t i = first; i <= last && i < static_cast<int32_t>(QMP_PARTITIONS); ++i) {
    const uint32_t a = static_cast<uint32_t>(i);
    // Only a tail of undefined partitions can follow the defined ones.
    if (!IsPartitionUsed(a)) continue;
    const uint32_t start = m_part_start[a];
    const uint32_t end = m_part_end[a];
    if (end < start) {
      PartitionShortReport(s, a, kNotEnoughText);
      return true;
    }
    if (end >= m_dev_blocks) {
      ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, "assert failed: endPart<m_dev_blocks");
      return false;
    }
    const bool anyGood = step == 1 ? GoodBlocksMap(s, start, end) : WholeUnitsMap(s, start, end, step);
    if (!anyGood) {
      PartitionShortReport(s, a, kNotEnoughText);
      return true;
    }
  }
  return true;
}

void BBMgr_MBBS_MPF::MapBlocks() {
  // A split past the last partition puts every later one in its group; held
  // there, the next group's first index cannot overflow.
  const int32_t top = static_cast<int32_t>(QMP_PARTITIONS) - 1;
  const int32_t last1 = std::min(static_cast<int32_t>(m_bbs_part[0]), top);
  const int32_t last2 = std::min(static_cast<int32_t>(m_bbs_part[1]), top);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_dwBlockMap[s];
    uint8_t* flags = m_bad_flags[s];
    if (!map || !flags) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the partition block maps");
      return;
    }
    // Map and flags are kept between calls, so old entries must be cleared before the new list is
    // marked.
    for (uint32_t k = 0; k < m_dev_blocks; ++k) {
      map[k] = kNoBlock;
      flags[k] = 0;
    }
    for (uint32_t& bad : m_part_bad[s]) bad = 0;
    const uint32_t listed = m_bad_blk_tbl[s] ? m_num_bad_listed[s] : 0;
    for (uint32_t i = 0; i < listed; ++i)
      if (m_bad_blk_tbl[s][i].bad_blk < m_dev_blocks) flags[m_bad_blk_tbl[s][i].bad_blk] = 1;

    // A limit of -1 makes this call do nothing, and the second group then begins at partition 0.
    if (!UnitGroupMap(s, 0, last1, 1)) return;
    if (!UnitGroupMap(s, last1 + 1, last2, 2)) return;
    for (int32_t p = last2 + 1; p < static_cast<int32_t>(QMP_PARTITIONS); ++p)
      if (IsPartitionUsed(static_cast<uint32_t>(p)) && !PartitionSkipMap(s, static_cast<uint32_t>(p), kNotEnoughText))
        return;
  }
}
