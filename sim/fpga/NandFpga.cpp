/*
 * Models the FPGA between the processor's bus and the NAND devices in its sockets. Read and Write
 * pick a short route for the frequent targets and leave the rest to Decode, which names a target
 * or raises a BusFault. The gang port passes one cycle to each active socket and answers reads
 * with a mismatch bit per socket, leaving the data in the data registers. Sequencer and image
 * stream work on virtual time, and AdvanceDue runs their due steps in time order. The areas set up
 * by LayoutUpdate must exist before addresses are decoded or faults placed.
 */
#include "sim/fpga/NandFpga.h"

#include <cstdio>

#include "platform/byteorder.h"
#include "platform/clock.h"
#include "sim/board/AddressMap.h"
#include "sim/fpga/FpgaRegisters.h"

namespace sim {

namespace {

using namespace simfpga;

constexpr uint32_t kPortData = simmap::kDataPort - simmap::kFpgaBase;
constexpr uint32_t kPortGang = simmap::kGangDataPort - simmap::kFpgaBase;
constexpr uint32_t kPortCompare = simmap::kGangCompareReg - simmap::kFpgaBase;
constexpr uint32_t kPortCompareMask = simmap::kGangCompareMask - simmap::kFpgaBase;
constexpr uint32_t kPortSingle = simmap::kSingleDataPort - simmap::kFpgaBase;
constexpr uint32_t kRegIdsEnd = 4 * simmap::kFpgaRegIdCount;
// (0xB0 - 0x80) / 4 + 2 gives 14 slots: 0 to 12 for offsets 0x80 to 0xB0, and 13 for 0x250.
constexpr uint32_t kEngineSlots = (kEngineRegsLast - kEngineRegsFirst) / 4 + 2;  // the last slot: 0x250
constexpr uint32_t kSequencerControl = simmap::kFpgaBase + kEngineRegsFirst;

// Pin 188 becomes bit 28, 0x10000000. The pin must have passed IsAddressLine, or the shift count
// would be out of range.
uint32_t AddressLineBit(uint32_t pin) { return 1u << (pin - kAddressLinePin0); }
bool IsAddressLine(uint32_t pin) { return pin >= kAddressLinePin0 && pin < kAddressLinePin0 + kAddressLines; }

}  // namespace

NandFpga::NandFpga(const FpgaBuild& build)
    : m_build(build),
      m_vEngineRegs(kEngineSlots, 0),
      m_seq(*this, m_memory),
      m_stream(m_build, m_memory),
      m_dwAleBit(AddressLineBit(kDefaultAlePin)),
      m_dwCleBit(AddressLineBit(kDefaultClePin)) {
  LayoutUpdate();
}

__attribute__((cold)) void NandFpga::Fault(const char* what, uint32_t addr, bus::Width width) {
  char text[112];
  std::snprintf(text, sizeof text, "FPGA: %s: %d-bit access at 0x%08X", what, static_cast<int>(width) * 8, addr);
  throw bus::BusFault(text, addr);
}

// The one table of register widths and write rights: Decode uses it to raise faults, RegisterWrite
// to mask or ignore values. An id not listed here counts as no register.
NandFpga::Access NandFpga::AccessOf(uint32_t id) {
  switch (id) {
    case kRegOverride0:
    case kRegOverride0 + 1:
    case kRegOverride0 + 2:
    case kRegOverride0 + 3:
    case kRegMode:
    case kRegOverrideMask:
    case kRegPinConfig2:
    case kRegPinRoute:
      return Access::kStore16;
    case kRegControl: return Access::kControl;
    case kRegSocket: return Access::kSocket;
    case kRegPinConfig: return Access::kStore32;
    case kRegVersion: return Access::kReadOnly32;
    case kRegData0:
    case kRegData0 + 1:
    case kRegData0 + 2:
    case kRegData0 + 3:
      return Access::kReadOnly16;
    case kRegNandMode: return Access::kNandMode;
    default: return Access::kNone;
  }
}

// A null device empties the socket, and a socket number out of range is ignored. The device is not
// owned.
void NandFpga::DeviceSet(int socket, simnand::NandDevice* device) {
  if (socket < 0 || socket >= kSockets) return;
  m_apDevice[socket] = device;
  // A device inserted while the sequencer holds the bus has to be told so, as it was not there
  // when the bus was taken.
  if (device && m_seq.OwnsBusGet()) device->EngineOwnsBusSet(true);
  CeUpdate();
}

void NandFpga::ActiveMaskSet(uint8_t mask) {
  // Comes before the change, so that work already due is done with the old mask.
  Advance();
  m_ucActive = mask & kAllSockets;
}

void NandFpga::ReadSocketSet(int socket) {
  if (socket >= 0 && socket < kSockets) m_iReadSocket = socket;
}

void NandFpga::CePinSet(bool high) {
  Advance();
  m_bCePinHigh = high;
  // In legacy mode the pin's level is only remembered; it takes effect when that mode is switched
  // off.
  CeUpdate();
}

void NandFpga::AddressPinsSet(uint32_t alePin, uint32_t clePin) {
  // Each pin is checked by itself: one outside 160-191 leaves its line on the bit it had.
  if (IsAddressLine(alePin)) m_dwAleBit = AddressLineBit(alePin);
  if (IsAddressLine(clePin)) m_dwCleBit = AddressLineBit(clePin);
}

// Clears what was written and counted. The devices, the active mask, the chip-enable pin, the ALE
// and CLE routing and the stuck bits stay.
void NandFpga::RegistersClear() {
  m_adwReg.fill(0);
  m_wCompare = 0;
  m_wCompareMask = 0;
  for (uint32_t& r : m_vEngineRegs) r = 0;
  m_seq.Clear();
  m_stream.Clear();
  m_memory.Clear();
  m_qwWriteCycles = 0;
  m_qwReadCycles = 0;
  // Has to follow the fill: with the NAND-mode register at 0 the chip enables go back from the
  // control register to the pin.
  CeUpdate();
}

bool NandFpga::Legacy() const { return (m_adwReg[kRegNandMode] & kNandModeLegacy) != 0; }

void NandFpga::CeUpdate() {
  bool legacy = Legacy();
  uint32_t ctrl = m_adwReg[kRegControl];
  for (int s = 0; s < kSockets; ++s) {
    simnand::NandDevice* d = m_apDevice[s];
    if (!d) continue;
    // In legacy mode each socket has its own line: a control value of 0x0E selects socket 0 and
    // leaves sockets 1-3 inactive. Otherwise all sockets share the pin.
    bool high = legacy ? (ctrl >> s & 1) != 0 : m_bCePinHigh;
    // The device is told of changes only, so repeated writes of the same level cause no extra
    // calls.
    if (d->CeHighGet() != high) d->CeLevelSet(high);
  }
}

uint32_t NandFpga::RegisterRead(uint32_t id) const {
  // Bits 12-15 come from the active mask, not from storage: a stored 0x012 with mask 0x5 reads
  // 0x5012.
  if (id == kRegSocket)
    return (m_adwReg[id] & 0x0FFFu) | static_cast<uint32_t>(m_ucActive) << kSocketActiveShift;
  if (id == kRegVersion) return m_build.RegisterValue();
  return id < m_adwReg.size() ? m_adwReg[id] : 0;
}

void NandFpga::RegisterWrite(uint32_t id, uint32_t value) {
  if (id >= m_adwReg.size()) return;
  Access a = AccessOf(id);
  // Bus writes to these ids have already faulted in Decode; a direct RegisterSet is ignored
  // without an error.
  if (a == Access::kReadOnly16 || a == Access::kReadOnly32 || a == Access::kNone) return;
  if (a != Access::kStore32 && a != Access::kControl) value &= 0xFFFFu;
  // The active-socket bits cannot be changed by a register write, as ActiveMaskSet sets them.
  if (a == Access::kSocket) value &= 0x0FFFu;
  m_adwReg[id] = value;
  // These two registers decide the legacy chip-enable levels, so the devices must follow at once.
  if (a == Access::kControl || a == Access::kNandMode) CeUpdate();
}

uint32_t NandFpga::RegisterGet(uint32_t id) const { return RegisterRead(id); }

void NandFpga::RegisterSet(uint32_t id, uint32_t value) {
  // The data registers are read-only on the bus, so this is the way to preset them from outside a
  // read cycle.
  if (id >= kRegData0 && id < kRegData0 + kSockets) {
    m_adwReg[id] = value & 0xFFFFu;
    return;
  }
  RegisterWrite(id, value);
}

__attribute__((noinline)) void NandFpga::AdvanceDue() {
  const uint64_t now = vclock::NowNs();
  // A step may set a new due time that has also passed, so both are looked at again after each
  // one. An idle stream reports UINT64_MAX and never comes due.
  for (;;) {
    const uint64_t e = m_seq.DueNs(), st = m_stream.DueNs();
    if ((e < st ? e : st) > now) return;
    // On a tie the stream goes first, so its bytes are in the super-boost buffer before the
    // sequencer's step at the same instant.
    if (st <= e)
      m_stream.Step();
    else
      m_seq.Step();
  }
}

void NandFpga::LayoutUpdate() {
  using R = FpgaMemory::Region;
  struct Candidate {
    uint32_t first;
    R r;
    bool present;
  };
  m_bSequencer = m_build.HasSequencer();
  const bool sb = m_build.HasSuperBoost();
  // Build 0xF116 at revision 5 gets page buffer 0, slots, page buffer 1 and records. Build 0xF117
  // gets slots, records and the super-boost buffer twice: two addresses for the same bytes.
  const Candidate all[] = {
      {simmap::kFpgaBase + kPageBuf0First, R::kPageBuf0, m_bSequencer && !sb},
      {simmap::kFpgaBase + kSlotsFirst, R::kSlots, m_bSequencer},
      {simmap::kFpgaBase + kPageBuf1First, R::kPageBuf1, m_build.HasSecondPageBuffer()},
      {simmap::kFpgaBase + kRecordsFirst, R::kRecords, m_build.HasBitErrorRecords()},
      {simmap::kFpgaBase + kSuperBoostFirst, R::kSuperBoost, sb},
      {simmap::kSbCpuWindow, R::kSuperBoost, sb},
  };
  m_dwAreas = 0;
  m_acWindowArea.fill(-1);
  for (const Candidate& c : all) {
    if (!c.present) continue;
    const Area a{c.first, FpgaMemory::RegionBytes(c.r), c.r};
    // Areas in the FPGA window are also entered in a table of 4 KB pages for quick lookup. The
    // super-boost buffer's 0x4800 bytes take five entries, from 0x18 to 0x1C. The processor's
    // window in the stream area is left out and is found through AreaAt.
    if (a.dwFirst - simmap::kFpgaBase < simmap::kFpgaWindowSize)
      for (uint32_t off = a.dwFirst - simmap::kFpgaBase; off < a.dwFirst - simmap::kFpgaBase + a.dwBytes; off += 0x1000)
        m_acWindowArea[off >> 12] = static_cast<int8_t>(m_dwAreas);
    m_aAreas[m_dwAreas++] = a;
  }
}

void NandFpga::FaultsSet(const FpgaFaults& faults) {
  // The new set replaces the old one, so passing an empty set removes the faults.
  m_faults = faults;
  m_vRegStuck.clear();
  m_memory.StuckClear();
  for (const FpgaFaults::StuckBits& f : faults.vStuck) {
    // A memory address becomes a region and an offset, so a fault given at either super-boost
    // address shows at both. Any other address is kept for Stuck to match on reads.
    const int i = AreaAt(f.dwAddress);
    if (i >= 0)
      m_memory.StuckSet(m_aAreas[i].eRegion, f.dwAddress - m_aAreas[i].dwFirst, static_cast<uint8_t>(f.dwMask),
                        static_cast<uint8_t>(f.dwValue));
    else
      m_vRegStuck.push_back(f);
  }
  m_seq.HangSet(faults.bEngineHangs);
}

// What an access reaches; a fault for anything the FPGA does not decode or
// a width the target does not take. Inlined into the accesses, so that the
// target stays in registers.
inline __attribute__((always_inline)) NandFpga::Target NandFpga::Decode(uint32_t addr, bus::Width width, bool write) const {
  bool w16 = width == bus::Width::W16, w32 = width == bus::Width::W32;
  // The stream area lies apart from the FPGA window and has to be sorted out before the window
  // check below would reject it.
  if (addr - simmap::kStreamAreaBase < simmap::kStreamAreaSize) {
    if (ImageStream::IsRegister(addr)) {
      if (!w32) Fault("32-bit register", addr, width);
      return {Target::kStream, addr};
    }
    const int i = AreaAt(addr);
    if (i < 0) Fault("nothing in the stream area", addr, width);
    if (write) Fault("the super-boost window is read-only", addr, width);
    if (!w16 && !w32) Fault("buffer memory takes 16- and 32-bit accesses", addr, width);
    // The width is 2 or 4 bytes here, so the mask is 1 or 3.
    if (addr & (static_cast<uint32_t>(width) - 1)) Fault("misaligned", addr, width);
    return {Target::kMemory, addr - m_aAreas[i].dwFirst, m_aAreas[i].eRegion};
  }
  uint32_t off = addr - simmap::kFpgaBase;
  if (off >= simmap::kFpgaWindowSize) Fault("outside the window", addr, width);
  if (off >= kPageBuf0First) return MemoryDecode(addr, width, write);
  if (off < kRegIdsEnd) {
    uint32_t id = off / 4;
    // Registers are 4 bytes apart and answer only at their first byte: offset 0x10 is id 4, offset
    // 0x12 is a fault.
    Access a = off % 4 ? Access::kNone : AccessOf(id);
    if (a == Access::kNone) Fault("no register", addr, width);
    if (write && (a == Access::kReadOnly16 || a == Access::kReadOnly32)) Fault("read-only register", addr, width);
    bool wide = a == Access::kStore32 || a == Access::kReadOnly32 || a == Access::kControl;
    if (wide ? !w32 : !w16) Fault(wide ? "32-bit register" : "16-bit register", addr, width);
    return {Target::kRegister, id};
  }
  switch (off) {
    case kPortSingle:
      if (write) Fault("the single-socket port is read-only", addr, width);
      // A read goes on to the width check it shares with the other ports.
      [[fallthrough]];
    case kPortGang:
    case kPortData:
    case kPortCompare:
    case kPortCompareMask:
      if (!w16) Fault("16-bit port", addr, width);
      return {Target::kPort, off};
    default: break;
  }
  if ((off >= kEngineRegsFirst && off <= kEngineRegsLast && off % 4 == 0) || off == kStreamAddrReg) {
    if (!w32) Fault("32-bit register", addr, width);
    // Without a sequencer these offsets are plain storage. They must be split off here, before the
    // sequencer's own rules apply.
    if (!m_bSequencer)
      return {Target::kEngine, off == kStreamAddrReg ? kEngineSlots - 1 : (off - kEngineRegsFirst) / 4};
    if (off == kStreamAddrReg) return {Target::kStreamPos, off};
    if (write && PageSequencer::IsReadOnly(off)) Fault("read-only register", addr, width);
    return {Target::kSequencer, off};
  }
  Fault("no register", addr, width);
}

inline __attribute__((always_inline)) NandFpga::Target NandFpga::MemoryDecode(uint32_t addr, bus::Width width, bool write) const {
  bool w16 = width == bus::Width::W16, w32 = width == bus::Width::W32;
  const int i = WindowAreaAt(addr);
  if (i < 0) Fault("no memory", addr, width);
  const FpgaMemory::Region r = m_aAreas[i].eRegion;
  // Slots and records are kept as whole words and take 32-bit accesses only, while the byte
  // buffers also take 16-bit ones.
  const bool words = r == FpgaMemory::Region::kSlots || r == FpgaMemory::Region::kRecords;
  if (words ? !w32 : (!w16 && !w32)) Fault(words ? "32-bit memory" : "buffer memory takes 16- and 32-bit accesses",
                                            addr, width);
  if (addr & (static_cast<uint32_t>(width) - 1)) Fault("misaligned", addr, width);
  if (write && r == FpgaMemory::Region::kRecords) Fault("the bit-error records are read-only", addr, width);
  return {Target::kMemory, addr - m_aAreas[i].dwFirst, r};
}

// Gang cycles are most of a job's bus traffic. Every device first takes the
// cycle on its short road where it can, then the others take their full
// cycles in socket order: only full cycles record anything beyond a device's
// own state, so the order they come in is the bus's, and the hot loop holds
// no call.
inline __attribute__((always_inline)) void NandFpga::GangLines(bool& cle, bool& ale) const {
  const uint32_t ctrl = m_adwReg[kRegControl];
  const bool legacy = Legacy();
  // The same data cycle is a command, an address or data depending on these lines. Legacy wiring
  // takes them from bits 4 and 5, otherwise from the bits chosen by AddressPinsSet, by default 29
  // for CLE and 28 for ALE.
  cle = (ctrl & (legacy ? kLegacyCleBit : m_dwCleBit)) != 0;
  ale = (ctrl & (legacy ? kLegacyAleBit : m_dwAleBit)) != 0;
}

inline __attribute__((always_inline)) uint8_t NandFpga::GangByte(int s, uint16_t value) const {
  const uint16_t mask = static_cast<uint16_t>(m_adwReg[kRegOverrideMask]);
  // Mask bits take the socket's own value: writing 0x12 with mask 0xF0 and override 0x50 sends
  // 0x52. This lets one gang write give each socket a different byte.
  return static_cast<uint8_t>((value & ~mask) | (m_adwReg[kRegOverride0 + s] & mask));
}

inline __attribute__((always_inline)) void NandFpga::GangWrite(uint16_t value) {
  bool cle, ale;
  GangLines(cle, ale);
  const uint8_t active = m_ucActive;
  uint8_t full = 0;
  uint64_t cycles = 0;
  for (int s = 0; s < kSockets; ++s) {
    simnand::NandDevice* d = m_apDevice[s];
    if (!(active >> s & 1) || !d) continue;
    // A false result means the device did not take the cycle, so it is marked for WriteCycle. The
    // count below covers both kinds, so GangWriteFull must not count again.
    if (!d->PlainWriteCycle(cle, ale, GangByte(s, value))) full |= static_cast<uint8_t>(1u << s);
    ++cycles;
  }
  m_qwWriteCycles += cycles;
  if (full) GangWriteFull(full, value);
}

__attribute__((noinline)) void NandFpga::GangWriteFull(uint8_t sockets, uint16_t value) {
  bool cle, ale;
  GangLines(cle, ale);
  // The mask comes from GangWrite, which marks only sockets that hold a device, so the pointer is
  // not tested.
  for (int s = 0; s < kSockets; ++s)
    if (sockets >> s & 1) m_apDevice[s]->WriteCycle(cle, ale, GangByte(s, value));
}

// Socket s's word of a gang read: latched, and its bit when it differs.
inline __attribute__((always_inline)) uint16_t NandFpga::GangCompare(int s, uint16_t d) {
  // The word is latched whether it matches or not, so the processor can look up what each socket
  // answered.
  m_adwReg[kRegData0 + s] = d;
  const bool perSocket = (m_adwReg[kRegNandMode] & kNandModePerSocketCompare) != 0;
  const uint16_t expected = perSocket ? static_cast<uint16_t>(m_adwReg[kRegOverride0 + s]) : m_wCompare;
  // Bits set in the compare mask are ignored. Example for socket 2: 0xE1 against 0xE0 gives 0x4
  // with mask 0, and 0 with mask 0x01.
  return (d ^ expected) & static_cast<uint16_t>(~m_wCompareMask) ? static_cast<uint16_t>(1u << s) : 0;
}

inline __attribute__((always_inline)) uint16_t NandFpga::GangRead() {
  const uint8_t active = m_ucActive;
  uint16_t mismatch = 0;
  uint8_t full = 0;
  uint64_t cycles = 0;
  for (int s = 0; s < kSockets; ++s) {
    if (!(active >> s & 1)) continue;
    simnand::NandDevice* d = m_apDevice[s];
    // An active socket without a device reads as 0 and is still compared, so it shows a mismatch
    // when any unmasked expected bit is 1. It adds no read cycle.
    int v = 0;
    if (d) {
      v = d->PlainReadCycle();
      // A negative value means that no cycle was taken. The socket is left to GangReadFull, which
      // compares and counts it there, so neither happens twice.
      if (v < 0) {
        full |= static_cast<uint8_t>(1u << s);
        continue;
      }
      ++cycles;
    }
    mismatch |= GangCompare(s, static_cast<uint16_t>(v));
  }
  m_qwReadCycles += cycles;
  // Each socket has its own bit, so the two partial results can be merged with OR.
  return full ? static_cast<uint16_t>(mismatch | GangReadFull(full)) : mismatch;
}

__attribute__((noinline)) uint16_t NandFpga::GangReadFull(uint8_t sockets) {
  uint16_t mismatch = 0;
  for (int s = 0; s < kSockets; ++s) {
    if (!(sockets >> s & 1)) continue;
    mismatch |= GangCompare(s, m_apDevice[s]->ReadCycle());
    ++m_qwReadCycles;
  }
  return mismatch;
}

// The accesses a job makes by the million go straight to their target: the
// gang port and compare register (every byte on the standard path), the
// buffer memories (every page word on the sequencer path) and the
// sequencer's control register (its busy polls). Read and Write only pick
// the target, so that they need no frame of their own; the rest is decoded
// out of line, where the faults are raised.
uint32_t NandFpga::Read(uint32_t addr, bus::Width width) {
  if (width == bus::Width::W16 && addr == simmap::kGangDataPort) return GangPortRead();
  // Memory addresses skip Decode, so MemoryDecode has to make all width, alignment and write
  // checks itself.
  if (InMemoryWindow(addr)) return MemoryRead(addr, width);
  // On a build without the sequencer this address is a storage slot, which DecodedRead handles.
  if (width == bus::Width::W32 && addr == kSequencerControl && m_bSequencer) return SequencerControlRead();
  return DecodedRead(addr, width);
}

void NandFpga::Write(uint32_t addr, bus::Width width, uint32_t value) {
  // An access of another width to these two addresses drops through to DecodedWrite, which raises
  // the fault.
  if (width == bus::Width::W16) {
    if (addr == simmap::kGangDataPort) return GangPortWrite(static_cast<uint16_t>(value));
    if (addr == simmap::kGangCompareReg) {
      Advance();
      m_wCompare = static_cast<uint16_t>(value);
      return;
    }
  }
  if (InMemoryWindow(addr)) return MemoryWrite(addr, width, value);
  DecodedWrite(addr, width, value);
}

__attribute__((noinline)) uint32_t NandFpga::GangPortRead() {
  Advance();
  // Stuck bits at the port change only the mismatch word returned; the latched data and the
  // devices are not touched.
  return Stuck(simmap::kGangDataPort, GangRead());
}

__attribute__((noinline)) void NandFpga::GangPortWrite(uint16_t value) {
  Advance();
  GangWrite(value);
}

__attribute__((noinline)) uint32_t NandFpga::MemoryRead(uint32_t addr, bus::Width width) {
  // Decoding first means that an access that faults leaves before time-driven work is run.
  const Target t = MemoryDecode(addr, width, false);
  Advance();
  return Stuck(addr, m_memory.Read(t.eRegion, t.dwIndex, width));
}

__attribute__((noinline)) void NandFpga::MemoryWrite(uint32_t addr, bus::Width width, uint32_t value) {
  const Target t = MemoryDecode(addr, width, true);
  // Due work runs before the store, so an engine step that was already due does not see the new
  // value.
  Advance();
  m_memory.Write(t.eRegion, t.dwIndex, width, value);
}

__attribute__((noinline)) uint32_t NandFpga::SequencerControlRead() {
  Advance();
  return Stuck(kSequencerControl, m_seq.ControlGet());
}

__attribute__((noinline)) uint32_t NandFpga::StuckApply(uint32_t addr, uint32_t v) const {
  // Later entries for the same address win. Example: 0x1234 with mask 0x00FF and value 0x0080
  // answers 0x1280.
  for (const FpgaFaults::StuckBits& f : m_vRegStuck)
    if (f.dwAddress == addr) v = (v & ~f.dwMask) | (f.dwValue & f.dwMask);
  return v;
}

uint32_t NandFpga::DecodedRead(uint32_t addr, bus::Width width) {
  Target t = Decode(addr, width, false);
  Advance();
  uint32_t v = 0;
  switch (t.eKind) {
    case Target::kRegister: v = RegisterRead(t.dwIndex); break;
    case Target::kEngine: v = m_vEngineRegs[t.dwIndex]; break;
    case Target::kSequencer: v = m_seq.Read(t.dwIndex); break;
    case Target::kMemory: v = m_memory.Read(t.eRegion, t.dwIndex, width); break;
    // The stream compares full bus addresses, whereas the sequencer is given the window offset.
    case Target::kStream: v = m_stream.Read(addr); break;
    case Target::kStreamPos: v = m_stream.PositionRegRead(); break;
    case Target::kPort:
      switch (t.dwIndex) {
        case kPortSingle: v = SingleRead(); break;
        case kPortCompare: v = m_wCompare; break;
        case kPortCompareMask: v = m_wCompareMask; break;
        // The data port and the gang port both end here, so a read of either clocks the active
        // sockets.
        default: v = GangRead(); break;
      }
      break;
  }
  return Stuck(addr, v);
}

void NandFpga::DecodedWrite(uint32_t addr, bus::Width width, uint32_t value) {
  Target t = Decode(addr, width, true);
  Advance();
  switch (t.eKind) {
    case Target::kRegister: RegisterWrite(t.dwIndex, value); return;
    case Target::kEngine: m_vEngineRegs[t.dwIndex] = value; return;
    case Target::kSequencer: m_seq.Write(t.dwIndex, value); return;
    case Target::kMemory: m_memory.Write(t.eRegion, t.dwIndex, width, value); return;
    case Target::kStream: m_stream.Write(addr, value); return;
    case Target::kStreamPos: m_stream.PositionRegWrite(value); return;
    case Target::kPort: break;
  }
  // Only the ports are left. The single-socket port cannot occur, as Decode refuses writes to it,
  // so the default is a gang cycle from the data or gang port.
  switch (t.dwIndex) {
    case kPortCompare: m_wCompare = static_cast<uint16_t>(value); return;
    case kPortCompareMask: m_wCompareMask = static_cast<uint16_t>(value); return;
    default: GangWrite(static_cast<uint16_t>(value)); return;
  }
}

uint16_t NandFpga::SingleRead() {
  int s = m_iReadSocket;
  // With no live socket the read gives 0, and neither the data register nor the cycle count
  // changes.
  if (!SocketLive(s)) return 0;
  uint16_t d = m_apDevice[s]->ReadCycle();
  ++m_qwReadCycles;
  // Latched in the same register as a gang read, but without any comparison.
  m_adwReg[kRegData0 + s] = d;
  return d;
}

}  // namespace sim
