// A breach of the device's rules by whoever drives it. The model records it
// with what caused it and carries on as its header describes; tests fail on
// the ones they do not expect (tests/support/NandViolationGuard.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace simnand {

struct NandViolation {
  enum class Kind : uint8_t {
    kBusyCommand,   // a command other than status or reset, or an address or data cycle, while busy
    kEngineBus,     // a processor cycle while the FPGA's engine owns the bus, or an engine cycle outside it
    kProgramLimit,  // a page programmed beyond its partial-program limit
    kProtocol,      // a cycle the command set has no place for (unknown command, wrong address count, ...)
  };

  Kind eKind;
  std::string sDevice;  // the device's configured name
  uint64_t qwTimeNs;    // virtual time of the cycle
  uint64_t qwCycle;     // index of the cycle since the device was built (its trace position)
  std::string sText;    // what happened, with the cycle and the device state

  static const char* KindName(Kind kind) {
    switch (kind) {
      case Kind::kBusyCommand: return "busy_command";
      case Kind::kEngineBus: return "engine_bus";
      case Kind::kProgramLimit: return "program_limit";
      case Kind::kProtocol: return "protocol";
    }
    return "?";
  }
  std::string ToString() const {
    return sDevice + ": " + KindName(eKind) + " at cycle " + std::to_string(qwCycle) + " (" +
           std::to_string(qwTimeNs) + " ns): " + sText;
  }
};

// Where devices also send their violations, shared so that neither the
// devices nor whoever reads it need outlive the other.
using NandViolationLog = std::vector<NandViolation>;
using NandViolationLogPtr = std::shared_ptr<NandViolationLog>;

}  // namespace simnand
