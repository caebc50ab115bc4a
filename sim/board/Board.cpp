/*
 * Routes each bus access by address: to the handler for the FPGA window or the stream area, to the
 * timer, or to one of four chip-select registers, and throws a BusFault for anything else. Read
 * and Write move the virtual clock on before they decode, so an access that faults has also cost
 * its time. The chip-select values are plain storage: changing them does not move the windows,
 * whose addresses are fixed in simmap.
 */
#include "sim/board/Board.h"

#include <cstdio>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/cpu.h"
#include "sim/board/AddressMap.h"

namespace sim {

namespace {

// Chip-select values: a base register holds the bank's address in its top
// bits and the valid bit 0; an option register the address mask and, in
// bits 4-7, the cycle length.
constexpr uint32_t kValid = 0x1;
constexpr uint32_t kFpgaBank = simmap::kFpgaBase | kValid;
constexpr uint32_t kBootFlashBank = 0xFF800000u | kValid;
constexpr uint32_t kSdramBank = 0x00000000u | kValid;
constexpr uint32_t kOtherBank = 0xF0000000u | kValid;
// With the default of 6 wait states, 6 << 4 is 0x60 and the option register holds 0xFFFE0066.
constexpr uint32_t kFpgaOption = 0xFFFE0006u | (Board::kDefaultWaitStates << 4);
constexpr uint32_t kFlashOption = 0xFF800F54u;
constexpr uint32_t kSdramOption = 0xFC000E00u;
constexpr uint32_t kImmrSize = 0x10000;  // the internal memory map

}  // namespace

Board::Board(Type type)
    : m_timer(0),
      m_registers(simmap::kFpgaBase, simmap::kFpgaWindowSize),
      m_streamRegisters(simmap::kStreamAreaBase, simmap::kStreamAreaSize),
      m_fpga(&m_registers),
      m_stream(&m_streamRegisters) {
  switch (type) {
    case Type::kFpgaOnCs3:
      m_br0 = kBootFlashBank, m_or0 = kFlashOption;
      m_br3 = kFpgaBank, m_or3 = kFpgaOption;
      break;
    case Type::kFpgaOnCs0:
      m_br0 = kFpgaBank, m_or0 = kFpgaOption;
      m_br3 = kSdramBank, m_or3 = kSdramOption;
      break;
    // Both banks carry the valid bit here too, so a search for the FPGA has to compare the address
    // bits as well.
    case Type::kNone:
      m_br0 = kBootFlashBank, m_or0 = kFlashOption;
      m_br3 = kOtherBank, m_or3 = kSdramOption;
      break;
  }
  // Must be the same base that Read and Write decode against, or code that finds the registers
  // through it would miss them.
  cpu::SprImmrSet(simmap::kImmrBase);
}

// The width's enum value is its byte count, so W16 prints as 2 * 8 = 16 bits.
void Board::Fault(const char* what, uint32_t addr, bus::Width width) {
  char text[96];
  std::snprintf(text, sizeof text, "%s: %d-bit access at 0x%08X", what, static_cast<int>(width) * 8, addr);
  throw bus::BusFault(text, addr);
}

uint32_t* Board::MemCtl(uint32_t offset) {
  switch (offset) {
    case simmap::kMemCtlBR0: return &m_br0;
    case simmap::kMemCtlOR0: return &m_or0;
    case simmap::kMemCtlBR3: return &m_br3;
    case simmap::kMemCtlOR3: return &m_or3;
    default: return nullptr;
  }
}

// The offset is looked up before the width is checked, so an unknown address is reported as such
// at any width.
uint32_t* Board::MemCtlDecode(uint32_t addr, bus::Width width) {
  uint32_t* reg = MemCtl(addr - simmap::kImmrBase);
  if (!reg) Fault("no memory-controller register", addr, width);
  if (width != bus::Width::W32) Fault("memory-controller registers are 32-bit", addr, width);
  return reg;
}

uint32_t Board::MemCtlGet(uint32_t offset) const {
  // The cast lets one lookup serve both directions; the register is only read here.
  uint32_t* reg = const_cast<Board*>(this)->MemCtl(offset);
  if (!reg) throw std::out_of_range("no memory-controller register at that offset");
  return *reg;
}

void Board::MemCtlSet(uint32_t offset, uint32_t value) {
  uint32_t* reg = MemCtl(offset);
  if (!reg) throw std::out_of_range("no memory-controller register at that offset");
  *reg = value;
}

// The handler is not owned and must stay alive while plugged in. It receives full bus addresses,
// not offsets.
void Board::FpgaHandlerSet(bus::BusInterface* handler) {
  m_fpga = handler ? handler : &m_registers;
  m_stream = handler ? handler : &m_streamRegisters;
}

uint32_t Board::Read(uint32_t addr, bus::Width width) {
  vclock::AdvanceNs(kAccessNs);
  // An address below the base wraps to a huge unsigned difference, so one comparison checks both
  // ends of the range.
  if (addr - simmap::kFpgaBase < simmap::kFpgaWindowSize) return m_fpga->Read(addr, width);
  if (addr - simmap::kStreamAreaBase < simmap::kStreamAreaSize) return m_stream->Read(addr, width);
  if (addr == simmap::kTimerCounter) {
    if (width != bus::Width::W16) Fault("the timer counter is 16-bit", addr, width);
    // The 16-bit count goes from 65535 back to 0.
    return m_timer++;  // free-running: every look finds it one count on
  }
  if (addr - simmap::kImmrBase < kImmrSize) return *MemCtlDecode(addr, width);
  Fault("nothing on the bus", addr, width);
}

void Board::Write(uint32_t addr, bus::Width width, uint32_t value) {
  vclock::AdvanceNs(kAccessNs);
  if (addr - simmap::kFpgaBase < simmap::kFpgaWindowSize) return m_fpga->Write(addr, width, value);
  if (addr - simmap::kStreamAreaBase < simmap::kStreamAreaSize) return m_stream->Write(addr, width, value);
  // Tested ahead of the register range, because MemCtlDecode accepts nothing but the four
  // chip-select offsets.
  if (addr == simmap::kTimerCounter) Fault("the timer counter is read-only", addr, width);
  if (addr - simmap::kImmrBase < kImmrSize) {
    *MemCtlDecode(addr, width) = value;
    return;
  }
  Fault("nothing on the bus", addr, width);
}

}  // namespace sim
