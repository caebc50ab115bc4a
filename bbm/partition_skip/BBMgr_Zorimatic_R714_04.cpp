#include "bbm/partition_skip/BBMgr_Zorimatic_R714_04.h"

#include <cstdio>

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/PartitionSpan.h"
#include "bbm/partition_skip/PartitionSkipMap.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Zorimatic R714 0.4";
const char _BBFileName[] = "..\\BBMgr_Zorimatic_R714_04.cpp";
const uint32_t _BBUniqueID = 0xB6;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Zorimatic_R714_04::Construct;

bool Listed(const BadBlockMgr::BadBlkTable *list, uint32_t listed, uint32_t block) {
  for (uint32_t k = 0; k < listed; ++k)
    if (list[k].bad_blk == block) return true;
  return false;
}
}  // namespace

bool BBMgr_Zorimatic_R714_04::QueryBBScheme(BB_SUPPORT_QUERY_E code, void **answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr *BBMgr_Zorimatic_R714_04::Construct(BB_SCHEME_PARAMS *p) {
  return BBSchemeBuild<BBMgr_Zorimatic_R714_04>(p);
}

BBMgr_Zorimatic_R714_04::~BBMgr_Zorimatic_R714_04() { dbgprintf("BBMgr_Zorimatic_R714_04: dtor\n"); }

bool BBMgr_Zorimatic_R714_04::BootBlockHas(uint32_t logical) {
  if (m_num_partitions == 0 || m_part_start[0] == PART_UNUSED) return false;
  return logical >= m_part_start[0] && static_cast<int64_t>(logical) < static_cast<int32_t>(m_part_end[0]) &&
         logical < m_dev_blocks;
}

int BBMgr_Zorimatic_R714_04::PartitionsPrepare(int, uint32_t *map, const BadBlockMgr::BadBlkTable *, uint32_t) {
  // A Start of all ones is a partition not in use, as for the others; any
  // other negative Start would map below the map.
  if (m_num_partitions == 0 || m_part_start[0] == PART_UNUSED) return 0;
  if (static_cast<int32_t>(m_part_start[0]) < 0) {
    ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, "assert failed: logBlock>=0");
    return 1;
  }
  // A block bad on the socket keeps its own number: the socket is given no
  // data for it (PageDataGet), so the bad block is never written and no
  // other block takes its place.
  for (uint32_t l = m_part_start[0]; BootBlockHas(l); ++l) map[l] = l - m_data_offset_blks;
  return 0;
}

void BBMgr_Zorimatic_R714_04::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E &mode, uint8_t *data[4],
                                          ImagePageInfo &window) {
  BBMgr_QualcommMPF_21::PageDataGet(block, page, mode, data, window);
  if (!BootBlockHas(block)) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint32_t n = m_bad_blk_tbl[s] ? m_num_bad_listed[s] : 0;
    if (!Listed(m_bad_blk_tbl[s], n, block - m_data_offset_blks)) continue;
    mode = DATA_MODE_SCHEME;
    data[s] = nullptr;
  }
}

bool BBMgr_Zorimatic_R714_04::PartitionMapped(uint32_t i) {
  return i > 0 && BBMgr_QualcommMPF_21::PartitionMapped(i);
}

const char *BBMgr_Zorimatic_R714_04::PartitionFaultGet(uint32_t i) {
  if (i > 0) return BBMgr_QualcommMPF_21::PartitionFaultGet(i);
  if (static_cast<int32_t>(m_part_start[0]) < 0) return nullptr;  // not in use, or PartitionsPrepare asserts
  const uint32_t end = m_part_end[0] == PART_UNUSED ? m_part_start[0] : m_part_end[0];
  return PartitionSpanFaultGet(m_part_start[0], end, m_part_length[0], false);
}

bool BBMgr_Zorimatic_R714_04::PartitionShort(uint32_t i, uint32_t bad) {
  return bad > m_part_size[i] - m_part_length[i];
}

int BBMgr_Zorimatic_R714_04::PartitionReportsPost(int s, uint32_t i) {
  int stop = 0;
  if (PartitionShort(i, m_part_bad[s][i]) &&
      PartitionShortReport(m_flashapi_p, s, i, "Not enough blocks in partition %d on DUT%d \n") == 0)
    stop = 1;
  const uint32_t n = m_bad_blk_tbl[s] ? m_num_bad_listed[s] : 0;
  if (Listed(m_bad_blk_tbl[s], n, REPORTED_BLOCK)) {
    char text[48];
    std::snprintf(text, sizeof text, "Block#7 is bad on DUT%d \n",
                  static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
    m_flashapi_p->EvtLogPost(text);
    if (m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1) == 0) stop = 1;
  }
  return stop;
}

void BBMgr_Zorimatic_R714_04::PartitionFill(int, uint32_t i, uint32_t *map, const BadBlockMgr::BadBlkTable *list,
                                            uint32_t listed) {
  const uint32_t start = m_part_start[i];
  uint32_t p = start - m_data_offset_blks;
  // The blocks listed below Start count as passed.
  uint32_t k = 0;
  for (uint32_t j = 0; j < listed; ++j)
    if (list[j].bad_blk < start) ++k;
  for (int64_t l = start; l <= static_cast<int32_t>(m_part_end[i]); ++l) {
    while (k < listed && Listed(list, listed, p)) {
      ++p;
      ++k;
    }
    map[l] = p++;
  }
}

uint32_t BBMgr_Zorimatic_R714_04::MarkCodeWideGet(uint32_t position) { return position; }
