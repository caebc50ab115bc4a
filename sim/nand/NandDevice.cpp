/*
 * Simulates a NAND device at the level of single bus cycles. Each full cycle is counted and
 * traced, checked for power, CE# and bus ownership, and passed to Command, Address, DataIn or
 * DataOut, which move a phase machine along. A confirm command changes the page store or the page
 * register at once; the busy time that follows on the virtual clock just holds back further use of
 * the bus. Injected faults are consulted as operations run, and driver mistakes are recorded as
 * violations. RoadsUpdate follows the changes to power, pins, ownership, tracing and busy state.
 */
#include "sim/nand/NandDevice.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"

namespace simnand {

namespace {

using Geo = NandGeometry;
using Op = NandFaults::Operation;
using VKind = NandViolation::Kind;

constexpr uint8_t kCmdRead = 0x00;
constexpr uint8_t kCmdReadConfirm = 0x30;
constexpr uint8_t kCmdProgram = 0x80;
constexpr uint8_t kCmdProgramConfirm = 0x10;
constexpr uint8_t kCmdErase = 0x60;
constexpr uint8_t kCmdEraseConfirm = 0xD0;
constexpr uint8_t kCmdStatus = 0x70;
constexpr uint8_t kCmdReadId = 0x90;
constexpr uint8_t kCmdReset = 0xFF;
constexpr uint8_t kCmdSetFeatures = 0xEF;
constexpr uint8_t kCmdGetFeatures = 0xEE;
// These three reach the OTP area by themselves; the ordinary read and program commands reach it
// only while OtpModeGet() is true.
constexpr uint8_t kCmdOtpRead = 0xAF;
constexpr uint8_t kCmdOtpProgram = 0xA0;
constexpr uint8_t kCmdOtpLock = 0xA5;

constexpr uint8_t kFeatureOperationMode = 0x90;

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
  // vsnprintf cuts a longer text to 255 characters.
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

const char* OperationName(Op op) {
  switch (op) {
    case Op::kAny: return "operation";
    case Op::kRead: return "page read";
    case Op::kProgram: return "page program";
    case Op::kErase: return "block erase";
    case Op::kReset: return "reset";
    case Op::kOtp: return "OTP program or lock";
  }
  return "?";
}

}  // namespace

std::string NandCycle::ToString() const {
  std::string s;
  switch (eKind) {
    case Kind::kPowerOn: s = "power on"; break;
    case Kind::kPowerOff: s = "power off"; break;
    case Kind::kCeHigh: s = "CE# high"; break;
    case Kind::kCeLow: s = "CE# low"; break;
    case Kind::kWrite:
      s = Format("write %s%02X", bCle && bAle ? "CLE+ALE " : bCle ? "CLE " : bAle ? "ALE " : "data ", ucData);
      break;
    case Kind::kRead: s = Format("read %02X", ucData); break;
    case Kind::kEngineOwns: s = "engine takes the bus"; break;
    case Kind::kEngineFrees: s = "engine frees the bus"; break;
  }
  if (bEngine) s += " (engine)";
  if (!bAccepted) s += " (ignored)";
  return s;
}

// The store holds the array pages and the OTP pages in one index space. The fault model and the
// busy-time spread start from the same seed but draw from separate generators, so a draw by one
// does not shift the other.
NandDevice::NandDevice(const NandConfig& config)
    : m_config(config),
      m_store(Geo::kPages + Geo::kOtpPages, Geo::kBlocks),
      m_faults(config.qwSeed),
      m_rng(config.qwSeed),
      m_vFactoryBad(Geo::kBlocks, false) {
  m_aucRegister.fill(0xFF);
  if (m_config.dwBusySpreadPercent > 20) m_config.dwBusySpreadPercent = 20;
  // A block number beyond the device is ignored, because FactoryBadBlockSet refuses it and the
  // result is not looked at.
  for (uint32_t block : m_config.vFactoryBadBlocks) FactoryBadBlockSet(block);
}

// ---- supplies, pins and cycles -------------------------------------------

void NandDevice::PowerOn() {
  size_t at = TraceBegin(NandCycle::Kind::kPowerOn, false, false, false, 0);
  // Powering on a device that already has power is traced but leaves its state alone, so a running
  // operation goes on.
  if (!m_bPowered) {
    VolatileClear();
    m_bPowered = true;
    RoadsUpdate();
  }
  TraceEnd(at, 0);
}

void NandDevice::PowerOff() {
  size_t at = TraceBegin(NandCycle::Kind::kPowerOff, false, false, false, 0);
  m_bPowered = false;
  // The page store, the OTP lock and the trace are not touched here and outlast the loss of power.
  VolatileClear();
  RoadsUpdate();
  TraceEnd(at, 0);
}

// Puts back the state a device has right after power-up. It is used on both power edges, so
// nothing set while the device was off carries over.
void NandDevice::VolatileClear() {
  Abandon();
  m_bResetSincePowerOn = false;
  m_bNoResetReported = false;
  m_bBusyPending = false;
  // A permanent hang ends here: BusyStart can only add to this flag, and neither Reset nor BusyEnd
  // clears it.
  m_bBusyForever = false;
  m_bStuck = false;
  m_qwBusyUntilNs = 0;
  m_bFail = false;
  std::memset(m_aucRegister.data(), 0xFF, m_aucRegister.size());
  m_dwColumn = 0;
  m_bLastReadValid = false;
  m_eOutput = Output::kNone;
  m_vIdOut.clear();
  m_dwOutPos = 0;
  for (auto& f : m_aFeatures) f.fill(0);
}

void NandDevice::CeLevelSet(bool high) {
  size_t at = TraceBegin(high ? NandCycle::Kind::kCeHigh : NandCycle::Kind::kCeLow, false, false, false, 0);
  m_bCeHigh = high;
  RoadsUpdate();
  TraceEnd(at, 0);
}

void NandDevice::EngineOwnsBusSet(bool owns) {
  size_t at = TraceBegin(owns ? NandCycle::Kind::kEngineOwns : NandCycle::Kind::kEngineFrees, false, false, true, 0);
  m_bEngineOwnsBus = owns;
  RoadsUpdate();
  TraceEnd(at, 0);
}

void NandDevice::FullWriteCycle(bool cle, bool ale, uint8_t data, bool engine) {
  size_t at = TraceBegin(NandCycle::Kind::kWrite, cle, ale, engine, data);
  // An unpowered or deselected device ignores the cycle without a violation, yet the cycle is
  // still counted and traced.
  if (!m_bPowered || m_bCeHigh) {
    m_bCycleAccepted = false;
  } else if (BusAllowed(engine)) {
    if (cle && ale) {
      Violation(VKind::kProtocol, Format("CLE and ALE both high with %02X", data));
    } else if (cle) {
      Command(data);
    } else if (ale) {
      Address(data);
    } else {
      DataIn(data);
    }
  }
  // Comes after the handlers, because they decide whether the cycle was accepted.
  TraceEnd(at, data);
  RoadsUpdate();
}

// Returns kUndrivenBus when the cycle is ignored or refused, so a caller cannot tell that from the
// value alone.
uint8_t NandDevice::FullReadCycle(bool engine) {
  size_t at = TraceBegin(NandCycle::Kind::kRead, false, false, engine, 0);
  uint8_t data = kUndrivenBus;
  if (!m_bPowered || m_bCeHigh) {
    m_bCycleAccepted = false;
  } else if (BusAllowed(engine)) {
    data = DataOut();
  }
  TraceEnd(at, data);
  RoadsUpdate();
  return data;
}

// Copies as many bytes as PlainDataInRoom allows in one go and sends the rest as single cycles.
// With n 2048 and room for 100, 100 bytes are copied and 1948 take the cycle path, where the page
// end and other special cases are handled.
void NandDevice::DataInCycles(const uint8_t* data, uint32_t n, bool engine) {
  const uint32_t plain = n < PlainDataInRoom(engine) ? n : PlainDataInRoom(engine);
  if (plain) {
    std::memcpy(&m_aucRegister[m_dwColumn], data, plain);
    m_dwColumn += plain;
    // Keeps the cycle count the same as if each byte had been its own cycle, since violations
    // report their position by it.
    m_qwCycles += plain;
    m_bCycleAccepted = true;
  }
  for (uint32_t i = plain; i < n; ++i) WriteCycle(false, false, data[i], engine);
}

// The reading counterpart of DataInCycles: a block copy from the register for the plain part, then
// single read cycles. The column moves on in both parts, so the split does not show in the data.
void NandDevice::DataOutCycles(uint8_t* out, uint32_t n, bool engine) {
  const uint32_t plain = n < PlainDataOutRoom(engine) ? n : PlainDataOutRoom(engine);
  if (plain) {
    std::memcpy(out, &m_aucRegister[m_dwColumn], plain);
    m_dwColumn += plain;
    m_qwCycles += plain;
    m_bCycleAccepted = true;
  }
  for (uint32_t i = plain; i < n; ++i) out[i] = ReadCycle(engine);
}

// The bus belongs either to the processor or to the FPGA's engine, and a cycle from the other side
// is recorded as a violation and refused.
bool NandDevice::BusAllowed(bool engine) {
  if (engine == m_bEngineOwnsBus) return true;
  Violation(VKind::kEngineBus, engine ? "engine cycle while the processor owns the bus"
                                      : "processor cycle while the FPGA's engine owns the bus");
  return false;
}

// ---- trace and violations ------------------------------------------------

size_t NandDevice::TraceBegin(NandCycle::Kind kind, bool cle, bool ale, bool engine, uint8_t data) {
  // Counted even when no entry is stored, so cycle numbers do not depend on the trace setting.
  ++m_qwCycles;
  // A cycle counts as accepted until a handler or Violation clears this flag.
  m_bCycleAccepted = true;
  if (m_dwTraceLimit == 0) return SIZE_MAX;
  if (m_vTrace.size() >= m_dwTraceLimit) {
    ++m_qwTraceDropped;
    // SIZE_MAX tells TraceEnd that there is no entry to complete. A full trace keeps its oldest
    // entries and counts the later ones as dropped.
    return SIZE_MAX;
  }
  m_vTrace.push_back(NandCycle{vclock::NowNs(), kind, cle, ale, engine, true, data});
  return m_vTrace.size() - 1;
}

void NandDevice::TraceEnd(size_t at, uint8_t data) {
  if (at == SIZE_MAX) return;
  m_vTrace[at].bAccepted = m_bCycleAccepted;
  m_vTrace[at].ucData = data;
}

// Starts a fresh trace; a limit of 0 switches tracing off. At most 65536 entries are reserved up
// front, and a larger limit lets the vector grow as needed.
void NandDevice::TraceEnable(size_t limit) {
  m_vTrace.clear();
  m_vTrace.reserve(limit < 65536 ? limit : 65536);
  m_dwTraceLimit = limit;
  RoadsUpdate();
  m_qwTraceDropped = 0;
}

// Records a broken rule. With refused false the cycle stays accepted and the caller carries on, as
// for a missing first reset or a passed program limit.
void NandDevice::Violation(NandViolation::Kind kind, const std::string& text, bool refused) {
  if (refused) m_bCycleAccepted = false;
  // The counter was raised when the cycle began, so subtracting 1 gives the cycle's own number,
  // counted from 0.
  NandViolation v{kind, m_config.sName, vclock::NowNs(), m_qwCycles - 1, text};
  // The log takes a copy first, because the next line moves the violation away.
  if (m_pViolationLog) m_pViolationLog->push_back(v);
  m_vViolations.push_back(std::move(v));
}

// ---- busy time -----------------------------------------------------------

void NandDevice::BusyEnd() {
  m_bBusyPending = false;
  m_bStuck = false;
  RoadsUpdate();
}

// Draws a time around the nominal one. For 25000 ns at 20 percent the span is 5000, so the result
// is 20000 plus a draw below 10001, that is 20000 to 30000. Without a span no number is drawn.
uint64_t NandDevice::Spread(uint64_t ns) {
  uint64_t span = ns * m_config.dwBusySpreadPercent / 100;
  if (span == 0) return ns;
  return ns - span + m_rng.Below(2 * span + 1);
}

// Sets the end of the busy time from now, replacing an earlier end. A normal erase due to end at
// 700000 ns that is reset at 100000 ns with a 5000 ns reset time is ready at 105000 ns, without
// spread. A hang keeps its later end.
void NandDevice::BusyStart(Op op, uint64_t nominalNs) {
  // Must be read before the new end time is stored, as it asks about the operation still running.
  bool stuckBefore = Busy() && m_bStuck;
  uint64_t extra = 0;
  bool forever = false;
  bool stuck = m_faults.StuckBusy(op, extra, forever);
  uint64_t until = vclock::NowNs() + Spread(nominalNs) + extra;
  // A reset does not cut short a device that hangs.
  if (stuckBefore && m_qwBusyUntilNs > until) until = m_qwBusyUntilNs;
  m_qwBusyUntilNs = until;
  m_bBusyForever = m_bBusyForever || forever;
  m_bStuck = stuck || stuckBefore;
  m_bBusyPending = true;
  m_eBusyOp = op;
}

// ---- commands ------------------------------------------------------------

uint32_t NandDevice::ExpectedAddressCycles(uint8_t cmd) {
  switch (cmd) {
    case kCmdRead:
    case kCmdProgram:
    case kCmdOtpRead:
    case kCmdOtpProgram:
    case kCmdOtpLock: return 5;
    case kCmdErase: return 3;
    case kCmdReadId:
    case kCmdSetFeatures:
    case kCmdGetFeatures: return 1;
    default: return 0;
  }
}

// Drops the command in progress. The address bytes, the register, the column and the selected
// output stay, and callers rely on that.
void NandDevice::Abandon() {
  m_ePhase = Phase::kIdle;
  m_ucCommand = 0;
  m_dwAddrCount = 0;
  m_bOverrunReported = false;
  m_dwFeatureCount = 0;
}

void NandDevice::Command(uint8_t cmd) {
  // Reset and status come before the busy check, so both are taken while an operation runs.
  if (cmd == kCmdReset) {
    Reset();
    return;
  }
  if (cmd == kCmdStatus) {
    // A status command ends a half-entered sequence: after 80, an address and 70, a 10 is reported
    // as having no program command before it.
    Abandon();
    m_eOutput = Output::kStatus;
    return;
  }
  if (Busy()) {
    Violation(VKind::kBusyCommand, Format("command %02X during the %s", cmd, OperationName(m_eBusyOp)));
    return;
  }
  // Reported once per power-on, and the command is still carried out.
  if (!m_bResetSincePowerOn && !m_bNoResetReported) {
    m_bNoResetReported = true;
    Violation(VKind::kProtocol, Format("command %02X before the first reset after power-on", cmd), false);
  }
  switch (cmd) {
    case kCmdRead:
      // Both the start of a page read and, without address, the way back
      // to data output at the current column.
      Abandon();
      m_ucCommand = cmd;
      m_ePhase = Phase::kAddress;
      m_eOutput = Output::kData;
      return;
    case kCmdReadConfirm: {
      // Saved before Abandon, which clears the phase, the command and the address count.
      bool read = m_ePhase == Phase::kAddress && (m_ucCommand == kCmdRead || m_ucCommand == kCmdOtpRead);
      uint8_t readCmd = m_ucCommand;
      uint32_t count = m_dwAddrCount;
      Abandon();
      if (!read) {
        Violation(VKind::kProtocol, "30 without a read command before it");
      } else if (count == 0 && readCmd == kCmdRead) {
        if (!m_bLastReadValid) {
          Violation(VKind::kProtocol, "30 without an address and no page read before");
        } else if (m_bLastReadOtp) {
          OtpRead(m_dwLastReadRow, m_dwLastReadColumn);
        } else {
          PageRead(m_dwLastReadRow, m_dwLastReadColumn);
        }
      } else if (count != 5) {
        Violation(VKind::kProtocol, Format("30 after %u address cycles of %02X", count, readCmd));
      } else {
        // Still valid after Abandon: the address bytes remain, and with the command cleared RowGet
        // skips the two column cycles, as a read needs.
        uint32_t row = RowGet();
        uint32_t column = ColumnGet();
        if (!ColumnCheck(column)) return;
        if (readCmd == kCmdOtpRead || OtpModeGet()) {
          int32_t index = OtpIndexGet(row);
          // A negative index has already been reported by OtpIndexGet, so nothing more is done.
          if (index >= 0) OtpRead(static_cast<uint32_t>(index), column);
        } else if (ArrayRowCheck(row)) {
          PageRead(row, column);
        }
      }
      return;
    }
    case kCmdProgram:
    case kCmdOtpProgram:
      Abandon();
      m_ucCommand = cmd;
      m_ePhase = Phase::kAddress;
      m_eOutput = Output::kNone;
      // Bytes the host does not send stay FF, and ANDing FF into a page leaves its cells as they
      // are.
      std::memset(m_aucRegister.data(), 0xFF, m_aucRegister.size());
      return;
    case kCmdErase:
    case kCmdReadId:
    case kCmdSetFeatures:
    case kCmdGetFeatures:
    case kCmdOtpRead:
    case kCmdOtpLock:
      Abandon();
      m_ucCommand = cmd;
      m_ePhase = Phase::kAddress;
      m_eOutput = Output::kNone;
      return;
    case kCmdProgramConfirm: {
      // The data phase is reached only after five valid address cycles, so no address check is
      // needed here. A confirm without any data still counts as a program of the page.
      bool program = (m_ucCommand == kCmdProgram || m_ucCommand == kCmdOtpProgram) && m_ePhase == Phase::kDataIn;
      bool lock = m_ucCommand == kCmdOtpLock && m_ePhase == Phase::kAddress && m_dwAddrCount == 5;
      bool lockShort = m_ucCommand == kCmdOtpLock && m_ePhase == Phase::kAddress;
      bool programShort = (m_ucCommand == kCmdProgram || m_ucCommand == kCmdOtpProgram) &&
                          m_ePhase == Phase::kAddress;
      uint8_t confirmed = m_ucCommand;
      uint32_t count = m_dwAddrCount;
      if (program) {
        ProgramConfirm();
      } else if (lock) {
        uint32_t row = RowGet();
        if (row != Geo::RowOf(0, Geo::kOtpLockPage)) {
          Violation(VKind::kProtocol, Format("OTP lock names row %06X, not block 0 page 1", row));
        } else {
          OtpLock(true);
        }
      } else if (lockShort || programShort) {
        Violation(VKind::kProtocol, Format("10 after %u address cycles of %02X", count, confirmed));
      } else {
        Violation(VKind::kProtocol, "10 without a program command before it");
      }
      Abandon();
      return;
    }
    case kCmdEraseConfirm: {
      bool erase = m_ucCommand == kCmdErase && m_ePhase == Phase::kAddress;
      uint32_t count = m_dwAddrCount;
      if (erase && count == 3) {
        // Must run before Abandon, because RowGet uses the command to tell that an erase address
        // has no column cycles.
        Erase();
      } else if (erase) {
        Violation(VKind::kProtocol, Format("D0 after %u row cycles of 60", count));
      } else {
        Violation(VKind::kProtocol, "D0 without an erase command before it");
      }
      Abandon();
      return;
    }
    default:
      Abandon();
      Violation(VKind::kProtocol, Format("unknown command %02X", cmd));
      return;
  }
}

// Ends the current command and clears the fail status, but leaves the feature settings and the
// page register as they are.
void NandDevice::Reset() {
  Abandon();
  m_eOutput = Output::kNone;
  m_bFail = false;
  // Read before the flag is set below, so the first reset after power-on takes the longer time.
  uint64_t ns = m_bResetSincePowerOn ? m_config.qwResetNs : m_config.qwFirstResetNs;
  m_bResetSincePowerOn = true;
  BusyStart(Op::kReset, ns);
}

void NandDevice::Address(uint8_t addr) {
  if (Busy()) {
    Violation(VKind::kBusyCommand, Format("address cycle %02X during the %s", addr, OperationName(m_eBusyOp)));
    return;
  }
  if (m_ePhase != Phase::kAddress) {
    Violation(VKind::kProtocol, Format("address cycle %02X without a command that takes one", addr));
    return;
  }
  uint32_t need = ExpectedAddressCycles(m_ucCommand);
  if (m_dwAddrCount >= need) {
    Violation(VKind::kProtocol,
              Format("address cycle %02X beyond the %u of command %02X", addr, need, m_ucCommand));
    return;
  }
  m_aucAddr[m_dwAddrCount++] = addr;
  // The last address cycle acts at once for commands without a confirm, and checks the target of a
  // program before its data arrives.
  if (m_dwAddrCount == need) AddressComplete();
}

void NandDevice::AddressComplete() {
  uint8_t addr = m_aucAddr[0];
  switch (m_ucCommand) {
    case kCmdReadId:
      m_vIdOut.clear();
      // Any other ID address leaves the answer empty, and DataOut then returns 00.
      if (addr == 0x00) {
        m_vIdOut = m_config.vIdBytes;
        // Works on the copy, so the configured ID bytes stay intact for the next read.
        m_faults.IdApply(m_vIdOut);
      }
      m_dwOutPos = 0;
      m_eOutput = Output::kId;
      Abandon();
      return;
    case kCmdGetFeatures:
      m_vIdOut.assign(m_aFeatures[addr].begin(), m_aFeatures[addr].end());
      m_dwOutPos = 0;
      m_eOutput = Output::kFeatures;
      Abandon();
      return;
    case kCmdSetFeatures:
      m_ucFeatureAddr = addr;
      m_dwFeatureCount = 0;
      m_ePhase = Phase::kFeatureIn;
      return;
    case kCmdProgram:
    case kCmdOtpProgram: {
      uint32_t row = RowGet();
      uint32_t column = ColumnGet();
      bool ok = ColumnCheck(column);
      // Tested before the OTP branch, so that in OTP mode an ordinary program to this row becomes
      // a lock request and not an OTP page program.
      if (ok && m_ucCommand == kCmdProgram && OtpModeGet() && row == Geo::RowOf(0, Geo::kOtpLockPage)) {
        m_eProgramTarget = Target::kLock;
        m_dwProgramRow = row;
      } else if (ok && (m_ucCommand == kCmdOtpProgram || OtpModeGet())) {
        int32_t index = OtpIndexGet(row);
        ok = index >= 0;
        m_eProgramTarget = Target::kOtp;
        // For an OTP page this holds the index, not the row. A negative index is cast too, but ok
        // is then false and the value is not used.
        m_dwProgramRow = static_cast<uint32_t>(index);
      } else if (ok) {
        ok = ArrayRowCheck(row);
        m_eProgramTarget = Target::kArray;
        m_dwProgramRow = row;
      }
      if (!ok) {
        // Data cycles that follow a refused address are ignored, and the confirm is reported as
        // having no program command.
        Abandon();
        return;
      }
      m_dwColumn = column;
      m_ePhase = Phase::kDataIn;
      return;
    }
    default:
      // Read, erase and lock wait for their confirm.
      return;
  }
}

void NandDevice::DataIn(uint8_t data) {
  if (Busy()) {
    Violation(VKind::kBusyCommand, Format("data cycle %02X during the %s", data, OperationName(m_eBusyOp)));
    return;
  }
  if (m_ePhase == Phase::kDataIn) {
    if (m_dwColumn >= Geo::kPageBytes) {
      // One violation per command is enough: further bytes are just marked as not accepted.
      // Abandon arms the report again.
      if (!m_bOverrunReported) {
        m_bOverrunReported = true;
        Violation(VKind::kProtocol, Format("data input past the page end (%02X)", data));
      } else {
        m_bCycleAccepted = false;
      }
      return;
    }
    m_aucRegister[m_dwColumn++] = data;
    return;
  }
  if (m_ePhase == Phase::kFeatureIn) {
    m_aucFeatureIn[m_dwFeatureCount++] = data;
    // The new setting takes effect only when its last byte arrives; an interrupted sequence leaves
    // the old one in place.
    if (m_dwFeatureCount == m_aucFeatureIn.size()) {
      m_aFeatures[m_ucFeatureAddr] = m_aucFeatureIn;
      Abandon();
    }
    return;
  }
  // Nothing takes data now; the device ignores the cycle.
  m_bCycleAccepted = false;
}

uint8_t NandDevice::DataOut() {
  // Comes before the busy check, so the status can be polled while an operation runs.
  if (m_eOutput == Output::kStatus) return StatusGet();
  if (Busy()) {
    Violation(VKind::kBusyCommand, Format("data read during the %s", OperationName(m_eBusyOp)));
    return kUndrivenBus;
  }
  switch (m_eOutput) {
    case Output::kId:
      if (m_vIdOut.empty()) return 0x00;
      // Wraps around: with five ID bytes, the sixth read has position 5, and 5 % 5 gives the first
      // byte again.
      return m_vIdOut[m_dwOutPos++ % m_vIdOut.size()];
    case Output::kFeatures:
      return m_dwOutPos < m_vIdOut.size() ? m_vIdOut[m_dwOutPos++] : 0x00;
    case Output::kData:
      if (m_dwColumn >= Geo::kPageBytes) {
        Violation(VKind::kProtocol, "data read past the page end");
        return kUndrivenBus;
      }
      return m_aucRegister[m_dwColumn++];
    case Output::kNone:
    case Output::kStatus:
      break;
  }
  // No output selected (after reset or a program): the bus is not driven.
  m_bCycleAccepted = false;
  return kUndrivenBus;
}

// ---- addresses -----------------------------------------------------------

uint32_t NandDevice::ColumnGet() const { return m_aucAddr[0] | (static_cast<uint32_t>(m_aucAddr[1]) << 8); }

// Joins three row bytes, lowest first: erase cycles 40, 01, 00 give row 000140.
uint32_t NandDevice::RowGet() const {
  // Erase takes the row alone; the others two column cycles first.
  uint32_t first = m_ucCommand == kCmdErase ? 0 : 2;
  return m_aucAddr[first] | (static_cast<uint32_t>(m_aucAddr[first + 1]) << 8) |
         (static_cast<uint32_t>(m_aucAddr[first + 2]) << 16);
}

// Records the violation itself, so callers simply stop on false. ColumnCheck works the same way.
bool NandDevice::ArrayRowCheck(uint32_t row) {
  if (row < Geo::kRowLimit) return true;
  Violation(VKind::kProtocol, Format("row %06X is beyond the device (block %u)", row, Geo::BlockOfRow(row)));
  return false;
}

bool NandDevice::ColumnCheck(uint32_t column) {
  if (column < Geo::kPageBytes) return true;
  Violation(VKind::kProtocol, Format("column %u is beyond the page", column));
  return false;
}

// Turns a row into an index from 0 within the OTP area: page kOtpFirstPage + 2 of block 0 gives 2.
// Any other row is reported and gives -1.
int32_t NandDevice::OtpIndexGet(uint32_t row) {
  uint32_t page = Geo::PageOfRow(row);
  if (Geo::BlockOfRow(row) == 0 && page >= Geo::kOtpFirstPage && page < Geo::kOtpFirstPage + Geo::kOtpPages) {
    return static_cast<int32_t>(page - Geo::kOtpFirstPage);
  }
  Violation(VKind::kProtocol, Format("row %06X is not an OTP page", row));
  return -1;
}

// ---- array operations ----------------------------------------------------

void NandDevice::PageRead(uint32_t row, uint32_t column) {
  // The fault model fills the register, so read faults can alter what the host sees. For array
  // pages the row is also the store index.
  m_faults.PageReadApply(Geo::BlockOfRow(row), Geo::PageOfRow(row), m_store, row, m_aucRegister.data());
  m_dwColumn = column;
  m_eOutput = Output::kData;
  m_bFail = false;
  m_bLastReadValid = true;
  m_bLastReadOtp = false;
  m_dwLastReadRow = row;
  m_dwLastReadColumn = column;
  BusyStart(Op::kRead, m_config.qwPageReadNs);
}

void NandDevice::OtpRead(uint32_t index, uint32_t column) {
  // OTP pages lie in the same store from kOtpIndexBase on. They are copied directly, without the
  // fault model's page read.
  m_store.PageCopy(kOtpIndexBase + index, m_aucRegister.data());
  m_dwColumn = column;
  m_eOutput = Output::kData;
  m_bFail = false;
  m_bLastReadValid = true;
  m_bLastReadOtp = true;
  // Holds the OTP index, not a row; m_bLastReadOtp tells a repeated read which of the two it is.
  m_dwLastReadRow = index;
  m_dwLastReadColumn = column;
  BusyStart(Op::kRead, m_config.qwPageReadNs);
}

void NandDevice::ProgramConfirm() {
  switch (m_eProgramTarget) {
    case Target::kArray:
      ArrayProgram(Geo::BlockOfRow(m_dwProgramRow), Geo::PageOfRow(m_dwProgramRow));
      return;
    case Target::kOtp:
      OtpProgram(m_dwProgramRow);
      return;
    case Target::kLock:
      // The lock takes the byte 00 at column 0.
      OtpLock(m_aucRegister[0] == 0x00);
      return;
  }
}

// Returns true only when the program must fail. With a limit of 4, counts 0 to 3 pass and the
// fifth program finds 4; under kViolation it is recorded and goes ahead.
bool NandDevice::ProgramLimitReached(uint32_t index, const std::string& where) {
  uint32_t count = m_store.ProgramCountGet(index);
  if (count < m_config.dwPartialProgramLimit) return false;
  if (m_config.eProgramLimitPolicy == NandProgramLimitPolicy::kStatusFail) return true;
  Violation(VKind::kProgramLimit,
            Format("%s programmed again after %u programs since its erase (limit %u)", where.c_str(), count,
                   m_config.dwPartialProgramLimit),
            false);
  return false;
}

void NandDevice::ArrayProgram(uint32_t block, uint32_t page) {
  uint32_t index = Geo::RowOf(block, page);
  bool fail = ProgramLimitReached(index, Format("block %u page %u", block, page));
  // Counted after the limit check and also for a program that fails, so failed attempts use up the
  // page's allowance.
  m_store.ProgramCountAdd(index);
  if (!fail) fail = m_faults.ProgramFails(block, page);
  // Programming can only turn ones into zeros: F0 in the page and 3C in the register leave 30.
  // Getting ones back takes an erase.
  if (!fail) m_store.PageAnd(index, m_aucRegister.data());
  m_bFail = fail;
  BusyStart(Op::kProgram, m_config.qwPageProgramNs);
}

void NandDevice::OtpProgram(uint32_t index) {
  uint32_t slot = kOtpIndexBase + index;
  // A locked area fails before the limit is looked at, so no limit violation is recorded for it.
  bool fail = OtpLockedGet() || ProgramLimitReached(slot, Format("OTP page %u", index));
  m_store.ProgramCountAdd(slot);
  if (!fail) m_store.PageAnd(slot, m_aucRegister.data());
  m_bFail = fail;
  BusyStart(Op::kOtp, m_config.qwOtpProgramNs);
}

// The first lock with valid data passes and a second one fails. Without lock data the status shows
// fail and the area stays as it was.
void NandDevice::OtpLock(bool lockData) {
  // The lock is itself an OTP program: on a locked area it fails like any other.
  m_bFail = !lockData || m_bOtpLocked;
  if (lockData) m_bOtpLocked = true;
  BusyStart(Op::kOtp, m_config.qwOtpProgramNs);
}

void NandDevice::Erase() {
  // Refused without a busy time, and the status is left as it was.
  if (OtpModeGet()) {
    Violation(VKind::kProtocol, "block erase in OTP mode");
    return;
  }
  uint32_t row = RowGet();
  if (!ArrayRowCheck(row)) return;
  // The page part of the row is dropped, so any row within a block erases the whole block.
  uint32_t block = Geo::BlockOfRow(row);
  // Counts attempts: an erase that fails raises the count too, but leaves the pages and their
  // program counts alone.
  m_store.EraseCountAdd(block);
  bool fail = m_faults.EraseFails(block);
  if (!fail) {
    for (uint32_t page = 0; page < Geo::kPagesPerBlock; ++page) {
      m_store.PageErase(Geo::RowOf(block, page));
      m_store.ProgramCountClear(Geo::RowOf(block, page));
    }
    if (m_vFactoryBad[block]) {
      if (m_config.bEraseKeepsFactoryMarks) {
        // The erase has just wiped the mark along with the page, so it is written again.
        FactoryMarkWrite(block);
      } else {
        m_vFactoryBad[block] = false;
      }
    }
  }
  m_bFail = fail;
  BusyStart(Op::kErase, m_config.qwBlockEraseNs);
}

void NandDevice::FactoryMarkWrite(uint32_t block) {
  m_store.PageWritable(Geo::RowOf(block, 0))[Geo::kBadBlockMarkColumn] = 0x00;
}

// Wipes the block before marking it, so contents put there earlier are lost. The flag kept here
// lets Erase restore the mark later.
bool NandDevice::FactoryBadBlockSet(uint32_t block) {
  if (block >= Geo::kBlocks) return false;
  for (uint32_t page = 0; page < Geo::kPagesPerBlock; ++page) {
    m_store.PageErase(Geo::RowOf(block, page));
    m_store.ProgramCountClear(Geo::RowOf(block, page));
  }
  m_vFactoryBad[block] = true;
  FactoryMarkWrite(block);
  return true;
}

// ---- inspection ----------------------------------------------------------

std::vector<uint8_t> NandDevice::PageGet(uint32_t block, uint32_t page) const {
  // Reads the store directly, past power, busy state, cycle count and read faults. A page outside
  // the device gives an empty vector.
  if (block >= Geo::kBlocks || page >= Geo::kPagesPerBlock) return {};
  std::vector<uint8_t> out(Geo::kPageBytes);
  m_store.PageCopy(Geo::RowOf(block, page), out.data());
  return out;
}

std::vector<uint8_t> NandDevice::OtpPageGet(uint32_t index) const {
  if (index >= Geo::kOtpPages) return {};
  std::vector<uint8_t> out(Geo::kPageBytes);
  m_store.PageCopy(kOtpIndexBase + index, out.data());
  return out;
}

uint32_t NandDevice::ProgramCountGet(uint32_t block, uint32_t page) const {
  // A page outside the device gives 0, the same answer as a page not programmed since its erase.
  if (block >= Geo::kBlocks || page >= Geo::kPagesPerBlock) return 0;
  return m_store.ProgramCountGet(Geo::RowOf(block, page));
}

uint32_t NandDevice::OtpProgramCountGet(uint32_t index) const {
  return index < Geo::kOtpPages ? m_store.ProgramCountGet(kOtpIndexBase + index) : 0;
}

// An injected lock fault makes OTP programs fail as a real lock does, without any lock command
// having run.
bool NandDevice::OtpLockedGet() const { return m_bOtpLocked || m_faults.Has(NandFaults::Kind::kOtpLocked); }

}  // namespace simnand
