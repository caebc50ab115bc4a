// One entry of a device's cycle trace: every pin event and bus cycle the
// device saw, in order, whether it acted on it or not.
#pragma once

#include <cstdint>
#include <string>

namespace simnand {

struct NandCycle {
  enum class Kind : uint8_t {
    kPowerOn,
    kPowerOff,
    kCeHigh,
    kCeLow,
    kWrite,        // WE# strobe; bCle, bAle and ucData give the cycle
    kRead,         // RE# strobe; ucData is the byte the device answered
    kEngineOwns,   // the FPGA's engine took the bus
    kEngineFrees,  // and gave it back
  };

  uint64_t qwTimeNs;
  Kind eKind;
  bool bCle;
  bool bAle;
  bool bEngine;    // the cycle came from the FPGA's engine, not the processor
  bool bAccepted;  // false: ignored (no power, CE# high) or refused as a violation
  uint8_t ucData;

  bool operator==(const NandCycle& o) const {
    return eKind == o.eKind && bCle == o.bCle && bAle == o.bAle && bEngine == o.bEngine &&
           bAccepted == o.bAccepted && ucData == o.ucData;
  }
  std::string ToString() const;
};

}  // namespace simnand
