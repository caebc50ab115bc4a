/*
 * Runs page programs and page compares on the sockets as a small state machine driven by the
 * virtual clock. A strobe in the control register makes Start() latch the sockets, address slot,
 * word count and data source and set a due time. Each Step() then puts one phase's bus cycles out
 * in one go and sets the next due time, from command through wait to status or data. A socket that
 * times out or reports a bad status leaves m_ucSockets and sets its flag in bits 4-7, while the
 * others go on. Compare results add up until the transfer register is written, so that write
 * belongs before the strobe.
 */
#include "sim/fpga/PageSequencer.h"

#include <cstring>

#include "platform/clock.h"
#include "sim/fpga/NandFpga.h"

namespace sim {

namespace {

constexpr uint32_t kOffCtrl = 0x80;
constexpr uint32_t kOffParam = 0x84;
constexpr uint32_t kOffXfer = 0x88;
constexpr uint32_t kOffCompare = 0x8C;
constexpr uint32_t kOffSwitch0 = 0x90;
constexpr uint32_t kOffUnused = 0x9C;
constexpr uint32_t kOffPin = 0xA0;
constexpr uint32_t kOffBitErr = 0xA4;
constexpr uint32_t kOffExtPin = 0xA8;
constexpr uint32_t kOffBusyWait = 0xAC;
constexpr uint32_t kOffSbOffset = 0xB0;

constexpr uint32_t kCtrlStatus = 0xFF;
constexpr uint32_t kCtrlProgram = 0x100;
constexpr uint32_t kCtrlCompare1 = 0x200;
constexpr uint32_t kCtrlCompare2 = 0x400;
constexpr uint32_t kCtrlStrobes = kCtrlProgram | kCtrlCompare1 | kCtrlCompare2;
constexpr uint32_t kCtrlReset = 0x10000;

constexpr uint32_t kParamAddrCycles = 0x7;
constexpr uint32_t kParamConfirm = 0x10;
constexpr uint32_t kParamInterleaved = 0x20;
constexpr uint32_t kParamBus16 = 0x400;

constexpr uint32_t kXferWords = 0xFFFF;
constexpr uint32_t kXferSecond = 0x20000000;

constexpr uint32_t kClockMHz = 48;
constexpr uint8_t kStatusReady = 0x40;
constexpr uint8_t kStatusFail = 0x01;
constexpr uint32_t kSlot1Word = 8;
constexpr uint32_t kMaxAddrCycles = 8;
// Page buffer 1 in the upper half of buffer 0's memory (up to revision 3).
constexpr uint32_t kBuffer1InBuffer0 = 0x1000;

}  // namespace

PageSequencer::PageSequencer(NandFpga& fpga, FpgaMemory& memory) : m_fpga(fpga), m_memory(memory) {}

bool PageSequencer::IsReadOnly(uint32_t offset) { return offset == kOffCompare || offset == kOffBitErr; }

uint32_t PageSequencer::Read(uint32_t offset) const {
  switch (offset) {
    case kOffCtrl: return ControlGet();
    case kOffParam: return m_dwParam;
    case kOffXfer: return m_dwXfer;
    case kOffCompare: return m_dwCompare;
    case kOffSwitch0:
    case kOffSwitch0 + 4:
    case kOffSwitch0 + 8: return m_adwSwitch[(offset - kOffSwitch0) / 4];
    case kOffUnused: return m_dwUnused9C;
    case kOffPin: return m_dwPin;
    case kOffBitErr: {
      // Each socket's count is clipped to its field so that it cannot spill into the next one.
      // Counts 3, 20, 0 and 1 read as 0x10F3 with 4-bit fields and as 0x01001403 with 8-bit
      // fields.
      const bool wide = m_fpga.BuildGet().HasBitErrorRecords();
      const uint32_t max = wide ? 0xFF : 0xF, shift = wide ? 8 : 4;
      uint32_t v = 0;
      for (int s = 0; s < 4; ++s) v |= (m_adwBitErr[s] > max ? max : m_adwBitErr[s]) << (shift * s);
      return v;
    }
    case kOffExtPin: return m_dwExtPin;
    case kOffBusyWait: return m_dwBusyWait;
    case kOffSbOffset: return m_dwSbOffset;
    default: return 0;
  }
}

void PageSequencer::Write(uint32_t offset, uint32_t value) {
  switch (offset) {
    case kOffCtrl:
      // Strobes act once and are not stored, and the status bits cannot be written. The reset bit
      // is stored, so Start() refuses to run until a later control write leaves it out.
      m_dwCtrl = value & ~(kCtrlStatus | kCtrlStrobes);
      if (value & kCtrlReset) {
        m_ePhase = Phase::kIdle;
        m_qwDueNs = kIdle;
        m_dwFlags = 0;
        return;
      }
      // One write starts at most one operation: program wins over the first compare, and that over
      // the second.
      if (value & kCtrlProgram)
        Start(Kind::kProgram);
      else if (value & kCtrlCompare1)
        Start(Kind::kCompare1);
      else if (value & kCtrlCompare2)
        Start(Kind::kCompare2);
      return;
    case kOffParam: m_dwParam = value; return;
    case kOffXfer:
      m_dwXfer = value;
      // Clears results even while an operation runs, but that operation keeps the word count and
      // slot it latched in Start().
      ResultsClear();
      return;
    case kOffSwitch0:
    case kOffSwitch0 + 4:
    case kOffSwitch0 + 8:
      m_adwSwitch[(offset - kOffSwitch0) / 4] = value;
      OwnershipUpdate();
      return;
    case kOffUnused: m_dwUnused9C = value; return;
    case kOffPin: m_dwPin = value; return;
    case kOffExtPin: m_dwExtPin = value; return;
    case kOffBusyWait: m_dwBusyWait = value; return;
    case kOffSbOffset: m_dwSbOffset = value; return;
    default: return;
  }
}

void PageSequencer::Clear() {
  m_dwCtrl = m_dwFlags = m_dwParam = m_dwXfer = 0;
  m_adwSwitch[0] = m_adwSwitch[1] = m_adwSwitch[2] = 0;
  m_dwUnused9C = m_dwPin = m_dwExtPin = m_dwBusyWait = m_dwSbOffset = 0;
  ResultsClear();
  m_ePhase = Phase::kIdle;
  m_qwDueNs = kIdle;
  // Has to follow the zeroing of the switch registers, since ownership is worked out from them;
  // the devices get the bus back here.
  OwnershipUpdate();
}

void PageSequencer::ResultsClear() {
  m_dwCompare = 0;
  for (uint32_t& c : m_adwBitErr) c = 0;
  m_memory.RecordsClear();
}

// The engine owns the bus while at least one of the three switch registers is nonzero. Devices are
// told only when that changes, so rewriting a switch with another nonzero value does not disturb
// them.
void PageSequencer::OwnershipUpdate() {
  const bool owns = (m_adwSwitch[0] | m_adwSwitch[1] | m_adwSwitch[2]) != 0;
  if (owns == m_bOwnsBus) return;
  m_bOwnsBus = owns;
  for (int s = 0; s < NandFpga::kSockets; ++s)
    if (simnand::NandDevice* d = m_fpga.DeviceGet(s)) d->EngineOwnsBusSet(owns);
}

uint32_t PageSequencer::BusBytes() const { return (m_dwParam & kParamBus16) ? 2 : 1; }

// Length of one bus cycle: 2 to 9 clocks from parameter bits 12-14, rounded up to whole
// nanoseconds. Setting 0 gives 2 clocks, 2047 / 48 = 42 ns.
uint64_t PageSequencer::CycleNs() const {
  const uint64_t clocks = 2 + ((m_dwParam >> 12) & 7);
  return (clocks * 1000 + kClockMHz - 1) / kClockMHz;
}

// Latches what the operation must keep to its end; later socket or transfer register changes do
// not reach it. The parameter register and the compare mask are not latched but read again in the
// phases. A strobe while busy is dropped, and flags from earlier operations are left standing.
void PageSequencer::Start(Kind kind) {
  if (BusyGet() || (m_dwCtrl & kCtrlReset)) return;
  const FpgaBuild& build = m_fpga.BuildGet();
  m_eKind = kind;
  m_bReadBack = false;
  m_ucSockets = m_fpga.ActiveMaskGet();
  m_bSlot1 = (m_dwXfer & kXferSecond) != 0;
  m_dwWords = m_dwXfer & kXferWords;
  if (build.HasSuperBoost()) {
    m_eSource = FpgaMemory::Region::kSuperBoost;
    // The offset register counts bus words, so 0x100 on a 16-bit bus is byte 0x200; the modulo
    // wraps it into the buffer. On these builds the second-slot bit selects the address slot
    // alone, not the data source.
    m_dwSourceOffset = (m_dwSbOffset * BusBytes()) % FpgaMemory::kSuperBoostBytes;
  } else if (!m_bSlot1) {
    m_eSource = FpgaMemory::Region::kPageBuf0;
    m_dwSourceOffset = 0;
  } else if (build.HasSecondPageBuffer()) {
    m_eSource = FpgaMemory::Region::kPageBuf1;
    m_dwSourceOffset = 0;
  } else {
    m_eSource = FpgaMemory::Region::kPageBuf0;
    m_dwSourceOffset = kBuffer1InBuffer0;
  }
  const uint64_t now = vclock::NowNs();
  // A hung operation has no due time, so no Step() moves it on; the reset bit or Clear() ends it.
  if (m_bHangs) {
    m_ePhase = Phase::kHung;
    m_qwDueNs = kIdle;
    return;
  }
  // This compare sends no command or address and does not wait for ready: it reads on from
  // wherever the devices stand.
  if (kind == Kind::kCompare2) {
    m_ePhase = Phase::kData;
    m_qwDueNs = now + m_dwWords * CycleNs();
    return;
  }
  // The phase falls due when its last cycle would end. With 5 address cycles and 2112 words a
  // program takes 1 + 5 + 2113 = 2119 cycles, at 42 ns 88998 ns; a confirmed read takes 7 cycles,
  // 294 ns.
  const uint64_t cycles = 1 + (m_dwParam & kParamAddrCycles) +
                          (kind == Kind::kProgram ? m_dwWords + 1 : (m_dwParam & kParamConfirm) ? 1 : 0);
  m_ePhase = Phase::kCommand;
  m_qwDueNs = now + cycles * CycleNs();
}

void PageSequencer::Finish() {
  m_ePhase = Phase::kIdle;
  m_qwDueNs = kIdle;
}

void PageSequencer::Step() {
  switch (m_ePhase) {
    case Phase::kCommand: CommandPhase(); break;
    case Phase::kWait: WaitPhase(); break;
    case Phase::kData: DataPhase(); break;
    default: m_qwDueNs = kIdle; break;
  }
}

// A null entry means an inactive or an empty socket; code that must tell them apart checks
// m_ucSockets. Each phase fetches the pointers anew, so a device taken out between phases is not
// touched again.
void PageSequencer::DevicesGet(Devices& dev) const {
  for (int s = 0; s < NandFpga::kSockets; ++s) dev[s] = (m_ucSockets >> s & 1) ? m_fpga.DeviceGet(s) : nullptr;
}

void PageSequencer::WriteCycle(const Devices& dev, bool cle, bool ale, uint8_t value) {
  for (simnand::NandDevice* d : dev)
    if (d) d->WriteCycle(cle, ale, value, true);
}

// Each slot word holds one address cycle for all sockets, byte s for socket s: 0x04030201 sends
// 0x01 to socket 0 and 0x04 to socket 3. The second slot starts 8 words on.
void PageSequencer::AddressCycles(const Devices& dev) {
  const uint32_t n = m_dwParam & kParamAddrCycles;
  const uint32_t first = m_bSlot1 ? kSlot1Word : 0;
  for (uint32_t k = 0; k < n && k < kMaxAddrCycles; ++k) {
    const uint32_t w = m_memory.SlotWordGet(first + k);
    for (int s = 0; s < NandFpga::kSockets; ++s)
      if (dev[s]) dev[s]->WriteCycle(false, true, static_cast<uint8_t>(w >> (8 * s)), true);
  }
}

// A page's data cycles go to each device as one run when every device takes
// them all on its short road; otherwise cycle by cycle, socket after socket,
// so that whatever the devices record comes in the order of the bus.
void PageSequencer::DataInCycles(const Devices& dev, const uint8_t* data, uint32_t n) {
  bool plain = true;
  for (simnand::NandDevice* d : dev)
    if (d && d->PlainDataInRoom(true) < n) plain = false;
  if (plain) {
    for (simnand::NandDevice* d : dev)
      if (d) d->DataInCycles(data, n, true);
    return;
  }
  for (uint32_t i = 0; i < n; ++i) WriteCycle(dev, false, false, data[i]);
}

void PageSequencer::DataOutCycles(const Devices& dev, uint32_t n) {
  bool plain = true;
  for (simnand::NandDevice* d : dev)
    if (d && d->PlainDataOutRoom(true) < n) plain = false;
  // Every socket's buffer gets n bytes, inactive ones too. Live devices are left for the
  // cycle-by-cycle loop below unless all of them can take the short road.
  for (int s = 0; s < NandFpga::kSockets; ++s) {
    m_avRead[s].resize(n);
    // An active empty socket reads 0x00.
    if (!dev[s] || plain) {
      if (dev[s])
        dev[s]->DataOutCycles(m_avRead[s].data(), n, true);
      else
        std::memset(m_avRead[s].data(), 0, n);
    }
  }
  if (plain) return;
  for (uint32_t i = 0; i < n; ++i)
    for (int s = 0; s < NandFpga::kSockets; ++s)
      if (dev[s]) m_avRead[s][i] = dev[s]->ReadCycle(true);
}

void PageSequencer::CommandPhase() {
  const uint64_t now = vclock::NowNs();
  Devices dev;
  DevicesGet(dev);
  if (m_eKind == Kind::kProgram) {
    WriteCycle(dev, true, false, 0x80);
    AddressCycles(dev);
    // The low byte lane of every bus word.
    const uint32_t bb = BusBytes();
    m_vPage.resize(m_dwWords);
    // Bus words lie high byte first in the buffer, so on a 16-bit bus the device bytes are at
    // offsets 1, 3, 5 and so on; on an 8-bit bus every byte is taken.
    m_memory.BytesGet(m_eSource, m_dwSourceOffset + bb - 1, bb, m_dwWords, m_vPage.data());
    DataInCycles(dev, m_vPage.data(), m_dwWords);
    WriteCycle(dev, true, false, 0x10);
  } else {
    WriteCycle(dev, true, false, 0x00);
    AddressCycles(dev);
    if (m_dwParam & kParamConfirm) WriteCycle(dev, true, false, 0x30);
  }
  m_ePhase = Phase::kWait;
  // The busy-wait register counts 48 MHz clocks: 480 makes 10000 ns. Ready is not looked at before
  // then, and the timeout is measured from that point.
  m_qwWaitStartNs = now + m_dwBusyWait * 1000ull / kClockMHz;
  m_qwDueNs = m_qwWaitStartNs;
}

void PageSequencer::WaitPhase() {
  const uint64_t now = vclock::NowNs();
  Devices dev;
  DevicesGet(dev);
  uint8_t pending = 0;
  // An active socket without a device never counts as pending.
  for (int s = 0; s < NandFpga::kSockets; ++s)
    if (dev[s] && !dev[s]->ReadyGet()) pending |= static_cast<uint8_t>(1u << s);
  if (pending) {
    if (now - m_qwWaitStartNs < kReadyTimeoutNs) {
      m_qwDueNs = now + kPollIntervalNs;
      return;
    }
    // Sockets still busy at the timeout are flagged and dropped, so the ready ones can finish.
    m_dwFlags |= static_cast<uint32_t>(pending) << 4;
    m_ucSockets &= static_cast<uint8_t>(~pending);
  }
  if (!m_ucSockets) return Finish();
  // A program reads its status first; a compare, or the read-back after a program, goes on to the
  // data.
  if (m_eKind == Kind::kProgram && !m_bReadBack) return StatusPhase();
  m_ePhase = Phase::kData;
  m_qwDueNs = now + m_dwWords * CycleNs();
}

void PageSequencer::StatusPhase() {
  Devices dev;
  DevicesGet(dev);
  WriteCycle(dev, true, false, 0x70);
  for (int s = 0; s < NandFpga::kSockets; ++s) {
    if (!(m_ucSockets >> s & 1)) continue;
    const uint8_t status = dev[s] ? dev[s]->ReadCycle(true) : 0;
    // Good means ready set and fail clear, whatever the other bits say: 0xC0 passes, 0xC1 fails.
    // An active empty socket answers 0 and so fails.
    if ((status & (kStatusReady | kStatusFail)) != kStatusReady) {
      m_dwFlags |= 1u << (4 + s);
      m_ucSockets &= static_cast<uint8_t>(~(1u << s));
    }
  }
  if (!(m_dwParam & kParamInterleaved) || !m_ucSockets) return Finish();
  // Interleaved verify: read the page back at once and compare it.
  m_bReadBack = true;
  // Turns the program into a compare so that CommandPhase() sends the read command; slot, source
  // and word count stay as latched. Only sockets that passed the status check are read back.
  m_eKind = Kind::kCompare1;
  m_ePhase = Phase::kCommand;
  m_qwDueNs = vclock::NowNs() + (2 + (m_dwParam & kParamAddrCycles)) * CycleNs();
}

void PageSequencer::DataPhase() {
  const uint32_t bb = BusBytes();
  // A 1 in the compare mask excludes that bit, and on an 8-bit bus the upper byte is never
  // compared.
  const uint16_t compared = static_cast<uint16_t>(~m_fpga.CompareMaskGet() & (bb == 2 ? 0xFFFF : 0xFF));
  const bool records = m_fpga.BuildGet().HasBitErrorRecords();
  Devices dev;
  DevicesGet(dev);
  m_vPage.resize(m_dwWords * bb);
  m_memory.BytesGet(m_eSource, m_dwSourceOffset, 1, m_dwWords * bb, m_vPage.data());
  DataOutCycles(dev, m_dwWords);
  // Sockets that read back the page byte for byte differ nowhere.
  uint8_t compare = 0;
  // The shortcut needs one buffer byte per word, so on a 16-bit bus every socket goes through the
  // loop. A socket kept here may still turn out equal once the mask is applied.
  for (int s = 0; s < NandFpga::kSockets; ++s)
    if ((m_ucSockets >> s & 1) && (bb != 1 || std::memcmp(m_avRead[s].data(), m_vPage.data(), m_dwWords) != 0))
      compare |= static_cast<uint8_t>(1u << s);
  uint32_t differed = 0;
  for (uint32_t i = 0; i < m_dwWords && compare; ++i) {
    const uint16_t expected =
        bb == 2 ? static_cast<uint16_t>(m_vPage[2 * i] << 8 | m_vPage[2 * i + 1]) : m_vPage[i];
    uint32_t record = 0;
    for (int s = 0; s < NandFpga::kSockets; ++s) {
      if (!(compare >> s & 1)) continue;
      const uint16_t got = m_avRead[s][i];
      // Expected 0xA5 against 0xA1 with nothing masked leaves 0x04, one bit error.
      const uint32_t bits = static_cast<uint32_t>(__builtin_popcount((got ^ expected) & compared));
      if (!bits) continue;
      differed |= 1u << s;
      m_adwBitErr[s] += bits;
      // The record gives each socket 4 bits, so it stops at 15 while the running total above keeps
      // the full number. One wrong bit on socket 2 at word 5 is recorded as 0x00050100.
      record |= (bits > 0xF ? 0xF : bits) << (4 * s);
    }
    if (record && records) m_memory.RecordAdd(i << 16 | record);
  }
  m_dwCompare |= differed;
  // After a program, a read-back mismatch sets the same flag as a failed status; a plain compare
  // reports through the compare register alone.
  if (m_bReadBack) m_dwFlags |= differed << 4;
  Finish();
}

}  // namespace sim
