// The simulated target NAND device of one socket: a command state machine
// over its own storage, driven cycle by cycle at the level of the NAND bus
// (CE#, WE# with CLE and ALE, RE#, the supplies, R/B#). It knows nothing of
// whoever drives it; the FPGA model calls it for each socket.
//
// Command set (hex; "addr" = address cycles, col = 2 column and row = 3 row
// cycles, row = block << 6 | page):
//   FF                         reset; allowed while busy
//   90 addr(1)                 read ID: address 00 answers the configured ID
//                              bytes, repeating; any other address answers 00s
//   70                         read status, repeatable, allowed while busy:
//                              bit 7 WP# (always 1, never write-protected),
//                              bit 6 ready, bit 5 array ready (the same: no
//                              cache operations), bit 0 fail of the last
//                              array operation (shown only when ready); bits
//                              1-4 are 0
//   00 col row 30              page read (busy 25 us), data out from col on
//   00 (no address)            back to data output at the current column,
//                              e.g. after status polling
//   00 30 (no address)         reads the last page read again from its column
//   80 col row data.. 10       page program (busy 200 us): the register is set
//                              to FF at 80, data goes in from col on, and the
//                              page is ANDed with it: programming only clears
//                              bits, so a partial program leaves the rest
//   60 row D0                  block erase (busy 700 us); page bits ignored
//   EF addr(1) 4 data          set features, at once; address 90 byte 0 = 01
//                              enters OTP mode, 00 leaves it; every other value
//                              and address is kept and read back only
//   EE addr(1)                 get features: four bytes out, then 00s
//   AF col row 30              OTP read (busy 25 us) of block 0 page 2..31
//   A0 col row data.. 10       OTP program (busy 200 us) of block 0 page 2..31
//   A5 col row 10              OTP lock (busy 200 us); names block 0 page 1
// In OTP mode 00..30 and 80..10 reach the OTP pages (block 0 pages 2..31)
// instead of the array, and 80 on block 0 page 1 with the byte 00 at column
// 0 locks the OTP area. After a lock every OTP program fails (status fail,
// nothing changes); a lock of a locked area passes.
//
// Choices where the device's description is silent:
// - A command acts when it completes (its confirm cycle, or the last address
//   or data cycle). A new command abandons an unfinished one: the driver
//   sends 70 between 00+address and 00 when it reads without 30.
// - A reset keeps the features (OTP mode); only power-off clears them. A
//   reset while busy ends the busy time after the reset's own (the aborted
//   operation has already taken effect), except under a stuck_busy fault.
// - The first command after power-on must be a reset (1 ms); any other is a
//   protocol violation, recorded once per power cycle, and still carried out.
// - A failed program (fault or OTP lock) or erase changes nothing. A page's
//   program count counts every program confirmed on it, failed or not.
// - A program beyond the partial-program limit follows
//   NandConfig::eProgramLimitPolicy (default: a violation, programmed anyway).
// - The device does not drive the bus while unpowered or with CE# high:
//   reads answer 00 (which no ID, blank or status check takes for a good
//   answer). Cycles then are ignored, without violation.
// - A data input cycle outside a program or set-features sequence is ignored
//   (the bus may carry driver-side writes in read mode).
// - Violations (recorded, the cycle ignored unless said otherwise): any cycle
//   but 70, FF and status reads while busy (a data read then answers 00);
//   a processor cycle while the FPGA's engine owns the bus or an engine cycle
//   outside it; CLE and ALE together; an unknown command; a confirm without
//   its command or with the wrong number of address cycles; an address cycle
//   too many or without a command; an address beyond the device, or an OTP
//   access outside the OTP pages; a data read or write past the page end
//   (reads answer 00); erase in OTP mode.
// - Power-off keeps the pages, counters, OTP contents, lock and faults, and
//   clears OTP mode, features, busy, fail, the data register and any command
//   in progress.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "sim/nand/NandConfig.h"
#include "sim/nand/NandCycle.h"
#include "sim/nand/NandFaults.h"
#include "sim/nand/NandGeometry.h"
#include "sim/nand/NandPageStore.h"
#include "sim/nand/NandRandom.h"
#include "sim/nand/NandViolation.h"

namespace simnand {

class NandDevice {
 public:
  // What a read cycle answers while the device does not drive the bus.
  static constexpr uint8_t kUndrivenBus = 0x00;
  // Status bits.
  static constexpr uint8_t kStatusWriteProtectOff = 0x80;
  static constexpr uint8_t kStatusReady = 0x40;
  static constexpr uint8_t kStatusArrayReady = 0x20;
  static constexpr uint8_t kStatusFail = 0x01;

  explicit NandDevice(const NandConfig& config = NandConfig());
  NandDevice(const NandDevice&) = delete;
  NandDevice& operator=(const NandDevice&) = delete;

  // Supplies.
  void PowerOn();
  void PowerOff();
  bool PoweredGet() const { return m_bPowered; }

  // Pins and bus cycles. `engine` says the FPGA's engine drives the cycle.
  void CeLevelSet(bool high);
  bool CeHighGet() const { return m_bCeHigh; }
  // Data bytes into and out of the page register and status polls are the
  // bulk of every job. Where the state allows (RoadsUpdate) they take the
  // short roads here, which do exactly what the full cycle does for them.
  void WriteCycle(bool cle, bool ale, uint8_t data, bool engine = false) {
    if (!PlainWriteCycle(cle, ale, data, engine)) FullWriteCycle(cle, ale, data, engine);
  }
  uint8_t ReadCycle(bool engine = false) {
    const int v = PlainReadCycle(engine);
    return v >= 0 ? static_cast<uint8_t>(v) : FullReadCycle(engine);
  }
  // The short roads alone, for a driver that takes the full cycles of its
  // devices after the short ones: a write cycle when its road is open (false:
  // nothing done), a read cycle's byte (-1: nothing done).
  bool PlainWriteCycle(bool cle, bool ale, uint8_t data, bool engine = false) {
    if (cle || ale || !RoadOpen(kRoadDataIn, engine) || m_dwColumn >= NandGeometry::kPageBytes) return false;
    ++m_qwCycles;
    m_bCycleAccepted = true;
    m_aucRegister[m_dwColumn++] = data;
    return true;
  }
  int PlainReadCycle(bool engine = false) {
    if (RoadOpen(kRoadStatus, engine)) {
      ++m_qwCycles;
      m_bCycleAccepted = true;
      return StatusGet();
    }
    if (RoadOpen(kRoadDataOut, engine) && m_dwColumn < NandGeometry::kPageBytes) {
      ++m_qwCycles;
      m_bCycleAccepted = true;
      return m_aucRegister[m_dwColumn++];
    }
    return -1;
  }
  // Runs of data cycles for a driver that moves a page at a time: n data-in
  // (or data-out) cycles at once, exactly as n single cycles, and how many
  // of them from now on would all take the short road (so that they leave
  // no trace, violation or other effect outside the device's own state).
  void DataInCycles(const uint8_t* data, uint32_t n, bool engine);
  void DataOutCycles(uint8_t* out, uint32_t n, bool engine);
  uint32_t PlainDataInRoom(bool engine) const {
    return RoadOpen(kRoadDataIn, engine) ? PageRoom() : 0;
  }
  uint32_t PlainDataOutRoom(bool engine) const {
    return RoadOpen(kRoadDataOut, engine) ? PageRoom() : 0;
  }
  // The FPGA's engine takes (true) or gives back (false) the bus.
  void EngineOwnsBusSet(bool owns);
  // R/B#: ready as the status shows it; false while unpowered.
  bool ReadyGet() { return m_bPowered && !Busy(); }

  // Inspection.
  const NandConfig& ConfigGet() const { return m_config; }
  // Raw main + spare bytes of an array page or of OTP page i (0..29).
  std::vector<uint8_t> PageGet(uint32_t block, uint32_t page) const;
  std::vector<uint8_t> OtpPageGet(uint32_t index) const;
  uint32_t ProgramCountGet(uint32_t block, uint32_t page) const;
  uint32_t OtpProgramCountGet(uint32_t index) const;
  uint32_t EraseCountGet(uint32_t block) const { return m_store.EraseCountGet(block); }
  bool OtpLockedGet() const;
  bool OtpModeGet() const { return m_aFeatures[0x90][0] == 0x01; }
  bool FactoryBadGet(uint32_t block) const { return m_vFactoryBad[block]; }
  // Pages holding memory (erased pages hold none).
  uint32_t AllocatedPagesGet() const { return m_store.AllocatedPagesGet(); }
  // Programmed pages share their bytes with the other devices of this
  // share that hold the same (see NandPageShare.h).
  void PageShareSet(NandPageSharePtr share) { m_store.ShareSet(std::move(share)); }

  // Marks a block bad as the factory does: erased (its program counts
  // cleared, its erase count kept), with 00 at the mark column of page 0.
  // False for a block past the device.
  bool FactoryBadBlockSet(uint32_t block);

  NandFaults& FaultsGet() { return m_faults; }

  // Violations so far, also copied to a shared log when one is set.
  const std::vector<NandViolation>& ViolationsGet() const { return m_vViolations; }
  void ViolationsClear() { m_vViolations.clear(); }
  void ViolationLogShare(NandViolationLogPtr log) { m_pViolationLog = std::move(log); }

  // Cycle trace: off until enabled; keeps up to `limit` cycles from now on,
  // counting but dropping later ones.
  void TraceEnable(size_t limit);
  void TraceDisable() {
    m_dwTraceLimit = 0;
    RoadsUpdate();
  }
  const std::vector<NandCycle>& TraceGet() const { return m_vTrace; }
  uint64_t TraceDroppedGet() const { return m_qwTraceDropped; }
  // Cycles seen since the device was built, traced or not.
  uint64_t CycleCountGet() const { return m_qwCycles; }

 private:
  enum class Phase : uint8_t { kIdle, kAddress, kDataIn, kFeatureIn };
  enum class Output : uint8_t { kNone, kStatus, kId, kData, kFeatures };
  enum class Target : uint8_t { kArray, kOtp, kLock };

  // Counts the cycle and traces it; returns its trace position or SIZE_MAX.
  size_t TraceBegin(NandCycle::Kind kind, bool cle, bool ale, bool engine, uint8_t data);
  void TraceEnd(size_t at, uint8_t data);
  // Records a violation; `refused` marks the cycle as not carried out.
  void Violation(NandViolation::Kind kind, const std::string& text, bool refused = true);
  uint32_t PageRoom() const { return m_dwColumn < NandGeometry::kPageBytes ? NandGeometry::kPageBytes - m_dwColumn : 0; }
  void FullWriteCycle(bool cle, bool ale, uint8_t data, bool engine);
  uint8_t FullReadCycle(bool engine);
  bool BusAllowed(bool engine);
  // The short roads open now, to the side that owns the bus: its cycles
  // untraced, the device powered and selected; status output at any time,
  // data in and out with no busy time pending. Brought up to date after
  // every full cycle and everything else that changes one of these.
  enum Road : uint8_t { kRoadStatus = 0x1, kRoadDataOut = 0x2, kRoadDataIn = 0x4 };
  static constexpr uint32_t kRoadEngineShift = 4;
  void RoadsUpdate() {
    uint8_t roads = 0;
    if (m_dwTraceLimit == 0 && m_bPowered && !m_bCeHigh) {
      if (m_eOutput == Output::kStatus) roads |= kRoadStatus;
      if (!m_bBusyPending && m_eOutput == Output::kData) roads |= kRoadDataOut;
      if (!m_bBusyPending && m_ePhase == Phase::kDataIn) roads |= kRoadDataIn;
      if (m_bEngineOwnsBus) roads = static_cast<uint8_t>(roads << kRoadEngineShift);
    }
    m_ucRoads = roads;
  }
  bool RoadOpen(Road road, bool engine) const {
    return (m_ucRoads & (engine ? road << kRoadEngineShift : road)) != 0;
  }
  void VolatileClear();
  // Polled while every operation runs: inline, and the pending busy time
  // ended only once it is over.
  bool Busy() {
    if (!m_bBusyPending) return false;
    if (m_bBusyForever || vclock::NowNs() < m_qwBusyUntilNs) return true;
    BusyEnd();
    return false;
  }
  void BusyEnd();
  void BusyStart(NandFaults::Operation op, uint64_t nominalNs);
  uint64_t Spread(uint64_t ns);
  uint8_t StatusGet() {
    if (Busy()) return kStatusWriteProtectOff;
    return m_bFail ? kStatusWriteProtectOff | kStatusReady | kStatusArrayReady | kStatusFail
                   : kStatusWriteProtectOff | kStatusReady | kStatusArrayReady;
  }
  void Abandon();

  void Command(uint8_t cmd);
  void Address(uint8_t addr);
  void DataIn(uint8_t data);
  uint8_t DataOut();
  void Reset();
  void AddressComplete();

  // Decoding of the collected address cycles.
  uint32_t ColumnGet() const;
  uint32_t RowGet() const;
  bool ArrayRowCheck(uint32_t row);
  bool ColumnCheck(uint32_t column);
  // OTP page index (0..29) of a row, or -1 with a violation.
  int32_t OtpIndexGet(uint32_t row);

  void PageRead(uint32_t row, uint32_t column);
  void OtpRead(uint32_t index, uint32_t column);
  void ProgramConfirm();
  void ArrayProgram(uint32_t block, uint32_t page);
  void OtpProgram(uint32_t index);
  void OtpLock(bool lockData);
  void Erase();
  bool ProgramLimitReached(uint32_t index, const std::string& where);
  void FactoryMarkWrite(uint32_t block);

  static uint32_t ExpectedAddressCycles(uint8_t cmd);
  static constexpr uint32_t kOtpIndexBase = NandGeometry::kPages;

  // What every data and status cycle looks at, kept together.
  uint8_t m_ucRoads = 0;
  Phase m_ePhase = Phase::kIdle;           // of the command in progress
  Output m_eOutput = Output::kNone;
  bool m_bBusyPending = false;             // busy until m_qwBusyUntilNs (or for ever)
  bool m_bCycleAccepted = true;            // of the cycle being handled
  uint32_t m_dwColumn = 0;                 // in the data register
  uint64_t m_qwCycles = 0;
  std::array<uint8_t, NandGeometry::kPageBytes> m_aucRegister;  // data register

  NandConfig m_config;
  NandPageStore m_store;
  NandFaults m_faults;
  NandRandom m_rng;
  std::vector<bool> m_vFactoryBad;

  // Pins and supplies.
  bool m_bPowered = false;
  bool m_bCeHigh = true;
  bool m_bEngineOwnsBus = false;
  bool m_bResetSincePowerOn = false;
  bool m_bNoResetReported = false;

  // Busy state.
  bool m_bBusyForever = false;
  bool m_bStuck = false;        // the current busy time comes from a stuck_busy fault
  uint64_t m_qwBusyUntilNs = 0;
  NandFaults::Operation m_eBusyOp = NandFaults::Operation::kAny;
  bool m_bFail = false;

  // Command in progress.
  uint8_t m_ucCommand = 0;
  uint32_t m_dwAddrCount = 0;
  std::array<uint8_t, 5> m_aucAddr{};
  bool m_bOverrunReported = false;
  uint8_t m_ucFeatureAddr = 0;
  uint32_t m_dwFeatureCount = 0;
  std::array<uint8_t, 4> m_aucFeatureIn{};

  // Data register and output.
  bool m_bLastReadValid = false;
  bool m_bLastReadOtp = false;
  uint32_t m_dwLastReadRow = 0;   // or OTP index
  uint32_t m_dwLastReadColumn = 0;
  uint32_t m_dwProgramRow = 0;    // row or OTP index of the program in progress
  Target m_eProgramTarget = Target::kArray;
  std::vector<uint8_t> m_vIdOut;
  uint32_t m_dwOutPos = 0;
  std::array<std::array<uint8_t, 4>, 256> m_aFeatures{};

  bool m_bOtpLocked = false;

  std::vector<NandViolation> m_vViolations;
  NandViolationLogPtr m_pViolationLog;
  std::vector<NandCycle> m_vTrace;
  size_t m_dwTraceLimit = 0;
  uint64_t m_qwTraceDropped = 0;
};

}  // namespace simnand
