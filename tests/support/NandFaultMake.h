// Device faults the tests inject, built from their fields in one line.
#pragma once

#include <cstdint>

#include "sim/nand/NandFaults.h"

// Transient bit flips of one byte of one page, on every read of it.
inline simnand::NandFaults::Fault BitFlipFault(uint32_t block, uint32_t page, uint32_t byte, uint8_t mask) {
  simnand::NandFaults::Fault f;
  f.eKind = simnand::NandFaults::Kind::kBitFlip;
  f.lBlock = static_cast<int32_t>(block);
  f.lPage = static_cast<int32_t>(page);
  f.dwByte = byte;
  f.ucMask = mask;
  return f;
}
