#include "bbm/page_bbt/BBMgr_VxqPartitions.h"

#include <cstdio>

#include "bbm/partition_skip/PartitionSkipMap.h"

namespace {
const char kStartText[] = "Partition Start Address is invalid value.";
const char kLengthText[] = "Partition Length is invalid value.";
const char kOnTablesText[] = "Image blocks reach the bad block table blocks.";
constexpr uint32_t kLongBchSector = 1024;
}  // namespace

void BBMgr_VxqPartitions::PartitionsRead() {
  static const char* const kFields[4] = {"Start", "End", "Length", "Attribute"};
  uint32_t* const values[4] = {m_part_start, m_part_end, m_part_length, m_part_attribute};
  for (uint32_t p = 0; p < PARTITIONS; ++p) {
    for (int f = 0; f < 4; ++f) {
      char name[40];
      std::snprintf(name, sizeof name, "QMP Partition %u %s", static_cast<unsigned>(p + 1), kFields[f]);
      SFValueGetPrivate(name, &values[f][p], __LINE__, __FILE__);
    }
    m_part_size[p] = m_part_end[p] - m_part_start[p] + 1u;
    if (m_part_end[p] != UNUSED && m_part_end[p] > m_dev_blocks) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition End Address exceeds device size.");
      return;
    }
  }
}

bool BBMgr_VxqPartitions::PartitionLayoutCheck(bool ordered, bool tables_at_top) {
  const int64_t D = m_dev_blocks;
  const int64_t dataLimit = tables_at_top && D >= 2 ? D - 2 : D;
  for (uint32_t p = 0; p < PARTITIONS; ++p) {
    if (!IsPartitionUsed(p)) continue;
    const int64_t start = static_cast<int32_t>(m_part_start[p]);
    const int64_t end = static_cast<int32_t>(m_part_end[p]);
    const int64_t dataEnd = start + static_cast<int64_t>(m_part_length[p]);
    const char* fault = nullptr;
    if (start < 0 || start > D) {
      fault = kStartText;
    } else if (dataEnd > D || dataEnd > end + 1) {
      fault = kLengthText;  // data longer than the partition or the device
    } else if (dataEnd > dataLimit) {
      fault = kOnTablesText;
    } else if (ordered && p > 0 &&
               (!IsPartitionUsed(p - 1) ||
                start < static_cast<int64_t>(m_part_start[p - 1]) + static_cast<int64_t>(m_part_length[p - 1]))) {
      fault = kStartText;  // a hole before it, or it starts inside the previous data
    } else if (!ordered) {
      for (uint32_t q = 0; q < p && !fault; ++q) {
        if (!IsPartitionUsed(q)) continue;
        const int64_t qs = static_cast<int32_t>(m_part_start[q]);
        const int64_t qe = static_cast<int32_t>(m_part_end[q]);
        if (start <= qe && qs <= end) fault = kStartText;
      }
    }
    if (fault) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, fault);
      return false;
    }
  }
  return true;
}

void BBMgr_VxqPartitions::RangeFromPartitions() {
  for (uint32_t b = 0; b < m_dev_blocks; ++b) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 0);
  for (uint32_t p = 0; p < PARTITIONS; ++p) {
    if (!IsPartitionUsed(p)) continue;
    for (uint32_t b = m_part_start[p]; b < m_part_start[p] + m_part_length[p]; ++b)
      m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 1);
  }
}

void BBMgr_VxqPartitions::RangeGapsRemove() {
  const uint64_t D = m_dev_blocks;
  // Blocks end - 1 down to first leave the range.
  auto takeOut = [&](uint64_t first, uint64_t end) {
    for (uint64_t b = end < D ? end : D; b > first; --b)
      m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, static_cast<uint32_t>(b - 1), 0);
  };
  for (uint32_t p = PARTITIONS; p-- > 0;) {
    m_part_gap[p] = 0;
    const uint64_t prevEnd = p > 0 ? static_cast<uint64_t>(m_part_start[p - 1]) + m_part_length[p - 1] : 0;
    if (!IsPartitionUsed(p)) {
      if (p > 0 && IsPartitionUsed(p - 1)) {
        m_part_gap[p] = static_cast<uint32_t>(D - prevEnd);
        takeOut(prevEnd, D);
      }
    } else {
      const uint64_t start = m_part_start[p];
      if (p == PARTITIONS - 1) takeOut(start + m_part_length[p], D);
      m_part_gap[p] = static_cast<uint32_t>(start - prevEnd);
      takeOut(prevEnd, start);
    }
    m_flashapi_p->RangeUnitCommit();
  }
}

bool BBMgr_VxqPartitions::PartitionsMapSocket(int s) {
  uint32_t n = 0;
  const BadBlkTable* list = ListGet(s, &n);
  for (uint32_t p = 0; p < PARTITIONS; ++p) m_part_bad[s][p] = 0;
  if (!m_dwBlockMap[s]) return true;
  for (uint32_t p = 0; p < PARTITIONS; ++p) {
    if (!IsPartitionUsed(p)) continue;
    const uint32_t start = m_part_start[p];
    const uint32_t end = m_part_end[p];
    m_part_bad[s][p] = PartitionBadCount(list, n, start, end);
    const bool tooFew = m_part_bad[s][p] > m_part_size[p] - m_part_length[p];
    if (!PartitionSkipMapChecked(m_flashapi_p, s, p, tooFew, m_dwBlockMap[s], list, n, start, end, start, m_dev_blocks))
      return false;
  }
  return true;
}

bool BBMgr_VxqPartitions::PartitionsMap() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    if (!PartitionsMapSocket(s)) return false;
  return true;
}

bool BBMgr_VxqPartitions::MapLengthCheck(bool read_back) {
  const uint64_t mapBytes = static_cast<uint64_t>(m_dev_blocks) * 2 / 8;
  const uint64_t room = read_back && m_dwMainBytes > kLongBchSector ? kLongBchSector : m_dwMainBytes;
  if (mapBytes <= room) return true;
  std::snprintf(m_szText, sizeof m_szText,
                "Current only support BBT 1 page,Device block is %d, page main area size is %d\n",
                static_cast<int>(m_dev_blocks), static_cast<int>(m_dwMainBytes));
  m_flashapi_p->EvtLogPost(m_szText);
  ErrorRaise(ERR_ALG, __LINE__, __FILE__, m_szText);
  return false;
}
