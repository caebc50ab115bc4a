/*
 * Places an FDM 4 file system around one socket's bad blocks. MtkFdm4Place first turns the bad
 * blocks of each region into a running capacity, then maps the pattern blocks, then lets each
 * table value pick a region and takes the next good block there. Both placements call MtkSkipWalk
 * from the region's first block, so bad blocks in one region do not shift the next.
 */
#include "bbm/mediatek/MtkFdm4Regions.h"

#include <vector>

#include "platform/ose.h"

uint64_t MtkSkipWalk(const BadBlockMgr::BadBlkTable* list, uint32_t listed, uint32_t logical, uint32_t start) {
  uint64_t p = logical;
  uint64_t lower = start;
  for (;;) {
    uint32_t count = 0;
    for (uint32_t i = 0; i < listed; ++i)
      if (lower <= list[i].bad_blk && list[i].bad_blk <= p) ++count;
    if (count == 0) return p;
    // Blocks up to p are counted already, so the next round looks at the newly added ones alone.
    // With blocks 2 and 3 bad, logical 2 goes to 3, then to 4.
    lower = p + 1;
    p += count;
  }
}

uint32_t MtkBadCountIn(const BadBlockMgr::BadBlkTable* list, uint32_t listed, uint64_t first, uint64_t count) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < listed; ++i)
    if (list[i].bad_blk >= first && list[i].bad_blk < first + count) ++n;
  return n;
}

bool MtkFdm4Place(const MtkFdm4Area& a, const BadBlockMgr::BadBlkTable* list, uint32_t listed, uint32_t* map,
                  uint32_t* bad_in_region, const std::function<uint32_t(uint32_t)>& value, bool log, int s) {
  std::vector<int64_t> cap(a.regions);
  int64_t capacity = 0;
  for (uint32_t r = 0; r < a.regions; ++r) {
    const uint32_t count = MtkBadCountIn(list, listed, a.phys_start + uint64_t{r} * MTK_FDM4_REGION_BLOCKS,
                                         MTK_FDM4_REGION_BLOCKS);
    bad_in_region[r] = count;
    // Signed: a region with more bad blocks than it can spare lowers the
    // capacity instead of wrapping it.
    capacity += static_cast<int64_t>(MTK_FDM4_REGION_FS_BLOCKS) - count;
    cap[r] = capacity;
    if (log) dbgprintf("m_BadBlksInRegion[%d][%d] = %d\n", s, static_cast<int>(r), static_cast<int>(count));
  }
  bool bFits = true;
  const uint32_t patternFirst = a.logical_start + a.blocks;
  for (uint32_t r = 0; r < a.regions; ++r) {
    const uint32_t first = a.phys_start + r * MTK_FDM4_REGION_BLOCKS;
    const uint64_t p = MtkSkipWalk(list, listed, first, first);
    if (p >= first + MTK_FDM4_REGION_BLOCKS) {
      bFits = false;  // the whole region is bad
      continue;
    }
    map[patternFirst + r] = static_cast<uint32_t>(p);
    if (log) dbgprintf("Make Pattern blk %d ==> %d\n", static_cast<int>(patternFirst + r), static_cast<int>(p));
  }
  if (!bFits) return false;

  uint32_t k = 0, n = 0;
  for (uint32_t l = 0; l < a.blocks; ++l) {
    const int64_t v = value(l);
    // The value picks the region, not the block in it: with two bad blocks in region 0 its
    // capacity is 242, so value 242 falls in region 1.
    uint32_t j = 0;
    while (j < a.regions && v >= cap[j]) ++j;
    if (j >= a.regions || j < k) return false;
    if (j > k) n = 0;
    k = j;
    ++n;
    const uint32_t first = a.phys_start + j * MTK_FDM4_REGION_BLOCKS;
    // n is at least 1 here, which keeps the walk behind the pattern block, the region's first good
    // block.
    const uint64_t p = MtkSkipWalk(list, listed, first + n, first);
    if (p >= first + MTK_FDM4_REGION_BLOCKS) return false;
    map[a.logical_start + l] = static_cast<uint32_t>(p);
  }
  return true;
}
