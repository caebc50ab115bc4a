#include "bbm/partition_skip/BBMgr_SkipMPF.h"

#include <cstdio>

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/SmpPartitionParams.h"
#include "bbm/framework/SpecialBBMarkParams.h"
#include "bbm/framework/SpecialBBMarkTable.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip with Partition style";
const char _BBFileName[] = "..\\BBMgr_Skip_Partition.cpp";
const uint32_t _BBUniqueID = 0x42;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_SkipMPF::Construct;

constexpr uint32_t kNameMax = sizeof "SMP Partition 28 Length";

// The 84 names, the same text for every object; formatted once.
char g_names[3][BBMgr_SkipMPF::SMP_PARTITIONS_MAX][kNameMax];
bool g_bNamesMade = false;
}  // namespace

bool BBMgr_SkipMPF::QueryBBScheme(BB_SUPPORT_QUERY_E code, void **answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr *BBMgr_SkipMPF::Construct(BB_SCHEME_PARAMS *p) { return BBSchemeBuild<BBMgr_SkipMPF>(p); }

BBMgr_SkipMPF::~BBMgr_SkipMPF() { dbgprintf("BBMgr_SkipMPF: dtor\n"); }

void BBMgr_SkipMPF::Initialize() {
  BadBlockMgr::Initialize();
  SmpLayoutInitialize();
}

void BBMgr_SkipMPF::SmpLayoutInitialize() {
  if (!SmpPartitionsRead(SMP_PARTITIONS_MAX)) return;
  SmpTailsRemove(0);
  SmpOutsideRemove();
  m_flashapi_p->RangeUnitCommit();

  if (!MapsTake()) return;
  if (!m_special_bbmark_p) SpecialBBMarkBuild();
}

bool BBMgr_SkipMPF::SmpPartitionsRead(uint32_t max) {
  // The partition tables hold `max` entries for the scheme's life.
  if (m_part_start.size() != max) PartitionsAllocate(max);

  if (!g_bNamesMade) {
    for (uint32_t f = SmpPartitionParams::SMP_START; f <= SmpPartitionParams::SMP_LENGTH; ++f)
      for (uint32_t i = 0; i < SMP_PARTITIONS_MAX; ++i)
        SmpPartitionParams::NameFormat(g_names[f][i], kNameMax, i + 1, static_cast<SmpPartitionParams::SMP_FIELD_E>(f));
    g_bNamesMade = true;
  }
  m_sf_number_name = SmpPartitionParams::m_number_name;
  for (uint32_t i = 0; i < max; ++i) {
    m_sf_start_name[i] = g_names[SmpPartitionParams::SMP_START][i];
    m_sf_end_name[i] = g_names[SmpPartitionParams::SMP_END][i];
    m_sf_length_name[i] = g_names[SmpPartitionParams::SMP_LENGTH][i];
  }

  uint32_t count = 0;
  SFValueGetPrivate(m_sf_number_name, &count, __LINE__, __FILE__);
  // The partition and name tables end at `max`.
  if (count > max) {
    char text[64];
    std::snprintf(text, sizeof text, "SMP Partition Number %u exceeds %u.", static_cast<unsigned>(count),
                  static_cast<unsigned>(max));
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, text);
    return false;
  }
  if (count && !m_pages_per_blk) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "SMP partitions need a block size.");
    return false;
  }
  m_num_partitions = count;
  for (uint32_t i = 0; i < m_num_partitions; ++i) {
    uint32_t start = 0, end = 0, length = 0;
    SFValueGetPrivate(m_sf_start_name[i], &start, __LINE__, __FILE__);
    SFValueGetPrivate(m_sf_end_name[i], &end, __LINE__, __FILE__);
    SFValueGetPrivate(m_sf_length_name[i], &length, __LINE__, __FILE__);
    m_part_start[i] = start / m_pages_per_blk;
    m_part_end[i] = end / m_pages_per_blk;
    m_part_length[i] = length / m_pages_per_blk + (length % m_pages_per_blk ? 1u : 0u);
    m_part_size[i] = m_part_end[i] - m_part_start[i] + 1u;
    if (m_part_end[i] > m_dev_blocks && m_part_end[i] != 0xFFFFFFFFu) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition End Address exceeds device size.");
      return false;
    }
  }
  return true;
}

void BBMgr_SkipMPF::SmpTailsRemove(uint32_t first) {
  // The blocks after each partition's data, from the top down.
  for (uint32_t i = m_num_partitions; i-- > first;) {
    const uint32_t dataEnd = m_part_start[i] + m_part_length[i] - 1u;
    // Data longer than the partition (or a partition ending below its
    // start) leaves no tail: nothing of it is removed.
    const bool fits = m_part_length[i] <= m_part_size[i] && m_part_start[i] <= m_part_end[i];
    m_part_tail[i] = fits ? m_part_end[i] - dataEnd : 0;
    for (uint32_t t = 0; t < m_part_tail[i]; ++t) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, m_part_end[i] - t, 0);
  }
}

void BBMgr_SkipMPF::SmpOutsideRemove() {
  // Everything outside the partitions, in one ascending walk.
  uint32_t j = 0;
  for (uint32_t k = 0; k < m_dev_blocks; ++k) {
    if (j == m_num_partitions || k < m_part_start[j]) {
      m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, k, 0);
    } else {
      k = m_part_end[j];
      ++j;
      if (k == 0xFFFFFFFFu) break;  // an open end keeps the rest
    }
  }
}

void BBMgr_SkipMPF::SpecialBBMarkBuild() {
  if (!SpecialBBMarkWidthCheck(m_flashapi_p, m_dev_word_size)) return;
  uint32_t valid = 0, offset = 0, masks = 0;
  m_flashapi_p->SFValueGet(kSpecialBBMarkValidParam, &valid);
  m_flashapi_p->SFValueGet(kBBMarkerOffsetParam, &offset);
  m_flashapi_p->SFValueGet(kBBMarkMasksParam, &masks);
  const bool wide = m_dev_word_size == 2;
  const bool smallPage = m_page_size == (wide ? 256u : 512u);
  uint16_t code = wide ? BBMK_WORD_ALL : BBMK_LOW_ALL;
  if (wide && valid) {
    if (masks == 1) code = BBMK_LOW_ALL;
    if (masks == 2) code = BBMK_HIGH_ALL;
  }
  uint32_t positions[3] = {0};
  size_t count = 1;
  if (smallPage) positions[count++] = 5;
  if (valid) positions[count++] = offset;
  m_special_bbmark_p = MarkTableMake(code, positions, count, "Invalid setting for \"BB Marker Offset\"");
}
