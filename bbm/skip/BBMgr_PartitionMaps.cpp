#include "bbm/skip/BBMgr_PartitionMaps.h"

#include <cstdio>

#include "bbm/framework/BlockMapLookup.h"
#include "bbm/framework/PartitionSpan.h"
#include "platform/ose.h"

namespace {
constexpr size_t kNameMax = 32;  // "QMP Partition 256 Length" and its end
constexpr size_t kTextMax = 128;
constexpr uint32_t kNoBlock = 0xFFFFFFFFu;
const char kNoMemoryText[] = "No enough memory for the partition block maps";
const char* const kFieldWords[3] = {"Start", "End", "Length"};
}  // namespace

template <uint32_t N>
BBMgr_PartitionMaps<N>::BBMgr_PartitionMaps(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                            uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                            FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                            uint32_t die_avail_start, uint32_t die_img_start,
                                            uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                                            uint32_t bb_mark_offset)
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
      m_dwBlockMap{nullptr, nullptr, nullptr, nullptr} {}

template <uint32_t N>
BBMgr_PartitionMaps<N>::~BBMgr_PartitionMaps() {
  // The host's error must not leave a destructor: MemFree does not raise.
  for (uint32_t*& map : m_dwBlockMap) {
    if (map && m_flashapi_p) m_flashapi_p->MemFree(map);
    map = nullptr;
  }
  if (m_special_bbmark_p && m_flashapi_p) m_flashapi_p->MemFree(m_special_bbmark_p);
  m_special_bbmark_p = nullptr;
}

template <uint32_t N>
int BBMgr_PartitionMaps<N>::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  // The caller stays below NumBlocksProgGet; a map that was never taken or a
  // block past it is refused rather than read.
  if (!BlockMapLookup(m_dwBlockMap, m_dev_blocks, logical, phys)) ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
  return 0;
}

template <uint32_t N>
int BBMgr_PartitionMaps<N>::MappedBlockTranslate(uint32_t logical, uint32_t phys[4]) {
  uint32_t mapped[4];
  if (!BlockMapLookup(m_dwBlockMap, m_dev_blocks, logical, mapped)) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return 0;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    if (mapped[s] != kNoBlock) phys[s] = mapped[s];
  return 0;
}

template <uint32_t N>
bool BBMgr_PartitionMaps<N>::UnmappedPageDrop(uint32_t block, DATA_MODE_E& mode, uint8_t* data[4]) {
  uint32_t phys[4];
  if (!BlockMapLookup(m_dwBlockMap, m_dev_blocks, block, phys)) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return false;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    if (phys[s] == kNoBlock) {
      mode = DATA_MODE_SCHEME;
      data[s] = nullptr;
    }
  return true;
}

template <uint32_t N>
uint32_t BBMgr_PartitionMaps<N>::NumBlocksProgGet() {
  return m_dev_blocks;
}

template <uint32_t N>
int BBMgr_PartitionMaps<N>::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result == 0) MapBlocks();
  return result;
}

template <uint32_t N>
uint16_t* BBMgr_PartitionMaps<N>::GetSpecialBBmark() {
  return m_special_bbmark_p;
}

template <uint32_t N>
bool BBMgr_PartitionMaps<N>::IsPartitionUsed(uint32_t index) const {
  return index < N && m_part_start[index] != UNUSED;
}

template <uint32_t N>
const char* BBMgr_PartitionMaps<N>::PartitionParamName(uint32_t p, PART_FIELD_E field, char* buf, size_t size) {
  std::snprintf(buf, size, "QMP Partition %d %s", static_cast<int>(p) + 1, kFieldWords[field]);
  return buf;
}

template <uint32_t N>
bool BBMgr_PartitionMaps<N>::ShortageReportWanted(uint32_t) {
  return true;
}

template <uint32_t N>
uint32_t BBMgr_PartitionMaps<N>::BlockPastEndGet(uint32_t, uint32_t phys, uint32_t) {
  return phys;
}

template <uint32_t N>
void BBMgr_PartitionMaps<N>::RangeStepNote(uint32_t) {}

template <uint32_t N>
void BBMgr_PartitionMaps<N>::PartitionParamsRead() {
  for (uint32_t p = 0; p < N; ++p) {
    char name[kNameMax];
    SFValueGetPrivate(PartitionParamName(p, PART_START, name, sizeof name), &m_part_start[p], __LINE__, __FILE__);
    SFValueGetPrivate(PartitionParamName(p, PART_END, name, sizeof name), &m_part_end[p], __LINE__, __FILE__);
    SFValueGetPrivate(PartitionParamName(p, PART_LENGTH, name, sizeof name), &m_part_length[p], __LINE__, __FILE__);
    m_part_size[p] = m_part_end[p] - m_part_start[p] + 1;
    if (m_part_end[p] > m_dev_blocks && m_part_end[p] != UNUSED) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition End Address exceeds device size.");
      return;
    }
  }
}

template <uint32_t N>
void BBMgr_PartitionMaps<N>::PartitionSpansCheck(bool negativeStartMapped) {
  for (uint32_t p = 0; p < N; ++p) {
    if (!IsPartitionUsed(p) || m_part_end[p] == UNUSED) continue;
    if (negativeStartMapped && static_cast<int32_t>(m_part_start[p]) < 0) continue;
    if (const char* fault = PartitionSpanFaultGet(m_part_start[p], m_part_end[p], m_part_length[p])) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, fault);
      return;
    }
  }
}

template <uint32_t N>
void BBMgr_PartitionMaps<N>::BlockMapsAllocate() {
  for (uint32_t*& map : m_dwBlockMap) {
    if (map) continue;
    if (m_flashapi_p) map = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(m_dev_blocks * sizeof(uint32_t)));
    if (!map) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
      return;
    }
  }
}

template <uint32_t N>
void BBMgr_PartitionMaps<N>::PartitionBlocksMap(const char* not_enough_text) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_dwBlockMap[s];
    if (!map) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
      return;
    }
    for (uint32_t k = 0; k < m_dev_blocks; ++k) map[k] = kNoBlock;
    for (uint32_t& bad : m_part_bad[s]) bad = 0;
    for (uint32_t p = 0; p < N; ++p)
      if (IsPartitionUsed(p) && !PartitionSkipMap(s, p, not_enough_text)) return;
  }
}

template <uint32_t N>
void BBMgr_PartitionMaps<N>::PartitionShortReport(int s, uint32_t p, const char* not_enough_text) {
  char text[kTextMax];
  std::snprintf(text, sizeof text, not_enough_text, static_cast<int>(p),
                static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
  if (m_flashapi_p) {
    m_flashapi_p->EvtLogPost(text);
    m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1);
  }
}

template <uint32_t N>
bool BBMgr_PartitionMaps<N>::PartitionSkipMap(int s, uint32_t p, const char* not_enough_text) {
  uint32_t* map = m_dwBlockMap[s];
  const BadBlkTable* list = m_bad_blk_tbl[s];
  const uint32_t listed = list ? m_num_bad_listed[s] : 0;
  const uint32_t start = m_part_start[p];
  const uint32_t end = m_part_end[p];
  uint32_t bad = 0;
  for (uint32_t i = 0; i < listed; ++i)
    if (start <= list[i].bad_blk && list[i].bad_blk <= end) ++bad;
  m_part_bad[s][p] = bad;
  if (bad > m_part_size[p] - m_part_length[p] && ShortageReportWanted(p)) PartitionShortReport(s, p, not_enough_text);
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
    map[k] = phys > end ? BlockPastEndGet(k, phys, end) : phys;
    ++phys;
  }
  return true;
}

template <uint32_t N>
void BBMgr_PartitionMaps<N>::ProgramRangeTakeOut(uint64_t first, uint64_t end) {
  if (end > m_dev_blocks) end = m_dev_blocks;
  for (uint64_t b = end; b > first; --b) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, static_cast<uint32_t>(b - 1), 0);
}

template <uint32_t N>
void BBMgr_PartitionMaps<N>::ProgramRangeNarrow(bool lastTailKept, bool commitEach) {
  // Taken in 64 bits: a partition starting below its predecessor's data end
  // takes nothing out instead of wrapping round the block space.
  const uint64_t devBlocks = m_dev_blocks;
  for (uint32_t p = N; p-- > 0;) {
    const uint64_t start = m_part_start[p];
    m_dwPad[p] = 0;
    if (!IsPartitionUsed(p)) {
      if (p > 0 && IsPartitionUsed(p - 1)) {
        // Everything after the last partition's data.
        const uint64_t dataEnd = static_cast<uint64_t>(m_part_start[p - 1]) + m_part_length[p - 1];
        m_dwPad[p] = dataEnd < devBlocks ? static_cast<uint32_t>(devBlocks - dataEnd) : 0;
        ProgramRangeTakeOut(dataEnd, devBlocks);
      }
    } else {
      if (p == N - 1 && !lastTailKept) ProgramRangeTakeOut(start + m_part_length[p], devBlocks);
      // The blocks between the previous partition's data and this start:
      // below the first partition, everything from block 0.
      const uint64_t below = p > 0 ? static_cast<uint64_t>(m_part_start[p - 1]) + m_part_length[p - 1] : 0;
      m_dwPad[p] = static_cast<uint32_t>(start - below);
      ProgramRangeTakeOut(below, start);
    }
    RangeStepNote(p);
    if (commitEach) m_flashapi_p->RangeUnitCommit();
  }
}

template class BBMgr_PartitionMaps<16>;
template class BBMgr_PartitionMaps<256>;
