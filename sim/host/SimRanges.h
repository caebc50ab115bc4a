// The job's ranges as the simulated host keeps them: per kind the units the
// job selects. RangeUnitSelect changes the selection at once, so that
// RangeUnitSelected sees it; the windows the host hands over follow the
// selection as the last RangeUnitCommit (or the job's start) left it.
//
// Kinds and their units:
//   0 erase           physical blocks 0-4095
//   1 program/verify/read/blank check   logical blocks 0-4095 and OTP
//                     sectors 4096-4125
//   2 protect         OTP sectors 4096-4125
// A unit outside its kind is never selected and cannot be.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

class SimRanges {
 public:
  static constexpr uint32_t kKinds = 3;
  static constexpr uint32_t kUnits = 4096 + 30;

  SimRanges();

  static bool InDomain(uint32_t kind, uint32_t unit);

  // Live selection.
  bool Selected(uint32_t kind, uint32_t unit) const;
  void Select(uint32_t kind, uint32_t unit, bool on);
  // Units first .. first + count - 1 on or off (those in the kind's domain).
  void SelectRange(uint32_t kind, uint32_t first, uint32_t count, bool on);
  void Clear(uint32_t kind);
  std::vector<uint32_t> SelectedUnits(uint32_t kind) const;

  // The selection the host cuts its windows from.
  void Commit();
  bool Committed(uint32_t kind, uint32_t unit) const;
  bool CommittedAny(uint32_t kind, uint32_t first, uint32_t count) const;

 private:
  std::vector<bool> m_vLive[kKinds];
  std::vector<bool> m_vCommitted[kKinds];
};

}  // namespace sim
