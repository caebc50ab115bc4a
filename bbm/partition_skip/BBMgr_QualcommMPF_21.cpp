#include "bbm/partition_skip/BBMgr_QualcommMPF_21.h"

#include <cstdio>

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/PartitionSpan.h"
#include "bbm/framework/SpecialBBMarkTable.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Qualcomm Multiple Partition v2.1";
const char _BBFileName[] = "..\\BBMgr_QualcommMPF_21.cpp";
const uint32_t _BBUniqueID = 0x73;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_QualcommMPF_21::Construct;

const char kMarkPositionParam[] = "BB Mark position";
}  // namespace

bool BBMgr_QualcommMPF_21::QueryBBScheme(BB_SUPPORT_QUERY_E code, void **answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr *BBMgr_QualcommMPF_21::Construct(BB_SCHEME_PARAMS *p) { return BBSchemeBuild<BBMgr_QualcommMPF_21>(p); }

BBMgr_QualcommMPF_21::~BBMgr_QualcommMPF_21() { dbgprintf("BBMgr_QualcommMPF_21: dtor\n"); }

void BBMgr_QualcommMPF_21::Initialize() {
  BadBlockMgr::Initialize();
  if (!LeadingSettingsRead()) return;

  uint32_t count = 0;
  SFValueGetPrivate("QMP Max Partitions", &count, __LINE__, __FILE__);
  SettingPost("m_num_partitions = %d\n", count);
  if (count == 0) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Image Error: Number of Partitions set to 0.");
    return;
  }
  SFValueGetPrivate("QMP Data Offset", &m_data_offset, __LINE__, __FILE__);
  SettingPost("m_data_offset = %d\n", m_data_offset);
  // Every partition is a range of device blocks: a count beyond them is a
  // wrong job, not a reason to take memory for billions of entries.
  if (count > m_dev_blocks) {
    char text[64];
    std::snprintf(text, sizeof text, "QMP Max Partitions %u exceeds %u.", static_cast<unsigned>(count),
                  static_cast<unsigned>(m_dev_blocks));
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, text);
    return;
  }
  m_num_partitions = count;
  PartitionsAllocate(count);

  const uint32_t blockWords = m_pages_per_blk * (m_page_size + m_spare_sz);
  if (blockWords ? m_data_offset % blockWords != 0 : m_data_offset != 0) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "This algorithm only supports data beginning at a block offset.");
    return;
  }
  if (!DataOffsetBlocksSet(blockWords ? m_data_offset / blockWords : 0)) return;
  // Blocks past the device are no units of the range.
  for (uint32_t b = 0; b < m_data_offset_blks && b < m_dev_blocks; ++b)
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 0);

  for (uint32_t i = 0; i < m_num_partitions; ++i) {
    PartitionParamsRead(i);
    m_part_size[i] = m_part_end[i] - m_part_start[i] + 1u;
    if (m_part_end[i] > m_dev_blocks && m_part_end[i] != 0xFFFFFFFFu) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition End Address exceeds device size.");
      return;
    }
  }
  for (uint32_t i = 0; i < m_num_partitions; ++i) {
    if (const char *fault = PartitionFaultGet(i)) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, fault);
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

  if (!MapsTake()) return;
  if (!m_special_bbmark_p) SpecialBBMarkBuild();
}

void BBMgr_QualcommMPF_21::SpecialBBMarkBuild() {
  if (!SpecialBBMarkWidthCheck(m_flashapi_p, m_dev_word_size)) return;
  const bool wide = m_dev_word_size == 2;
  const uint32_t d = (!wide && m_page_size == 512) ? 5 : 0;
  uint32_t p = d;
  m_flashapi_p->SFValueGet(kMarkPositionParam, &p);
  const uint32_t at = wide ? MarkCodeWideGet(p) : p;
  const uint32_t positions[2] = {d, at};
  m_special_bbmark_p = MarkTableMake(wide ? BBMK_WORD_ALL : BBMK_LOW_ALL, positions, 2,
                                     "Invalid setting for \"BB Mark position\"");
}

bool BBMgr_QualcommMPF_21::PartitionMapped(uint32_t i) { return m_part_start[i] != PART_UNUSED; }

bool BBMgr_QualcommMPF_21::PartitionShort(uint32_t i, uint32_t bad) {
  return static_cast<int32_t>(bad - (m_part_size[i] - m_part_length[i])) > 0;
}

const char *BBMgr_QualcommMPF_21::PartitionFaultGet(uint32_t i) {
  // A negative Start and an open End are the mapping's to refuse.
  if (static_cast<int32_t>(m_part_start[i]) < 0 || m_part_end[i] == 0xFFFFFFFFu) return nullptr;
  return PartitionSpanFaultGet(m_part_start[i], m_part_end[i], m_part_length[i]);
}

uint32_t BBMgr_QualcommMPF_21::PartitionFirstGet(uint32_t i) { return m_part_start[i] - m_data_offset_blks; }

bool BBMgr_QualcommMPF_21::LeadingSettingsRead() { return true; }

void BBMgr_QualcommMPF_21::SettingPost(const char *, uint32_t) {}

bool BBMgr_QualcommMPF_21::DataOffsetBlocksSet(uint32_t blocks) {
  m_data_offset_blks = blocks;
  return true;
}

void BBMgr_QualcommMPF_21::PartitionParamsRead(uint32_t i) {
  char name[48];
  std::snprintf(name, sizeof name, "QMP Partition %u Start", static_cast<unsigned>(i));
  SFValueGetPrivate(name, &m_part_start[i], __LINE__, __FILE__);
  std::snprintf(name, sizeof name, "QMP Partition %u End", static_cast<unsigned>(i));
  SFValueGetPrivate(name, &m_part_end[i], __LINE__, __FILE__);
  std::snprintf(name, sizeof name, "QMP Partition %u Length", static_cast<unsigned>(i));
  SFValueGetPrivate(name, &m_part_length[i], __LINE__, __FILE__);
}

uint32_t BBMgr_QualcommMPF_21::MarkCodeWideGet(uint32_t position) { return position / 2; }
