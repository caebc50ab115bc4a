// The 48 partition parameters of the Qualcomm-style multi-partition schemes
// as a job gives them, and the host's program range as tests look at it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "sim/host/SimHost.h"

namespace qmptest {

constexpr uint32_t kNone = 0xFFFFFFFFu;

struct Partition {
  uint32_t start, end, length;
};

// The 48 parameters of partitions 1.. as given, the rest of the 16 not
// used (Start and End all ones, Length 0): set(name, value) for each.
// `prefix` begins each name.
template <class Setter>
void PartitionParamsEach(const std::vector<Partition>& parts, Setter set, const char* prefix = "QMP") {
  for (int p = 0; p < 16; ++p) {
    const Partition q = p < static_cast<int>(parts.size()) ? parts[p] : Partition{kNone, kNone, 0};
    char name[40];
    std::snprintf(name, sizeof name, "%s Partition %d Start", prefix, p + 1);
    set(name, q.start);
    std::snprintf(name, sizeof name, "%s Partition %d End", prefix, p + 1);
    set(name, q.end);
    std::snprintf(name, sizeof name, "%s Partition %d Length", prefix, p + 1);
    set(name, q.length);
  }
}

inline void PartitionsSet(sim::SimHost& host, const std::vector<Partition>& parts, const char* prefix = "QMP") {
  PartitionParamsEach(
      parts, [&](const char* name, uint32_t value) { host.ParamSet(name, value); }, prefix);
}

// The blocks of the host's committed program range.
inline std::vector<uint32_t> ProgramRange(sim::SimHost& host, uint32_t devBlocks) {
  std::vector<uint32_t> out;
  for (uint32_t b = 0; b < devBlocks; ++b)
    if (host.Ranges().Committed(1, b)) out.push_back(b);
  return out;
}

// Inclusive runs of blocks, one after another.
inline std::vector<uint32_t> Runs(const std::vector<std::pair<uint32_t, uint32_t>>& runs) {
  std::vector<uint32_t> out;
  for (auto r : runs)
    for (uint32_t b = r.first; b <= r.second; ++b) out.push_back(b);
  return out;
}

}  // namespace qmptest
