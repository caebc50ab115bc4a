// The 48 partition parameters of the Qualcomm-style multi-partition schemes
// as a job gives them, and the host's program range as tests look at it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "sim/host/SimHost.h"

namespace qmptest {

constexpr uint32_t kNone = 0xFFFFFFFFu;

struct Partition {
  uint32_t start, end, length;
};

// The 3 n parameters of partitions 1.. as given, the rest of the n not
// used (Start and End all ones, Length 0): set(name, value) for each.
// `prefix` begins each name.
template <class Setter>
void PartitionParamsEach(const std::vector<Partition>& parts, Setter set, const char* prefix = "QMP", int n = 16) {
  for (int p = 0; p < n; ++p) {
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

// A layout a scheme refuses: the partitions given, a parameter then taken
// away (NULL: none), the code and text, and whether the first mapping
// rather than Initialize refuses it.
struct LayoutRefusal {
  const char* what;
  std::vector<Partition> parts;
  const char* removed;
  uint32_t code;
  std::string text;
  bool atMapping;
};

// What every scheme over the partition maps refuses: an End past the
// device, and (at the first mapping) an End on the device's block count.
inline std::vector<LayoutRefusal> EndRefusals(uint32_t length) {
  return {{"an End past the device", {{0, 4097, length}}, nullptr, 553, "Partition End Address exceeds device size.",
           false},
          {"an End at the device's block count", {{0, 4096, length}}, nullptr, 32,
           "assert failed: endPart<m_dev_blocks", true}};
}

// What the schemes that check the partitions' order refuse as well: a
// negative Start (at the first mapping), partitions out of order.
inline std::vector<LayoutRefusal> OrderRefusals() {
  return {{"a negative start", {{0x80000000u, 99, 0}}, nullptr, 32, "assert failed: logBlock>=0", true},
          {"partitions out of order", {{1000, 1099, 90}, {0, 99, 90}}, nullptr, 553,
           "Partition Start Address is invalid value.", false}};
}

// Rows of refusals, one list after another.
inline std::vector<LayoutRefusal> Refusals(std::vector<LayoutRefusal> a, const std::vector<LayoutRefusal>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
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
