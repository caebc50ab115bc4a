#include "bbm/partition_skip/BBMgr_QualcommMPF_21.h"

#include <cstdio>

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/BlockMapLookup.h"
#include "bbm/partition_skip/PartitionSkipMap.h"
#include "bbm/framework/SpecialBBMarkTable.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Qualcomm Multiple Partition v2.1";
const char _BBFileName[] = "..\\BBMgr_QualcommMPF_21.cpp";
const uint32_t _BBUniqueID = 0x73;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_QualcommMPF_21::Construct;

constexpr uint32_t kMarkEnd = BBMgr_QualcommMPF_21::MARK_CODES - 1;
const char kMarkPositionParam[] = "BB Mark position";
}  // namespace

bool BBMgr_QualcommMPF_21::QueryBBScheme(BB_SUPPORT_QUERY_E code, void **answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr *BBMgr_QualcommMPF_21::Construct(BB_SCHEME_PARAMS *p) { return BBSchemeBuild<BBMgr_QualcommMPF_21>(p); }

BBMgr_QualcommMPF_21::BBMgr_QualcommMPF_21(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                           uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                           FlashProgAPI *flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                           uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                           uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Qualcomm(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                     die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_special_bbmark_p(nullptr),
      m_map{nullptr, nullptr, nullptr, nullptr},
      m_num_partitions(0),
      m_data_offset(0),
      m_data_offset_blks(0) {}

BBMgr_QualcommMPF_21::~BBMgr_QualcommMPF_21() {
  dbgprintf("BBMgr_QualcommMPF_21: dtor\n");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_flashapi_p && m_map[s]) m_flashapi_p->MemFree(m_map[s]);
    m_map[s] = nullptr;
  }
  if (m_flashapi_p && m_special_bbmark_p) m_flashapi_p->MemFree(m_special_bbmark_p);
  m_special_bbmark_p = nullptr;
}

void BBMgr_QualcommMPF_21::Initialize() {
  BadBlockMgr::Initialize();

  uint32_t count = 0;
  SFValueGetPrivate("QMP Max Partitions", &count, __LINE__, __FILE__);
  if (count == 0) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Image Error: Number of Partitions set to 0.");
    return;
  }
  SFValueGetPrivate("QMP Data Offset", &m_data_offset, __LINE__, __FILE__);
  m_num_partitions = count;
  m_part_start.assign(count, 0);
  m_part_end.assign(count, 0);
  m_part_length.assign(count, 0);
  m_part_size.assign(count, 0);
  for (std::vector<uint32_t> &bad : m_part_bad) bad.assign(count, 0);

  const uint32_t blockWords = m_pages_per_blk * (m_page_size + m_spare_sz);
  if (blockWords ? m_data_offset % blockWords != 0 : m_data_offset != 0) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "This algorithm only supports data beginning at a block offset.");
    return;
  }
  m_data_offset_blks = blockWords ? m_data_offset / blockWords : 0;
  // Blocks past the device are no units of the range.
  for (uint32_t b = 0; b < m_data_offset_blks && b < m_dev_blocks; ++b)
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 0);

  for (uint32_t i = 0; i < m_num_partitions; ++i) {
    char name[48];
    std::snprintf(name, sizeof name, "QMP Partition %u Start", static_cast<unsigned>(i));
    SFValueGetPrivate(name, &m_part_start[i], __LINE__, __FILE__);
    std::snprintf(name, sizeof name, "QMP Partition %u End", static_cast<unsigned>(i));
    SFValueGetPrivate(name, &m_part_end[i], __LINE__, __FILE__);
    std::snprintf(name, sizeof name, "QMP Partition %u Length", static_cast<unsigned>(i));
    SFValueGetPrivate(name, &m_part_length[i], __LINE__, __FILE__);
    m_part_size[i] = m_part_end[i] - m_part_start[i] + 1u;
    if (m_part_end[i] > m_dev_blocks && m_part_end[i] != 0xFFFFFFFFu) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition End Address exceeds device size.");
      return;
    }
  }

  // Only the data windows of used partitions stay as the host selected them.
  const int64_t offset = m_data_offset_blks;
  for (uint32_t b = 0; b < m_dev_blocks; ++b) {
    bool inWindow = false;
    if (b >= m_data_offset_blks) {
      for (uint32_t i = 0; i < m_num_partitions && !inWindow; ++i) {
        if (m_part_start[i] == PART_UNUSED) continue;
        const int64_t first = static_cast<int64_t>(static_cast<int32_t>(m_part_start[i])) + offset;
        const int64_t last = first + static_cast<int32_t>(m_part_length[i]) - 1;
        inWindow = first <= b && b <= last;
      }
    }
    if (!inWindow) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 0);
  }
  m_flashapi_p->RangeUnitCommit();

  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_map[s]) m_map[s] = PartitionMapTake(m_flashapi_p, m_dev_blocks);
    if (!m_map[s]) return;
  }
  if (!m_special_bbmark_p) SpecialBBMarkBuild();
}

void BBMgr_QualcommMPF_21::SpecialBBMarkBuild() {
  if (!SpecialBBMarkWidthCheck(m_flashapi_p, m_dev_word_size)) return;
  const bool wide = m_dev_word_size == 2;
  const uint32_t d = (!wide && m_page_size == 512) ? 5 : 0;
  uint32_t p = d;
  m_flashapi_p->SFValueGet(kMarkPositionParam, &p);
  const uint32_t at = wide ? p / 2 : p;
  // The end code stays in place.
  if (at >= kMarkEnd) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Invalid setting for \"BB Mark position\"");
    return;
  }
  uint16_t *table = SpecialBBMarkTableTake(m_flashapi_p, MARK_CODES);
  if (!table) return;
  const uint16_t code = wide ? BBMK_WORD_ALL : BBMK_LOW_ALL;
  table[d] = code;
  table[at] = code;
  m_special_bbmark_p = table;
}

int BBMgr_QualcommMPF_21::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (!BlockMapLookup(m_map, m_dev_blocks, logical, phys)) ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
  return 0;
}

uint32_t BBMgr_QualcommMPF_21::NumBlocksProgGet() { return m_dev_blocks; }

int BBMgr_QualcommMPF_21::HasSpecialBBmark() { return 1; }

uint16_t *BBMgr_QualcommMPF_21::GetSpecialBBmark() { return m_special_bbmark_p; }

int BBMgr_QualcommMPF_21::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  MapBlocks();
  return 0;
}

void BBMgr_QualcommMPF_21::MapBlocks() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t *map = m_map[s];
    if (!map) continue;
    const BadBlkTable *list = m_bad_blk_tbl[s];
    const uint32_t n = list ? m_num_bad_listed[s] : 0;
    for (uint32_t k = 0; k < m_dev_blocks; ++k) map[k] = NOT_MAPPED;
    for (uint32_t &bad : m_part_bad[s]) bad = 0;
    for (uint32_t i = 0; i < m_num_partitions; ++i) {
      const uint32_t start = m_part_start[i];
      const uint32_t end = m_part_end[i];
      if (start == PART_UNUSED) continue;
      m_part_bad[s][i] = PartitionBadCount(list, n, start, end);
      const bool tooFew = static_cast<int32_t>(m_part_bad[s][i] - (m_part_size[i] - m_part_length[i])) > 0;
      if (!PartitionSkipMapChecked(m_flashapi_p, s, i, tooFew, map, list, n, start, end, start - m_data_offset_blks,
                                   m_dev_blocks))
        return;
    }
  }
}
