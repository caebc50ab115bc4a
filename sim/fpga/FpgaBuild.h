// Which FPGA the programmer carries: the version register's build number
// (low 16 bits) and revision (bits 24-31). The build decides what the FPGA
// holds beyond its standard registers and ports: builds 0xF110, 0xF111 and
// 0xF116 add the page sequencer, 0xF112 and 0xF117 also the super-boost
// buffer; every other number is a standard build.
#pragma once

#include <cstdint>

namespace sim {

struct FpgaBuild {
  enum class Kind : uint8_t { kStandard, kAccelerated, kSuperBoost };

  static constexpr uint16_t kStandardVersion = 0x0010;
  static constexpr uint16_t kAcceleratedVersion = 0xF116;
  static constexpr uint16_t kSuperBoostVersion = 0xF117;

  uint16_t wVersion = kStandardVersion;
  uint8_t ucRevision = 0;

  static FpgaBuild Standard(uint16_t version = kStandardVersion, uint8_t revision = 0) {
    return FpgaBuild{version, revision};
  }
  static FpgaBuild Accelerated(uint16_t version = kAcceleratedVersion, uint8_t revision = 5) {
    return FpgaBuild{version, revision};
  }
  static FpgaBuild SuperBoost(uint16_t version = kSuperBoostVersion, uint8_t revision = 2) {
    return FpgaBuild{version, revision};
  }

  Kind KindGet() const {
    switch (wVersion) {
      case 0xF110:
      case 0xF111:
      case 0xF116:
        return Kind::kAccelerated;
      case 0xF112:
      case 0xF117:
        return Kind::kSuperBoost;
      default:
        return Kind::kStandard;
    }
  }
  bool HasSequencer() const { return KindGet() != Kind::kStandard; }
  bool HasSuperBoost() const { return KindGet() == Kind::kSuperBoost; }
  // Builds whose bit-error counter keeps a record of where it counted.
  bool HasBitErrorRecords() const { return wVersion == 0xF116 || wVersion == 0xF117; }
  // Accelerated builds from revision 4 keep page buffer 1 in a memory of its
  // own.
  bool HasSecondPageBuffer() const { return KindGet() == Kind::kAccelerated && ucRevision >= 4; }
  // What one 32-bit read of the version register answers.
  uint32_t RegisterValue() const { return static_cast<uint32_t>(ucRevision) << 24 | wVersion; }
};

}  // namespace sim
