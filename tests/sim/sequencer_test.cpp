// The FPGA model's page sequencer, buffer memories and image stream, driven
// through the bus as the hardware's registers describe them, in front of
// four NAND devices.
#include "sim/fpga/PageSequencer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/bus.h"
#include "platform/clock.h"
#include "sim/SimWorld.h"
#include "sim/board/AddressMap.h"
#include "sim/fpga/FpgaRegisters.h"
#include "sim/nand/NandFaults.h"
#include "tests/support/NandFaultMake.h"
#include "tests/support/SimWorldFixture.h"

namespace {

using simnand::NandFaults;
using simnand::NandViolation;
using sim::SimHost;

constexpr uint32_t kBase = simmap::kFpgaBase;
constexpr uint32_t kPage = 2112;
constexpr uint32_t kCtrl = 0x80, kParam = 0x84, kXfer = 0x88, kCompare = 0x8C, kSwitch0 = 0x90, kBitErr = 0xA4,
                   kBusyWait = 0xAC, kSbOffset = 0xB0;
// Five address cycles, a confirm after a read's address, 8-bit bus.
constexpr uint32_t kParams = 0x315;

Reg32Ptr Eng(uint32_t off) { return Reg32Ptr(kBase + off); }
Reg32Ptr Mem(uint32_t off) { return Reg32Ptr(kBase + off); }

std::vector<uint8_t> Pattern(uint32_t seed) {
  std::vector<uint8_t> v(kPage);
  for (uint32_t i = 0; i < kPage; ++i) v[i] = static_cast<uint8_t>((i * 7 + seed * 31 + (i >> 7)) & 0xFF);
  return v;
}

sim::SimWorldConfig OnBuild(const sim::FpgaBuild& b) { return sim::SimWorldConfig().Build(b); }

// A powered world on a sequencer build, every device reset, CE low, the
// engine parameterised for this device and owning the bus.
struct SequencerTest : SimWorldFixture {
  explicit SequencerTest(const sim::SimWorldConfig& config = OnBuild(sim::FpgaBuild::Accelerated()))
      : SimWorldFixture(config) {
    SimHost& h = Host();
    h.Supply1Set(180, 0);
    h.Supply3Set(175, 1);
    h.PinLevelSet(static_cast<PIN_NAME_E>(SimHost::kCePin), PIN_LOW, 0, 0);
    *Reg32Ptr(simmap::FpgaRegAddr(simfpga::kRegControl)) = 0x20000000;  // CLE
    *Reg16Ptr(simmap::kGangDataPort) = 0xFF;
    *Reg32Ptr(simmap::FpgaRegAddr(simfpga::kRegControl)) = 0;
    vclock::AdvanceNs(2000000);
    *Eng(kParam) = kParams;
    Own(true);
  }

  void Own(bool on) {
    for (uint32_t i = 0; i < 3; ++i) *Eng(kSwitch0 + 4 * i) = on ? 0xFF : 0;
  }
  // Slot 0 or 1: socket s gets page + s of block `block` when spread.
  void Slot(bool second, uint32_t block, uint32_t page, bool spread = false) {
    uint32_t words[5] = {0, 0, 0, 0, 0};
    for (int s = 0; s < 4; ++s) {
      const uint32_t row = block << 6 | (page + (spread ? s : 0));
      words[2] |= (row & 0xFF) << (8 * s);
      words[3] |= ((row >> 8) & 0xFF) << (8 * s);
      words[4] |= ((row >> 16) & 0xFF) << (8 * s);
    }
    for (int k = 0; k < 5; ++k) Mem(0x12000 + (second ? 0x20 : 0))[k] = words[k];
  }
  void Load(uint32_t offset, const std::vector<uint8_t>& data) {
    for (uint32_t i = 0; i < data.size(); i += 4) {
      uint32_t w = 0;
      for (uint32_t k = 0; k < 4; ++k) w = w << 8 | (i + k < data.size() ? data[i + k] : 0xFF);
      *Mem(offset + i) = w;
    }
  }
  // Starts an operation and polls the control register until its status
  // byte clears, at most `reads` times; the last control value.
  uint32_t Run(uint32_t start, uint32_t xfer, uint32_t reads = 200000) {
    *Eng(kXfer) = xfer;
    *Eng(kCtrl) |= start;
    uint32_t c = 0;
    for (uint32_t i = 0; i < reads; ++i)
      if (!((c = *Eng(kCtrl)) & 0xFF)) break;
    return c;
  }
  void Reset() {
    *Eng(kCtrl) |= 0x10000;
    *Eng(kCtrl) &= ~0x10000u;
  }
};

// Where page buffer 0 and 1 sit for the processor, and how the transfer
// register and the offset register name them.
struct BufferRow {
  const char* what;
  sim::FpgaBuild build;
  uint32_t buf0;
  uint32_t buf1;
  uint32_t sbOffset1;  // offset register for buffer 1 (super-boost)
};

const BufferRow kBufferRows[] = {
    {"accelerated revision 5", sim::FpgaBuild::Accelerated(0xF116, 5), 0x10000, 0x14000, 0},
    {"accelerated revision 3: buffer 1 in buffer 0's memory", sim::FpgaBuild::Accelerated(0xF110, 3), 0x10000,
     0x11000, 0},
    {"super-boost", sim::FpgaBuild::SuperBoost(), 0x18000, 0x1A400, 0x2400},
};

class SequencerBufferTest : public SequencerTest, public ::testing::WithParamInterface<BufferRow> {
 public:
  SequencerBufferTest() : SequencerTest(OnBuild(GetParam().build)) {}
};

// Each socket gets its own page from the slot, both buffers and slots work,
// and a compare of the programmed pages finds nothing.
TEST_P(SequencerBufferTest, AProgramFromEitherBufferReachesEverySocketAndComparesClean) {
  const BufferRow& r = GetParam();
  const std::vector<uint8_t> a = Pattern(1), b = Pattern(2);
  Load(r.buf0, a);
  Load(r.buf1, b);
  Slot(false, 5, 0, true);
  Slot(true, 6, 8, true);
  *Eng(kSbOffset) = 0;
  EXPECT_EQ(Run(0x100, kPage), 0u);
  *Eng(kSbOffset) = r.sbOffset1;
  EXPECT_EQ(Run(0x100, kPage | 0x20000000 | 0x40000000), 0u);
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(Device(s).PageGet(5, s), a) << s;
    EXPECT_EQ(Device(s).PageGet(6, 8 + s), b) << s;
    EXPECT_EQ(Device(s).ProgramCountGet(5, s), 1u);
  }
  *Eng(kSbOffset) = 0;
  EXPECT_EQ(Run(0x200, kPage), 0u);
  EXPECT_EQ(*Eng(kCompare), 0u);
  *Eng(kSbOffset) = r.sbOffset1;
  EXPECT_EQ(Run(0x200, kPage | 0x20000000), 0u);
  EXPECT_EQ(*Eng(kCompare), 0u);
  EXPECT_EQ(*Eng(kBitErr), 0u);
  // Other data in buffer 0 differs on every socket.
  Load(r.buf0, b);
  *Eng(kSbOffset) = 0;
  EXPECT_EQ(Run(0x200, kPage), 0u);
  EXPECT_EQ(*Eng(kCompare), 0xFu);
}

INSTANTIATE_TEST_SUITE_P(Builds, SequencerBufferTest, ::testing::ValuesIn(kBufferRows));

TEST_F(SequencerTest, AProgramTakesTheDevicesBusyTimeAndShowsBusyMeanwhile) {
  Load(0x10000, Pattern(3));
  Slot(false, 1, 0);
  *Eng(kXfer) = kPage;
  const uint64_t t0 = vclock::NowNs();
  *Eng(kCtrl) |= 0x100;
  EXPECT_EQ(*Eng(kCtrl) & 0xFF, 1u);
  EXPECT_EQ(*Eng(kCtrl) & 0x700, 0u);  // the start bits are strobes
  uint32_t reads = 0;
  while (*Eng(kCtrl) & 0xFF) ASSERT_LT(++reads, 100000u);
  const uint64_t took = vclock::NowNs() - t0;
  EXPECT_GE(took, 200000u);  // the program itself
  EXPECT_LT(took, 400000u);  // plus the transfer of 2120 cycles
}

// Compare results: which sockets differed, how many bits, and where.
TEST_F(SequencerTest, ACompareCountsTheDifferingBitsOfEachSocketAndRecordsWhere) {
  Load(0x10000, Pattern(4));
  Slot(false, 2, 3);
  ASSERT_EQ(Run(0x100, kPage), 0u);
  Device(1).FaultsGet().Add(BitFlipFault(2, 3, 9, 0x03));
  Device(1).FaultsGet().Add(BitFlipFault(2, 3, 2100, 0x80));
  Device(3).FaultsGet().Add(BitFlipFault(2, 3, 0, 0xFF));
  ASSERT_EQ(Run(0x200, kPage), 0u);
  EXPECT_EQ(*Eng(kCompare), 0xAu);
  EXPECT_EQ(*Eng(kBitErr), 0x08000300u);  // socket 1: 3 bits, socket 3: 8 bits
  EXPECT_EQ(*Mem(0x16000), 0x00008000u);  // word 0: 8 bits of socket 3
  EXPECT_EQ(*Mem(0x16004), 0x00090020u);  // word 9: 2 bits of socket 1
  EXPECT_EQ(*Mem(0x16008), 0x08340010u);  // word 2100: 1 bit of socket 1
  EXPECT_EQ(*Mem(0x1600C), 0u);
  // The reset pulse leaves the results; the next transfer set-up clears them.
  Reset();
  EXPECT_EQ(*Eng(kCompare), 0xAu);
  *Eng(kXfer) = kPage;
  EXPECT_EQ(*Eng(kCompare), 0u);
  EXPECT_EQ(*Eng(kBitErr), 0u);
  EXPECT_EQ(*Mem(0x16000), 0u);
  // Bits under the gang compare mask are not compared.
  *Reg16Ptr(simmap::kGangCompareMask) = 0x00FF;
  ASSERT_EQ(Run(0x200, kPage), 0u);
  EXPECT_EQ(*Eng(kCompare), 0u);
  *Reg16Ptr(simmap::kGangCompareMask) = 0x0001;
  ASSERT_EQ(Run(0x200, kPage), 0u);
  EXPECT_EQ(*Eng(kCompare), 0xAu);
  EXPECT_EQ(*Eng(kBitErr), 0x07000200u);
}

struct CountingSequencerTest : SequencerTest {
  CountingSequencerTest() : SequencerTest(OnBuild(sim::FpgaBuild::Accelerated(0xF110, 5))) {}
};

TEST_F(CountingSequencerTest, WithoutRecordsTheCountsAreFourBitsASocketAndThereIsNoRecordMemory) {
  Load(0x10000, Pattern(5));
  Slot(false, 2, 3);
  ASSERT_EQ(Run(0x100, kPage), 0u);
  for (uint32_t byte : {0u, 1u, 2u}) Device(2).FaultsGet().Add(BitFlipFault(2, 3, byte, 0xFF));
  Device(0).FaultsGet().Add(BitFlipFault(2, 3, 7, 0x01));
  ASSERT_EQ(Run(0x200, kPage), 0u);
  EXPECT_EQ(*Eng(kCompare), 0x5u);
  EXPECT_EQ(*Eng(kBitErr), 0x0F01u);  // 24 bits saturate at 15
  EXPECT_THROW(static_cast<uint32_t>(*Mem(0x16000)), bus::BusFault);
}

// Sockets that fail a page get their flag; the others do not.
TEST_F(SequencerTest, ASocketThatTimesOutFailsOrDiffersOnReadBackGetsItsFlag) {
  struct Row {
    const char* what;
    int socket;
    NandFaults::Fault fault;
    bool interleaved;
    uint32_t page;  // of block 9
    uint32_t flags;
    uint32_t compare;
  };
  NandFaults::Fault busy;
  busy.eKind = NandFaults::Kind::kStuckBusy;
  busy.eOperation = NandFaults::Operation::kProgram;
  busy.bForever = true;
  NandFaults::Fault fail;
  fail.eKind = NandFaults::Kind::kProgramFail;
  const Row rows[] = {
      {"never ready", 2, busy, false, 0, 0x40, 0},
      {"program fails", 1, fail, false, 1, 0x20, 0},
      {"read back differs", 3, BitFlipFault(9, 2, 77, 0x10), true, 2, 0x80, 0x8},
      {"read back clean", 3, BitFlipFault(9, 63, 77, 0x10), true, 3, 0, 0},
  };
  Load(0x10000, Pattern(6));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Device(r.socket).FaultsGet().Clear();
    Device(r.socket).FaultsGet().Add(r.fault);
    *Eng(kParam) = kParams | (r.interleaved ? 0x20 : 0);
    Slot(false, 9, r.page);
    const uint32_t c = Run(0x100, kPage, 60000);
    EXPECT_EQ(c & 0xFF, r.flags);
    EXPECT_EQ(*Eng(kCompare), r.compare);
    Reset();
    EXPECT_EQ(*Eng(kCtrl) & 0xFF, 0u);
    Device(r.socket).FaultsGet().Clear();
    Own(false);
    Host().Supply1Set(0, 0);  // a power cycle ends the hang
    Host().Supply3Set(0, 1);
    Host().Supply1Set(180, 0);
    Host().Supply3Set(175, 1);
    *Reg32Ptr(simmap::FpgaRegAddr(simfpga::kRegControl)) = 0x20000000;
    *Reg16Ptr(simmap::kGangDataPort) = 0xFF;
    *Reg32Ptr(simmap::FpgaRegAddr(simfpga::kRegControl)) = 0;
    vclock::AdvanceNs(2000000);
    Own(true);
  }
}

TEST_F(SequencerTest, OnlyTheActiveSocketsTakePartAndAStartWhileBusyOrInResetIsIgnored) {
  Load(0x10000, Pattern(7));
  Host().SocketStateSet(SKT_DISABLED, static_cast<uint8_t>(SimHost::HostSocketOf(2)));
  Slot(false, 3, 0);
  *Eng(kXfer) = kPage;
  *Eng(kCtrl) |= 0x100;
  *Eng(kCtrl) |= 0x200;  // ignored: still programming
  for (int i = 0; i < 100000 && (*Eng(kCtrl) & 0xFF); ++i) {
  }
  EXPECT_EQ(Device(0).ProgramCountGet(3, 0), 1u);
  EXPECT_EQ(Device(2).ProgramCountGet(3, 0), 0u);
  EXPECT_EQ(*Eng(kCompare), 0u);
  *Eng(kCtrl) = 0x10000;  // held in reset
  *Eng(kCtrl) = 0x10100;
  EXPECT_EQ(*Eng(kCtrl), 0x10000u);
  *Eng(kCtrl) = 0;
  EXPECT_EQ(Device(0).ProgramCountGet(3, 0), 1u);
}

TEST_F(SequencerTest, ACycleOnTheBusThatTheOtherSideOwnsIsTheDevicesViolation) {
  Load(0x10000, Pattern(8));
  Slot(false, 4, 0);
  m_guard.Expect(NandViolation::Kind::kEngineBus);
  *Reg16Ptr(simmap::kGangDataPort) = 0x70;  // the processor while the engine owns the bus
  m_guard.Verify();
  Own(false);
  m_guard.Expect(NandViolation::Kind::kEngineBus);
  Run(0x100, kPage);  // the engine without the bus
  m_guard.Verify();
  EXPECT_EQ(Device(0).ProgramCountGet(4, 0), 0u);
}

// Cycles the devices refuse are recorded as the bus carried them: each cycle
// on socket 0 to 3 before the next, the page's data cycles too.
TEST_F(SequencerTest, CyclesTheDevicesRefuseAreRecordedInBusOrder) {
  Load(0x10000, Pattern(8));
  Slot(false, 4, 0);
  Own(false);
  m_guard.Expect(NandViolation::Kind::kEngineBus);
  Run(0x100, kPage);
  const simnand::NandViolationLog& seen = m_guard.Seen();
  // 80, the address, the data, 10, then 70 and the status read.
  ASSERT_EQ(seen.size(), 4u * (1 + 5 + kPage + 1 + 2));
  for (size_t i = 0; i < seen.size(); ++i) {
    ASSERT_EQ(seen[i].sDevice, seen[i % 4].sDevice) << i;
    ASSERT_EQ(seen[i].qwCycle - seen[i % 4].qwCycle, i / 4) << i;
  }
  EXPECT_NE(seen[0].sDevice, seen[1].sDevice);
}

// A page whose bus time the processor spends elsewhere is done when the
// FPGA is next touched, before that access.
TEST_F(SequencerTest, WorkDueWhileTheProcessorIsAwayIsDoneAtItsNextAccess) {
  Load(0x10000, Pattern(9));
  Slot(false, 4, 1);
  *Eng(kXfer) = kPage;
  *Eng(kCtrl) |= 0x100;
  vclock::AdvanceNs(1000000);
  EXPECT_EQ(*Eng(kCtrl) & 0xFF, 1u);  // the transfer went out at this access
  vclock::AdvanceNs(1000000);
  EXPECT_EQ(*Eng(kCtrl) & 0xFF, 0u);
  EXPECT_EQ(Device(0).PageGet(4, 1), Pattern(9));
}

TEST_F(SequencerTest, TheBusyPollDelayComesBeforeTheFirstReadyPoll) {
  Load(0x10000, Pattern(10));
  struct Row {
    uint32_t clocks;
    uint64_t atLeastNs;
  };
  uint32_t page = 10;
  for (Row r : {Row{0, 200000}, Row{48 * 1000, 1000000}}) {
    *Eng(kBusyWait) = r.clocks;
    Slot(false, 4, page++);
    const uint64_t t0 = vclock::NowNs();
    ASSERT_EQ(Run(0x100, kPage), 0u);
    EXPECT_GE(vclock::NowNs() - t0, r.atLeastNs) << r.clocks;
  }
}

TEST_F(SequencerTest, TheSecondCompareModeReadsWhatTheDevicesPutOutWithoutACommand) {
  const std::vector<uint8_t> data = Pattern(11);
  Load(0x10000, data);
  Slot(false, 7, 0);
  ASSERT_EQ(Run(0x100, kPage), 0u);
  // The processor starts the page read; the engine compares from column 0.
  Own(false);
  Reg32Ptr ctrl(simmap::FpgaRegAddr(simfpga::kRegControl));
  auto cycle = [&](uint32_t line, uint16_t v) {
    *ctrl = line;
    *Reg16Ptr(simmap::kGangDataPort) = v;
    *ctrl = 0;
  };
  cycle(0x20000000, 0x00);
  for (uint16_t a : {0x00, 0x00, 0xC0, 0x01, 0x00}) cycle(0x10000000, a);  // block 7, page 0
  cycle(0x20000000, 0x30);
  vclock::AdvanceNs(100000);
  Own(true);
  EXPECT_EQ(Run(0x400, kPage), 0u);
  EXPECT_EQ(*Eng(kCompare), 0u);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(Device(s).ProgramCountGet(7, 0), 1u);
}

// --- faults --------------------------------------------------------------

TEST_F(SequencerTest, InjectedFaultsHoldRegisterAndMemoryBitsAndHangTheEngine) {
  sim::FpgaFaults f;
  f.Stuck(simmap::kGangCompareReg, 0x0100, 0x0100)
      .Stuck(kBase + 0x10005, 0x80, 0x00)
      .Stuck(kBase + 0x12004, 0x01, 0x01)
      .EngineHangs();
  Fpga().FaultsSet(f);
  *Reg16Ptr(simmap::kGangCompareReg) = 0x0000;
  EXPECT_EQ(*Reg16Ptr(simmap::kGangCompareReg), 0x0100);
  *Mem(0x10004) = 0xFFFFFFFF;
  EXPECT_EQ(*Mem(0x10004), 0xFF7FFFFFu);
  EXPECT_EQ(*Reg16Ptr(kBase + 0x10004), 0xFF7F);
  *Mem(0x12004) = 0;
  EXPECT_EQ(*Mem(0x12004), 0x01000000u);
  Slot(false, 1, 1);
  EXPECT_EQ(Run(0x100, kPage, 1000) & 0xFF, 1u);  // still busy
  Reset();
  EXPECT_EQ(*Eng(kCtrl) & 0xFF, 0u);
  EXPECT_EQ(Device(0).ProgramCountGet(1, 1), 0u);
  // The engine sends what the stuck cell holds.
  Fpga().FaultsSet(sim::FpgaFaults().Stuck(kBase + 0x10005, 0x80, 0x00));
  std::vector<uint8_t> data(kPage, 0xFF);
  Load(0x10000, data);
  Slot(false, 1, 2);
  ASSERT_EQ(Run(0x100, kPage), 0u);
  data[5] = 0x7F;
  EXPECT_EQ(Device(0).PageGet(1, 2), data);
}

// Stuck bits hold on the accesses that take the FPGA's shortest roads too:
// gang-port reads, the control register's polls and buffer memory.
TEST_F(SequencerTest, StuckBitsHoldOnTheMostUsedPortsAndRegisters) {
  Fpga().FaultsSet(sim::FpgaFaults()
                       .Stuck(simmap::kGangDataPort, 0x0004, 0x0004)
                       .Stuck(kBase + kCtrl, 0x80000000u, 0x80000000u)
                       .Stuck(kBase + 0x14002, 0x01, 0x01));
  Own(false);
  *Reg16Ptr(simmap::kGangCompareMask) = 0xFFFF;  // nothing compared: no socket differs
  EXPECT_EQ(*Reg16Ptr(simmap::kGangDataPort), 0x0004);
  EXPECT_EQ(*Eng(kCtrl), 0x80000000u);
  *Mem(0x14000) = 0;
  EXPECT_EQ(*Mem(0x14000), 0x00000100u);
}

// --- memory map ----------------------------------------------------------

TEST(SequencerMemoryMap, EachBuildDecodesItsOwnMemories) {
  struct Row {
    const char* what;
    sim::FpgaBuild build;
    uint32_t addr;
    bus::Width width;
    bool write;
    bool ok;
  };
  const uint32_t cpu = simmap::kSbCpuWindow;
  const Row rows[] = {
      {"buffer 0", sim::FpgaBuild::Accelerated(), kBase + 0x11FFC, bus::Width::W32, true, true},
      {"buffer 0 as 16 bits", sim::FpgaBuild::Accelerated(), kBase + 0x11FFE, bus::Width::W16, true, true},
      {"between buffer 0 and the slots", sim::FpgaBuild::Accelerated(), kBase + 0x12040, bus::Width::W32, false,
       false},
      {"slots as 16 bits", sim::FpgaBuild::Accelerated(), kBase + 0x12000, bus::Width::W16, true, false},
      {"buffer 1 from revision 4", sim::FpgaBuild::Accelerated(0xF116, 4), kBase + 0x15FFC, bus::Width::W32, true,
       true},
      {"no buffer 1 memory below revision 4", sim::FpgaBuild::Accelerated(0xF116, 3), kBase + 0x14000,
       bus::Width::W32, true, false},
      {"records read", sim::FpgaBuild::Accelerated(), kBase + 0x163F8, bus::Width::W32, false, true},
      {"records written", sim::FpgaBuild::Accelerated(), kBase + 0x16000, bus::Width::W32, true, false},
      {"past the records", sim::FpgaBuild::Accelerated(), kBase + 0x163FC, bus::Width::W32, false, false},
      {"compare result written", sim::FpgaBuild::Accelerated(), kBase + 0x8C, bus::Width::W32, true, false},
      {"bit-error count written", sim::FpgaBuild::Accelerated(), kBase + 0xA4, bus::Width::W32, true, false},
      {"no super-boost buffer on accelerated builds", sim::FpgaBuild::Accelerated(), kBase + 0x18000,
       bus::Width::W32, true, false},
      {"no super-boost window on accelerated builds", sim::FpgaBuild::Accelerated(), cpu, bus::Width::W32, false,
       false},
      {"stream control on accelerated builds", sim::FpgaBuild::Accelerated(), simmap::kMsCtrlReg, bus::Width::W32,
       true, true},
      {"stream control as 16 bits", sim::FpgaBuild::Accelerated(), simmap::kMsCtrlReg, bus::Width::W16, true,
       false},
      {"super-boost buffer end", sim::FpgaBuild::SuperBoost(), kBase + 0x1C7FC, bus::Width::W32, true, true},
      {"past the super-boost buffer", sim::FpgaBuild::SuperBoost(), kBase + 0x1C800, bus::Width::W32, true, false},
      {"no page buffer 0 on super-boost builds", sim::FpgaBuild::SuperBoost(), kBase + 0x10000, bus::Width::W32,
       true, false},
      {"slots on super-boost builds", sim::FpgaBuild::SuperBoost(), kBase + 0x12024, bus::Width::W32, true, true},
      {"super-boost window read", sim::FpgaBuild::SuperBoost(), cpu + 0x47FC, bus::Width::W32, false, true},
      {"super-boost window written", sim::FpgaBuild::SuperBoost(), cpu, bus::Width::W32, true, false},
      {"past the super-boost window", sim::FpgaBuild::SuperBoost(), cpu + 0x4800, bus::Width::W32, false, false},
      {"stream area elsewhere", sim::FpgaBuild::SuperBoost(), simmap::kStreamAreaBase, bus::Width::W32, false,
       false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    sim::SimWorld w(OnBuild(r.build));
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
}

TEST(SequencerMemoryMap, TheSuperBoostWindowShowsTheBufferTheEngineUses) {
  sim::SimWorld w(OnBuild(sim::FpgaBuild::SuperBoost()));
  *Mem(0x18000 + 0x2400) = 0xA1B2C3D4;
  *Mem(0x18000 + 0x47FC) = 0x01020304;
  EXPECT_EQ(*Reg32Ptr(simmap::kSbCpuWindow + 0x2400), 0xA1B2C3D4u);
  EXPECT_EQ(*Reg16Ptr(simmap::kSbCpuWindow + 0x47FE), 0x0304);
  EXPECT_EQ(w.Fpga().Memory().ByteGet(sim::FpgaMemory::Region::kSuperBoost, 0x2401), 0xB2);
}

// The engine takes a page's bytes in one pass: the same bytes as one at a
// time, wrapping at the memory's end, with stuck bits, from a memory never
// written and from the address slots.
TEST(SequencerMemoryMap, ARunOfBytesIsWhatTheBytesOneByOneAre) {
  using R = sim::FpgaMemory::Region;
  struct Row {
    const char* what;
    R region;
    uint32_t offset;
    uint32_t step;
    uint32_t n;
    bool written;
    bool stuck;
  };
  const Row rows[] = {
      {"a page from buffer 0", R::kPageBuf0, 0, 1, 2112, true, false},
      {"across the super-boost buffer's end", R::kSuperBoost, 0x4800 - 100, 1, 2112, true, false},
      {"an offset past the end", R::kSuperBoost, 0x4800 + 7, 1, 300, true, false},
      {"every second byte, wrapping", R::kSuperBoost, 0x4800 - 51, 2, 1056, true, false},
      {"with stuck bits", R::kPageBuf1, 10, 1, 100, true, true},
      {"never written", R::kPageBuf1, 0, 1, 64, false, false},
      {"the address slots", R::kSlots, 2, 1, 70, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    sim::FpgaMemory m;
    if (r.written)
      for (uint32_t off = 0; off < sim::FpgaMemory::RegionBytes(r.region); off += 4)
        m.Write(r.region, off, bus::Width::W32, off * 0x01010101u + 0x00030507u);
    if (r.stuck) m.StuckSet(r.region, 12, 0x81, 0x80);
    std::vector<uint8_t> run(r.n), one(r.n);
    m.BytesGet(r.region, r.offset, r.step, r.n, run.data());
    for (uint32_t i = 0; i < r.n; ++i) one[i] = m.ByteGet(r.region, r.offset + i * r.step);
    EXPECT_EQ(run, one);
  }
}

// --- image stream ----------------------------------------------------------

struct StreamTest : SequencerTest {
  StreamTest() : SequencerTest(OnBuild(sim::FpgaBuild::SuperBoost()).Image(sim::SimImage::Pattern(2))) {}

  Reg32Ptr Ctrl() { return Reg32Ptr(simmap::kMsCtrlReg); }
  Reg32Ptr Pos() { return Reg32Ptr(kBase + 0x250); }
  uint32_t WaitIdle() {
    uint32_t c = 0;
    for (int i = 0; i < 100000; ++i)
      if (!((c = *Ctrl()) & 0x400)) break;
    return c;
  }
  uint8_t SbByte(uint32_t off) { return Fpga().Memory().ByteGet(sim::FpgaMemory::Region::kSuperBoost, off); }
  const uint8_t* Image() { return Host().Image().MainData(); }
};

TEST_F(StreamTest, LoadsLandAtTheWritePositionAndWrapInWrapMode) {
  sim::ImageStream& st = Fpga().Stream();
  st.ReadPositionSet(1000);
  *Pos() = 0x4400 * 2;
  EXPECT_EQ(*Pos(), 0x8800u);
  const uint64_t t0 = vclock::NowNs();
  *Ctrl() = 0x800000 | (3u << 24) | 0x20000;  // wrap, 4 units, start
  EXPECT_EQ(*Ctrl() & 0x20400, 0x400u);  // busy; the start bit reads 0
  const uint32_t c = WaitIdle();
  EXPECT_EQ(c & 0x3C00, 0u);
  EXPECT_GE(vclock::NowNs() - t0, 4 * sim::ImageStream::kUnitNs);
  EXPECT_EQ(st.ReadPositionGet(), 1000u + 2048);
  EXPECT_EQ(*Pos(), 0x400u * 2);
  for (uint32_t i : {0u, 0x3FFu}) EXPECT_EQ(SbByte(0x4400 + i), Image()[1000 + i]) << i;
  for (uint32_t i : {0u, 0x3FFu}) EXPECT_EQ(SbByte(i), Image()[1000 + 0x400 + i]) << i;
  // Units go on from where the last load ended.
  *Ctrl() = 0x800000 | 0x20000;
  WaitIdle();
  EXPECT_EQ(SbByte(0x400), Image()[1000 + 2048]);
  EXPECT_EQ(st.LoadsGet(), 2u);
}

TEST_F(StreamTest, WithoutWrapModeALoadGoesToAHalfAndStopsAtTheEnd) {
  sim::ImageStream& st = Fpga().Stream();
  struct Row {
    const char* what;
    uint32_t ctrl;
    uint32_t dest;
    uint32_t errors;
    uint32_t written;
  };
  const Row rows[] = {
      {"half 0", (15u << 24) | 0x20000, 0, 0, 0x2000},
      {"half 1", 0x4000 | (15u << 24) | 0x20000, 0x2000, 0, 0x2000},
      {"past the end", 0x4000 | (63u << 24) | 0x20000, 0x2000, 0x1000, 0x2800},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    st.ReadPositionSet(512);
    *Ctrl() = r.ctrl;
    const uint32_t c = WaitIdle();
    EXPECT_EQ(c & 0x3800, r.errors);
    EXPECT_EQ(c & 0x4000, r.ctrl & 0x4000);
    EXPECT_EQ(SbByte(r.dest), Image()[512]);
    EXPECT_EQ(SbByte(r.dest + r.written - 1), Image()[512 + r.written - 1]);
    EXPECT_EQ(st.ReadPositionGet(), 512u + r.written);
  }
}

TEST_F(StreamTest, MisuseSetsTheErrorFlagsUntilTheNextLoad) {
  sim::ImageStream& st = Fpga().Stream();
  st.ReadPositionSet(0);
  *Ctrl() = 0x800000 | 0x20000;
  *Pos() = 0;                   // moved while loading
  *Ctrl() = 0x800000 | 0x20000;  // started while loading
  uint32_t c = WaitIdle();
  EXPECT_EQ(c & 0x3800, 0x2000u);
  // A stream past the device's end (the image buffer spans the device).
  st.ReadPositionSet(sim::SimImage::kDeviceBytes - 256);
  *Ctrl() = 0x800000 | 0x20000;
  c = WaitIdle();
  EXPECT_EQ(c & 0x3800, 0x800u);
  st.ReadPositionSet(0);
  *Ctrl() = 0x800000 | 0x20000;
  EXPECT_EQ(WaitIdle() & 0x3800, 0u);
  // The lengths are stored, and the first counts the bytes consumed.
  *Reg32Ptr(simmap::kMsLenReg) = 2112;
  *Reg32Ptr(simmap::kMsLen2Reg) = 2112;
  *Reg32Ptr(simmap::kMsLenReg) = 100;
  EXPECT_EQ(*Reg32Ptr(simmap::kMsLen2Reg), 2112u);
  EXPECT_EQ(st.ConsumedBytesGet(), 2212u);
}

TEST(StreamBuilds, ALoadWithoutASuperBoostBufferFails) {
  sim::SimWorld w(OnBuild(sim::FpgaBuild::Accelerated()).Image(sim::SimImage::Pattern(1)));
  *Reg32Ptr(simmap::kMsCtrlReg) = 0x20000;
  EXPECT_EQ(*Reg32Ptr(simmap::kMsCtrlReg) & 0x3C00, 0x800u);
}

// The engine programs from the super-boost buffer what the stream put there.
TEST_F(StreamTest, TheEngineProgramsWhatTheStreamLoaded) {
  Fpga().Stream().ReadPositionSet(kPage);  // page 1 of block 0
  *Pos() = 0x100 * 2;
  *Ctrl() = 0x800000 | (4u << 24) | 0x20000;  // 5 units
  WaitIdle();
  Slot(false, 3, 0);
  *Eng(kSbOffset) = 0x100;
  ASSERT_EQ(Run(0x100, kPage), 0u);
  const std::vector<uint8_t> expected(Image() + kPage, Image() + 2 * kPage);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(Device(s).PageGet(3, 0), expected) << s;
}

}  // namespace
