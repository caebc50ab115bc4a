// The SMP partition parameters as a job gives them: "SMP Partition Number"
// and, for partitions 1.., their Start, End and Length (in the unit the
// scheme reads them in).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/host/SimHost.h"

namespace smptest {

struct SmpPartition {
  uint32_t start, end, length;
};

inline void SmpPartitionsSet(sim::SimHost& host, const std::vector<SmpPartition>& parts) {
  host.ParamSet("SMP Partition Number", static_cast<uint32_t>(parts.size()));
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string n = "SMP Partition " + std::to_string(i + 1) + " ";
    host.ParamSet(n + "Start", parts[i].start);
    host.ParamSet(n + "End", parts[i].end);
    host.ParamSet(n + "Length", parts[i].length);
  }
}

// Partitions given in blocks (length in whole blocks), in pages.
inline std::vector<SmpPartition> SmpInPages(const std::vector<SmpPartition>& blocks, uint32_t pagesPerBlk) {
  std::vector<SmpPartition> pages;
  for (auto b : blocks) pages.push_back({b.start * pagesPerBlk, (b.end + 1) * pagesPerBlk - 1, b.length * pagesPerBlk});
  return pages;
}

}  // namespace smptest
