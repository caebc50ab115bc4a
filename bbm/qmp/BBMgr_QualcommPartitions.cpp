#include "bbm/qmp/BBMgr_QualcommPartitions.h"

#include <cstdio>
#include <cstring>

#include "platform/ose.h"

namespace {
constexpr size_t kTextMax = 128;
}  // namespace

BBMgr_QualcommPartitions::BBMgr_QualcommPartitions(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                                   uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                                   FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                                   uint32_t die_avail_start, uint32_t die_img_start,
                                                   uint32_t die_avail_end, uint32_t die_img_end,
                                                   uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Qualcomm(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                     dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                     bb_mark_offset),
      m_part_start{},
      m_part_end{},
      m_part_length{},
      m_part_size{},
      m_part_bad{},
      m_special_bbmark_p(nullptr),
      m_dwPad{},
      m_dwBlockMap{nullptr, nullptr, nullptr, nullptr} {
  for (uint32_t p = 0; p < QMP_PARTITIONS; ++p) {
    const int n = static_cast<int>(p) + 1;
    std::snprintf(m_sf_start_name[p], QMP_NAME_MAX, "QMP Partition %d Start", n);
    std::snprintf(m_sf_end_name[p], QMP_NAME_MAX, "QMP Partition %d End", n);
    std::snprintf(m_sf_length_name[p], QMP_NAME_MAX, "QMP Partition %d Length", n);
  }
}

BBMgr_QualcommPartitions::~BBMgr_QualcommPartitions() {
  // The host's error must not leave a destructor: MemFree does not raise.
  for (uint32_t*& map : m_dwBlockMap) {
    if (map && m_flashapi_p) m_flashapi_p->MemFree(map);
    map = nullptr;
  }
  if (m_special_bbmark_p && m_flashapi_p) m_flashapi_p->MemFree(m_special_bbmark_p);
  m_special_bbmark_p = nullptr;
}

int BBMgr_QualcommPartitions::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  // The caller stays below NumBlocksProgGet; a map that was never taken or a
  // block past it is refused rather than read.
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_dwBlockMap[s] || logical >= m_dev_blocks) {
      ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
      return 0;
    }
    phys[s] = m_dwBlockMap[s][logical];
  }
  return 0;
}

uint32_t BBMgr_QualcommPartitions::NumBlocksProgGet() { return m_dev_blocks; }

int BBMgr_QualcommPartitions::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result == 0) MapBlocks();
  return result;
}

uint16_t* BBMgr_QualcommPartitions::GetSpecialBBmark() { return m_special_bbmark_p; }

void BBMgr_QualcommPartitions::PartitionSpansCheck() {
  for (uint32_t p = 0; p < QMP_PARTITIONS; ++p) {
    if (!IsPartitionUsed(p) || m_part_end[p] == QMP_UNUSED) continue;
    const char* fault = nullptr;
    if (m_part_end[p] < m_part_start[p])
      fault = "Partition Start address exceeds end address.";
    else if (m_part_length[p] > m_part_end[p] - m_part_start[p] + 1)
      fault = "Partition length exceeds partition size.";
    if (fault) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, fault);
      return;
    }
  }
}

uint32_t BBMgr_QualcommPartitions::ListedCountGet(int s) const {
  // The lists hold m_blk_bad_max + 1 entries; the count goes on past them.
  if (!m_bad_blk_tbl[s]) return 0;
  return m_num_bad_listed[s] <= m_blk_bad_max + 1 ? m_num_bad_listed[s] : m_blk_bad_max + 1;
}

bool BBMgr_QualcommPartitions::IsPartitionUsed(uint32_t index) {
  return index < QMP_PARTITIONS && m_part_start[index] != QMP_UNUSED;
}

void BBMgr_QualcommPartitions::PartitionParamsRead() {
  for (uint32_t p = 0; p < QMP_PARTITIONS; ++p) {
    SFValueGetPrivate(m_sf_start_name[p], &m_part_start[p], __LINE__, __FILE__);
    SFValueGetPrivate(m_sf_end_name[p], &m_part_end[p], __LINE__, __FILE__);
    SFValueGetPrivate(m_sf_length_name[p], &m_part_length[p], __LINE__, __FILE__);
    m_part_size[p] = m_part_end[p] - m_part_start[p] + 1;
    if (m_part_end[p] > m_dev_blocks && m_part_end[p] != QMP_UNUSED) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition End Address exceeds device size.");
      return;
    }
  }
}

void BBMgr_QualcommPartitions::BlockMapsAllocate() {
  for (uint32_t*& map : m_dwBlockMap) {
    if (map) continue;
    if (m_flashapi_p) map = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(m_dev_blocks * sizeof(uint32_t)));
    if (!map) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the partition block maps");
      return;
    }
  }
}

void BBMgr_QualcommPartitions::PartitionBlocksMap(const char* not_enough_text) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_dwBlockMap[s];
    if (!map) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the partition block maps");
      return;
    }
    for (uint32_t k = 0; k < m_dev_blocks; ++k) map[k] = 0xFFFFFFFFu;
    for (uint32_t& bad : m_part_bad[s]) bad = 0;
    for (uint32_t p = 0; p < QMP_PARTITIONS; ++p)
      if (IsPartitionUsed(p) && !PartitionSkipMap(s, p, not_enough_text)) return;
  }
}

void BBMgr_QualcommPartitions::PartitionShortReport(int s, uint32_t p, const char* not_enough_text) {
  char text[kTextMax];
  std::snprintf(text, sizeof text, not_enough_text, static_cast<int>(p),
                static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
  if (m_flashapi_p) {
    m_flashapi_p->EvtLogPost(text);
    m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1);
  }
}

bool BBMgr_QualcommPartitions::PartitionSkipMap(int s, uint32_t p, const char* not_enough_text) {
  uint32_t* map = m_dwBlockMap[s];
  const BadBlkTable* list = m_bad_blk_tbl[s];
  const uint32_t listed = list ? m_num_bad_listed[s] : 0;
  const uint32_t start = m_part_start[p];
  const uint32_t end = m_part_end[p];
  uint32_t bad = 0;
  for (uint32_t i = 0; i < listed; ++i)
    if (start <= list[i].bad_blk && list[i].bad_blk <= end) ++bad;
  m_part_bad[s][p] = bad;
  if (bad > m_part_size[p] - m_part_length[p]) PartitionShortReport(s, p, not_enough_text);
  if (end >= m_dev_blocks) {
    ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, "assert failed: endPart<m_dev_blocks");
    return false;
  }
  if (static_cast<int32_t>(start) < 0) {
    ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, "assert failed: logBlock>=0");
    return false;
  }
  // The list is ascending: step past the bad blocks as the walk meets them.
  uint32_t phys = start;
  uint32_t i = 0;
  while (i < listed && list[i].bad_blk < start) ++i;
  for (uint32_t k = start; k <= end; ++k) {
    while (i < listed && list[i].bad_blk == phys) {
      ++phys;
      ++i;
    }
    map[k] = phys++;
  }
  return true;
}

void BBMgr_QualcommPartitions::ProgramRangeAroundData() {
  PartitionOrderCheck();
  ProgramRangeNarrow(false, true);
}

void BBMgr_QualcommPartitions::PartitionOrderCheck() {
  for (uint32_t p = 1; p < QMP_PARTITIONS; ++p) {
    if (!IsPartitionUsed(p)) continue;
    const uint64_t prevEnd = static_cast<uint64_t>(m_part_start[p - 1]) + m_part_length[p - 1];
    // A gap below a partition that is negative, or that follows an unused
    // partition, would count the removal down through the whole unit space.
    if (!IsPartitionUsed(p - 1) || m_part_start[p] < prevEnd) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition Start Address is invalid value.");
      return;
    }
  }
}

void BBMgr_QualcommPartitions::ProgramRangeTakeOut(uint64_t first, uint64_t end) {
  if (end > m_dev_blocks) end = m_dev_blocks;
  for (uint64_t b = end; b > first; --b) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, static_cast<uint32_t>(b - 1), 0);
}

void BBMgr_QualcommPartitions::ProgramRangeNarrow(bool lastTailKept, bool commitEach) {
  const uint64_t devBlocks = m_dev_blocks;
  for (uint32_t n = QMP_PARTITIONS; n-- > 0;) {
    const uint32_t p = n;
    const uint64_t start = m_part_start[p];
    if (!IsPartitionUsed(p)) {
      m_dwPad[p] = 0;
      if (p > 0 && IsPartitionUsed(p - 1)) {
        // Everything after the last partition's data.
        const uint64_t dataEnd = static_cast<uint64_t>(m_part_start[p - 1]) + m_part_length[p - 1];
        m_dwPad[p] = dataEnd < devBlocks ? static_cast<uint32_t>(devBlocks - dataEnd) : 0;
        ProgramRangeTakeOut(dataEnd, devBlocks);
      }
    } else {
      if (p == QMP_PARTITIONS - 1 && !lastTailKept) ProgramRangeTakeOut(start + m_part_length[p], devBlocks);
      // The blocks between the previous partition's data and this start:
      // below the first partition, everything from block 0.
      const uint64_t below = p > 0 ? static_cast<uint64_t>(m_part_start[p - 1]) + m_part_length[p - 1] : 0;
      m_dwPad[p] = static_cast<uint32_t>(start - below);
      ProgramRangeTakeOut(below, start);
    }
    if (commitEach) m_flashapi_p->RangeUnitCommit();
  }
}
