/*
 * Drives the FPGA model through its registers in front of four simulated NAND devices, and checks
 * what reaches each socket and what comes back. A write to the gang port is a command, address or
 * data cycle depending on the control register; a gang read latches one byte per active socket and
 * answers a bit mask of the sockets that differ from the expected value. The fixture powers and
 * resets the devices, each of which has its own first ID byte, so a Read ID gives four known
 * answers. Device traces show the cycles that arrived. Registers keep their values between the
 * rows of a table, so each row sets what it depends on.
 */
#include "sim/fpga/NandFpga.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/bus.h"
#include "platform/clock.h"
#include "sim/SimWorld.h"
#include "sim/board/AddressMap.h"
#include "sim/fpga/FpgaRegisters.h"
#include "tests/support/SimWorldFixture.h"

namespace {

using simnand::NandCycle;
using sim::SimHost;

constexpr uint32_t kCle = 0x20000000;  // A29
constexpr uint32_t kAle = 0x10000000;  // A28

// First ID byte of each socket, so that a gang read sees four answers.
constexpr uint8_t kFirstId[4] = {0x2C, 0x2D, 0x6C, 0xAC};

sim::SimWorldConfig FourSockets() {
  sim::SimWorldConfig c;
  for (int s = 0; s < 4; ++s) {
    simnand::NandConfig d;
    d.vIdBytes = {kFirstId[s], 0xAC, 0x00, 0x00, 0x00};
    c.Device(s, d);
  }
  return c;
}

// A powered four-socket world with every device reset and CE# low, driven
// through the FPGA's ports as the driver drives them.
struct FpgaTest : SimWorldFixture {
  explicit FpgaTest(const sim::SimWorldConfig& config = FourSockets()) : SimWorldFixture(config) {
    SimHost& h = Host();
    h.Supply1Set(180, 0);
    h.Supply2Set(0, 0);
    h.Supply3Set(175, 1);
    h.PinLevelSet(static_cast<PIN_NAME_E>(SimHost::kCePin), PIN_LOW, 0, 0);
    // Needs the supplies up and CE# low, as set above, to reach the devices.
    Command(0xFF);
    // A NAND device is busy for a while after a reset, so virtual time is moved on 2 ms before a
    // test sends its first cycle.
    vclock::AdvanceNs(2000000);
  }

  Reg16Ptr Gang() const { return Reg16Ptr(simmap::kGangDataPort); }
  Reg16Ptr Compare() const { return Reg16Ptr(simmap::kGangCompareReg); }
  Reg16Ptr Mask() const { return Reg16Ptr(simmap::kGangCompareMask); }
  Reg16Ptr Single() const { return Reg16Ptr(simmap::kSingleDataPort); }
  Reg32Ptr Control() const { return Reg32Ptr(simmap::FpgaRegAddr(simfpga::kRegControl)); }
  Reg16Ptr Reg16(uint32_t id) const { return Reg16Ptr(simmap::FpgaRegAddr(id)); }

  // The latch bit is set and cleared by read-modify-write, which leaves the other control bits
  // alone. It must be low again afterwards, or the next gang write would be taken as another
  // command instead of data.
  void Command(uint8_t c) {
    *Control() |= kCle;
    *Gang() = c;
    *Control() &= ~kCle;
  }
  void Address(uint8_t a) {
    *Control() |= kAle;
    *Gang() = a;
    *Control() &= ~kAle;
  }
  // Read ID: the next gang read sees each socket's first ID byte.
  void ReadIdStart() {
    Command(0x90);
    Address(0x00);
  }
  // The tests count sockets from 0, the host from 1 and in the other direction: index 3 is host
  // socket 1 and index 0 is host socket 4.
  void HostSocketState(int socketIndex, uint32_t state) {
    m_world.Host().SocketStateSet(state, static_cast<uint8_t>(SimHost::HostSocketOf(socketIndex)));
  }
  // The last cycle a device saw, of any kind.
  NandCycle LastCycle(int s) {
    const std::vector<NandCycle>& t = m_world.Device(s)->TraceGet();
    // An empty trace gives a default cycle, since back() on an empty vector is undefined.
    return t.empty() ? NandCycle{} : t.back();
  }
  void TraceAll() {
    for (int s = 0; s < 4; ++s)
      if (m_world.Device(s)) m_world.Device(s)->TraceEnable(64);
  }
};

TEST_F(FpgaTest, GangWriteSendsEachSocketTheValueWithTheMaskedBitsFromItsOverride) {
  struct Row {
    const char* what;
    uint16_t value;
    uint16_t mask;
    uint16_t override[4];
    uint8_t expected[4];
  };
  // Each socket gets (value & ~mask) | (override & mask), cut to its low byte. For 0xA5 under mask
  // 0x000F the shared part is 0xA0, and the override 0xFF adds 0x0F, which makes 0xAF.
  const Row rows[] = {
      {"no override", 0x5A, 0x0000, {0x11, 0x22, 0x33, 0x44}, {0x5A, 0x5A, 0x5A, 0x5A}},
      {"full override", 0x5A, 0xFFFF, {0x11, 0x22, 0x33, 0x44}, {0x11, 0x22, 0x33, 0x44}},
      {"low nibble overridden", 0xA5, 0x000F, {0x01, 0x02, 0x0E, 0xFF}, {0xA1, 0xA2, 0xAE, 0xAF}},
      {"single bit", 0x00, 0x0080, {0x80, 0x00, 0xFF, 0x7F}, {0x80, 0x00, 0x80, 0x00}},
      {"only the low byte reaches the device", 0x1234, 0x0000, {0, 0, 0, 0}, {0x34, 0x34, 0x34, 0x34}},
  };
  TraceAll();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The four override registers have consecutive ids, one for each socket index.
    for (int s = 0; s < 4; ++s) *Reg16(simfpga::kRegOverride0 + s) = r.override[s];
    *Reg16(simfpga::kRegOverrideMask) = r.mask;
    *Gang() = r.value;
    for (int s = 0; s < 4; ++s) {
      NandCycle c = LastCycle(s);
      EXPECT_EQ(c.eKind, NandCycle::Kind::kWrite) << s;
      EXPECT_FALSE(c.bCle || c.bAle) << s;
      EXPECT_EQ(c.ucData, r.expected[s]) << "socket " << s;
    }
  }
  *Reg16(simfpga::kRegOverrideMask) = 0;
}

TEST_F(FpgaTest, ControlBitsDriveCleAndAleOfTheCycle) {
  struct Row {
    uint32_t ctrl;
    bool cle;
    bool ale;
  };
  m_guard.Expect(simnand::NandViolation::Kind::kProtocol);  // the cycles make no command
  TraceAll();
  // 0x0FFFFFFF sets all the lines below A28, which shows that none of them acts as CLE or ALE.
  for (Row r : {Row{0, false, false}, Row{kCle, true, false}, Row{kAle, false, true}, Row{0x0FFFFFFF, false, false}}) {
    *Control() = r.ctrl;
    *Gang() = 0x70;
    NandCycle c = LastCycle(0);
    EXPECT_EQ(c.bCle, r.cle) << std::hex << r.ctrl;
    EXPECT_EQ(c.bAle, r.ale) << std::hex << r.ctrl;
  }
  *Control() = 0;
  // The host may route other address lines to ALE and CLE.
  m_world.Host().NandBusPinsSet(16, static_cast<PIN_NAME_E>(10), PIN_A27, static_cast<PIN_NAME_E>(178),
                                static_cast<PIN_NAME_E>(177));
  *Control() = 0x20000;  // A17
  *Gang() = 0x70;
  // Rerouting must work both ways: the new line takes over the role here, and the old one has to
  // lose it below.
  EXPECT_TRUE(LastCycle(1).bCle);
  EXPECT_FALSE(LastCycle(1).bAle);
  *Control() = kCle;  // A29 is no longer CLE
  *Gang() = 0x70;
  EXPECT_FALSE(LastCycle(1).bCle);
  *Control() = 0;
}

TEST_F(FpgaTest, GangReadComparesUnderTheMaskOrPerSocketAgainstTheOverrides) {
  struct Row {
    const char* what;
    uint16_t compare;
    uint16_t mask;
    bool perSocket;
    uint16_t override[4];
    // Bit s stands for socket s, and a set mask bit is left out of the comparison. Against 0x2C
    // the answers 2D, 6C and AC differ, giving 0x0E; leaving out bit 0 makes 2D match, so 0x0C
    // remains.
    uint16_t mismatch;
  };
  // The sockets answer 2C, 2D, 6C, AC.
  const Row rows[] = {
      {"plain compare", 0x2C, 0x0000, false, {}, 0x0E},
      {"bit 0 not compared", 0x2C, 0x0001, false, {}, 0x0C},
      {"bits 0, 6, 7 not compared", 0x2C, 0x00C1, false, {}, 0x00},
      {"everything masked", 0xFF, 0xFFFF, false, {}, 0x00},
      {"high byte masked", 0xAB2C, 0xFF00, false, {}, 0x0E},
      {"high byte compared: the devices drive 0 there", 0x01AC, 0x0000, false, {}, 0x0F},
      {"only bit 7 compared", 0x80, 0xFF7F, false, {}, 0x07},
      {"per socket, all equal", 0x00, 0x0000, true, {0x2C, 0x2D, 0x6C, 0xAC}, 0x00},
      {"per socket, socket 1 differs", 0x2D, 0x0000, true, {0x2C, 0x2C, 0x6C, 0xAC}, 0x02},
      {"per socket under the mask", 0x00, 0x0001, true, {0x2D, 0x2C, 0x6C, 0xAD}, 0x00},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // In the per-socket rows these are the expected bytes and the compare register is not used.
    // The row with compare 0x2D would give 0x0D against that register; against the overrides only
    // socket 1 differs, 2D from 2C, which gives 0x02.
    for (int s = 0; s < 4; ++s) *Reg16(simfpga::kRegOverride0 + s) = r.override[s];
    *Reg16(simfpga::kRegNandMode) = r.perSocket ? simfpga::kNandModePerSocketCompare : 0;
    *Compare() = r.compare;
    *Mask() = r.mask;
    EXPECT_EQ(*Compare(), r.compare);
    EXPECT_EQ(*Mask(), r.mask);
    // Started anew for each row because every gang read moves the devices on to their next ID
    // byte.
    ReadIdStart();
    EXPECT_EQ(*Gang(), r.mismatch);
    // The data registers hold what was read, whatever the mask or the compare mode.
    for (int s = 0; s < 4; ++s) EXPECT_EQ(*Reg16(simfpga::kRegData0 + s), kFirstId[s]) << s;
  }
}

TEST_F(FpgaTest, InactiveSocketsSeeNoCycleKeepTheirDataAndReadAsMatching) {
  ReadIdStart();
  *Compare() = 0x00;
  ASSERT_EQ(*Gang(), 0x0F);  // latch every socket once
  TraceAll();
  for (int inactive : {1, 2}) HostSocketState(inactive, SKT_DISABLED);
  // The top four bits show the active sockets: 0 and 3 give binary 1001.
  EXPECT_EQ(*Reg16(simfpga::kRegSocket) >> 12, 0x9);
  ReadIdStart();
  *Compare() = 0x00;
  // Sockets 1 and 2 still hold bytes that differ from 0x00, yet their bits stay clear because they
  // take no part.
  EXPECT_EQ(*Gang(), 0x09);
  for (int s = 0; s < 4; ++s) {
    bool active = s == 0 || s == 3;
    EXPECT_EQ(m_world.Device(s)->TraceGet().size(), active ? 3u : 0u) << s;  // command, address, read
    // For the two inactive sockets this is the byte latched by the first gang read, before they
    // were switched off.
    EXPECT_EQ(*Reg16(simfpga::kRegData0 + s), kFirstId[s]) << s;
  }
  // Back on, they take part again.
  for (int s : {1, 2}) HostSocketState(s, SKT_ACTIVE);
  ReadIdStart();
  *Compare() = 0x2C;
  EXPECT_EQ(*Gang(), 0x0E);
}

TEST_F(FpgaTest, SinglePortReadsTheHostsReadSocketAlone) {
  struct Row {
    const char* what;
    int fixedHostSocket;     // 0 = the host's choice
    uint8_t disabledIndexes;  // bit s = socket index s switched off
    int readIndex;            // -1: nothing read
  };
  const Row rows[] = {
      {"the lowest host socket by default", 0, 0x0, 3},
      {"host socket 1 off: host socket 2", 0, 0x8, 2},
      {"fixed on host socket 3", 3, 0x0, 1},
      {"fixed socket switched off answers 0", 4, 0x1, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // All four states are set in every row, so that a socket switched off in an earlier row comes
    // back.
    for (int s = 0; s < 4; ++s) HostSocketState(s, r.disabledIndexes >> s & 1 ? SKT_DISABLED : SKT_ACTIVE);
    m_world.Host().ReadSocketSet(r.fixedHostSocket);
    ReadIdStart();
    // Tracing starts over after the command and address, so the single-port read is the only cycle
    // that can show up: one on the chosen socket, none on the others.
    TraceAll();
    uint16_t v = *Single();
    EXPECT_EQ(v, r.readIndex < 0 ? 0 : kFirstId[r.readIndex]);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(m_world.Device(s)->TraceGet().size(), s == r.readIndex ? 1u : 0u) << s;
    if (r.readIndex >= 0) {
      // A single read latches its byte as a gang read does, but for the one socket.
      EXPECT_EQ(*Reg16(simfpga::kRegData0 + r.readIndex), v);
    }
  }
  // The port can only be read; a write to it is a bus fault.
  EXPECT_THROW(*Single() = 0, bus::BusFault);
}

TEST_F(FpgaTest, LegacyWiringMovesCleAleToBits4And5AndGivesEachSocketItsCeLine) {
  m_guard.Expect(simnand::NandViolation::Kind::kProtocol);  // the cycles make no command
  TraceAll();
  *Reg16(simfpga::kRegNandMode) = simfpga::kNandModeLegacy;
  *Control() = 0x0A;  // CE of sockets 1 and 3 inactive
  // In legacy wiring bits 0 to 3 are the CE lines of sockets 0 to 3, and a set bit is a high,
  // inactive line: 0x0A is sockets 1 and 3.
  for (int s = 0; s < 4; ++s) EXPECT_EQ(m_world.Device(s)->CeHighGet(), s == 1 || s == 3) << s;
  *Control() = 0x10;  // CLE, every CE active
  *Gang() = 0x70;
  // 0x10 sets bit 4 alone. The four CE bits are 0, so each device is selected and sees the cycle.
  EXPECT_TRUE(LastCycle(0).bCle);
  *Control() = 0x20;
  *Gang() = 0x00;
  EXPECT_TRUE(LastCycle(0).bAle);
  *Control() = 0x0F;
  // Leaves all CE lines high on purpose, so that finding them low after the mode is switched off
  // proves that the host's pin has taken over again.
  for (int s = 0; s < 4; ++s) EXPECT_TRUE(m_world.Device(s)->CeHighGet()) << s;
  // Out of legacy wiring the host's CE pin (low) drives them all again.
  *Reg16(simfpga::kRegNandMode) = 0;
  for (int s = 0; s < 4; ++s) EXPECT_FALSE(m_world.Device(s)->CeHighGet()) << s;
  *Control() = 0;
}

TEST_F(FpgaTest, RegistersAnswerTheirOwnWidthOnlyAndKeepWhatIsStored) {
  struct Row {
    const char* what;
    uint32_t addr;
    bus::Width width;
    bool write;
    bool ok;
  };
  using bus::Width;
  const uint32_t base = simmap::kFpgaBase;
  // These rows test decoding alone: an access with the wrong width, the wrong direction or an
  // address between two registers has to fault. The value written is of no interest.
  const Row rows[] = {
      {"override register", simmap::FpgaRegAddr(0), Width::W16, true, true},
      {"override register as 32 bits", simmap::FpgaRegAddr(0), Width::W32, false, false},
      {"control register", simmap::FpgaRegAddr(4), Width::W32, true, true},
      {"control register as 16 bits", simmap::FpgaRegAddr(4), Width::W16, true, false},
      {"version read", simmap::FpgaRegAddr(12), Width::W32, false, true},
      {"version written", simmap::FpgaRegAddr(12), Width::W32, true, false},
      {"read-data register written", simmap::FpgaRegAddr(14), Width::W16, true, false},
      {"pin configuration 8", simmap::FpgaRegAddr(8), Width::W32, true, true},
      {"pin configuration 9", simmap::FpgaRegAddr(9), Width::W16, true, true},
      {"pin routing 21", simmap::FpgaRegAddr(21), Width::W16, true, true},
      {"id 10 is nothing", simmap::FpgaRegAddr(10), Width::W16, false, false},
      {"between registers", simmap::FpgaRegAddr(6) + 2, Width::W16, false, false},
      {"8-bit access", simmap::FpgaRegAddr(6), Width::W8, false, false},
      {"gang port as 32 bits", simmap::kGangDataPort, Width::W32, false, false},
      {"engine pin register", base + 0xA0, Width::W32, true, true},
      {"engine register as 16 bits", base + 0xA0, Width::W16, true, false},
      {"stream address register", base + 0x250, Width::W32, true, true},
      {"page buffer on a standard build", base + 0x10000, Width::W32, true, false},
      {"past the registers", base + 0x300, Width::W16, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto access = [&] {
      if (r.write)
        bus::Write(r.addr, r.width, 0x1234);
      else
        bus::Read(r.addr, r.width);
    };
    if (r.ok)
      EXPECT_NO_THROW(access());
    else
      EXPECT_THROW(access(), bus::BusFault);
  }
  struct Stored {
    uint32_t id;
    uint32_t value;
  };
  // Sixteen-bit registers that must give back every bit as stored, with none masked off.
  for (Stored st : {Stored{5, 0xC07C}, Stored{9, 0x0003}, Stored{21, 0x0900}, Stored{26, 0x0118}, Stored{7, 0xFFFF}}) {
    *Reg16(st.id) = static_cast<uint16_t>(st.value);
    EXPECT_EQ(*Reg16(st.id), st.value) << st.id;
  }
  *Reg16(26) = 0;
  *Reg16(7) = 0;
  *Reg32Ptr(simmap::FpgaRegAddr(8)) = 0x8000003F;
  EXPECT_EQ(*Reg32Ptr(simmap::FpgaRegAddr(8)), 0x8000003Fu);
  *Reg32Ptr(base + 0xAC) = 0xDEADBEEF;
  EXPECT_EQ(*Reg32Ptr(base + 0xAC), 0xDEADBEEFu);
}

TEST(FpgaBuildTest, TheVersionRegisterAnswersTheBuildOfTheJob) {
  struct Row {
    sim::FpgaBuild build;
    uint32_t reg;
    bool bufferMemory;
    uint32_t bufferOffset;  // a word of page buffer 0
  };
  // The revision sits in the top byte above the build id, so id 0x0FFF with revision 7 reads
  // 0x07000FFF. Standard builds have no memory behind the page buffer, and super-boost builds have
  // theirs at another offset.
  const Row rows[] = {
      {sim::FpgaBuild::Standard(), 0x00000010, false, 0x10004},
      {sim::FpgaBuild::Standard(0x0FFF, 7), 0x07000FFF, false, 0x10004},
      {sim::FpgaBuild::Accelerated(0xF110, 3), 0x0300F110, true, 0x10004},
      {sim::FpgaBuild::SuperBoost(), 0x0200F117, true, 0x18004},
  };
  for (const Row& r : rows) {
    // The build is part of the configuration, so each row needs a world of its own. It lives for
    // one turn of the loop, and the register pointers below act on it.
    sim::SimWorld w(sim::SimWorldConfig().Build(r.build));
    EXPECT_EQ(*Reg32Ptr(simmap::FpgaRegAddr(simfpga::kRegVersion)), r.reg);
    Reg32Ptr bram(simmap::kFpgaBase + r.bufferOffset);
    if (r.bufferMemory) {
      *bram = 0x12345678;
      EXPECT_EQ(*bram, 0x12345678u);
    } else {
      // Without buffer memory the address is not decoded at all, so the write faults instead of
      // being dropped.
      EXPECT_THROW(*bram = 1, bus::BusFault);
    }
  }
}

TEST_F(FpgaTest, GangReadLatchesEverySocketAndAnswersTheMismatchingOnes) {
  ReadIdStart();
  *Compare() = 0x2C;
  // 2D, 6C and AC differ from 2C, so bits 1 to 3 are set.
  EXPECT_EQ(*Gang(), 0x0E);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(*Reg16(simfpga::kRegData0 + s), kFirstId[s]) << s;
}

TEST_F(FpgaTest, TheDataPortIsTheGangPortUnderASecondAddress) {
  Reg16Ptr data(simmap::kDataPort);
  // Only differences are checked, because the fixture's reset command has already been counted.
  uint64_t writes = Fpga().WriteCyclesGet(), reads = Fpga().ReadCyclesGet();
  TraceAll();
  *data = 0x33;
  for (int s = 0; s < 4; ++s) EXPECT_EQ(LastCycle(s).ucData, 0x33) << s;
  ReadIdStart();
  *Compare() = 0x2C;
  EXPECT_EQ(*data, 0x0E);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(*Reg16(simfpga::kRegData0 + s), kFirstId[s]) << s;
  // Three cycles went to four sockets: the data byte 0x33, the command 0x90 and the address 0x00.
  // Writes to the compare register make no device cycle.
  EXPECT_EQ(Fpga().WriteCyclesGet() - writes, 4u * 3);  // counted per socket
  EXPECT_EQ(Fpga().ReadCyclesGet() - reads, 4u);
}

// A traced device takes every cycle the full way, an untraced one its short
// road: in one gang cycle both kinds get their own byte, are counted once,
// and latch and compare their data the same way.
TEST_F(FpgaTest, GangCyclesReachDevicesOnTheShortRoadAndTheFullWayAlike) {
  const uint16_t override[4] = {0x11, 0x22, 0x33, 0x44};
  const uint8_t sent[3] = {0xA5, 0x3C, 0xF0};
  for (int s = 0; s < 4; ++s) *Reg16(simfpga::kRegOverride0 + s) = override[s];
  // Opens a page program at block 0, page 0, column 0; the three gang writes below supply its
  // first bytes.
  Command(0x80);
  for (int i = 0; i < 5; ++i) Address(0x00);
  // Tracing puts sockets 1 and 3 on the full way for the program. The read further down swaps the
  // pairs, so each device is written by one route and read by the other.
  for (int s : {1, 3}) m_world.Device(s)->TraceEnable(64);
  const uint64_t writes = Fpga().WriteCyclesGet();
  *Reg16(simfpga::kRegOverrideMask) = 0x000F;  // each socket's low nibble from its override
  // The upper nibble is shared and the lower one comes from the override: 0xA5 arrives as A1, A2,
  // A3 and A4 on sockets 0 to 3.
  for (uint8_t b : sent) *Gang() = b;
  *Reg16(simfpga::kRegOverrideMask) = 0;
  EXPECT_EQ(Fpga().WriteCyclesGet() - writes, 4u * 3);
  // Tracing began after the command and address cycles, which leaves the three data bytes.
  for (int s : {1, 3}) EXPECT_EQ(m_world.Device(s)->TraceGet().size(), 3u) << s;
  // Sent with the override mask back at 0, so that all sockets get the same confirm byte. The time
  // that follows covers the program, which must be over before the page is read.
  Command(0x10);
  vclock::AdvanceNs(2000000);

  for (int s : {1, 3}) m_world.Device(s)->TraceDisable();
  for (int s : {0, 2}) m_world.Device(s)->TraceEnable(64);
  // A page read from the same place: command, five address cycles and confirm, then time for the
  // devices to fetch the page.
  Command(0x00);
  for (int i = 0; i < 5; ++i) Address(0x00);
  Command(0x30);
  vclock::AdvanceNs(2000000);
  *Compare() = static_cast<uint16_t>((sent[0] & 0xF0) | (override[2] & 0x0F));  // socket 2's first byte
  const uint64_t reads = Fpga().ReadCyclesGet();
  for (int i = 0; i < 3; ++i) {
    // Read once per turn and kept, since another gang read would move all four devices to the next
    // byte.
    const uint16_t mismatch = *Gang();
    for (int s = 0; s < 4; ++s) {
      const uint8_t expected = static_cast<uint8_t>((sent[i] & 0xF0) | (override[s] & 0x0F));
      EXPECT_EQ(*Reg16(simfpga::kRegData0 + s), expected) << "byte " << i << ", socket " << s;
      // Checks the stored page as well, so that a wrong write and a wrong read cannot cancel out.
      EXPECT_EQ(m_world.Device(s)->PageGet(0, 0)[i], expected) << "byte " << i << ", socket " << s;
    }
    // The compare value suits the first byte alone. It is 0xA3, so sockets 0, 1 and 3 with A1, A2
    // and A4 differ: binary 1011, or 0x0B.
    if (i == 0) {
      EXPECT_EQ(mismatch, 0x0B);
    }
  }
  EXPECT_EQ(Fpga().ReadCyclesGet() - reads, 4u * 3);
}

}  // namespace
