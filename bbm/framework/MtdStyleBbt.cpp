#include "bbm/framework/MtdStyleBbt.h"

#include <cstring>

const uint8_t MtdStyleBbt::m_main_pattern[BBT_PATTERN_BYTES] = {'B', 'b', 't', '0'};
const uint8_t MtdStyleBbt::m_mirror_pattern[BBT_PATTERN_BYTES] = {'1', 't', 'b', 'B'};
const uint8_t MtdStyleBbt::m_clear_mask[4] = {0xFC, 0xF3, 0xCF, 0x3F};

namespace {

inline uint32_t BlockOf(uint32_t b) { return b; }
inline uint32_t BlockOf(const BadBlockMgr::BadBlkTable& e) { return e.bad_blk; }

template <class Entry>
void MapFill(uint8_t* map, uint32_t map_bytes, uint32_t dev_blocks, const Entry* bad, uint32_t count) {
  std::memset(map, 0xFF, map_bytes);
  for (uint32_t i = 0; bad && i < count; ++i) {
    const uint32_t b = BlockOf(bad[i]);
    if (b < dev_blocks) MtdStyleBbt::BlockBadSet(map, map_bytes, b);
  }
}

template <class Entry>
void PageFill(uint8_t* page, uint32_t page_bytes, uint32_t map_bytes, uint32_t dev_blocks, const Entry* bad,
              uint32_t count, uint32_t record_offset, MtdStyleBbt::BBT_COPY_E copy, uint8_t version) {
  std::memset(page, 0xFF, page_bytes);
  MapFill(page, map_bytes < page_bytes ? map_bytes : page_bytes, dev_blocks, bad, count);
  if (record_offset <= page_bytes && page_bytes - record_offset >= MtdStyleBbt::BBT_RECORD_BYTES)
    MtdStyleBbt::RecordWrite(page + record_offset, copy, version);
}

}  // namespace

uint32_t MtdStyleBbt::MapBytesGet(uint32_t dev_blocks) { return dev_blocks / 4 + (dev_blocks % 4 ? 1 : 0); }

void MtdStyleBbt::BlockPosGet(uint32_t block, uint32_t* byte_index, uint8_t* clear_mask) {
  *byte_index = block / 4;
  *clear_mask = m_clear_mask[block % 4];
}

void MtdStyleBbt::MapBuild(uint8_t* map, uint32_t map_bytes, uint32_t dev_blocks, const uint32_t* bad,
                           uint32_t count) {
  MapFill(map, map_bytes, dev_blocks, bad, count);
}

void MtdStyleBbt::MapBuild(uint8_t* map, uint32_t map_bytes, uint32_t dev_blocks,
                           const BadBlockMgr::BadBlkTable* bad, uint32_t count) {
  MapFill(map, map_bytes, dev_blocks, bad, count);
}

void MtdStyleBbt::BlockBadSet(uint8_t* map, uint32_t map_bytes, uint32_t block) {
  uint32_t j = 0;
  uint8_t mask = 0;
  BlockPosGet(block, &j, &mask);
  if (j < map_bytes) map[j] &= mask;
}

bool MtdStyleBbt::BlockBadGet(const uint8_t* map, uint32_t block) {
  uint32_t j = 0;
  uint8_t mask = 0;
  BlockPosGet(block, &j, &mask);
  return static_cast<uint8_t>(map[j] | mask) == mask;
}

void MtdStyleBbt::RecordWrite(uint8_t* rec, BBT_COPY_E copy, uint8_t version) {
  if (copy != BBT_MAIN && copy != BBT_MIRROR) return;
  std::memcpy(rec, copy == BBT_MAIN ? m_main_pattern : m_mirror_pattern, BBT_PATTERN_BYTES);
  rec[4] = version;
  rec[5] = rec[6] = rec[7] = 0xFF;
}

MtdStyleBbt::BBT_COPY_E MtdStyleBbt::CopyRecognise(const uint8_t* rec) {
  if (std::memcmp(rec, m_main_pattern, BBT_PATTERN_BYTES) == 0) return BBT_MAIN;
  if (std::memcmp(rec, m_mirror_pattern, BBT_PATTERN_BYTES) == 0) return BBT_MIRROR;
  return BBT_NONE;
}

uint32_t MtdStyleBbt::BadInfoMerge(const uint8_t* map, uint32_t dev_blocks, uint8_t* info, int socket) {
  uint32_t bad = 0;
  for (uint32_t b = 0; b < dev_blocks; ++b) {
    if (!BlockBadGet(map, b)) continue;
    info[b] = static_cast<uint8_t>(info[b] | 1u << socket);
    ++bad;
  }
  return bad;
}

void MtdStyleBbt::PageBuild(uint8_t* page, uint32_t page_bytes, uint32_t map_bytes, uint32_t dev_blocks,
                            const uint32_t* bad, uint32_t count, uint32_t record_offset, BBT_COPY_E copy,
                            uint8_t version) {
  PageFill(page, page_bytes, map_bytes, dev_blocks, bad, count, record_offset, copy, version);
}

void MtdStyleBbt::PageBuild(uint8_t* page, uint32_t page_bytes, uint32_t map_bytes, uint32_t dev_blocks,
                            const BadBlockMgr::BadBlkTable* bad, uint32_t count, uint32_t record_offset,
                            BBT_COPY_E copy, uint8_t version) {
  PageFill(page, page_bytes, map_bytes, dev_blocks, bad, count, record_offset, copy, version);
}
