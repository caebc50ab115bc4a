// Test set-up outside the algorithm: bytes programmed straight into a
// device's page through its own bus cycles, as a target would have written
// them. The device is powered and reset for it when it is off, and left
// powered as it was found, its CE# as it was.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "sim/nand/NandDevice.h"
#include "sim/nand/NandGeometry.h"

inline void NandPageWrite(simnand::NandDevice& d, uint32_t block, uint32_t page, uint32_t column,
                          const std::vector<uint8_t>& bytes) {
  constexpr uint64_t kSettleNs = 2000000;  // longer than any busy time
  const bool wasPowered = d.PoweredGet();
  const bool ceHigh = d.CeHighGet();
  d.CeLevelSet(false);
  if (!wasPowered) {
    d.PowerOn();
    d.WriteCycle(true, false, 0xFF);
    vclock::AdvanceNs(kSettleNs);
  }
  const uint32_t row = simnand::NandGeometry::RowOf(block, page);
  d.WriteCycle(true, false, 0x80);
  d.WriteCycle(false, true, static_cast<uint8_t>(column));
  d.WriteCycle(false, true, static_cast<uint8_t>(column >> 8));
  for (int k = 0; k < 3; ++k) d.WriteCycle(false, true, static_cast<uint8_t>(row >> (8 * k)));
  for (uint8_t b : bytes) d.WriteCycle(false, false, b);
  d.WriteCycle(true, false, 0x10);
  vclock::AdvanceNs(kSettleNs);
  if (!wasPowered) d.PowerOff();
  d.CeLevelSet(ceHigh);
}
