#include "bbm/partition_skip/BBMgr_SkipMPF.h"

#include <cstdio>

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/BlockMapLookup.h"
#include "bbm/partition_skip/PartitionSkipMap.h"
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
constexpr uint32_t kMarkEnd = BBMgr_SkipMPF::MARK_CODES - 1;

// The 84 names, the same text for every object; formatted once.
char g_names[3][BBMgr_SkipMPF::SMP_PARTITIONS_MAX][kNameMax];
bool g_bNamesMade = false;
}  // namespace

bool BBMgr_SkipMPF::QueryBBScheme(BB_SUPPORT_QUERY_E code, void **answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr *BBMgr_SkipMPF::Construct(BB_SCHEME_PARAMS *p) { return BBSchemeBuild<BBMgr_SkipMPF>(p); }

BBMgr_SkipMPF::BBMgr_SkipMPF(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                             uint32_t page_size, uint32_t spare_sz, FlashProgAPI *flashapi_p, uint8_t dev_word_bits,
                             uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                             uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                 die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_part_start(),
      m_part_end(),
      m_part_length(),
      m_part_size(),
      m_part_bad(),
      m_num_partitions(0),
      m_special_bbmark_p(nullptr),
      m_part_tail(),
      m_map{nullptr, nullptr, nullptr, nullptr},
      m_sf_number_name(nullptr),
      m_sf_length_name(),
      m_sf_start_name(),
      m_sf_end_name() {}

BBMgr_SkipMPF::~BBMgr_SkipMPF() {
  dbgprintf("BBMgr_SkipMPF: dtor\n");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_flashapi_p && m_map[s]) m_flashapi_p->MemFree(m_map[s]);
    m_map[s] = nullptr;
  }
  if (m_flashapi_p && m_special_bbmark_p) m_flashapi_p->MemFree(m_special_bbmark_p);
  m_special_bbmark_p = nullptr;
}

void BBMgr_SkipMPF::Initialize() {
  BadBlockMgr::Initialize();

  if (!g_bNamesMade) {
    for (uint32_t f = SmpPartitionParams::SMP_START; f <= SmpPartitionParams::SMP_LENGTH; ++f)
      for (uint32_t i = 0; i < SMP_PARTITIONS_MAX; ++i)
        SmpPartitionParams::NameFormat(g_names[f][i], kNameMax, i + 1, static_cast<SmpPartitionParams::SMP_FIELD_E>(f));
    g_bNamesMade = true;
  }
  m_sf_number_name = SmpPartitionParams::m_number_name;
  for (uint32_t i = 0; i < SMP_PARTITIONS_MAX; ++i) {
    m_sf_start_name[i] = g_names[SmpPartitionParams::SMP_START][i];
    m_sf_end_name[i] = g_names[SmpPartitionParams::SMP_END][i];
    m_sf_length_name[i] = g_names[SmpPartitionParams::SMP_LENGTH][i];
  }

  uint32_t count = 0;
  SFValueGetPrivate(m_sf_number_name, &count, __LINE__, __FILE__);
  // The partition and name tables end at 28.
  if (count > SMP_PARTITIONS_MAX) {
    char text[64];
    std::snprintf(text, sizeof text, "SMP Partition Number %u exceeds %u.", static_cast<unsigned>(count),
                  static_cast<unsigned>(SMP_PARTITIONS_MAX));
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, text);
    return;
  }
  if (count && !m_pages_per_blk) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "SMP partitions need a block size.");
    return;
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
      return;
    }
  }

  // The blocks after each partition's data, from the top down.
  for (uint32_t i = m_num_partitions; i-- > 0;) {
    const uint32_t dataEnd = m_part_start[i] + m_part_length[i] - 1u;
    // Data longer than the partition (or a partition ending below its
    // start) leaves no tail: nothing of it is removed.
    const bool fits = m_part_length[i] <= m_part_size[i] && m_part_start[i] <= m_part_end[i];
    m_part_tail[i] = fits ? m_part_end[i] - dataEnd : 0;
    for (uint32_t t = 0; t < m_part_tail[i]; ++t) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, m_part_end[i] - t, 0);
  }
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
  m_flashapi_p->RangeUnitCommit();

  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_map[s]) m_map[s] = PartitionMapTake(m_flashapi_p, m_dev_blocks);
    if (!m_map[s]) return;
  }
  if (!m_special_bbmark_p) SpecialBBMarkBuild();
}

void BBMgr_SkipMPF::SpecialBBMarkBuild() {
  if (!SpecialBBMarkWidthCheck(m_flashapi_p, m_dev_word_size)) return;
  uint32_t valid = 0, offset = 0, masks = 0;
  m_flashapi_p->SFValueGet(kSpecialBBMarkValidParam, &valid);
  m_flashapi_p->SFValueGet(kBBMarkerOffsetParam, &offset);
  m_flashapi_p->SFValueGet(kBBMarkMasksParam, &masks);
  // The end code stays in place.
  if (valid && offset >= kMarkEnd) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Invalid setting for \"BB Marker Offset\"");
    return;
  }
  uint16_t *table = SpecialBBMarkTableTake(m_flashapi_p, MARK_CODES);
  if (!table) return;
  const bool wide = m_dev_word_size == 2;
  const bool smallPage = m_page_size == (wide ? 256u : 512u);
  uint16_t code = wide ? BBMK_WORD_ALL : BBMK_LOW_ALL;
  if (wide && valid) {
    if (masks == 1) code = BBMK_LOW_ALL;
    if (masks == 2) code = BBMK_HIGH_ALL;
  }
  table[0] = code;
  if (smallPage) table[5] = code;
  if (valid) table[offset] = code;
  m_special_bbmark_p = table;
}

int BBMgr_SkipMPF::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (!BlockMapLookup(m_map, m_dev_blocks, logical, phys)) ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
  return 0;
}

uint32_t BBMgr_SkipMPF::NumBlocksProgGet() { return m_dev_blocks; }

int BBMgr_SkipMPF::HasSpecialBBmark() { return 1; }

uint16_t *BBMgr_SkipMPF::GetSpecialBBmark() { return m_special_bbmark_p; }

int BBMgr_SkipMPF::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  MapBlocks();
  return 0;
}

void BBMgr_SkipMPF::MapBlocks() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t *map = m_map[s];
    if (!map) continue;
    const BadBlkTable *list = m_bad_blk_tbl[s];
    const uint32_t n = list ? m_num_bad_listed[s] : 0;
    for (uint32_t k = 0; k < m_dev_blocks; ++k) map[k] = NOT_MAPPED;
    for (uint32_t i = 0; i < SMP_PARTITIONS_MAX; ++i) m_part_bad[s][i] = 0;
    for (uint32_t i = 0; i < m_num_partitions; ++i) {
      const uint32_t start = m_part_start[i];
      const uint32_t end = m_part_end[i];
      m_part_bad[s][i] = PartitionBadCount(list, n, start, end);
      const bool tooFew = m_part_bad[s][i] > m_part_size[i] - m_part_length[i];
      if (!PartitionSkipMapChecked(m_flashapi_p, s, i, tooFew, map, list, n, start, end, start, m_dev_blocks)) return;
    }
  }
}
