// The FDM 4 file-system regions of the MediaTek images: regions of 256
// blocks from the file system's physical start, at most 244 file-system
// blocks each; every region's first good block is its pattern block and
// the region's data blocks follow it. The image names the position of
// every file-system block (its table value); a region holds the positions
// 244 - (its bad blocks) at a time, in order.
#pragma once

#include <cstdint>
#include <functional>

#include "bbm/framework/BadBlockMgr.h"

struct MtkFdm4Area {
  uint32_t phys_start;     // the first region's first block
  uint32_t logical_start;  // logical block of file-system block 0
  uint32_t regions;
  uint32_t blocks;  // file-system blocks; the pattern block of region r is logical_start + blocks + r
};

constexpr uint32_t MTK_FDM4_REGION_BLOCKS = 256;
constexpr uint32_t MTK_FDM4_REGION_FS_BLOCKS = 244;

// The skip walk of one socket's ascending list: the first block p >=
// logical for which p - logical is the number of listed blocks in
// [start, p]; 64 bits so that a walk from the top does not wrap.
uint64_t MtkSkipWalk(const BadBlockMgr::BadBlkTable* list, uint32_t listed, uint32_t logical, uint32_t start);

// One socket's regions: the bad blocks of each region into bad_in_region,
// the pattern and file-system blocks into map (indexed by logical block).
// False, and nothing placed past the failure, when a region is all bad or
// the table names a position no region holds or one behind an earlier
// region (either would put two blocks on one physical block). With `log`,
// the region lines on the debug console.
bool MtkFdm4Place(const MtkFdm4Area& area, const BadBlockMgr::BadBlkTable* list, uint32_t listed, uint32_t* map,
                  uint32_t* bad_in_region, const std::function<uint32_t(uint32_t)>& value, bool log, int socket);

// Listed blocks in [first, first + count).
uint32_t MtkBadCountIn(const BadBlockMgr::BadBlkTable* list, uint32_t listed, uint64_t first, uint64_t count);
