// The page sequencer of the accelerated and super-boost FPGA builds,
// written from the FPGA's side: given the address cycles of one page for
// each socket and the page's data in a page buffer, it programs the page on
// every active socket, or reads it back and compares it, by itself, and
// reports the sockets that failed.
//
// Registers (32-bit, at the window offsets):
//   0x80 control   read: bit 0 busy, bits 4-7 the failure flag of socket
//                  0-3, and the stored bits. Write: bit 8 starts a page
//                  program, bit 9 a page compare in the first mode, bit 10
//                  in the second mode (strobes: they read as 0); bit 16
//                  holds the engine in reset while set; bit 17 (data input
//                  select) and the rest are stored. Bits 0-7 are status and
//                  ignore writes.
//   0x84 parameters  bits 0-2 address cycles, bit 4 a confirm cycle (30)
//                  after a read's address, bit 5 interleaved verify, bits
//                  8-10 bus width (3 = 8 bits, 4 = 16 bits), bits 12-14 wait
//                  states.
//   0x88 transfer  bits 0-15 page length in bus words; bit 29 takes address
//                  slot 1 and page buffer 1 instead of slot 0 and buffer 0.
//                  Writing it clears the compare result, the bit-error
//                  count and the records, so that every page starts afresh.
//   0x8C compare result  read-only: bit s = socket s differed.
//   0x90-0x98 switch masks: while any of them is nonzero the engine owns
//                  the NAND bus (each device is told when that changes).
//   0xA4 bit-error count  read-only: the differing bits of the last
//                  compares since the transfer register was written, per
//                  socket: 8 bits at 8s on builds with bit-error records
//                  (0xF116, 0xF117), 4 bits at 4s on the others, saturating.
//   0xAC busy-poll delay, in 48 MHz clocks, before the first ready poll.
//   0xB0 super-boost offset: the page's place in the super-boost buffer in
//                  bus words, on super-boost builds.
//   0x9C, 0xA0 (pin routing), 0xA8 (extra pin levels) are stored.
// Memories (FpgaMemory): address slots at 0x12000 (slot 0 words 0-4, slot
// 1 words 8-12; byte s of word k is the byte socket s gets in address
// cycle k); page buffers at 0x10000 (8 KiB; revision 3 and below keep
// buffer 1 in its upper 4 KiB at 0x11000) and, from revision 4, 0x14000
// (8 KiB); bit-error records at 0x16000 (255 words, read-only: bits 16-31
// the word's position in the page, bits 4s-4s+3 the differing bits of
// socket s there, saturating at 15), on builds 0xF116 and 0xF117; the
// super-boost buffer at 0x18000 (18432 bytes, of which buffer 1 starts the
// second half at 0x1A400) on super-boost builds, where every page comes
// from that buffer at the offset register instead of the page buffers.
//
// A page program: 80, the address cycles, the page's words, 10; then the
// busy-poll delay and a wait for R/B# of every socket; then status (70) on
// each: a socket whose status does not read ready without fail gets its
// flag. With interleaved verify the engine then reads the page back and
// compares it, and a socket that differed gets its flag too.
// A page compare, first mode: 00, the address cycles, 30 when the
// parameters ask for it, a wait for R/B#, then the page's words read and
// compared. Second mode: no command, the words are read as the devices put
// them out (for a page the devices already hold ready). A word's bits under
// the gang compare mask are not compared. A socket differing anywhere sets
// its compare-result bit; every differing bit is counted and each word
// where a socket differed gets a record while there is room.
//
// Choices where the FPGA's users leave its working open:
// - The engine drives only the sockets active when a page starts, one NAND
//   cycle every (2 + wait states) clocks of 48 MHz; an active empty socket
//   reads 0x00 and counts as ready.
// - A socket that is not ready 5 ms after the first poll gets its flag and
//   is left out of the rest of the page. Flags and busy are cleared by the
//   reset, not by a new start; a start while busy or in reset is ignored,
//   and of several start bits the program wins over the first compare mode.
// - The transfer register's bits 16-28 and 30-31 (the driver's buffer-1
//   position) are stored only: buffer 1 sits where the build keeps it.
// - The data input select and the buffer multiplexer switch nothing here.
// - The engine works in the virtual time the processor's bus accesses
//   advance: whatever is due is done when the FPGA is next touched, so its
//   NAND cycles are in order with the processor's. A cycle it drives while
//   it does not own the bus is the device's to report.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/fpga/FpgaMemory.h"

namespace simnand {
class NandDevice;
}

namespace sim {

class NandFpga;

class PageSequencer {
 public:
  static constexpr uint64_t kReadyTimeoutNs = 5000000;
  static constexpr uint64_t kPollIntervalNs = 1000;
  static constexpr uint64_t kIdle = UINT64_MAX;
  static constexpr uint32_t kCtrlBusy = 0x1;

  PageSequencer(NandFpga& fpga, FpgaMemory& memory);

  // The engine registers by window offset (0x80-0xB0).
  uint32_t Read(uint32_t offset) const;
  // The control register (0x80), which the processor polls while a page runs.
  uint32_t ControlGet() const { return m_dwCtrl | m_dwFlags | (BusyGet() ? kCtrlBusy : 0); }
  void Write(uint32_t offset, uint32_t value);
  static bool IsReadOnly(uint32_t offset);

  // When the engine next has something to do (kIdle: nothing), and doing it.
  uint64_t DueNs() const { return m_qwDueNs; }
  void Step();

  bool BusyGet() const { return m_ePhase != Phase::kIdle; }
  bool OwnsBusGet() const { return m_bOwnsBus; }
  void HangSet(bool on) { m_bHangs = on; }

  // Registers cleared, engine idle, the bus given back.
  void Clear();

 private:
  enum class Phase : uint8_t { kIdle, kHung, kCommand, kWait, kStatus, kData };
  enum class Kind : uint8_t { kProgram, kCompare1, kCompare2 };

  void Start(Kind kind);
  void Finish();
  void ResultsClear();
  void OwnershipUpdate();

  // The devices taking part in the page, resolved once per phase: NULL for
  // a socket left out or empty.
  using Devices = std::array<simnand::NandDevice*, 4>;
  void DevicesGet(Devices& dev) const;

  uint32_t BusBytes() const;
  uint64_t CycleNs() const;
  void WriteCycle(const Devices& dev, bool cle, bool ale, uint8_t value);
  void AddressCycles(const Devices& dev);
  void DataInCycles(const Devices& dev, const uint8_t* data, uint32_t n);
  // n data-out cycles on every socket taking part, into m_avRead.
  void DataOutCycles(const Devices& dev, uint32_t n);
  void CommandPhase();
  void WaitPhase();
  void StatusPhase();
  void DataPhase();

  NandFpga& m_fpga;
  FpgaMemory& m_memory;

  // Registers.
  uint32_t m_dwCtrl = 0;  // stored bits
  uint32_t m_dwFlags = 0;  // bits 4-7
  uint32_t m_dwParam = 0;
  uint32_t m_dwXfer = 0;
  uint32_t m_dwCompare = 0;
  uint32_t m_adwSwitch[3] = {0, 0, 0};
  uint32_t m_dwUnused9C = 0;
  uint32_t m_dwPin = 0;
  uint32_t m_adwBitErr[4] = {0, 0, 0, 0};
  uint32_t m_dwExtPin = 0;
  uint32_t m_dwBusyWait = 0;
  uint32_t m_dwSbOffset = 0;
  bool m_bOwnsBus = false;
  bool m_bHangs = false;

  // The page in progress.
  Phase m_ePhase = Phase::kIdle;
  Kind m_eKind = Kind::kProgram;
  uint64_t m_qwDueNs = kIdle;
  uint64_t m_qwWaitStartNs = 0;
  uint8_t m_ucSockets = 0;  // still taking part
  bool m_bSlot1 = false;
  bool m_bReadBack = false;  // the interleaved verify of a program
  uint32_t m_dwWords = 0;
  FpgaMemory::Region m_eSource = FpgaMemory::Region::kPageBuf0;
  uint32_t m_dwSourceOffset = 0;

  // The page's bytes as the engine sends or expects them, and what each
  // socket put out.
  std::vector<uint8_t> m_vPage;
  std::array<std::vector<uint8_t>, 4> m_avRead;
};

}  // namespace sim
