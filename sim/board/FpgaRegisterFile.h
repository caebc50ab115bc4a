// A plain register file behind the FPGA window: 16- and 32-bit registers that
// read back what was written, in the board's byte order (a 16-bit read of the
// upper half of a 32-bit register gives its high half). It stands in for the
// FPGA until a model with the registers' meaning is plugged into the board.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/bus.h"

namespace sim {

class FpgaRegisterFile : public bus::BusInterface {
 public:
  FpgaRegisterFile(uint32_t base, uint32_t size);

  uint32_t Read(uint32_t addr, bus::Width width) override;
  void Write(uint32_t addr, bus::Width width, uint32_t value) override;

  // Direct access for tests, by bus address; no bus cycle.
  uint16_t Reg16(uint32_t addr) const;
  uint32_t Reg32(uint32_t addr) const;
  void Reg16Set(uint32_t addr, uint16_t value);
  void Reg32Set(uint32_t addr, uint32_t value);

 private:
  // Offset of a register of `width` at `addr`; BusFault when there is none.
  uint32_t OffsetOf(uint32_t addr, bus::Width width) const;

  uint32_t m_base;
  std::vector<uint8_t> m_bytes;
};

}  // namespace sim
