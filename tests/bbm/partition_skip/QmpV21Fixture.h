// What the tests of the version 2.1 multi-partition schemes share: the
// partitions in blocks behind a data offset as a job gives them, a scheme
// built over a full program range, and the per-socket map the layout gives,
// worked out here from its rule.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "tests/bbm/partition_skip/PartitionRangeFixture.h"

namespace qmpv21test {

constexpr uint32_t kBlockWords = kPagesPerBlk * (kMainWords + kSpareWords);
constexpr uint32_t kUnused = 0xFFFFFFFFu;

struct Part {
  uint32_t start, end, length;  // blocks
};

// One socket's map: for each used partition, logical Start..End onto the
// blocks from Start - offset up, passing the listed bad blocks at or above
// Start (those below it are never passed); later partitions overwrite.
inline std::vector<uint32_t> ReferenceMap(const std::vector<Part>& parts, uint32_t offsetBlocks,
                                          const std::vector<uint32_t>& bad, uint32_t devBlocks = kDevBlocks) {
  std::vector<uint32_t> map(devBlocks, 0xFFFFFFFFu);
  for (const Part& q : parts) {
    if (q.start == kUnused) continue;
    uint32_t p = q.start - offsetBlocks;
    for (uint32_t l = q.start; l <= q.end; ++l) {
      while (p >= q.start && std::find(bad.begin(), bad.end(), p) != bad.end()) ++p;
      map[l] = p++;
    }
  }
  return map;
}

class QmpV21Fixture : public rangetest::PartitionRangeFixture {
 protected:
  void PartitionsSet(const std::vector<Part>& parts, uint32_t offset) {
    Host().ParamSet("QMP Max Partitions", static_cast<uint32_t>(parts.size()));
    Host().ParamSet("QMP Data Offset", offset);
    for (size_t i = 0; i < parts.size(); ++i) {
      const std::string n = "QMP Partition " + std::to_string(i) + " ";
      Host().ParamSet(n + "Start", parts[i].start);
      Host().ParamSet(n + "End", parts[i].end);
      Host().ParamSet(n + "Length", parts[i].length);
    }
  }
  BadBlockMgr* Make(const std::vector<Part>& parts, uint32_t offset, uint32_t id,
                    BadBlockMgr::BB_SCHEME_PARAMS params = SchemeParams(nullptr)) {
    PartitionsSet(parts, offset);
    ProgramRangeFull();
    params.flashapi_p = &Host();
    return Build(id, params);
  }
  // Each socket's translation of logical 0..`upTo` - 1 against ReferenceMap.
  void MapsCheck(BadBlockMgr& s, const std::vector<Part>& parts, uint32_t offsetBlocks,
                 const std::vector<std::vector<uint32_t>>& bad, uint32_t upTo) {
    for (int k = 0; k < 4; ++k) {
      const std::vector<uint32_t> want = ReferenceMap(parts, offsetBlocks, bad[k]);
      for (uint32_t l = 0; l < upTo; ++l)
        ASSERT_EQ(Translate(s, l)[k], want[l]) << "socket " << k << " logical " << l;
    }
  }
};

// The job of TwoPartitionsAroundABadBlockRun for scheme `id`: partitions
// 0..3 and 4..7 with 2 data blocks each, behind `offset` words.
inline sim::SimWorldConfig TwoPartitionsJob(uint32_t id, uint32_t offset = 0) {
  return sim::SimWorldConfig()
      .Param("Bad block handling type", id)
      .Param("QMP Max Partitions", 2)
      .Param("QMP Data Offset", offset)
      .Param("QMP Partition 0 Start", 0)
      .Param("QMP Partition 0 End", 3)
      .Param("QMP Partition 0 Length", 2)
      .Param("QMP Partition 1 Start", 4)
      .Param("QMP Partition 1 End", 7)
      .Param("QMP Partition 1 Length", 2);
}

}  // namespace qmpv21test
