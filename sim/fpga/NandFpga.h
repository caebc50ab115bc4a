// The programmer's FPGA, standard build: the NAND bus engine between the
// controller's bus and the four sockets, written from the FPGA's side. It
// decodes its 128 KiB window (simmap::kFpgaBase) and turns port accesses into
// NAND bus cycles on the devices in the sockets.
//
// Ports (16-bit):
//   gang data port    write: one WE cycle on every active socket, with CLE and
//                     ALE as the control register drives them. Socket s gets
//                     the written value, except that the bits set in the
//                     override mask come from its override register.
//                     read: one OE cycle on every active socket; each socket's
//                     word is latched in its read-data register; the answer
//                     has bit s set for every active socket whose word differs
//                     from the compare register in a bit the compare mask
//                     leaves compared (a 1 in the mask = not compared). With
//                     NAND-mode bit 3 set socket s is compared with its own
//                     override register instead.
//   compare register, compare mask   hold and read back what was written.
//   single data port  read: one OE cycle on the read socket alone, answering
//                     its word (also latched in its read-data register).
//   data port         the gang data port under a second address.
// Registers: see FpgaRegisters.h. The socket register's bits 12-15 are the
// active sockets as the host's socket states drive them; the version
// register answers the configured build and revision.
//
// Choices where the FPGA's users leave its working open:
// - An inactive socket sees no cycle, keeps its read-data register and reads
//   as matching. An active socket without a device reads 0x00.
// - The devices are 8 bits wide on the low byte lane: a write sends the low
//   byte, a read answers the byte zero-extended to 16 bits.
// - The control register's ALE and CLE bits are the address lines A0-A31 the
//   host routed to ALE and CLE (NandBusPinsSet; A28 and A29 until then). In
//   legacy wiring (NAND-mode bit 8) CLE is bit 4, ALE bit 5, and bits 0-3 are
//   the CE lines of sockets 0-3 (1 = inactive); otherwise every device's CE#
//   follows the host's CE pin. CLE and ALE are sampled at each cycle.
//   NAND-mode bit 4, which the service layer sets with bit 8 for legacy
//   adapters, is kept but switches nothing.
// - The single port reads the socket the host selected; when that socket is
//   inactive or empty it answers 0x00 and strobes nothing. Writing it, or a
//   read-only register (version, read data), is a bus fault.
// - The socket register keeps bits 0-11 as written; bits 12-15 are the host's.
// - Every other register of the table is plain storage, as are the engine
//   registers (window offsets 0x80-0xB0 and 0x250) on a standard build,
//   which gives them no meaning and has no buffer memory.
// - Registers answer only accesses of their own width at their own address;
//   anything else in the window is a bus fault.
//
// Sequencer builds add the page sequencer (PageSequencer.h: its registers
// at 0x80-0xB0, the address slots, page buffers and bit-error records) and
// the super-boost builds the super-boost buffer and the image stream
// (ImageStream.h: the stream registers of the stream area and 0x250). The
// buffer memories take 16- and 32-bit accesses, the address slots and the
// records 32-bit ones; the records, the compare result, the bit-error count
// and the processor's window on the super-boost buffer (0xFA824000) are
// read-only. The stream registers answer on every build; the window on the
// super-boost buffer only on super-boost builds.
// Before every access, and whenever the host changes the sockets or the CE
// pin, whatever the engine and the stream have due by the virtual clock is
// done first, the earlier first.
// Injected faults (FpgaFaults.h) are placed by the build in force when they
// are set.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/bus.h"
#include "platform/clock.h"
#include "sim/board/AddressMap.h"
#include "sim/fpga/FpgaBuild.h"
#include "sim/fpga/FpgaFaults.h"
#include "sim/fpga/FpgaMemory.h"
#include "sim/fpga/FpgaRegisters.h"
#include "sim/fpga/ImageStream.h"
#include "sim/fpga/PageSequencer.h"
#include "sim/nand/NandDevice.h"

namespace sim {

class NandFpga : public bus::BusInterface {
 public:
  static constexpr int kSockets = 4;
  static constexpr uint8_t kAllSockets = 0x0F;

  explicit NandFpga(const FpgaBuild& build = FpgaBuild());
  NandFpga(const NandFpga&) = delete;
  NandFpga& operator=(const NandFpga&) = delete;

  uint32_t Read(uint32_t addr, bus::Width width) override;
  void Write(uint32_t addr, bus::Width width, uint32_t value) override;

  // The device in socket s (FPGA order 0-3); NULL empties the socket. The
  // FPGA does not own it.
  void DeviceSet(int socket, simnand::NandDevice* device);
  simnand::NandDevice* DeviceGet(int socket) const {
    return socket >= 0 && socket < kSockets ? m_apDevice[socket] : nullptr;
  }

  void BuildSet(const FpgaBuild& build) {
    m_build = build;
    LayoutUpdate();
  }
  const FpgaBuild& BuildGet() const { return m_build; }

  // What the host drives: the active sockets (bit s = socket s), the socket
  // the single port reads, the CE pin of every device and the address lines
  // routed to ALE and CLE (pins 160-191; others leave the bit as it was).
  void ActiveMaskSet(uint8_t mask);
  uint8_t ActiveMaskGet() const { return m_ucActive; }
  void ReadSocketSet(int socket);
  int ReadSocketGet() const { return m_iReadSocket; }
  void CePinSet(bool high);
  bool CePinHighGet() const { return m_bCePinHigh; }
  void AddressPinsSet(uint32_t alePin, uint32_t clePin);

  // Back to the state after configuration: registers cleared, no cycle
  // counted. Devices, build and the host's settings stay.
  void RegistersClear();

  // Inspection and set-up by register id without a bus cycle (the socket
  // register shows the host's bits).
  uint32_t RegisterGet(uint32_t id) const;
  void RegisterSet(uint32_t id, uint32_t value);
  uint16_t CompareGet() const { return m_wCompare; }
  uint16_t CompareMaskGet() const { return m_wCompareMask; }

  // NAND bus cycles driven so far, counted once per socket that saw them.
  uint64_t WriteCyclesGet() const { return m_qwWriteCycles; }
  uint64_t ReadCyclesGet() const { return m_qwReadCycles; }

  // The parts of the sequencer builds, for the host's side and inspection.
  PageSequencer& Sequencer() { return m_seq; }
  ImageStream& Stream() { return m_stream; }
  FpgaMemory& Memory() { return m_memory; }
  // Brings the engine and the stream up to the virtual clock.
  void Advance() {
    const uint64_t e = m_seq.DueNs(), st = m_stream.DueNs();
    if ((e < st ? e : st) <= vclock::NowNs()) AdvanceDue();
  }

  void FaultsSet(const FpgaFaults& faults);
  const FpgaFaults& FaultsGet() const { return m_faults; }

 private:
  enum class Access : uint8_t { kNone, kStore16, kStore32, kReadOnly16, kReadOnly32, kSocket, kControl, kNandMode };

  struct Target {
    enum Kind : uint8_t { kRegister, kPort, kEngine, kSequencer, kMemory, kStream, kStreamPos } eKind;
    uint32_t dwIndex;  // register id, port offset, engine slot, window offset, memory offset, address
    FpgaMemory::Region eRegion = FpgaMemory::Region::kPageBuf0;
  };
  // The memory area at a bus address on this build; -1 for none.
  int AreaAt(uint32_t addr) const {
    if (addr - simmap::kFpgaBase < simmap::kFpgaWindowSize) return WindowAreaAt(addr);
    for (size_t i = 0; i < m_dwAreas; ++i)
      if (addr - m_aAreas[i].dwFirst < m_aAreas[i].dwBytes) return static_cast<int>(i);
    return -1;
  }
  // The same for an address inside the window.
  int WindowAreaAt(uint32_t addr) const {
    const int i = m_acWindowArea[(addr - simmap::kFpgaBase) >> 12];
    return i >= 0 && addr - m_aAreas[i].dwFirst < m_aAreas[i].dwBytes ? i : -1;
  }
  // Where the buffer memories sit in the window (on the builds that have them).
  static bool InMemoryWindow(uint32_t addr) {
    return addr - simmap::kFpgaBase - simfpga::kPageBuf0First < simmap::kFpgaWindowSize - simfpga::kPageBuf0First;
  }
  // Where the build keeps its memories.
  void LayoutUpdate();
  struct Area {
    uint32_t dwFirst;
    uint32_t dwBytes;
    FpgaMemory::Region eRegion;
  };
  void AdvanceDue();
  uint32_t GangPortRead();
  void GangPortWrite(uint16_t value);
  uint32_t MemoryRead(uint32_t addr, bus::Width width);
  void MemoryWrite(uint32_t addr, bus::Width width, uint32_t value);
  uint32_t SequencerControlRead();
  uint32_t DecodedRead(uint32_t addr, bus::Width width);
  void DecodedWrite(uint32_t addr, bus::Width width, uint32_t value);
  // What a read answers with the injected stuck bits of its address.
  uint32_t Stuck(uint32_t addr, uint32_t v) const { return m_vRegStuck.empty() ? v : StuckApply(addr, v); }
  uint32_t StuckApply(uint32_t addr, uint32_t v) const;
  Target Decode(uint32_t addr, bus::Width width, bool write) const;
  Target MemoryDecode(uint32_t addr, bus::Width width, bool write) const;
  [[noreturn]] static void Fault(const char* what, uint32_t addr, bus::Width width);
  static Access AccessOf(uint32_t id);

  uint32_t RegisterRead(uint32_t id) const;
  void RegisterWrite(uint32_t id, uint32_t value);

  void GangWrite(uint16_t value);
  uint16_t GangRead();
  void GangLines(bool& cle, bool& ale) const;
  uint8_t GangByte(int s, uint16_t value) const;
  uint16_t GangCompare(int s, uint16_t d);
  void GangWriteFull(uint8_t sockets, uint16_t value);
  uint16_t GangReadFull(uint8_t sockets);
  uint16_t SingleRead();
  bool Legacy() const;
  void CeUpdate();
  bool SocketLive(int s) const { return (m_ucActive >> s & 1) && m_apDevice[s]; }

  FpgaBuild m_build;
  bool m_bSequencer = false;
  std::array<Area, 6> m_aAreas{};
  size_t m_dwAreas = 0;
  std::array<int8_t, 32> m_acWindowArea{};  // by 4 KiB page of the window: area index, -1 none
  std::array<simnand::NandDevice*, kSockets> m_apDevice{};
  std::array<uint32_t, 32> m_adwReg{};  // by register id
  uint16_t m_wCompare = 0;
  uint16_t m_wCompareMask = 0;
  std::vector<uint32_t> m_vEngineRegs;  // offsets 0x80 .. 0xB0, 0x250 of a standard build
  FpgaMemory m_memory;
  PageSequencer m_seq;
  ImageStream m_stream;
  FpgaFaults m_faults;
  std::vector<FpgaFaults::StuckBits> m_vRegStuck;
  uint8_t m_ucActive = 0;
  int m_iReadSocket = 0;
  bool m_bCePinHigh = true;
  uint32_t m_dwAleBit;
  uint32_t m_dwCleBit;
  uint64_t m_qwWriteCycles = 0;
  uint64_t m_qwReadCycles = 0;
};

}  // namespace sim
