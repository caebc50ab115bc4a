#include "bbm/partition_skip/BBMgr_PartitionRangeMaps.h"

#include "bbm/framework/BlockMapLookup.h"
#include "bbm/framework/SpecialBBMarkTable.h"
#include "bbm/partition_skip/PartitionSkipMap.h"

template <class Base>
BBMgr_PartitionRangeMaps<Base>::~BBMgr_PartitionRangeMaps() {
  for (int s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    if (this->m_flashapi_p && m_map[s]) this->m_flashapi_p->MemFree(m_map[s]);
    m_map[s] = nullptr;
  }
  if (this->m_flashapi_p && m_special_bbmark_p) this->m_flashapi_p->MemFree(m_special_bbmark_p);
  m_special_bbmark_p = nullptr;
}

template <class Base>
int BBMgr_PartitionRangeMaps<Base>::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (!BlockMapLookup(m_map, this->m_dev_blocks, logical, phys))
    this->ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
  return 0;
}

template <class Base>
uint32_t BBMgr_PartitionRangeMaps<Base>::NumBlocksProgGet() {
  return this->m_dev_blocks;
}

template <class Base>
int BBMgr_PartitionRangeMaps<Base>::HasSpecialBBmark() {
  return 1;
}

template <class Base>
uint16_t *BBMgr_PartitionRangeMaps<Base>::GetSpecialBBmark() {
  return m_special_bbmark_p;
}

template <class Base>
int BBMgr_PartitionRangeMaps<Base>::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  return MapBlocks();
}

template <class Base>
void BBMgr_PartitionRangeMaps<Base>::PartitionsAllocate(uint32_t count) {
  m_part_start.assign(count, 0);
  m_part_end.assign(count, 0);
  m_part_length.assign(count, 0);
  m_part_size.assign(count, 0);
  for (std::vector<uint32_t> &bad : m_part_bad) bad.assign(count, 0);
}

template <class Base>
bool BBMgr_PartitionRangeMaps<Base>::MapsTake() {
  for (int s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    if (!m_map[s]) m_map[s] = PartitionMapTake(this->m_flashapi_p, this->m_dev_blocks);
    if (!m_map[s]) return false;
  }
  return true;
}

template <class Base>
uint16_t *BBMgr_PartitionRangeMaps<Base>::MarkTableMake(uint16_t code, const uint32_t *positions, size_t count,
                                                       const char *invalid_text) {
  // The end code stays in place.
  for (size_t k = 0; k < count; ++k)
    if (positions[k] >= MARK_CODES - 1) {
      this->ErrorRaise(ERR_ALG, __LINE__, __FILE__, invalid_text);
      return nullptr;
    }
  uint16_t *table = SpecialBBMarkTableTake(this->m_flashapi_p, MARK_CODES);
  if (!table) return nullptr;
  for (size_t k = 0; k < count; ++k) table[positions[k]] = code;
  return table;
}

template <class Base>
bool BBMgr_PartitionRangeMaps<Base>::SocketMapped(int) {
  return true;
}

template <class Base>
int BBMgr_PartitionRangeMaps<Base>::PartitionsPrepare(int, uint32_t *, const BadBlockMgr::BadBlkTable *, uint32_t) {
  return 0;
}

template <class Base>
bool BBMgr_PartitionRangeMaps<Base>::PartitionMapped(uint32_t) {
  return true;
}

template <class Base>
bool BBMgr_PartitionRangeMaps<Base>::PartitionShort(uint32_t i, uint32_t bad) {
  return bad > m_part_size[i] - m_part_length[i];
}

template <class Base>
int BBMgr_PartitionRangeMaps<Base>::PartitionReportsPost(int s, uint32_t i) {
  if (PartitionShort(i, m_part_bad[s][i]))
    PartitionShortReport(this->m_flashapi_p, s, i, "Not enough blocks in partition %d on DUT%d \n");
  return 0;
}

template <class Base>
uint32_t BBMgr_PartitionRangeMaps<Base>::PartitionFirstGet(uint32_t i) {
  return m_part_start[i];
}

template <class Base>
void BBMgr_PartitionRangeMaps<Base>::PartitionFill(int, uint32_t i, uint32_t *map,
                                                   const BadBlockMgr::BadBlkTable *list, uint32_t listed) {
  PartitionSkipMap(map, list, listed, m_part_start[i], m_part_end[i], PartitionFirstGet(i));
}

template <class Base>
int BBMgr_PartitionRangeMaps<Base>::MapBlocks() {
  int result = 0;
  for (int s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    uint32_t *map = m_map[s];
    if (!map || !SocketMapped(s)) continue;
    const BadBlockMgr::BadBlkTable *list = this->m_bad_blk_tbl[s];
    const uint32_t n = list ? this->m_num_bad_listed[s] : 0;
    for (uint32_t k = 0; k < this->m_dev_blocks; ++k) map[k] = NOT_MAPPED;
    for (uint32_t &bad : m_part_bad[s]) bad = 0;
    if (PartitionsPrepare(s, map, list, n)) result = 1;
    for (uint32_t i = 0; i < m_num_partitions; ++i) {
      if (!PartitionMapped(i)) continue;
      m_part_bad[s][i] = PartitionBadCount(list, n, m_part_start[i], m_part_end[i]);
      if (PartitionReportsPost(s, i)) result = 1;
      if (!PartitionBoundsCheck(this->m_flashapi_p, m_part_start[i], m_part_end[i], this->m_dev_blocks)) return 1;
      PartitionFill(s, i, map, list, n);
    }
  }
  return result;
}

template class BBMgr_PartitionRangeMaps<BBMgr_Skip>;
template class BBMgr_PartitionRangeMaps<BBMgr_Qualcomm>;
