// The driver's sequencer, super-boost stream, bit-error and self-test
// operations end to end: through the FPGA model and four NAND devices, as
// the sequencer and super-boost page paths use them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "algorithm/LM_Phapi.h"
#include "algorithm/NANDHardwareAPI.h"
#include "platform/clock.h"
#include "platform/ose.h"
#include "sim/SimWorld.h"
#include "sim/board/AddressMap.h"
#include "sim/fpga/FpgaFaults.h"
#include "sim/nand/NandFaults.h"
#include "tests/support/NandFaultMake.h"
#include "tests/support/NandViolationGuard.h"

namespace {

using DEV_OP_E = AlgorithmTypes::DEV_OP_E;
using simnand::NandFaults;

constexpr uint32_t kPage = 2112;
constexpr uint32_t kPages = 64;
constexpr uint32_t kBlockBytes = kPage * kPages;
constexpr uint32_t kBase = simmap::kFpgaBase;

// This device as the algorithm parameterises the engine: 2112-byte pages,
// five address cycles, 8-bit bus, read with confirm.
NAND_API_PARMS DeviceParms() { return NAND_API_PARMS{kPage, 5, 8, 2, 1, 0}; }

// The address words of (block, page) for the sequencer's slot: cycle k of
// socket s in byte s of word k.
void SlotAddress(uint32_t block, uint32_t page, uint32_t addr[5]) {
  const uint32_t row = block << 6 | page;
  const uint32_t bytes[5] = {0, 0, row & 0xFF, (row >> 8) & 0xFF, (row >> 16) & 0xFF};
  for (int k = 0; k < 5; ++k) addr[k] = bytes[k] * 0x01010101u;
}

// A four-socket world on a sequencer build: the driver initialised (its
// self-tests included), the engine parameterised for this device, pinned,
// supplies on, CE low, every device reset.
struct SeqWorldTest : ::testing::Test {
  explicit SeqWorldTest(const sim::SimWorldConfig& config) : m_world(config) {
    for (int s = 0; s < 4; ++s)
      if (m_world.Device(s)) m_guard.Watch(*m_world.Device(s));
    LM_Phapi::ModuleInit();
    ose::DebugClear();
    Run([&] {
      theLM_Phapi.LMRegisterAPI(&Host());
      ASSERT_EQ(m_hw.Initialize(&Host(), false), 0);
      NAND_API_PARMS p = DeviceParms();
      m_hw.SetFPGADefaults();
      m_hw.SM_InitNandParameters(&p);
      m_hw.InitPins(PIN_NAME_E(8), PIN_NAME_E(10), PIN_NAME_E(187), PIN_NAME_E(188), PIN_NAME_E(189));
      Host().Supply1Set(180, 0);
      Host().Supply3Set(175, 1);
      m_hw.PinSet(PIN_NAME_E(8), PIN_LOW);
      m_hw.CmdWrite(0xFF);
    });
    vclock::AdvanceNs(2000000);
  }

  sim::SimHost& Host() { return m_world.Host(); }
  simnand::NandDevice& Device(int s) { return *m_world.Device(s); }
  void Run(const std::function<void()>& f) {
    ASSERT_TRUE(Host().Run(f)) << Host().LastError()->what();
  }

  static std::vector<uint8_t> Pattern(uint32_t seed) {
    std::vector<uint8_t> v(kPage);
    for (uint32_t i = 0; i < kPage; ++i) v[i] = static_cast<uint8_t>((i * 13 + seed * 101 + (i >> 9)) & 0xFF);
    return v;
  }

  // Runs pages [0, n) of a block through the engine as the sequencer path
  // does: the next page's address and data go to the idle slot and buffer
  // while the previous page runs; `collect` takes each page's result, in
  // order, and `start` starts a page from a buffer.
  using PageData = std::function<std::vector<uint8_t>(uint32_t)>;
  void Pipelined(uint32_t block, uint32_t n, const PageData& data, const std::function<void(bool)>& start,
                 const std::function<void()>& collect) {
    Run([&] {
      m_hw.SM_Clear();
      m_hw.SM_SetSwitchMask(2, 1);
      bool second = false;
      for (uint32_t i = 0; i < n; ++i) {
        uint32_t addr[5];
        SlotAddress(block, i, addr);
        m_hw.SM_SetNandAddr(addr, second);
        const std::vector<uint8_t> d = data(i);
        m_hw.CopyData2BRAM(d.data(), second, kPage);
        if (i) collect();
        start(second);
        second = !second;
      }
      collect();
      m_hw.SM_ResetSwitchMask();
    });
  }
  std::vector<uint8_t> ProgramPipelined(uint32_t block, uint32_t n, const PageData& data) {
    std::vector<uint8_t> results;
    Pipelined(
        block, n, data, [&](bool second) { m_hw.SM_DataWriteBuff8(kPage, second); },
        [&] { results.push_back(m_hw.SM_ProgData_GetResult()); });
    return results;
  }
  // Each compared page's result and what GetBitErrStatus added for it to a
  // fresh per-sector table.
  struct Compared {
    uint8_t result;
    uint32_t bitErr;
    uint8_t perSector[16][4];
  };
  std::vector<Compared> VerifyPipelined(uint32_t block, uint32_t n, const PageData& data) {
    std::vector<Compared> out;
    Pipelined(
        block, n, data, [&](bool second) { m_hw.SM_DataCompareBuff8(kPage, second, true); },
        [&] {
          Compared c{};
          c.result = m_hw.SM_VerData_GetResult();
          c.bitErr = m_hw.GetBitErrStatus(c.perSector, 2048, 64);
          out.push_back(c);
        });
    return out;
  }

  NandViolationGuard m_guard;
  sim::SimWorld m_world;
  NANDHardwareAPI m_hw;
};

struct BuildRow {
  const char* what;
  sim::FpgaBuild build;
};

const BuildRow kBuilds[] = {
    {"accelerated 0xF116 revision 5", sim::FpgaBuild::Accelerated(0xF116, 5)},
    {"accelerated 0xF110 revision 3", sim::FpgaBuild::Accelerated(0xF110, 3)},
    {"super-boost 0xF117", sim::FpgaBuild::SuperBoost(0xF117, 2)},
    {"super-boost 0xF112", sim::FpgaBuild::SuperBoost(0xF112, 2)},
};

class SeqBuildTest : public SeqWorldTest, public ::testing::WithParamInterface<BuildRow> {
 public:
  SeqBuildTest() : SeqWorldTest(sim::SimWorldConfig().Build(GetParam().build)) {}
};

TEST_P(SeqBuildTest, PipelinedPagesFromBothBuffersProgramAndVerifyOnEverySocket) {
  auto data = [](uint32_t i) { return Pattern(i); };
  EXPECT_EQ(ProgramPipelined(4, 6, data), std::vector<uint8_t>(6, 0));
  for (int s = 0; s < 4; ++s)
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(Device(s).PageGet(4, i), Pattern(i)) << s << " page " << i;
  for (const Compared& c : VerifyPipelined(4, 6, data)) {
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.bitErr, 0u);
  }
  // A page compared against other data fails on every socket.
  std::vector<Compared> wrong = VerifyPipelined(4, 2, [](uint32_t i) { return Pattern(i + 1); });
  EXPECT_EQ(wrong[0].result, 0x0F);
  EXPECT_EQ(wrong[1].result, 0x0F);
}

INSTANTIATE_TEST_SUITE_P(Builds, SeqBuildTest, ::testing::ValuesIn(kBuilds));

// Failing sockets of an engine page come back as masks, whatever failed.
TEST(SeqFailures, AFailedPageComesBackAsTheFailingSocketsOrAsTheEngineStuck) {
  NandFaults::Fault busy;
  busy.eKind = NandFaults::Kind::kStuckBusy;
  busy.eOperation = NandFaults::Operation::kProgram;
  busy.bForever = true;
  NandFaults::Fault fail;
  fail.eKind = NandFaults::Kind::kProgramFail;
  fail.lPage = 1;
  struct Row {
    const char* what;
    sim::SimWorldConfig config;
    bool hang;
    std::vector<uint8_t> results;
    const char* line;
  };
  const Row rows[] = {
      {"socket 1 never ready", sim::SimWorldConfig().Build(sim::FpgaBuild::Accelerated()).Fault(1, busy), false,
       {0x22}, "ProgData_GetResult: DUT timeout, mask 0x2\n"},
      {"page 1 fails on socket 3", sim::SimWorldConfig().Build(sim::FpgaBuild::Accelerated()).Fault(3, fail), false,
       {0, 0x88}, "ProgData_GetResult: DUT timeout, mask 0x8\n"},
      {"the engine hangs", sim::SimWorldConfig().Build(sim::FpgaBuild::SuperBoost()), true, {0xFF},
       "ProgData_GetResult: SM timeout\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    struct World : SeqWorldTest {
      explicit World(const sim::SimWorldConfig& c) : SeqWorldTest(c) {}
      void TestBody() override {}
    } w(r.config);
    if (r.hang) w.m_world.Fpga().FaultsSet(sim::FpgaFaults().EngineHangs());
    ose::DebugClear();
    EXPECT_EQ(w.ProgramPipelined(2, static_cast<uint32_t>(r.results.size()), SeqWorldTest::Pattern), r.results);
    EXPECT_NE(ose::DebugText().find(r.line), std::string::npos) << ose::DebugText();
    // The reset pulse left the engine ready for the next page.
    uint32_t ctrl = 0xFF;
    w.Run([&] { ctrl = *w.m_hw.m_SM_CTRL_REG; });
    EXPECT_EQ(ctrl & 0xFF, 0u);
  }
}

// The bit-error records say where the errors are: each sector of the page
// gets its own, as the job's sector structure cuts the page.
struct BitErrorRow {
  const char* what;
  uint32_t structure;
  uint8_t sector[4];  // the sector of bytes 9, 600, 2060 and 2111 by the structure
};

class SeqBitErrorTest : public SeqWorldTest, public ::testing::WithParamInterface<BitErrorRow> {
 public:
  SeqBitErrorTest()
      : SeqWorldTest(sim::SimWorldConfig()
                         .Build(sim::FpgaBuild::Accelerated())
                         .Param("Error bits allowed per sector", 2)
                         .Param("sector structure for error bits", GetParam().structure)
                         .Fault(1, BitFlipFault(6, 0, 9, 0x01))
                         .Fault(1, BitFlipFault(6, 0, 600, 0x03))
                         .Fault(1, BitFlipFault(6, 0, 2060, 0x01))
                         .Fault(3, BitFlipFault(6, 0, 2111, 0xF0))) {}
};

TEST_P(SeqBitErrorTest, TheRecordsChargeEachSectorWithItsErrors) {
  const BitErrorRow& r = GetParam();
  auto data = [](uint32_t) { return Pattern(9); };
  ASSERT_EQ(ProgramPipelined(6, 1, data), std::vector<uint8_t>{0});
  std::vector<Compared> c = VerifyPipelined(6, 1, data);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].result, 0x0A);
  EXPECT_EQ(c[0].bitErr, 0x04000400u);  // socket 1: 4 bits, socket 3: 4 bits
  uint8_t expected[16][4] = {};
  expected[r.sector[0]][1] += 1;
  expected[r.sector[1]][1] += 2;
  expected[r.sector[2]][1] += 1;
  expected[r.sector[3]][3] += 4;
  for (int k = 0; k < 16; ++k)
    for (int s = 0; s < 4; ++s) EXPECT_EQ(c[0].perSector[k][s], expected[k][s]) << "sector " << k << " socket " << s;
}

// Structure 2 and 3 cut the 2112 bytes into four sectors of 528.
const BitErrorRow kBitErrorRows[] = {
    {"528-byte sectors", 0, {0, 1, 3, 3}},
    {"512 main bytes and 16 spare bytes a sector", 1, {0, 1, 0, 3}},
    {"sectors of the page size over the main sectors", 2, {0, 1, 3, 3}},
    {"512 main bytes and the spare share a sector", 3, {0, 1, 0, 3}},
};

INSTANTIATE_TEST_SUITE_P(Structures, SeqBitErrorTest, ::testing::ValuesIn(kBitErrorRows));

// --- the stream --------------------------------------------------------------

// A super-boost world with an image of three blocks, its windows streamed.
struct SeqStreamTest : SeqWorldTest {
  SeqStreamTest() : SeqWorldTest(sim::SimWorldConfig().Build(sim::FpgaBuild::SuperBoost()).Image(sim::SimImage::Pattern(3))) {}

  static void Pos(uint64_t p, uint32_t pos[2]) {
    pos[0] = static_cast<uint32_t>(p >> 32);
    pos[1] = static_cast<uint32_t>(p);
  }

  // One pass over `block` as the super-boost path makes it: the stream
  // positioned at the block (a seek only when the host's stream is not
  // there), wrap mode on, each page's bytes loaded as far as it needs, the
  // engine working from the stream's bytes in the buffer. The engine's
  // results of the pass's pages, and whether it sought.
  std::vector<uint8_t> Pass(uint32_t block, DEV_OP_E op, bool* sought = nullptr) {
    std::vector<uint8_t> results;
    Run([&] {
      const uint64_t pos = uint64_t{block} * kBlockBytes;
      uint32_t state[2] = {9, 9}, cur[2] = {0, 0}, extra[2] = {0, 0};
      m_hw.SD_MassStorageWaitDone();
      ASSERT_TRUE(Host().MassStorageControl(1, state, cur, extra));
      ASSERT_EQ(state[0], 0u);
      ASSERT_EQ(state[1], 1u);
      const bool seek = (uint64_t{cur[0]} << 32 | cur[1]) != pos;
      if (sought) *sought = seek;
      if (seek) {
        uint32_t p[2];
        Pos(pos, p);
        ASSERT_TRUE(Host().MassStorageControl(3, state, p, extra));
      }
      const uint32_t half = m_hw.SB_MassStorageGetCurrentBRAMBuffer() ? 0x2000 : 0;
      uint32_t loaded = 0x2000 + half, needed = half, offset = half, units = 0;
      m_hw.SD_MassStorageWaitDone();
      m_hw.SB_MassStorageSetAddrWrapMode(1);
      m_hw.SB_MassStorageSetBRAMAddr(loaded);
      auto topUp = [&] {
        if (needed <= loaded) return;
        const uint32_t u = (needed - loaded + 511) / 512;
        m_hw.SD_MassStorageWaitDone();
        m_hw.SD_MassStorageLoad(static_cast<int>(u));
        loaded += u * 512;
        units += u;
      };
      m_hw.SM_Clear();
      m_hw.SM_SetSwitchMask(2, 0);
      needed += kPage;
      topUp();
      bool second = false;
      for (uint32_t p = 0; p < kPages; ++p) {
        uint32_t addr[5];
        SlotAddress(block, p, addr);
        m_hw.SM_SetNandAddr(addr, second);
        if (p) results.push_back(m_hw.SM_VerData_GetResult());
        m_hw.SD_MassStorageWaitDone();
        m_hw.SB_StartOp(op, kPage, offset, true, true, second);
        if (p < kPages - 1) {
          needed += kPage;
          topUp();
        }
        offset += kPage;
        second = !second;
      }
      results.push_back(m_hw.SM_VerData_GetResult());
      EXPECT_EQ(loaded, needed);
      m_hw.SD_MassStorageWaitDone();
      m_hw.SB_MassStorageSetAddrWrapMode(0);
      m_hw.SD_MassStorageSetNumPages(16);
      m_hw.SM_ResetSwitchMask();
      uint32_t done[2];
      Pos(pos + uint64_t{units} * 512, done);
      Host().MassStorageControl(2, state, done, extra);
    });
    return results;
  }
};

TEST_F(SeqStreamTest, StreamedWindowsProgramAndVerifyWithoutTheProcessorTouchingTheData) {
  const std::vector<uint8_t> clean(kPages, 0);
  bool sought = false;
  EXPECT_EQ(Pass(0, AlgorithmTypes::PROGRAM, &sought), clean);
  EXPECT_TRUE(sought);
  // The next window follows on: the host's stream is already there, in the
  // other half of the buffer.
  EXPECT_EQ(Pass(1, AlgorithmTypes::PROGRAM, &sought), clean);
  EXPECT_FALSE(sought);
  const sim::SimImage& img = Host().Image();
  for (int s = 0; s < 4; ++s)
    for (uint32_t b = 0; b < 2; ++b)
      for (uint32_t p : {0u, 1u, 31u, 63u}) {
        const uint8_t* want = img.PageData(b, p);
        EXPECT_EQ(Device(s).PageGet(b, p), std::vector<uint8_t>(want, want + kPage)) << s << " " << b << "/" << p;
      }
  // A verify of the first window again needs a seek back.
  EXPECT_EQ(Pass(0, AlgorithmTypes::VERIFY, &sought), clean);
  EXPECT_TRUE(sought);
  EXPECT_EQ(Pass(1, AlgorithmTypes::VERIFY, &sought), clean);
  EXPECT_FALSE(sought);
  // A flipped bit shows in the result of its page.
  Device(2).FaultsGet().Add(BitFlipFault(1, 40, 5, 0x10));
  std::vector<uint8_t> expected = clean;
  expected[40] = 0x04;
  EXPECT_EQ(Pass(1, AlgorithmTypes::VERIFY), expected);
  EXPECT_EQ(Host().StreamDonesGet().size(), 5u);
}

// --- self-tests ----------------------------------------------------------------

struct SelfTestRow {
  const char* what;
  sim::FpgaBuild build;
  sim::FpgaFaults faults;
  const char* text;  // NULL: the tests pass
};


const SelfTestRow kSelfTestRows[] = {
    {"sound accelerated", sim::FpgaBuild::Accelerated(), {}, nullptr},
    {"sound accelerated revision 3", sim::FpgaBuild::Accelerated(0xF110, 3), {}, nullptr},
    {"sound super-boost", sim::FpgaBuild::SuperBoost(), {}, nullptr},
    {"compare register", sim::FpgaBuild::Accelerated(),
     sim::FpgaFaults().Stuck(simmap::kGangCompareReg, 0x8000, 0), "FPGARegisterTest failed - code 1"},
    {"override register of socket 2", sim::FpgaBuild::Accelerated(), sim::FpgaFaults().Stuck(simmap::FpgaRegAddr(2), 0x1, 1),
     "FPGARegisterTest failed - code 4"},
    {"override mask", sim::FpgaBuild::SuperBoost(), sim::FpgaFaults().Stuck(simmap::FpgaRegAddr(7), 0x0100, 0),
     "FPGARegisterTest failed - code 6"},
    // Override 1 fails in many windows; pin configuration 9 only where the
    // last window of the last pass sets bit 2 of 0xDEAD + 999.
    {"the last failing register wins", sim::FpgaBuild::Accelerated(),
     sim::FpgaFaults().Stuck(simmap::FpgaRegAddr(1), 0x1, 0).Stuck(simmap::FpgaRegAddr(9), 0x4, 0),
     "FPGARegisterTest failed - code 7"},
    {"pin configuration 9 above its eight bits", sim::FpgaBuild::Accelerated(),
     sim::FpgaFaults().Stuck(simmap::FpgaRegAddr(9), 0xFF00, 0), nullptr},
    {"page buffer 0", sim::FpgaBuild::Accelerated(), sim::FpgaFaults().Stuck(kBase + 0x10017, 0x01, 0x01),
     "Reset to solve: BRAM failed - code 1"},
    {"page buffer 1", sim::FpgaBuild::Accelerated(), sim::FpgaFaults().Stuck(kBase + 0x14017, 0x01, 0x01),
     "Reset to solve: BRAM failed - code 2"},
    {"buffer 1 of revision 3 lies in buffer 0's memory", sim::FpgaBuild::Accelerated(0xF110, 3),
     sim::FpgaFaults().Stuck(kBase + 0x11017, 0x01, 0x01), "Reset to solve: BRAM failed - code 1"},
    // Word 0 is 0 in every arithmetic pass: only the copy phase finds it.
    {"page buffer 0 word 0", sim::FpgaBuild::Accelerated(), sim::FpgaFaults().Stuck(kBase + 0x10003, 0x08, 0x00),
     "Reset to solve: BRAM failed - code 50"},
    {"address slots", sim::FpgaBuild::Accelerated(), sim::FpgaFaults().Stuck(kBase + 0x1200C, 0x02, 0x02),
     "Reset to solve: BRAM failed - code 51"},
    {"page buffer 1 word 0", sim::FpgaBuild::Accelerated(), sim::FpgaFaults().Stuck(kBase + 0x14003, 0x08, 0x00),
     "Reset to solve: BRAM failed - code 52"},
    {"super-boost buffer", sim::FpgaBuild::SuperBoost(), sim::FpgaFaults().Stuck(kBase + 0x1C7FF, 0x01, 0x01),
     "Reset to solve: BRAM failed - code 2"},
    {"super-boost buffer word 0", sim::FpgaBuild::SuperBoost(), sim::FpgaFaults().Stuck(kBase + 0x18003, 0x08, 0),
     "Reset to solve: BRAM failed - code 3"},
};

class SelfTest : public ::testing::TestWithParam<SelfTestRow> {};

TEST_P(SelfTest, TheSelfTestsPassOnASoundFpgaAndNameTheFaultyPart) {
  const SelfTestRow& r = GetParam();
  sim::SimWorld w(sim::SimWorldConfig().Build(r.build).FpgaFault(r.faults));
  LM_Phapi::ModuleInit();
  sim::SimHost& h = w.Host();
  ASSERT_TRUE(h.Run([&] { theLM_Phapi.LMRegisterAPI(&h); }));
  // What the register test borrows it gives back.
  const uint16_t before[4] = {0x0011, 0x0022, 0x0033, 0x0044};
  for (int s = 0; s < 4; ++s) *Reg16Ptr(simmap::FpgaRegAddr(static_cast<uint32_t>(s))) = before[s];
  FPGARegisterTestPatternsReset();
  ose::DebugClear();
  NANDHardwareAPI hw;
  int result = -1;
  const bool ran = h.Run([&] { result = hw.Initialize(&h, false); });
  const std::string dbg = ose::DebugText();
  EXPECT_NE(dbg.find("FPGARegisterTest\n"), std::string::npos);
  if (!r.text) {
    ASSERT_TRUE(ran) << h.LastError()->what();
    EXPECT_EQ(result, 0);
    EXPECT_NE(dbg.find("FPGATest_BRAM\n"), std::string::npos);
  } else {
    ASSERT_FALSE(ran);
    EXPECT_EQ(h.LastError()->Code(), 32u);
    EXPECT_EQ(h.LastError()->Text(), r.text);
    EXPECT_EQ(dbg.find("FPGATest_BRAM\n") != std::string::npos,
              std::string(r.text).rfind("Reset to solve", 0) == 0);
  }
  if (r.faults.vStuck.empty()) {
    for (int s = 0; s < 4; ++s) EXPECT_EQ(*Reg16Ptr(simmap::FpgaRegAddr(static_cast<uint32_t>(s))), before[s]) << s;
  }
  // The buffer memory is left cleared and the scratch buffer given back.
  EXPECT_EQ(h.MemLiveCount(), 0u);
  if (ran) {
    sim::FpgaMemory& m = w.Fpga().Memory();
    using R = sim::FpgaMemory::Region;
    const R region = r.build.HasSuperBoost() ? R::kSuperBoost : R::kPageBuf0;
    for (uint32_t off : {0u, 4u, 0x1FFCu}) EXPECT_EQ(m.ByteGet(region, off), 0) << off;
    EXPECT_EQ(m.SlotWordGet(3), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, SelfTest, ::testing::ValuesIn(kSelfTestRows));

}  // namespace
