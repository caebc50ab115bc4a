// One partition of one socket's skip map, as the partition-range schemes
// build it: logical blocks start..end go, in order, onto the blocks from
// `first` upward that are not listed bad, a run of listed blocks passed at
// once. Listed blocks below `start` are never skipped, and the cursor is
// not bounded by `end`. The list must be ascending; `map` must hold
// entry `end`.
#pragma once

#include <cstdint>

#include "SW/SRC/include/ProgAPI.h"
#include "bbm/framework/BadBlockMgr.h"

inline void PartitionSkipMap(uint32_t *map, const BadBlockMgr::BadBlkTable *list, uint32_t listed, uint32_t start,
                             uint32_t end, uint32_t first) {
  uint32_t p = first;
  uint32_t k = 0;
  while (k < listed && list[k].bad_blk < start) ++k;
  for (int32_t l = static_cast<int32_t>(start); l <= static_cast<int32_t>(end); ++l) {
    while (k < listed && list[k].bad_blk == p) {
      ++p;
      ++k;
    }
    map[l] = p;
    ++p;
  }
}

// The same from the top: logical blocks end down to start go onto the
// blocks from `end` downward that are not listed bad. The cursor may pass
// below start; a block below `floor` is none (all ones).
inline void PartitionSkipMapDown(uint32_t *map, const BadBlockMgr::BadBlkTable *list, uint32_t listed, uint32_t start,
                                 uint32_t end, uint32_t floor) {
  uint32_t m = listed;
  while (m > 0 && list[m - 1].bad_blk > end) --m;
  int64_t c = end;
  for (int64_t l = end; l >= static_cast<int64_t>(start); --l) {
    while (m > 0 && list[m - 1].bad_blk == c) {
      --c;
      --m;
    }
    map[l] = c >= static_cast<int64_t>(floor) ? static_cast<uint32_t>(c) : 0xFFFFFFFFu;
    --c;
  }
}

// Listed blocks b with start <= b <= end.
inline uint32_t PartitionBadCount(const BadBlockMgr::BadBlkTable *list, uint32_t listed, uint32_t start, uint32_t end) {
  uint32_t bad = 0;
  for (uint32_t k = 0; k < listed; ++k)
    if (list[k].bad_blk >= start && list[k].bad_blk <= end) ++bad;
  return bad;
}

// Host memory for one socket's map of `entries` blocks, nothing mapped yet;
// raises 553 when the host has none.
uint32_t *PartitionMapTake(FlashProgAPI *api, uint32_t entries);

// The line `format` (partition index, socket number 4..1) and the socket's
// failure report; the host's answer (0 = stop).
int PartitionShortReport(FlashProgAPI *api, int socket, uint32_t index, const char *format);

// Error 32 for an end at or past the device or a negative start; false
// after raising.
bool PartitionBoundsCheck(FlashProgAPI *api, uint32_t start, uint32_t end, uint32_t dev_blocks);

// One partition of one socket, in full: with `too_few`, the line "Not
// enough blocks in partition <index> on DUT<n>" and the socket's failure
// report (the answer is not used); then error 32 for an end at or past the
// device or a negative start, else the map from `first`. False after
// raising.
bool PartitionSkipMapChecked(FlashProgAPI *api, int socket, uint32_t index, bool too_few, uint32_t *map,
                             const BadBlockMgr::BadBlkTable *list, uint32_t listed, uint32_t start, uint32_t end,
                             uint32_t first, uint32_t dev_blocks);
