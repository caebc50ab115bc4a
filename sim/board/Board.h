// The controller board as the bus sees it: the memory controller's chip
// selects behind the internal memory map (special register 638), the
// free-running timer, and the FPGA window and the stream area (the
// mass-storage stream registers and the processor's window on the
// super-boost buffer), which it forwards to a pluggable handler (its own
// plain register files until an FPGA model is plugged in).
// Every access costs one bus cycle on the virtual clock; an address nothing
// decodes, or a width a register does not take, is a bus fault.
#pragma once

#include <cstdint>

#include "platform/bus.h"
#include "sim/board/FpgaRegisterFile.h"

namespace sim {

class Board : public bus::BusInterface {
 public:
  // Where the memory controller puts the FPGA; kNone matches neither chip
  // select the algorithm looks at.
  enum class Type { kFpgaOnCs3, kFpgaOnCs0, kNone };

  static constexpr uint64_t kAccessNs = 120;
  static constexpr int kDefaultWaitStates = 6;

  explicit Board(Type type);

  uint32_t Read(uint32_t addr, bus::Width width) override;
  void Write(uint32_t addr, bus::Width width, uint32_t value) override;

  // The chip-select registers by their offset in the internal memory map
  // (simmap::kMemCtlBR0 ...); no bus cycle.
  uint32_t MemCtlGet(uint32_t offset) const;
  void MemCtlSet(uint32_t offset, uint32_t value);

  // What answers in the FPGA window and the stream area; NULL restores the
  // register files.
  void FpgaHandlerSet(bus::BusInterface* handler);
  FpgaRegisterFile& FpgaRegisters() { return m_registers; }
  FpgaRegisterFile& StreamRegisters() { return m_streamRegisters; }

  uint16_t TimerGet() const { return m_timer; }

 private:
  uint32_t* MemCtl(uint32_t offset);  // NULL: no such register
  uint32_t* MemCtlDecode(uint32_t addr, bus::Width width);
  [[noreturn]] static void Fault(const char* what, uint32_t addr, bus::Width width);

  uint32_t m_br0;
  uint32_t m_or0;
  uint32_t m_br3;
  uint32_t m_or3;
  uint16_t m_timer;
  FpgaRegisterFile m_registers;
  FpgaRegisterFile m_streamRegisters;
  bus::BusInterface* m_fpga;
  bus::BusInterface* m_stream;
};

}  // namespace sim
