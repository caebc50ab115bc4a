// Gives the NAND bus back to the processor when a sequencer or super-boost
// pass is left by a raised error: the error unwinds past the pass's own
// hand-back, and the power-down that follows resets the devices with
// processor cycles. Only an unwinding is met here; a pass that returns
// hands the bus back itself.
#pragma once

#include <exception>

#include "algorithm/NANDHardwareAPI.h"

class SequencerBusGuard {
 public:
  explicit SequencerBusGuard(NANDHardwareAPI& hw) : m_hw(hw), m_iUnwinding(std::uncaught_exceptions()) {}
  ~SequencerBusGuard() {
    if (std::uncaught_exceptions() > m_iUnwinding) m_hw.SM_Abandon();
  }
  SequencerBusGuard(const SequencerBusGuard&) = delete;
  SequencerBusGuard& operator=(const SequencerBusGuard&) = delete;

 private:
  NANDHardwareAPI& m_hw;
  int m_iUnwinding;  // unwindings under way when the pass began
};
