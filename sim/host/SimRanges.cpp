/*
 * Keeps two selections per kind: a live one that edits change and a committed one that changes
 * only when Commit copies the live one over it. Unit look-ups pass through InDomain first, so an
 * unknown kind or unit reads as unselected and selecting it does nothing.
 */
#include "sim/host/SimRanges.h"

namespace sim {

namespace {
constexpr uint32_t kBlocks = 4096;
}

SimRanges::SimRanges() {
  for (uint32_t k = 0; k < kKinds; ++k) {
    m_vLive[k].assign(kUnits, false);
    m_vCommitted[k].assign(kUnits, false);
  }
}

bool SimRanges::InDomain(uint32_t kind, uint32_t unit) {
  switch (kind) {
    case 0: return unit < kBlocks;
    case 1: return unit < kUnits;
    // Kind 1 spans both blocks and the units from 4096 up, which kinds 0 and 2 split between them.
    case 2: return unit >= kBlocks && unit < kUnits;
    default: return false;
  }
}

bool SimRanges::Selected(uint32_t kind, uint32_t unit) const { return InDomain(kind, unit) && m_vLive[kind][unit]; }

void SimRanges::Select(uint32_t kind, uint32_t unit, bool on) {
  if (InDomain(kind, unit)) m_vLive[kind][unit] = on;
}

void SimRanges::SelectRange(uint32_t kind, uint32_t first, uint32_t count, bool on) {
  // Comparing u - first with count avoids a wrapping first + count.
  for (uint32_t u = first; u - first < count && u < kUnits; ++u) Select(kind, u, on);
}

void SimRanges::Clear(uint32_t kind) {
  // The committed selection stays until the next Commit.
  if (kind < kKinds) m_vLive[kind].assign(kUnits, false);
}

std::vector<uint32_t> SimRanges::SelectedUnits(uint32_t kind) const {
  std::vector<uint32_t> v;
  for (uint32_t u = 0; u < kUnits; ++u)
    if (Selected(kind, u)) v.push_back(u);
  return v;
}

void SimRanges::Commit() {
  for (uint32_t k = 0; k < kKinds; ++k) m_vCommitted[k] = m_vLive[k];
}

bool SimRanges::Committed(uint32_t kind, uint32_t unit) const {
  return InDomain(kind, unit) && m_vCommitted[kind][unit];
}

bool SimRanges::CommittedAny(uint32_t kind, uint32_t first, uint32_t count) const {
  for (uint32_t u = first; u - first < count && u < kUnits; ++u)
    if (Committed(kind, u)) return true;
  return false;
}

}  // namespace sim
