/*
 * Runs NANDHardwareAPI against simulated boards and judges it by its bus cycles, its register
 * contents, the host calls it makes and the errors it raises. DriverTest puts GangBus between the
 * driver and a plain register file, so a test can script compare mismatches and read back the
 * exact trace. DriverWorldTest instead uses the FPGA model with NAND devices attached and checks
 * the pages that end up stored. In both, the service layer must know the host and the version
 * register must show a usable build before Initialize, and InitPins comes before command, address
 * and data cycles. Most cases are tables whose rows carry their own expected values.
 */
#include "algorithm/NANDHardwareAPI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "algorithm/LM_Phapi.h"
#include "platform/bus.h"
#include "platform/clock.h"
#include "platform/ose.h"
#include "sim/SimWorld.h"
#include "sim/board/AddressMap.h"
#include "sim/fpga/FpgaBuild.h"
#include "sim/nand/NandFaults.h"
#include "tests/support/NandViolationGuard.h"

namespace {

using bus::TraceEntry;
using bus::Width;
using sim::Board;

constexpr uint32_t kBase = simmap::kFpgaBase;
uint32_t Id(uint32_t id) { return simmap::FpgaRegAddr(id); }
const uint32_t kCtrl = Id(4);
const uint32_t kMode = Id(5);
const uint32_t kSockets = Id(6);
const uint32_t kMask = Id(7);
const uint32_t kPinCfg = Id(8);
const uint32_t kPinCfg2 = Id(9);
const uint32_t kVersion = Id(12);
const uint32_t kPinRoute = Id(21);
const uint32_t kNandMode = Id(26);
// Override registers use the socket index itself as register number, 0 to 3, while the read-data
// registers below start at 13, so socket 3 has registers 3 and 16.
uint32_t AddrReg(int s) { return Id(static_cast<uint32_t>(s)); }
uint32_t DataReg(int s) { return Id(13 + static_cast<uint32_t>(s)); }
const uint32_t kGang = simmap::kGangDataPort;
const uint32_t kCmp = simmap::kGangCompareReg;
const uint32_t kSmPin = kBase + 0xA0;
const uint32_t kExtPin = kBase + 0xA8;

// These four build expected trace entries in the order write flag, width, address, value. For
// reads the value is what the bus must have answered, so it has to match too.
TraceEntry W16(uint32_t a, uint32_t v) { return {true, Width::W16, a, v}; }
TraceEntry R16(uint32_t a, uint32_t v) { return {false, Width::W16, a, v}; }
TraceEntry W32(uint32_t a, uint32_t v) { return {true, Width::W32, a, v}; }
TraceEntry R32(uint32_t a, uint32_t v) { return {false, Width::W32, a, v}; }

// One entry per line. It is streamed into assertions, and gtest evaluates that part when the
// assertion fails.
std::string Dump(const std::vector<TraceEntry>& t) {
  std::string s;
  for (const TraceEntry& e : t) s += bus::ToString(e) + "\n";
  return s;
}

// The board with its plain register file, except that a gang read answers as
// the FPGA's compare does: every socket returns the compare register's value
// XOR the flip given for that read (none by default), its read-data register
// takes what it returned, and bit s is set when socket s differed. Reads of
// the read-data registers are counted.
class GangBus : public bus::BusInterface {
 public:
  // Keeps a reference to the board, so the world that owns the board has to outlive this bus.
  explicit GangBus(Board& b) : m_board(b) {}

  uint32_t Read(uint32_t addr, Width w) override {
    // Just 16-bit reads of the gang port are answered here; another width falls through to the
    // board's own register.
    if (addr == kGang && w == Width::W16) return GangRead();
    // Counting comes on top of the normal read: the access still reaches the board below and
    // returns the value GangRead stored.
    for (int s = 0; s < 4; ++s)
      if (addr == DataReg(s)) ++m_dataReads[s];
    return m_board.Read(addr, w);
  }
  // Writes pass through unchanged. That is how the expected value the driver puts in the compare
  // register gets to GangRead, which fetches it from the register file.
  void Write(uint32_t addr, Width w, uint32_t v) override { m_board.Write(addr, w, v); }

  // The key counts gang reads from 0 since m_reads was last zeroed, so within one compare call it
  // equals the element index. Clear both when moving to a new case, or old flips fire on the wrong
  // element.
  std::map<uint32_t, uint16_t> m_flips[4];  // gang read number -> bits flipped
  uint32_t m_reads = 0;
  uint32_t m_dataReads[4] = {0, 0, 0, 0};

 private:
  // Example: with 0x03 in the compare register and a flip of 0x01 for socket 1 alone, read-data
  // register 1 receives 0x02, the other three receive 0x03, and the result is 0x2.
  uint16_t GangRead() {
    sim::FpgaRegisterFile& f = m_board.FpgaRegisters();
    uint16_t expect = f.Reg16(kCmp);
    uint16_t m = 0;
    for (int s = 0; s < 4; ++s) {
      auto it = m_flips[s].find(m_reads);
      uint16_t got = static_cast<uint16_t>(expect ^ (it == m_flips[s].end() ? 0 : it->second));
      // Goes straight into the register file rather than over the bus, so it adds nothing to the
      // trace or to m_dataReads.
      f.Reg16Set(DataReg(s), got);
      if (got != expect) m |= static_cast<uint16_t>(1u << s);
    }
    // Advanced after the lookups, which makes the first read number 0.
    ++m_reads;
    return m;
  }
  Board& m_board;
};

// A standard-build world around one driver: the service layer knows the
// host, as the module's creation leaves it.
struct DriverTest : ::testing::Test {
  // Order matters here: the board must be switched to the plain register file and GangBus
  // installed before the driver exists on the bus, and the version must be set before a test calls
  // Initialize. Version 8 is the lowest build that kVersionRows shows as accepted.
  explicit DriverTest(Board::Type type = Board::Type::kFpgaOnCs3) : m_world(type), m_bus(m_world.BoardGet()) {
    LM_Phapi::ModuleInit();
    m_world.BoardGet().FpgaHandlerSet(nullptr);  // the plain register file
    // The previous bus is kept so that the destructor can put it back; otherwise a dangling
    // GangBus would stay installed for the next test.
    m_old = bus::Install(&m_bus);
    Host().Run([&] { theLM_Phapi.LMRegisterAPI(&Host()); });
    VersionSet(0x0008);
    // Drops what the setup itself recorded, so that tests can compare the complete list of host
    // calls.
    Host().RecordsClear();
    ose::DebugClear();
  }
  // Stops a trace that is still running if an exception left the function given to Traced. This
  // body runs before the members are destroyed, so m_hw is torn down on the bus held in m_old, not
  // on GangBus.
  ~DriverTest() override {
    bus::TraceStop();
    bus::Install(m_old);
  }

  sim::SimHost& Host() { return m_world.Host(); }
  sim::FpgaRegisterFile& Regs() { return m_world.BoardGet().FpgaRegisters(); }
  void VersionSet(uint32_t v) { Regs().Reg32Set(kVersion, v); }

  // Runs f as a host operation; the error it raised, code 0 when none.
  HostError Raised(const std::function<void()>& f) {
    // Run answers true when f finished without a host error. The made-up error with code 0 lets
    // callers check success and failure with the same comparison.
    if (Host().Run(f)) return HostError(0, 0, "", nullptr);
    return *Host().LastError();
  }
  // The ASSERT returns from Init alone; the calling test carries on after a failure. On success
  // the records are emptied, so calls and debug text from initialisation do not appear in later
  // checks.
  void Init(bool legacy = false) {
    HostError e = Raised([&] { EXPECT_EQ(m_hw.Initialize(&Host(), legacy), 0); });
    ASSERT_EQ(e.Code(), 0u) << e.what();
    Host().RecordsClear();
    ose::DebugClear();
  }
  // Returns just the cycles f caused. An ASSERT inside f leaves only the lambda, so the trace is
  // still stopped in that case.
  std::vector<TraceEntry> Traced(const std::function<void()>& f) {
    bus::TraceStart();
    f();
    bus::TraceStop();
    return bus::TraceEntries();
  }

  // Declaration order carries the lifetimes: m_bus refers to the board inside m_world, so the
  // world is built first and destroyed last, and m_hw goes before either of them.
  sim::SimWorld m_world;
  GangBus m_bus;
  bus::BusInterface* m_old;
  NANDHardwareAPI m_hw;
};

// A null text demands that the error carries no text at all, which is stricter than ignoring it.
// The file and line checks tie the error to the driver's own source.
void ExpectRaisedHere(const HostError& e, uint32_t code, const char* text) {
  EXPECT_EQ(e.Code(), code) << e.what();
  if (text) {
    EXPECT_TRUE(e.HasText());
    EXPECT_EQ(e.Text(), text);
  } else {
    EXPECT_FALSE(e.HasText()) << e.Text();
  }
  const std::string file = "NANDHardwareAPI.cpp";
  EXPECT_GE(e.File().size(), file.size());
  // Compares the end of the path, since the build may put directories in front. The name has 19
  // characters, so a 30-character path is compared from position 11. Taking the smaller size keeps
  // the subtraction from wrapping when the path is shorter, which would make substr throw.
  EXPECT_EQ(e.File().substr(e.File().size() - std::min(e.File().size(), file.size())), file);
  EXPECT_GT(e.Line(), 0);
}

// --- lifecycle ----------------------------------------------------------------

TEST_F(DriverTest, ANewDriverLivesInThePoolAndTouchesNothingUntilInitialised) {
  NANDHardwareAPI* hw = nullptr;
  // The whole life of the driver, creation to deletion, sits inside the trace, so a register
  // access at any stage would be caught by the empty-trace check.
  std::vector<TraceEntry> t = Traced([&] {
    hw = NANDHardwareAPI::CreateObj();
    ASSERT_NE(hw, nullptr);
    EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 1u);
    EXPECT_EQ(hw->m_fpga_version, 0x000C);
    EXPECT_EQ(hw->m_data_width, 8);
    EXPECT_FALSE(hw->SpeedUpInstalled());
    EXPECT_FALSE(hw->IsDUTSpecificCESupported());
    EXPECT_FALSE(hw->IsSBSupported());
    EXPECT_TRUE(hw->m_gang_port_p.IsNull());
    EXPECT_TRUE(hw->m_ctrl_reg_p.IsNull());
    // With a null host the call returns 1 and locates no register, yet the legacy flag has already
    // been stored.
    EXPECT_EQ(hw->Initialize(nullptr, true), 1);
    EXPECT_TRUE(hw->m_bLegacyMode);
    EXPECT_TRUE(hw->m_gang_port_p.IsNull());
    // Destroying a driver that never located its registers restores nothing.
    hw->DeleteObj();
  });
  EXPECT_TRUE(t.empty()) << Dump(t);
  EXPECT_TRUE(Host().Calls().empty());
  EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 0u);
}

TEST_F(DriverTest, DeleteObjRestoresTheHardwareDefaultsAndReturnsTheBuffer) {
  NANDHardwareAPI* hw = NANDHardwareAPI::CreateObj();
  // InitPins is included because the legacy wiring it makes is part of what DeleteObj has to undo.
  ASSERT_TRUE(Host().Run([&] {
    ASSERT_EQ(hw->Initialize(&Host(), true), 0);
    hw->InitPins(PIN_NAME_E(8), PIN_NAME_E(166), PIN_NAME_E(167), PIN_NAME_E(165), PIN_NAME_E(164));
  }));
  EXPECT_EQ(Regs().Reg16(kNandMode), 0x110);  // our legacy bit and the service layer's
  Board& b = m_world.BoardGet();
  // Puts 2 into bits 4 to 7, the wait-state field, and keeps the other bits. After DeleteObj the
  // field must hold the board's default again.
  b.MemCtlSet(simmap::kMemCtlOR3, (b.MemCtlGet(simmap::kMemCtlOR3) & ~0xF0u) | (2u << 4));
  // Cleared just before deletion, so the call list below contains what the destructor asked of the
  // host and nothing else.
  Host().RecordsClear();

  hw->DeleteObj();
  EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 0u);
  EXPECT_EQ(Regs().Reg16(kNandMode), 0x000);
  EXPECT_EQ(b.MemCtlGet(simmap::kMemCtlOR3) & 0xF0u, uint32_t{Board::kDefaultWaitStates} << 4);
  EXPECT_EQ(Host().Calls(), std::vector<std::string>{"BusTimingSet(0)"});
}

// A board the service layer cannot place raises in every restore; the
// destructor must swallow it and the buffer must still go back.
struct UnknownBoardDriverTest : DriverTest {
  UnknownBoardDriverTest() : DriverTest(Board::Type::kNone) {}
};

TEST_F(UnknownBoardDriverTest, TheHostErrorOfARestoreNeverLeavesTheDestructor) {
  NANDHardwareAPI* hw = NANDHardwareAPI::CreateObj();
  HostError e = Raised([&] { hw->Initialize(&Host(), false); });
  EXPECT_EQ(e.Code(), uint32_t{ERR_BOARD_TYPE});
  // Initialize has already raised once or more, so the count is taken as a baseline. One more
  // entry afterwards proves that the destructor did meet an error and swallowed it, rather than
  // skipping the restore.
  size_t raised = Host().RaisedErrors().size();
  EXPECT_NO_THROW(hw->DeleteObj());
  EXPECT_EQ(Host().RaisedErrors().size(), raised + 1);
  EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 0u);
}

// Each row compares one located address with a fixed one, and the label names the row that fails.
// The bit-error records are expected at 0 because version 8 has none; the parameter test further
// down covers a build that does.
TEST_F(DriverTest, InitializeLocatesEveryRegister) {
  Init();
  struct Row {
    const char* what;
    uint32_t got;
    uint32_t want;
  };
  const NANDHardwareAPI& h = m_hw;
  const Row rows[] = {
      {"single port", h.m_single_port_p.Address(), simmap::kSingleDataPort},
      {"gang port", h.m_gang_port_p.Address(), kGang},
      {"gang compare", h.m_gang_cmp_p.Address(), kCmp},
      {"control", h.m_ctrl_reg_p.Address(), kCtrl},
      {"override 0", h.m_addr_reg_p[0].Address(), Id(0)},
      {"override 3", h.m_addr_reg_p[3].Address(), Id(3)},
      {"data 0", h.m_data_reg_p[0].Address(), Id(13)},
      {"data 3", h.m_data_reg_p[3].Address(), Id(16)},
      {"override mask", h.m_addr_mask_reg_p.Address(), Id(7)},
      {"NAND mode", h.m_nand_mode_reg_p.Address(), Id(26)},
      {"pin route", h.m_pin_route_reg_p.Address(), Id(21)},
      {"pin cfg", h.m_pin_cfg_reg_p.Address(), Id(8)},
      {"pin cfg 2", h.m_pin_cfg2_reg_p.Address(), Id(9)},
      {"mode", h.m_mode_reg_p.Address(), Id(5)},
      {"extra pins", h.m_ext_pin_reg_p.Address(), kBase + 0xA8},
      {"page buffer 0", h.m_FPGA_BRAM_p.Address(), kBase + 0x10000},
      {"address slots", h.m_SM_ADDR_p.Address(), kBase + 0x12000},
      {"page buffer 1", h.m_FPGA_BRAM3_p.Address(), kBase + 0x14000},
      {"sequencer control", h.m_SM_CTRL_REG.Address(), kBase + 0x80},
      {"sequencer parameters", h.m_SM_PARAM_REG.Address(), kBase + 0x84},
      {"sequencer transfer", h.m_SM_XFER_REG.Address(), kBase + 0x88},
      {"switch 0", h.m_SM_SWITCH_REG[0].Address(), kBase + 0x90},
      {"switch 1", h.m_SM_SWITCH_REG[1].Address(), kBase + 0x94},
      {"switch 2", h.m_SM_SWITCH_REG[2].Address(), kBase + 0x98},
      {"sequencer pins", h.m_SM_PIN_REG.Address(), kBase + 0xA0},
      {"compare result", h.m_SM_COMP_Q_REG.Address(), kBase + 0x8C},
      {"bit errors", h.m_BITERR_REG.Address(), kBase + 0xA4},
      {"bit-error records (standard build: none)", h.m_BITERR_REC_p.Address(), 0},
      {"busy wait", h.m_SM_BUSYWAIT_REG.Address(), kBase + 0xAC},
      {"stream control", h.m_MS_CTRL_REG.Address(), 0xFA800218u},
      {"stream length", h.m_MS_LEN_REG.Address(), 0xFA800228u},
      {"stream length 2", h.m_MS_LEN2_REG.Address(), 0xFA800240u},
      {"super-boost address", h.m_SB_BRAM_ADDR_REG.Address(), kBase + 0x250},
      {"super-boost offset", h.m_SB_OFFSET_REG.Address(), kBase + 0xB0},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.what;
}

// --- FPGA build ---------------------------------------------------------------

struct VersionRow {
  const char* what;
  // The low 16 bits are the version and bits 24 to 31 the revision. 0x07AB0FFF gives version 0xFFF
  // and revision 7; the 0xAB in between is ignored.
  uint32_t reg;  // version register
  // Zero means the build is accepted.
  uint32_t code;
  const char* text;
  // Compared with the complete host event log, in order, and its first entry must also open the
  // debug text.
  std::vector<std::string> log;
  uint16_t version;
  uint8_t revision;
  // Builds differ in where the revision lands: for 0xF112 with revision 1 this field is 1 and the
  // plain revision stays 0.
  uint8_t sbRevision;
  // Expected true even for accelerated revisions that are refused, since the flag is set before
  // the revision is judged.
  bool speedUp;
};

// Two kinds of refusal appear: a version below 8 raises ERR_ALG, while a known accelerated build
// with too old a revision raises ERR_ASSERT with the revision in the text. Both log the version
// before raising.
const VersionRow kVersionRows[] = {
    {"version 7", 0x00000007, ERR_ALG, "wrong FPGA version",
     {"FPGA version (0x7; revision 0)\n",
      "I expect to see a standard FPGA version 8 or higher, but this is version 0x7\n"},
     0x7, 0, 0, false},
    {"version 0", 0x00000000, ERR_ALG, "wrong FPGA version",
     {"FPGA version (0x0; revision 0)\n",
      "I expect to see a standard FPGA version 8 or higher, but this is version 0x0\n"},
     0x0, 0, 0, false},
    {"version 8", 0x00000008, 0, nullptr, {"FPGA version (0x8; revision 0)\n", "Using standard FPGA (0x8)\n"},
     0x8, 0, 0, false},
    {"version 0x0FFF with revision bits and bits 16-23", 0x07AB0FFF, 0, nullptr,
     {"FPGA version (0xFFF; revision 7)\n", "Using standard FPGA (0xFFF)\n"}, 0xFFF, 7, 0, false},
    {"version 0x2000: standard without a line", 0x00002000, 0, nullptr, {"FPGA version (0x2000; revision 0)\n"},
     0x2000, 0, 0, false},
    {"16-bit TSOP build", 0x0000F019, 0, nullptr,
     {"FPGA version (0xF019; revision 0)\n", "Using Nandx16 TSOP FPGA (0xF019)\n"}, 0xF019, 0, 0, false},
    {"accelerated revision 2", 0x0200F110, ERR_ASSERT, "obsolete FPGA revision 0x2",
     {"FPGA version (0xF110; revision 2)\n", "Using Nand accelerated FPGA (0xF110; revision 2)\n"}, 0xF110, 2, 0,
     true},
    {"accelerated 0xF111 revision 0", 0x0000F111, ERR_ASSERT, "obsolete FPGA revision 0x0",
     {"FPGA version (0xF111; revision 0)\n", "Using Nand accelerated FPGA (0xF111; revision 0)\n"}, 0xF111, 0, 0,
     true},
    {"super-boost revision 1", 0x0100F112, ERR_ASSERT, "obsolete FPGA revision 0x1",
     {"FPGA version (0xF112; revision 1)\n", "Using Nand-SB FPGA (0xF112; revision 1)\n"}, 0xF112, 0, 1, true},
};

// Initialises a fresh driver on whatever build the world shows and checks
// the outcome the row expects.
void BuildCheck(const VersionRow& r, sim::SimWorld& world) {
  // The caller must already have put the build into the world, either in the version register or
  // in the FPGA model. Records are emptied below because one world serves a whole table.
  SCOPED_TRACE(r.what);
  Board& b = world.BoardGet();
  sim::SimHost& host = world.Host();
  // Starts from wait states of 2 so that the last check can tell the outcomes apart: a refused
  // build leaves the 2 in place, an accepted one ends with the board's default.
  b.MemCtlSet(simmap::kMemCtlOR3, (b.MemCtlGet(simmap::kMemCtlOR3) & ~0xF0u) | (2u << 4));
  host.RecordsClear();
  ose::DebugClear();
  NANDHardwareAPI hw;
  int result = -1;
  // A raised error leaves Run with false and result still at -1, so a return value of 0 can only
  // come from a completed Initialize.
  bool ran = host.Run([&] { result = hw.Initialize(&host, false); });
  if (r.code) {
    ASSERT_FALSE(ran);
    ExpectRaisedHere(*host.LastError(), r.code, r.text);
  } else {
    EXPECT_TRUE(ran) << host.LastError()->what();
    EXPECT_EQ(result, 0);
  }
  EXPECT_EQ(host.EventLog(), r.log);
  EXPECT_EQ(hw.m_fpga_version, r.version);
  EXPECT_EQ(hw.m_fpga_revision, r.revision);
  EXPECT_EQ(hw.m_sb_revision, r.sbRevision);
  EXPECT_EQ(hw.SpeedUpInstalled(), r.speedUp);
  std::string dbg = ose::DebugText();
  // Searching backwards from position 0 can match at position 0 alone, so this is a test for a
  // prefix.
  EXPECT_EQ(dbg.rfind(r.log[0], 0), 0u) << dbg;
  if (r.code == ERR_ASSERT) { EXPECT_NE(dbg.find(r.text), std::string::npos) << dbg; }
  // Accepted builds get the wait states found at start-up back.
  EXPECT_EQ(b.MemCtlGet(simmap::kMemCtlOR3) & 0xF0u, (r.code ? 2u : uint32_t{Board::kDefaultWaitStates}) << 4);
  hw.m_bSpeedUp = false;  // the sequencer's reset is not this test's business
}

// The rows share one world, but BuildCheck makes a new driver for each, so no flag or revision
// carries over from the row before.
TEST_F(DriverTest, TheVersionRegisterDecidesTheBuildAndRefusesUnusableOnes) {
  for (const VersionRow& r : kVersionRows) {
    VersionSet(r.reg);
    BuildCheck(r, m_world);
  }
}

TEST_F(DriverTest, TheVersionRegisterIsReadOnceForEachField) {
  // Version 9 with revision 5, so the two fields read from the register have different values.
  VersionSet(0x05000009);
  std::vector<TraceEntry> t = Traced([&] { Init(); });
  std::vector<TraceEntry> reads;
  for (const TraceEntry& e : t)
    if (e.addr == kVersion) reads.push_back(e);
  // Two full 32-bit reads are expected, one for the version and one for the revision. Merging them
  // into a single read would change the bus cycles and fail here.
  EXPECT_EQ(reads, (std::vector<TraceEntry>{R32(kVersion, 0x05000009), R32(kVersion, 0x05000009)}));
  EXPECT_EQ(m_hw.m_fpga_revision, 5);
}

// A refusal raised through a service layer that knows no host only prints;
// the build must still not count as accepted.
TEST_F(DriverTest, ARefusedRevisionIsAFailureEvenWhenTheRaiseReturns) {
  for (uint32_t reg : {0x0200F110u, 0x0100F112u}) {
    SCOPED_TRACE(reg);
    // Forgets the host that the fixture registered, which creates the situation described above:
    // the raise prints and then returns to the driver.
    LM_Phapi::ModuleInit();
    VersionSet(reg);
    ose::DebugClear();
    NANDHardwareAPI hw;
    int result = -1;
    // Nothing is thrown, so Run succeeds and the refusal has to show in the return value, which
    // must be 1.
    ASSERT_TRUE(Host().Run([&] { result = hw.Initialize(&Host(), false); })) << Host().LastError()->what();
    EXPECT_EQ(result, 1);
    EXPECT_NE(ose::DebugText().find("Error at "), std::string::npos) << ose::DebugText();
    hw.m_bSpeedUp = false;
  }
}

// --- per-sector bit-error job parameters -----------------------------------------

struct ParamRow {
  const char* what;
  uint32_t version;
  // Job parameters by name. A name left out is removed from the host, which is the absent case.
  std::map<std::string, uint32_t> params;
  uint32_t code;
  const char* text;
  // The expected stored value is a single byte, so larger parameters lose their upper bits.
  uint8_t errBits;
  uint8_t structure;
  std::vector<std::string> debugLines;  // each must be printed
};

TEST_F(DriverTest, PerSectorBitErrorParametersNeedBitErrorRecords) {
  const char* kBits = "Error bits allowed per sector";
  const char* kStruct = "sector structure for error bits";
  const char* kDisabled = "!!!!!System or FPGA or 16bits can't support Error Bits for Sector, DISABLED IT!!!!!\n";
  const char* kBadStruct = "!Not supported option of 'sector structure for error bits' !\n";
  // Only the low byte of a parameter counts. 300 is 0x12C and keeps 0x2C, which is 44; 256 is
  // 0x100 and keeps 0, which switches checking off; structure 0x103 becomes 3. On the standard
  // build 300 still asks for 44 bits, so it raises and the stored budget goes back to 0.
  const ParamRow rows[] = {
      {"absent", 0x8, {}, 0, nullptr, 0, 0, {"Error Bits Checking for Sector Disabled\n"}},
      {"300 on a standard build", 0x8, {{kBits, 300}}, ERR_ALG, kDisabled, 0, 0, {}},
      {"256 keeps a low byte of 0", 0x8, {{kBits, 256}}, 0, nullptr, 0, 0, {"Error Bits Checking for Sector Disabled\n"}},
      {"a structure is not checked while checking is off", 0x8, {{kStruct, 9}}, 0, nullptr, 0, 9, {}},
      // Builds with bit-error records: the accelerated 0xF116 (any revision).
      {"300 keeps its low byte, 44", 0xF116, {{kBits, 300}}, 0, nullptr, 44, 0,
       {"ErrBitsAllowedPerSector = #44 \n",
        "Sector Structre for Error Bits: 528B (continuous from main area to spare area)\n"}},
      {"structure 1", 0xF116, {{kBits, 3}, {kStruct, 1}}, 0, nullptr, 3, 1,
       {"Sector Structre for Error Bits:  528B (512B of main area + 16 of spare area)\n"}},
      {"structure 2", 0xF116, {{kBits, 3}, {kStruct, 2}}, 0, nullptr, 3, 2,
       {"Sector Structre for Error Bits: AutoSize (continuous from main area to spare area)\n"}},
      {"structure 3", 0xF116, {{kBits, 3}, {kStruct, 0x103}}, 0, nullptr, 3, 3,
       {"Sector Structre for Error Bits:  AutoSize (512B of main area + num of spare area)\n"}},
      {"structure 4", 0xF116, {{kBits, 3}, {kStruct, 4}}, ERR_ALG, kBadStruct, 3, 4, {}},
  };
  for (const ParamRow& r : rows) {
    SCOPED_TRACE(r.what);
    VersionSet(r.version);
    // Parameters stay in the host between rows, so both are removed before the row sets its own.
    Host().ParamRemove(kBits);
    Host().ParamRemove(kStruct);
    for (const auto& p : r.params) Host().ParamSet(p.first, p.second);
    ose::DebugClear();
    NANDHardwareAPI hw;
    HostError e = Raised([&] { hw.Initialize(&Host(), false); });
    if (r.code)
      ExpectRaisedHere(e, r.code, r.text);
    else
      EXPECT_EQ(e.Code(), 0u) << e.what();
    EXPECT_EQ(hw.m_err_bits_per_sector, r.errBits);
    EXPECT_EQ(hw.m_sector_structure, r.structure);
    // The record area is located for 0xF116 even when the row leaves checking off or ends in an
    // error.
    EXPECT_EQ(hw.m_BITERR_REC_p.Address(), r.version == 0xF116 ? kBase + 0x16000 : 0u);
    std::string dbg = ose::DebugText();
    for (const std::string& line : r.debugLines) EXPECT_NE(dbg.find(line), std::string::npos) << dbg;
    // No structure is announced when checking is off or the structure was refused, so the
    // unchecked value 9 passes without a message.
    if (r.code || !r.errBits) { EXPECT_EQ(dbg.find("Sector Structre"), std::string::npos) << dbg; }
    hw.m_bSpeedUp = false;
  }
}

// --- pins ----------------------------------------------------------------------

struct PinRow {
  const char* what;
  // Pin numbers as handed to InitPins.
  uint32_t ce, we, oe, ale, cle;
  const char* error;  // text of error 33, NULL when accepted
  // Expected results: the control-register bits for ALE and CLE, the two switch masks, and the
  // content of the sequencer's pin register.
  uint32_t aleBit, cleBit, mask1, mask2, smPin;
  uint16_t route;
};

struct PinTest : DriverTest {
  // A start value with bits set in all four nibbles, so kept and changed bits both show. With WE
  // on 10 and OE on 187 it becomes 0xA800, where the top nibble survives; with two plain strobes
  // it stays as it is.
  static constexpr uint16_t kRoute = 0xA5FF;
  HostError Pin(const PinRow& r) {
    Regs().Reg16Set(kPinRoute, kRoute);
    // All ones, so that lines driven low stand out, and so that a refused setting can be
    // recognised by the register being untouched.
    Regs().Reg32Set(kCtrl, 0xFFFFFFFF);
    return Raised([&] {
      m_hw.InitPins(PIN_NAME_E(r.ce), PIN_NAME_E(r.we), PIN_NAME_E(r.oe), PIN_NAME_E(r.ale), PIN_NAME_E(r.cle));
    });
  }
  void ExpectPinned(const PinRow& r) {
    EXPECT_EQ(m_hw.m_ale_bit, r.aleBit);
    EXPECT_EQ(m_hw.m_cle_bit, r.cleBit);
    EXPECT_EQ(m_hw.m_switch_mask[1], r.mask1);
    EXPECT_EQ(m_hw.m_switch_mask[2], r.mask2);
    EXPECT_EQ(Regs().Reg32(kSmPin), r.smPin);
    EXPECT_EQ(Regs().Reg16(kPinRoute), r.route);
    // ALE and CLE must both end low with the rest kept. With bits 0x10000000 and 0x20000000, all
    // ones become 0xCFFFFFFF.
    EXPECT_EQ(Regs().Reg32(kCtrl), ~(r.aleBit | r.cleBit));
  }
};

TEST_F(PinTest, InitPinsRoutesTheControlLinesOrRefusesThem) {
  // Control pins count from 160: pin 188 is bit 28, 0x10000000, and 165 is bit 5. A strobe on 186
  // or 187 appears in the first mask the same way, 187 as 0x08000000. A strobe on a low pin
  // appears in the second mask instead, 0x2 for WE and 0x1 for OE, so pins 6 and 5 give 0 and 0x3.
  const PinRow rows[] = {
      {"this device's table", 8, 10, 187, 188, 189, nullptr, 0x10000000, 0x20000000, 0x08000000, 0x2, 0x00400000,
       0xA800},
      {"plain strobes and the outer address lines", 8, 6, 5, 160, 191, nullptr, 0x1, 0x80000000, 0, 0x3, 0, kRoute},
      {"OE 9 and the strobed WE", 8, 186, 9, 165, 164, nullptr, 1u << 5, 1u << 4, 0x04000000, 0x1, 0, 0xA500},
      {"both strobed", 8, 186, 187, 188, 189, nullptr, 0x10000000, 0x20000000, 0x0C000000, 0, 0x00400000, 0xA900},
      {"OE on a WE pin", 8, 10, 6, 188, 189, "unsupported setting for OE pin", 0, 0, 0, 0, 0, 0},
      {"OE 188", 8, 10, 188, 188, 189, "unsupported setting for OE pin", 0, 0, 0, 0, 0, 0},
      {"WE on an OE pin", 8, 5, 187, 188, 189, "unsupported setting for WE pin", 0, 0, 0, 0, 0, 0},
      {"WE 187", 8, 187, 187, 188, 189, "unsupported setting for WE pin", 0, 0, 0, 0, 0, 0},
      {"ALE below the address lines", 8, 10, 187, 159, 189, "unsupported setting for ALE pin", 0, 0, 0, 0, 0, 0},
      {"ALE above them", 8, 10, 187, 192, 189, "unsupported setting for ALE pin", 0, 0, 0, 0, 0, 0},
      {"CLE 0", 8, 10, 187, 188, 0, "unsupported setting for CLE pin", 0, 0, 0, 0, 0, 0},
      {"CLE 225", 8, 10, 187, 188, 225, "unsupported setting for CLE pin", 0, 0, 0, 0, 0, 0},
  };
  Init();
  for (const PinRow& r : rows) {
    SCOPED_TRACE(r.what);
    // Leftover content, because InitPins has to start this register from zero; the row with plain
    // strobes expects exactly 0 afterwards.
    Regs().Reg32Set(kSmPin, 0x12345678);
    // One driver serves all rows, so stale masks are planted to show that InitPins assigns them
    // and does not merely add bits.
    m_hw.m_switch_mask[1] = m_hw.m_switch_mask[2] = 0xDEAD;
    Host().RecordsClear();
    HostError e = Pin(r);
    char busPins[64];
    // The host is told the bus pins before the driver checks them, so this call is expected for
    // refused settings as well. CE is not among its arguments.
    std::snprintf(busPins, sizeof busPins, "NandBusPinsSet(16,%u,%u,%u,%u)", r.we, r.oe, r.ale, r.cle);
    std::vector<std::string> calls{busPins};
    if (r.error) {
      ExpectRaisedHere(e, ERR_NOT_SUPPORTED, r.error);
      // A refusal ends after that first call: no pin mode has been set, and the control register
      // still holds all ones.
      EXPECT_EQ(Host().Calls(), calls);
      EXPECT_EQ(Regs().Reg32(kCtrl), 0xFFFFFFFFu);
      continue;
    }
    EXPECT_EQ(e.Code(), 0u) << e.what();
    ExpectPinned(r);
    EXPECT_EQ(m_hw.m_pin_ce, r.ce);
    EXPECT_EQ(m_hw.m_pin_oe, r.oe);
    auto mode = [](uint32_t pin, int m, int level) {
      return "PinModeSet(" + std::to_string(pin) + "," + std::to_string(m) + "," + std::to_string(level) + ")";
    };
    // The order is part of the check. ALE and CLE are set up at level 0, then CE, WE and OE at
    // level 1, and the two strobes take mode 4 where the others take mode 1.
    calls.push_back(mode(r.ale, 1, 0));
    calls.push_back(mode(r.cle, 1, 0));
    calls.push_back(mode(r.ce, 1, 1));
    calls.push_back(mode(r.we, 4, 1));
    calls.push_back(mode(r.oe, 4, 1));
    EXPECT_EQ(Host().Calls(), calls);
  }
}

TEST_F(DriverTest, InitPinsForThisDeviceMakesExactlyTheseBusCycles) {
  Init();
  Regs().Reg16Set(kPinRoute, 0x1234);
  // Both the CLE and the ALE bit start high, so the cycles that lower them are visible; the 5 in
  // the low bits must survive.
  Regs().Reg32Set(kCtrl, 0x30000005);
  std::vector<TraceEntry> t = Traced([&] {
    ASSERT_TRUE(Host().Run([&] { m_hw.InitPins(PIN_NAME_E(8), PIN_NAME_E(10), PIN_NAME_E(187), PIN_NAME_E(188),
                                              PIN_NAME_E(189)); }));
  });
  // Every change to the control register is a read followed by a write. CLE falls first,
  // 0x30000005 to 0x10000005, then ALE, leaving 0x5. The sequencer pin register is cleared at the
  // start and gets its OE bit in a later cycle, after the routing.
  EXPECT_EQ(t, (std::vector<TraceEntry>{W32(kSmPin, 0), R16(kPinRoute, 0x1234), W16(kPinRoute, 0x1800),
                                        R32(kSmPin, 0), W32(kSmPin, 0x00400000), R32(kCtrl, 0x30000005),
                                        W32(kCtrl, 0x10000005), R32(kCtrl, 0x10000005), W32(kCtrl, 0x00000005)}))
      << Dump(t);
}

// With the sequencer, ALE and CLE take its own lines and tell its pin
// register about them; the address lines alone are no longer enough.
TEST_F(PinTest, InitPinsWithTheSequencerUsesItsOwnAleAndCleLines) {
  // Here the first mask also takes the ALE and CLE bits. For pins 187, 188 and 189 that is
  // 0x08000000, 0x10000000 and 0x20000000, together 0x38000000.
  const PinRow rows[] = {
      {"this device's table", 8, 10, 187, 188, 189, nullptr, 0x10000000, 0x20000000, 0x38000000, 0x2, 0x0E400000,
       0xA800},
      {"ALE 178, CLE 177", 8, 10, 187, 178, 177, nullptr, 0x40000, 0x20000, 0x08060000, 0x2, 0x00400000, 0xA800},
      {"ALE 190, plain strobes", 8, 6, 5, 190, 189, nullptr, 0x40000000, 0x20000000, 0x60000000, 0x3, 0x2C000000,
       0xA5FF},
      {"an address line as ALE", 8, 10, 187, 165, 189, "unsupported setting for ALE pin", 0, 0, 0, 0, 0, 0},
      {"ALE on the CLE line", 8, 10, 187, 189, 189, "unsupported setting for ALE pin", 0, 0, 0, 0, 0, 0},
      {"CLE on the ALE line", 8, 10, 187, 188, 188, "unsupported setting for CLE pin", 0, 0, 0, 0, 0, 0},
      {"an address line as CLE", 8, 10, 187, 188, 164, "unsupported setting for CLE pin", 0, 0, 0, 0, 0, 0},
  };
  Init();
  // Set by hand after Init ran on a standard build, so the registers are located but the
  // accelerated start-up has not run. It is cleared again at the end, before the driver is
  // destroyed.
  m_hw.m_bSpeedUp = true;
  for (const PinRow& r : rows) {
    SCOPED_TRACE(r.what);
    HostError e = Pin(r);
    if (r.error) {
      ExpectRaisedHere(e, ERR_NOT_SUPPORTED, r.error);
      continue;
    }
    EXPECT_EQ(e.Code(), 0u) << e.what();
    ExpectPinned(r);
  }
  m_hw.m_bSpeedUp = false;
}

// The flags are written directly, without Initialize. Per-socket CE needs the accelerated flag and
// revision 5, with 4 still refused. Super-boost needs its own revision 2 on 0xF112, while 0xF117
// has it even at revision 0.
TEST(DriverCapabilities, FollowTheBuildFlags) {
  const struct {
    bool speedUp;
    uint8_t revision, sbRevision;
    uint16_t version;
    bool dutCe, sb;
  } rows[] = {
      {false, 9, 0, 0x0008, false, false}, {true, 4, 0, 0xF110, false, false}, {true, 5, 0, 0xF111, true, false},
      {true, 0, 1, 0xF112, false, false},  {true, 0, 2, 0xF112, false, true},  {true, 0, 0, 0xF117, false, true},
  };
  for (const auto& r : rows) {
    NANDHardwareAPI hw;
    hw.m_bSpeedUp = r.speedUp;
    hw.m_fpga_revision = r.revision;
    hw.m_sb_revision = r.sbRevision;
    hw.m_fpga_version = r.version;
    EXPECT_EQ(hw.SpeedUpInstalled(), r.speedUp);
    EXPECT_EQ(hw.IsDUTSpecificCESupported(), r.dutCe) << r.version << " rev " << int(r.revision);
    EXPECT_EQ(hw.IsSBSupported(), r.sb) << r.version << " sb rev " << int(r.sbRevision);
  }
}

// The four pins have to match in their exact roles; swapping two of them is refused just like
// foreign pins.
TEST_F(DriverTest, LegacyWiringTakesOnlyItsOwnPins) {
  struct Row {
    const char* what;
    uint32_t we, oe, ale, cle;
    bool ok;
  };
  const Row rows[] = {
      {"legacy pins", 166, 167, 165, 164, true},
      {"this device's table", 10, 187, 188, 189, false},
      {"ALE and CLE swapped", 166, 167, 164, 165, false},
      {"WE and OE swapped", 167, 166, 165, 164, false},
  };
  Init(true);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The start values show which bits the legacy setup owns. Here the low byte 0x80 becomes 0x3F
    // and the upper 24 bits stay; the second configuration register loses its two lowest bits; the
    // NAND mode gains 0x110 beside the existing 1.
    Regs().Reg32Set(kPinCfg, 0x12345680);
    Regs().Reg16Set(kPinCfg2, 0xFFFF);
    Regs().Reg16Set(kNandMode, 0x0001);
    Regs().Reg32Set(kCtrl, 0xFF);
    Host().RecordsClear();
    HostError e = Raised([&] {
      m_hw.InitPins(PIN_NAME_E(8), PIN_NAME_E(r.we), PIN_NAME_E(r.oe), PIN_NAME_E(r.ale), PIN_NAME_E(r.cle));
    });
    if (r.ok)
      EXPECT_EQ(e.Code(), 0u) << e.what();
    else
      ExpectRaisedHere(e, ERR_ASSERT, nullptr);
    // The legacy settings are made either way; no pin modes are set.
    EXPECT_EQ(Regs().Reg32(kPinCfg), 0x1234563Fu);
    EXPECT_EQ(Regs().Reg16(kPinCfg2), 0xFFFC);
    EXPECT_EQ(Regs().Reg16(kNandMode), 0x0111);
    EXPECT_EQ(m_hw.m_cle_bit, 0x10u);
    EXPECT_EQ(m_hw.m_ale_bit, 0x20u);
    // Bits 4 to 7, which are pins 164 to 167: CLE, ALE, WE and OE of the legacy wiring.
    EXPECT_EQ(m_hw.m_switch_mask[1], 0xF0u);
    EXPECT_EQ(m_hw.m_switch_mask[2], 0u);
    // Lowering ALE and CLE comes after the pin check. An accepted setting turns 0xFF into 0xCF, a
    // refused one leaves it alone.
    EXPECT_EQ(Regs().Reg32(kCtrl), r.ok ? 0xCFu : 0xFFu);
    char busPins[64];
    std::snprintf(busPins, sizeof busPins, "NandBusPinsSet(16,%u,%u,%u,%u)", r.we, r.oe, r.ale, r.cle);
    EXPECT_EQ(Host().Calls(), std::vector<std::string>{busPins});
  }
}

// The result is 1 shifted left by pin minus 160 for pins 160 to 191 and 0 otherwise. Pin 165 gives
// 0x20, while the neighbours 159 and 192 give 0, so 0 also serves as the sign of an unsuitable
// pin.
TEST(GetAdxRegValue, GivesTheControlBitOfAnAddressLineOnly) {
  const struct {
    uint32_t pin, bit;
  } rows[] = {{0, 0}, {159, 0}, {160, 0x1}, {165, 0x20}, {188, 0x10000000}, {191, 0x80000000}, {192, 0}, {225, 0}};
  for (const auto& r : rows) EXPECT_EQ(GetAdxRegValue(PIN_NAME_E(r.pin)), r.bit) << r.pin;
}

TEST_F(DriverTest, PinSetDrivesTheLegacyCeLinesOfTheActiveSocketsOrAsksTheHost) {
  struct Row {
    const char* what;
    bool legacy;
    uint32_t pin;
    uint32_t level;
    uint32_t ctrlBefore, ctrlAfter;
    const char* call;  // host call, NULL for none
    bool error;
  };
  const Row rows[] = {
      {"legacy CE low, sockets 0 and 2 active", true, 8, PIN_LOW, 0xFF, 0xFA, nullptr, false},
      {"legacy CE high", true, 8, PIN_HIGH, 0x30, 0x3F, nullptr, false},
      {"legacy CE at another level", true, 8, 2, 0x30, 0x30, nullptr, true},
      {"legacy, another pin", true, 9, PIN_HIGH, 0x30, 0x30, "PinLevelSet(9,1,0,0)", false},
      {"pin 8 without legacy wiring", false, 8, PIN_LOW, 0xFF, 0xFF, "PinLevelSet(8,0,0,0)", false},
  };
  // The top four bits name the active sockets: 5 is 0101, sockets 0 and 2. Driving CE low clears
  // those two bits, 0xFF to 0xFA. Driving it high sets all four CE bits whatever is active, 0x30
  // to 0x3F.
  Regs().Reg16Set(kSockets, 0x5000);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Initialised again for each row because the wiring mode is an argument of Initialize. It also
    // empties the call list.
    Init(r.legacy);
    Regs().Reg32Set(kCtrl, r.ctrlBefore);
    HostError e = Raised([&] { m_hw.PinSet(PIN_NAME_E(r.pin), PIN_LEVEL_E(r.level)); });
    if (r.error)
      ExpectRaisedHere(e, ERR_ALG, nullptr);
    else
      EXPECT_EQ(e.Code(), 0u) << e.what();
    EXPECT_EQ(Regs().Reg32(kCtrl), r.ctrlAfter);
    EXPECT_EQ(Host().Calls(), r.call ? std::vector<std::string>{r.call} : std::vector<std::string>{});
  }
}

// Builds with per-socket CE; the flags stand in for such a build.
struct ExtPinTest : DriverTest {
  void SetUp() override {
    Init();
    m_hw.m_bSpeedUp = true;
    // Revision 5 together with the accelerated flag is what IsDUTSpecificCESupported asks for.
    m_hw.m_fpga_revision = 5;
  }
  // Runs before the fixture's members are destroyed, so the driver's destructor sees a standard
  // build.
  void TearDown() override { m_hw.m_bSpeedUp = false; }
};

// Each pin owns a field of four bits, one per socket. For pin 226 the field starts at bit 4: high
// on sockets 0x5 adds 0x50, then low on socket 0 leaves 0x40. Pins 8 and 4 share the field at bit
// 16, and the top four bits are not touched.
TEST_F(ExtPinTest, ExtPinSetMovesTheSocketsToThePinsField) {
  const struct {
    uint32_t pin;
    int shift;
  } rows[] = {{225, 0}, {226, 4}, {227, 8}, {228, 12}, {8, 16}, {4, 16}, {26, 20}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.pin);
    Regs().Reg32Set(kExtPin, 0xF0000000);
    ASSERT_TRUE(Host().Run([&] { m_hw.ExtPinSet(PIN_NAME_E(r.pin), PIN_HIGH, 0x5); }));
    EXPECT_EQ(Regs().Reg32(kExtPin), 0xF0000000 | (0x5u << r.shift));
    ASSERT_TRUE(Host().Run([&] { m_hw.ExtPinSet(PIN_NAME_E(r.pin), PIN_LOW, 0x1); }));
    EXPECT_EQ(Regs().Reg32(kExtPin), 0xF0000000 | (0x4u << r.shift));
  }
  Regs().Reg32Set(kExtPin, 0);
  // An unknown pin and a level that is neither low nor high are both refused before the register
  // is written, so it must still read 0.
  ExpectRaisedHere(Raised([&] { m_hw.ExtPinSet(PIN_NAME_E(229), PIN_HIGH, 0xF); }), ERR_ARGUMENT, nullptr);
  ExpectRaisedHere(Raised([&] { m_hw.ExtPinSet(PIN_NAME_E(225), PIN_LEVEL_E(2), 0xF); }), ERR_ARGUMENT, nullptr);
  EXPECT_EQ(Regs().Reg32(kExtPin), 0u);
}

// The mode register says which fields are raised: 0x0008 the one at bit 0, 0x0004 the one at bit
// 16, 0x8000 the one at bit 20, and the 0x0070 part of 0x807C the three left over. Older content
// is overwritten rather than merged.
TEST_F(ExtPinTest, ExtPinEnableRaisesEveryRoutedExtraPinOnEverySocket) {
  const struct {
    uint16_t mode;
    uint32_t levels;
  } rows[] = {{0x807C, 0xFFFFFF}, {0x0008, 0x00000F}, {0x0004, 0x0F0000}, {0x8000, 0xF00000}, {0x0003, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mode);
    Regs().Reg16Set(kMode, r.mode);
    Regs().Reg32Set(kExtPin, 0x12345678);
    ASSERT_TRUE(Host().Run([&] { m_hw.ExtPinEnable(true); }));
    EXPECT_EQ(Regs().Reg32(kExtPin), r.levels);
    EXPECT_EQ(Regs().Reg16(kMode), r.mode | 0x4000);
    ASSERT_TRUE(Host().Run([&] { m_hw.ExtPinEnable(false); }));
    // Disabling takes back the 0x4000 bit in the mode register and leaves the levels standing.
    EXPECT_EQ(Regs().Reg16(kMode), r.mode);
    EXPECT_EQ(Regs().Reg32(kExtPin), r.levels);
  }
}

TEST_F(ExtPinTest, ExtraPinsNeedPerSocketCe) {
  const char* text = "assert failed: IsDUTSpecificCESupported()==true";
  const struct {
    bool speedUp;
    uint8_t revision;
  } rows[] = {{false, 5}, {true, 4}, {false, 0}};
  for (const auto& r : rows) {
    m_hw.m_bSpeedUp = r.speedUp;
    m_hw.m_fpga_revision = r.revision;
    // The check must come before any register access, for disabling as much as for enabling, hence
    // the empty trace.
    std::vector<TraceEntry> t = Traced([&] {
      ExpectRaisedHere(Raised([&] { m_hw.ExtPinSet(PIN_NAME_E(225), PIN_HIGH, 1); }), ERR_ASSERT, text);
      ExpectRaisedHere(Raised([&] { m_hw.ExtPinEnable(true); }), ERR_ASSERT, text);
      ExpectRaisedHere(Raised([&] { m_hw.ExtPinEnable(false); }), ERR_ASSERT, text);
    });
    EXPECT_TRUE(t.empty()) << Dump(t);
  }
}

TEST_F(DriverTest, SetDataPinsDrivesOrStrobesOnLegacyAdaptersOnly) {
  for (bool drive : {true, false}) {
    SCOPED_TRACE(drive);
    Init(true);
    Regs().Reg32Set(kCtrl, 0x1);
    Regs().Reg32Set(kPinCfg, 0x2);
    std::vector<TraceEntry> t = Traced([&] { m_hw.SetDataPins(0x00A5, drive); });
    // The driver sets 0x40 in the control register and then in the pin configuration before the
    // data cycle. Afterwards it takes back the second one alone, so the control register stays at
    // 0x41.
    std::vector<TraceEntry> want{R32(kCtrl, 0x1), W32(kCtrl, 0x41), R32(kPinCfg, 0x2), W32(kPinCfg, 0x42)};
    // Driving is a gang write of the value; otherwise one gang read strobes the port. The read
    // gives 0 because no flips are set.
    want.push_back(drive ? W16(kGang, 0xA5) : R16(kGang, 0));
    want.push_back(R32(kPinCfg, 0x42));
    want.push_back(W32(kPinCfg, 0x2));
    EXPECT_EQ(t, want) << Dump(t);
  }
  Init(false);
  std::vector<TraceEntry> t = Traced([&] { m_hw.SetDataPins(0x00A5, true); });
  EXPECT_TRUE(t.empty()) << Dump(t);
}

// --- bus cycles -------------------------------------------------------------------

struct CycleTest : DriverTest {
  void SetUp() override {
    Init();
    ASSERT_TRUE(Host().Run([&] { m_hw.InitPins(PIN_NAME_E(8), PIN_NAME_E(10), PIN_NAME_E(187), PIN_NAME_E(188),
                                              PIN_NAME_E(189)); }));
    // Known low bits, so that each trace shows them preserved while ALE or CLE changes. It has to
    // follow InitPins, which also writes this register.
    Regs().Reg32Set(kCtrl, 0x00000003);
  }
};

TEST_F(CycleTest, AddrWriteSetGivesEachSocketItsByteInOneAleCycle) {
  // Old content that must be replaced by the new bytes first and by 0 at the end; it is not
  // restored.
  for (int s = 0; s < 4; ++s) Regs().Reg16Set(AddrReg(s), 0x7777);
  Regs().Reg16Set(kMask, 0x0042);
  const uint16_t addr[4] = {0x11, 0x22, 0x33, 0x44};
  std::vector<TraceEntry> t = Traced([&] { m_hw.AddrWriteSet(addr); });
  // The four bytes are loaded before the mask opens the overrides, and the mask stays open around
  // a single gang write with ALE high. That write carries 0, since the sockets get their bytes
  // from the overrides. Then the old mask 0x0042 returns, and last the override registers are
  // zeroed.
  EXPECT_EQ(t, (std::vector<TraceEntry>{
                   W16(AddrReg(0), 0x11), W16(AddrReg(1), 0x22), W16(AddrReg(2), 0x33), W16(AddrReg(3), 0x44),
                   R16(kMask, 0x0042), W16(kMask, 0xFFFF),
                   R32(kCtrl, 0x3), W32(kCtrl, 0x10000003), W16(kGang, 0), R32(kCtrl, 0x10000003), W32(kCtrl, 0x3),
                   W16(kMask, 0x0042),
                   W16(AddrReg(0), 0), W16(AddrReg(1), 0), W16(AddrReg(2), 0), W16(AddrReg(3), 0)}))
      << Dump(t);
}

TEST_F(CycleTest, ACommandCycleIsOneGangWriteUnderCle) {
  std::vector<TraceEntry> t = Traced([&] { m_hw.CmdWrite(0x70); });
  // One data write sits between raising and lowering CLE, bit 0x20000000, and both edges are a
  // read and a write so that the 3 in the low bits survives.
  EXPECT_EQ(t, (std::vector<TraceEntry>{R32(kCtrl, 0x3), W32(kCtrl, 0x20000003), W16(kGang, 0x70),
                                        R32(kCtrl, 0x20000003), W32(kCtrl, 0x3)}))
      << Dump(t);
  t = Traced([&] {
    m_hw.SetALE(true);
    m_hw.SetALE(false);
  });
  EXPECT_EQ(t, (std::vector<TraceEntry>{R32(kCtrl, 0x3), W32(kCtrl, 0x10000003), R32(kCtrl, 0x10000003),
                                        W32(kCtrl, 0x3)}))
      << Dump(t);
}

// --- data loops -------------------------------------------------------------------

struct SliceRow {
  const char* what;
  size_t offset;  // elements from a 4-byte aligned start
  uint32_t count;
};

// The cases vary start alignment and length, the two things that can select a different copy path.
// Offset 3 with one byte is the shortest, and a count of 0 must produce no cycle.
const SliceRow kByteSlices[] = {
    {"aligned, whole words", 0, 12}, {"odd address", 1, 8},  {"aligned, 6 bytes", 0, 6},
    {"address 2 mod 4", 2, 4},       {"one byte", 3, 1},     {"count 0", 0, 0},
};
const SliceRow kWordSlices[] = {
    {"aligned, pairs", 0, 6}, {"address 2 mod 4", 1, 4}, {"aligned, odd count", 0, 3}, {"count 0", 0, 0},
};

// The alignment makes the offsets in the slice tables mean what they say. Several bytes have the
// top bit set, so a sign-extended 0x82 would show up in the trace as 0xFF82.
alignas(4) const uint8_t kBytes[16] = {0x01, 0x82, 0x03, 0xF4, 0x55, 0x66, 0x77, 0x88,
                                       0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x10};
alignas(4) const uint16_t kWords[8] = {0x0102, 0xA3B4, 0x0506, 0xC7D8, 0x090A, 0xEBFC, 0x1D2E, 0x3F40};

TEST_F(CycleTest, DataWriteSendsTheElementsInMemoryOrderOnEveryPath) {
  for (const SliceRow& r : kByteSlices) {
    SCOPED_TRACE(r.what);
    std::vector<TraceEntry> want;
    // One 16-bit cycle per byte with the upper half zero, in memory order, even where the source
    // could be fetched in larger units.
    for (uint32_t i = 0; i < r.count; ++i) want.push_back(W16(kGang, kBytes[r.offset + i]));
    std::vector<TraceEntry> t = Traced([&] { m_hw.DataWriteBuff8(kBytes + r.offset, r.count); });
    EXPECT_EQ(t, want) << Dump(t);
  }
  for (const SliceRow& r : kWordSlices) {
    SCOPED_TRACE(r.what);
    std::vector<TraceEntry> want;
    for (uint32_t i = 0; i < r.count; ++i) want.push_back(W16(kGang, kWords[r.offset + i]));
    std::vector<TraceEntry> t = Traced([&] { m_hw.DataWriteBuff16(kWords + r.offset, r.count); });
    EXPECT_EQ(t, want) << Dump(t);
  }
}

TEST_F(CycleTest, DataCompareWritesEachElementThenReadsTheMismatchesAndOrsThem) {
  for (const SliceRow& r : kByteSlices) {
    SCOPED_TRACE(r.what);
    // Flips are keyed by read number, so both the counter and the old flips must be reset before
    // each slice.
    m_bus.m_reads = 0;
    for (auto& f : m_bus.m_flips) f.clear();
    // Socket 1 differs on the second element, socket 3 on the last.
    uint16_t want = 0;
    // The comma keeps both assignments under the condition. With 12 bytes the result is 0x2 and
    // 0x8 together, 0xA; with one byte only socket 3 differs and it is 0x8.
    if (r.count > 1) m_bus.m_flips[1][1] = 0x01, want |= 0x2;
    // The count is checked first because count minus 1 would wrap around for an empty slice.
    if (r.count > 0) m_bus.m_flips[3][r.count - 1] = 0x80, want |= 0x8;
    std::vector<TraceEntry> cycles;
    for (uint32_t i = 0; i < r.count; ++i) {
      cycles.push_back(W16(kCmp, kBytes[r.offset + i]));
      uint16_t m = 0;
      if (i == 1) m |= 0x2;
      if (i == r.count - 1) m |= 0x8;
      cycles.push_back(R16(kGang, m));
    }
    // Starts from a value no compare returns, so a result that was never assigned cannot pass.
    uint16_t got = 0xFFFF;
    std::vector<TraceEntry> t = Traced([&] { got = m_hw.DataCompareBuff8(kBytes + r.offset, r.count); });
    EXPECT_EQ(got, want);
    EXPECT_EQ(t, cycles) << Dump(t);
  }
  for (const SliceRow& r : kWordSlices) {
    SCOPED_TRACE(r.what);
    m_bus.m_reads = 0;
    for (auto& f : m_bus.m_flips) f.clear();
    uint16_t want = 0;
    // The flip is in bit 15, which a 16-bit compare must notice.
    if (r.count > 0) m_bus.m_flips[0][0] = 0x8000, want = 0x1;
    std::vector<TraceEntry> cycles;
    for (uint32_t i = 0; i < r.count; ++i) {
      cycles.push_back(W16(kCmp, kWords[r.offset + i]));
      cycles.push_back(R16(kGang, i == 0 ? 0x1 : 0));
    }
    uint16_t got = 0xFFFF;
    std::vector<TraceEntry> t = Traced([&] { got = m_hw.DataCompareBuff16(kWords + r.offset, r.count); });
    EXPECT_EQ(got, want);
    EXPECT_EQ(t, cycles) << Dump(t);
  }
}

struct FlipAt {
  int socket;
  // Index of the byte or word within the compare, which is also the number of the gang read that
  // reports it.
  uint32_t element;
  uint16_t bits;
};

struct CountRow {
  const char* what;
  bool wide;  // the 16-bit variant
  // The number of wrong bits a socket may have. Reaching it still passes; one more reports the
  // socket.
  int maxBits;
  std::vector<FlipAt> flips;
  uint16_t result;
  // Each entry packs the element index where the budget ran out into the low 24 bits and the bits
  // counted so far into the top 8. Element 9 with 3 bits is 0x03000009.
  uint32_t first4[4];      // 0xEEEEEEEE: left as it was
  // Shows when counting stopped: a mismatch after the budget is gone must not cause another read
  // of that socket's data register.
  uint32_t dataReads[4];   // read-data register reads per socket
};

constexpr uint32_t kUntouched = 0xEEEEEEEE;

TEST_F(CycleTest, CountingCompareStopsCountingASocketOnceItsBudgetIsExceeded) {
  // In the first row socket 1 has 1 bit at byte 3 and 3 in total at byte 9, which exceeds 2, so
  // bytes 12 and 15 are not looked at and the register is read twice. In the low-byte row the
  // mismatch costs one read, but the flipped bits lie in the upper half and count as none.
  const CountRow rows[] = {
      {"budget 2: one bit at byte 3, two at byte 9, later bytes not counted", false, 2,
       {{1, 3, 0x01}, {1, 9, 0x06}, {1, 12, 0xFF}, {1, 15, 0x01}}, 0x2,
       {kUntouched, 9 | (3u << 24), kUntouched, kUntouched}, {0, 2, 0, 0}},
      {"budget 0: the first differing bit exceeds it", false, 0, {{0, 5, 0x10}, {2, 0, 0x03}}, 0x5,
       {5 | (1u << 24), kUntouched, 0 | (2u << 24), kUntouched}, {1, 0, 1, 0}},
      {"within budget on every socket", false, 3, {{0, 1, 0x07}, {3, 2, 0x01}, {3, 14, 0x03}}, 0,
       {kUntouched, kUntouched, kUntouched, kUntouched}, {1, 0, 0, 2}},
      {"an 8-bit compare counts the low byte only", false, 0, {{3, 4, 0xFF00}}, 0,
       {kUntouched, kUntouched, kUntouched, kUntouched}, {0, 0, 0, 1}},
      {"a negative budget counts nothing and reports every socket", false, -1, {{0, 1, 0x01}}, 0xF,
       {kUntouched, kUntouched, kUntouched, kUntouched}, {0, 0, 0, 0}},
      {"16 bits: every bit counts, the index is the word's", true, 1, {{2, 2, 0x8001}, {2, 5, 0x0001}}, 0x4,
       {kUntouched, kUntouched, 2 | (2u << 24), kUntouched}, {0, 0, 1, 0}},
      {"16 bits within budget", true, 4, {{0, 0, 0xF000}, {1, 7, 0x0101}}, 0,
       {kUntouched, kUntouched, kUntouched, kUntouched}, {1, 1, 0, 0}},
  };
  alignas(4) uint8_t bytes[16];
  alignas(4) uint16_t words[8];
  for (int i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(0x30 + 7 * i);
  for (int i = 0; i < 8; ++i) words[i] = static_cast<uint16_t>(0x1234 * (i + 1));
  for (const CountRow& r : rows) {
    SCOPED_TRACE(r.what);
    m_bus.m_reads = 0;
    for (auto& f : m_bus.m_flips) f.clear();
    for (uint32_t& n : m_bus.m_dataReads) n = 0;
    for (const FlipAt& f : r.flips) m_bus.m_flips[f.socket][f.element] = f.bits;
    for (bool withFirst : {true, false}) {
      // The second pass uses the same flips, so read numbers have to begin at 0 again.
      m_bus.m_reads = 0;
      for (uint32_t& n : m_bus.m_dataReads) n = 0;
      uint32_t first4[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
      // A null pointer means the caller wants no positions. The result and the register reads must
      // be the same with and without it.
      uint32_t* p = withFirst ? first4 : nullptr;
      uint16_t got = r.wide ? m_hw.DataCompareBuff16(words, 8, r.maxBits, p)
                            : m_hw.DataCompareBuff8(bytes, 16, r.maxBits, p);
      EXPECT_EQ(got, r.result);
      // The compare runs over all elements even after a budget is exceeded, so the devices' read
      // position ends in the same place in every case.
      EXPECT_EQ(m_bus.m_reads, r.wide ? 8u : 16u);
      for (int s = 0; s < 4; ++s) {
        if (withFirst) { EXPECT_EQ(first4[s], r.first4[s]) << "socket " << s; }
        EXPECT_EQ(m_bus.m_dataReads[s], r.dataReads[s]) << "socket " << s;
      }
    }
  }
}

// Covers the writes and both forms of compare. Nothing compared means nothing reported, even with
// a budget of 0, and the position array is left as it was.
TEST_F(CycleTest, CountZeroTouchesNothing) {
  uint32_t first4[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
  std::vector<TraceEntry> t = Traced([&] {
    m_hw.DataWriteBuff8(kBytes, 0);
    m_hw.DataWriteBuff16(kWords, 0);
    EXPECT_EQ(m_hw.DataCompareBuff8(kBytes, 0), 0);
    EXPECT_EQ(m_hw.DataCompareBuff16(kWords, 0), 0);
    EXPECT_EQ(m_hw.DataCompareBuff8(kBytes, 0, 0, first4), 0);
    EXPECT_EQ(m_hw.DataCompareBuff16(kWords, 0, 0, first4), 0);
  });
  EXPECT_TRUE(t.empty()) << Dump(t);
  EXPECT_EQ(first4[0], kUntouched);
}

// --- errors ---------------------------------------------------------------------------

TEST_F(DriverTest, ExceptionThrowForwardsToTheHost) {
  Init();
  // All four arguments must arrive unchanged, including a file name that is not the driver's own.
  HostError e = Raised([&] { m_hw.ExceptionThrow(33, 1234, "file.cpp", "text"); });
  EXPECT_EQ(e.Code(), 33u);
  EXPECT_EQ(e.Line(), 1234);
  EXPECT_EQ(e.File(), "file.cpp");
  EXPECT_EQ(e.Text(), "text");
}

// --- through the FPGA model and four devices ----------------------------------------

using simnand::NandFaults;

// Bytes moved by Program and by each whole-page compare.
constexpr uint32_t kPage = 2112;

// A four-socket world on the FPGA model: the driver initialised and pinned
// for this device, supplies on, CE low, every device reset.
struct DriverWorldTest : ::testing::Test {
  explicit DriverWorldTest(const sim::SimWorldConfig& config = sim::SimWorldConfig(), bool legacy = false)
      : m_world(config) {
    for (int s = 0; s < 4; ++s)
      if (m_world.Device(s)) m_guard.Watch(*m_world.Device(s));
    LM_Phapi::ModuleInit();
    sim::SimHost& h = m_world.Host();
    // The ASSERT sits in a lambda because gtest's fatal assertions need a function returning void,
    // which a constructor is not. It leaves the lambda alone, hence the EXPECT around the whole
    // run.
    EXPECT_TRUE(h.Run([&] {
      theLM_Phapi.LMRegisterAPI(&h);
      ASSERT_EQ(m_hw.Initialize(&h, legacy), 0);
      if (legacy)
        m_hw.InitPins(PIN_NAME_E(8), PIN_NAME_E(166), PIN_NAME_E(167), PIN_NAME_E(165), PIN_NAME_E(164));
      else
        m_hw.InitPins(PIN_NAME_E(8), PIN_NAME_E(10), PIN_NAME_E(187), PIN_NAME_E(188), PIN_NAME_E(189));
      // The supplies come after the pins are set up and before CE goes low, so the reset command
      // reaches devices that are powered and selected.
      h.Supply1Set(180, 0);
      h.Supply3Set(175, 1);
      m_hw.PinSet(PIN_NAME_E(8), PIN_LOW);
      m_hw.CmdWrite(0xFF);
    }));
    // Nothing here polls for ready; 2 ms of simulated time lets the reset finish before a test
    // sends its first command.
    vclock::AdvanceNs(2000000);
  }

  // The five address cycles of (block, page) for every socket, socket s at
  // page + s when spread.
  void Address(uint32_t block, uint32_t page, bool spread) {
    // Indexed by cycle first and socket second, because AddrWriteSet takes one byte per socket for
    // a single cycle.
    uint16_t cycles[5][4];
    for (int s = 0; s < 4; ++s) {
      // A block has 64 pages. Block 7, page 10, spread, socket 2 gives 0x1C0 with 12, so 0x1CC,
      // sent as 0, 0, 0xCC, 0x01, 0. The page plus the socket index must stay below 64, or it
      // would run into the block bits.
      uint32_t row = (block << 6) | (page + (spread ? s : 0));
      const uint16_t bytes[5] = {0, 0, uint16_t(row & 0xFF), uint16_t((row >> 8) & 0xFF),
                                 uint16_t((row >> 16) & 0xFF)};
      for (int c = 0; c < 5; ++c) cycles[c][s] = bytes[c];
    }
    for (const auto& c : cycles) m_hw.AddrWriteSet(c);
  }
  // Data goes to all sockets at once through the gang port; spread changes the row and not the
  // content. The clock is moved on by 1 ms in place of a status poll, so a failed program shows
  // only when the page is examined.
  void Program(uint32_t block, uint32_t page, const uint8_t* data, bool spread = false) {
    m_hw.CmdWrite(0x80);
    Address(block, page, spread);
    m_hw.DataWriteBuff8(data, kPage);
    m_hw.CmdWrite(0x10);
    vclock::AdvanceNs(1000000);
  }
  // Leaves the page ready to be clocked out from its first byte. A compare uses it up, so a second
  // compare needs another ReadStart.
  void ReadStart(uint32_t block, uint32_t page, bool spread = false) {
    m_hw.CmdWrite(0x00);
    Address(block, page, spread);
    m_hw.CmdWrite(0x30);
    vclock::AdvanceNs(1000000);
  }
  static std::vector<uint8_t> Pattern(uint32_t seed) {
    std::vector<uint8_t> v(kPage);
    // Seeds 1 and 2 differ by 17 at every index, so two such pages disagree in each byte. The
    // shifted term keeps the content from repeating every 256 bytes.
    for (uint32_t i = 0; i < kPage; ++i) v[i] = static_cast<uint8_t>((i * 131 + seed * 17 + (i >> 8)) & 0xFF);
    return v;
  }

  // Declared first and therefore destroyed after the world and the devices it watches.
  NandViolationGuard m_guard;
  sim::SimWorld m_world;
  NANDHardwareAPI m_hw;
};

TEST_F(DriverWorldTest, TheVersionTableHoldsForTheBuildsTheFpgaModelCarries) {
  for (const VersionRow& r : kVersionRows) {
    // The model is given the version and the revision separately, so bits 16 to 23 of the row's
    // register value are dropped here.
    m_world.Fpga().BuildSet(sim::FpgaBuild{static_cast<uint16_t>(r.reg & 0xFFFF), static_cast<uint8_t>(r.reg >> 24)});
    BuildCheck(r, m_world);
  }
}

// The aligned and the byte-wise write paths must leave the same bytes in the
// devices, and AddrWriteSet must give each socket its own row.
TEST_F(DriverWorldTest, APageWrittenOnEitherPathReadsBackOnEverySocket) {
  const std::vector<uint8_t> data = Pattern(1);
  std::vector<uint8_t> odd(kPage + 1);
  // Starting one byte into the buffer puts the same data at an odd address, which leads to the
  // byte-wise path.
  std::memcpy(odd.data() + 1, data.data(), kPage);
  ASSERT_TRUE(m_world.Host().Run([&] {
    Program(7, 0, data.data(), true);     // socket s at page s, aligned
    Program(7, 10, odd.data() + 1, true);  // socket s at page 10 + s, byte by byte
  }));
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(m_world.Device(s)->PageGet(7, s), data);
    EXPECT_EQ(m_world.Device(s)->PageGet(7, 10 + s), data);
    // Socket 0 alone may have programmed page 0. If the overrides had failed, all four would have
    // received the same row.
    EXPECT_EQ(m_world.Device(s)->ProgramCountGet(7, 0), s == 0 ? 1u : 0u);
  }
  uint16_t mismatch = 0xFFFF;
  ASSERT_TRUE(m_world.Host().Run([&] {
    ReadStart(7, 10, true);
    mismatch = m_hw.DataCompareBuff8(data.data(), kPage);
  }));
  EXPECT_EQ(mismatch, 0);
  // Another page's data differs on every socket.
  const std::vector<uint8_t> other = Pattern(2);
  ASSERT_TRUE(m_world.Host().Run([&] {
    ReadStart(7, 0, true);
    mismatch = m_hw.DataCompareBuff8(other.data(), kPage);
  }));
  // With the spread read each socket delivers its own page, and all four must report a difference
  // from the other pattern.
  EXPECT_EQ(mismatch, 0x0F);
}

TEST_F(DriverWorldTest, AddrWriteSetReachesEachSocketWithItsOwnByte) {
  uint16_t mismatch = 0;
  ASSERT_TRUE(m_world.Host().Run([&] {
    m_hw.CmdWrite(0x90);
    const uint16_t addr[4] = {0x00, 0x20, 0x00, 0x20};  // 0x20 answers no ID
    m_hw.AddrWriteSet(addr);
    // Sockets 0 and 2 are given address 0 and answer these two bytes. Sockets 1 and 3 are sent
    // elsewhere and must differ, bits 1 and 3, which makes 0x0A.
    const uint8_t id[2] = {0x2C, 0xAC};
    mismatch = m_hw.DataCompareBuff8(id, 2);
  }));
  EXPECT_EQ(mismatch, 0x0A);
}

sim::SimWorldConfig FlippedSocket1() {
  sim::SimWorldConfig c;
  auto flip = [](uint32_t byte, uint8_t mask) {
    NandFaults::Fault f;
    f.eKind = NandFaults::Kind::kBitFlip;
    f.lBlock = 3, f.lPage = 5, f.dwByte = byte, f.ucMask = mask;
    return f;
  };
  // Socket 1 gets 1 bit at byte 3, 2 at byte 9, 1 at byte 12 and 1 at byte 2000, five in all;
  // socket 2 gets a single one. The test must use block 3, page 5, or none of them shows.
  c.Fault(1, flip(3, 0x01)).Fault(1, flip(9, 0x06)).Fault(1, flip(12, 0x01)).Fault(1, flip(2000, 0x80));
  c.Fault(2, flip(100, 0x01));
  return c;
}

struct DriverFlipTest : DriverWorldTest {
  DriverFlipTest() : DriverWorldTest(FlippedSocket1()) {}
};

TEST_F(DriverFlipTest, TheCountingCompareFindsWhereASocketsBudgetRanOut) {
  const std::vector<uint8_t> data = Pattern(3);
  ASSERT_TRUE(m_world.Host().Run([&] { Program(3, 5, data.data()); }));
  struct Row {
    int maxBits;
    uint16_t result;
    uint32_t first4[4];
  };
  // Socket 1 counts 1, 3, 4, 5 at bytes 3, 9, 12 and 2000. A budget of 2 ends at byte 9 with 3, a
  // budget of 3 at byte 12 with 4, and 5 is reached but not exceeded. With 0, socket 2 fails too,
  // at byte 100.
  const Row rows[] = {
      {2, 0x2, {kUntouched, 9 | (3u << 24), kUntouched, kUntouched}},
      {0, 0x6, {kUntouched, 3 | (1u << 24), 100 | (1u << 24), kUntouched}},
      {3, 0x2, {kUntouched, 12 | (4u << 24), kUntouched, kUntouched}},
      {5, 0x0, {kUntouched, kUntouched, kUntouched, kUntouched}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.maxBits);
    uint32_t first4[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
    uint16_t got = 0xFFFF, plain = 0xFFFF;
    ASSERT_TRUE(m_world.Host().Run([&] {
      ReadStart(3, 5);
      got = m_hw.DataCompareBuff8(data.data(), kPage, r.maxBits, first4);
      ReadStart(3, 5);
      plain = m_hw.DataCompareBuff8(data.data(), kPage);
    }));
    EXPECT_EQ(got, r.result);
    // The plain compare has no budget, so both sockets with flips are reported in every row.
    EXPECT_EQ(plain, 0x6);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(first4[s], r.first4[s]) << "socket " << s;
  }
}

struct LegacyWorldTest : DriverWorldTest {
  LegacyWorldTest() : DriverWorldTest(sim::SimWorldConfig(), true) {}
};

TEST_F(LegacyWorldTest, LegacyCeReachesOnlyTheActiveSockets) {
  sim::SimHost& h = m_world.Host();
  ASSERT_TRUE(h.Run([&] {
    // CE goes high on all sockets while they are still active, so the later low level shows which
    // ones it reaches.
    m_hw.PinSet(PIN_NAME_E(8), PIN_HIGH);
    // Host sockets 3 and 1 are socket indexes 1 and 3.
    h.SocketStateSet(SKT_DISABLED, 3);
    h.SocketStateSet(SKT_DISABLED, 1);
  }));
  for (int s = 0; s < 4; ++s) EXPECT_TRUE(m_world.Device(s)->CeHighGet()) << s;
  ASSERT_TRUE(h.Run([&] { m_hw.PinSet(PIN_NAME_E(8), PIN_LOW); }));
  // Indexes 0 and 2 go low; the two disabled sockets keep the high level from before.
  for (int s = 0; s < 4; ++s) EXPECT_EQ(m_world.Device(s)->CeHighGet(), s == 1 || s == 3) << s;
  // Legacy CLE and ALE drive the devices: a page goes in and reads back.
  const std::vector<uint8_t> data = Pattern(4);
  uint16_t mismatch = 0xFFFF;
  ASSERT_TRUE(h.Run([&] {
    Program(1, 1, data.data());
    ReadStart(1, 1);
    mismatch = m_hw.DataCompareBuff8(data.data(), kPage);
  }));
  // The disabled sockets do not count against the result, although they took no part in the read.
  EXPECT_EQ(mismatch, 0);
  EXPECT_EQ(m_world.Device(0)->PageGet(1, 1), data);
  // The program sequence went out over the shared bus, yet socket 1 with CE high must not have
  // acted on it.
  EXPECT_EQ(m_world.Device(1)->ProgramCountGet(1, 1), 0u);
}

}  // namespace
