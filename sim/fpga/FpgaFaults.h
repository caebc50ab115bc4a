// Faults injected into the FPGA model, so that the driver's self-tests and
// its handling of an engine that never finishes can be seen to work.
//
//   stuck bits   reads at a bus address answer the bits of dwMask from
//                dwValue whatever was written. At a register or port the
//                mask covers the register's width and only reads at that
//                address are touched. In the buffer memories (page buffers,
//                address slots, records, super-boost buffer, also through
//                the processor's window) the address names one byte and the
//                mask its 8 bits: the processor's reads and the engine's
//                transfers both see them.
//   engine hangs every page operation the engine starts stays busy until
//                the engine is reset.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

struct FpgaFaults {
  struct StuckBits {
    uint32_t dwAddress;
    uint32_t dwMask;
    uint32_t dwValue;
  };

  std::vector<StuckBits> vStuck;
  bool bEngineHangs = false;

  FpgaFaults& Stuck(uint32_t address, uint32_t mask, uint32_t value) {
    vStuck.push_back({address, mask, value});
    return *this;
  }
  FpgaFaults& EngineHangs(bool on = true) {
    bEngineHangs = on;
    return *this;
  }
};

}  // namespace sim
