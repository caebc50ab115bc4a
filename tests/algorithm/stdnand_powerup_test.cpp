// Power-up, reset, ID check, bad-block detection and power-down of StdNand
// against the four-socket world: the host's record of supplies, pins and
// states, the scheme's notifications, failure reports and event-log lines.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/SpecialBBMarkTable.h"
#include "platform/clock.h"
#include "tests/support/NandPageWrite.h"
#include "tests/support/NandViolationGuard.h"
#include "tests/support/StdNandWorld.h"

namespace {

using Fault = simnand::NandFaults::Fault;
using FaultKind = simnand::NandFaults::Kind;

// Number under which ProbeScheme registers itself. Make puts the same number into "Bad block
// handling type", so the algorithm picks this scheme unless a test names another.
constexpr uint32_t kProbeId = 0x7E57;
constexpr uint32_t kMarkColumn = 2048;  // spare byte 0 of a page

// What the test scheme does, and what it saw.
struct ProbeSetup {
  int style = BadBlockMgr::BBMARK_DEFAULT;
  // Returned by BadBlocksReadNotify. Any nonzero value makes the scheme refuse the devices, and
  // the power-up ends with code 553.
  int refuse = 0;
  std::vector<uint16_t> table;               // special marks; empty = none
  int tablePages = 0;                        // BBMARK_TABLE: pages 0.. of block 10
  bool infoGiven = true;                     // BB_GetBadBlockInfo answers
  // Either empty or exactly four lists, one per socket index, because GetBlocksToMarkBad reads
  // entries 0 to 3 as soon as the outer vector is not empty.
  std::vector<std::vector<uint32_t>> toMark;  // GetBlocksToMarkBad, per socket
  // Seen:
  std::vector<std::pair<uint16_t, uint32_t>> reports;
  // One byte per block with bit s set for socket index s, so 0xA means bad on sockets 1 and 3.
  // ProbeScheme::Initialize sizes it to m_dev_blocks, and the later writes index it directly.
  std::vector<uint8_t> found;  // what the page checks or the table showed
};
// The link between a test and the scheme object, which is built through Construct and never handed
// to the test. It outlives each world: SetUp resets it per test, but Make does not, so reports
// pile up when one test makes several worlds.
ProbeSetup g_probe;

// A scheme that maps one to one and does what g_probe says.
class ProbeScheme : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  // Goes into the scheme's query answer, so that an instance can be built from nothing but the
  // parameter block. That is why all settings have to come from g_probe.
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<ProbeScheme>(p); }
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
    return BBSchemeQueryAnswer(code, answer, "Probe", kProbeId, "..\\probe", Construct);
  }
  // Clears what an earlier power-up in the same test found and gives the vector its full length
  // before any page check or table result writes to it.
  void Initialize() override {
    BadBlockMgr::Initialize();
    g_probe.found.assign(m_dev_blocks, 0);
  }
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override {
    for (int s = 0; s < 4; ++s) phys[s] = logical;
    return 0;
  }
  uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
  uint32_t NumBlocksReadGet() override { return m_dev_blocks; }
  // Notes the call first and then hands it to the base class, so g_probe.reports shows the order
  // in which the algorithm reports blocks, with the sockets of one block merged into one mask.
  int ReportBadBlock(uint16_t mask, uint32_t block) override {
    g_probe.reports.push_back({mask, block});
    return BadBlockMgr::ReportBadBlock(mask, block);
  }
  int BadBlocksReadNotify() override { return g_probe.refuse; }
  int BB_QueryStyle() override { return g_probe.style; }
  int HasSpecialBBmark() override { return g_probe.table.empty() ? 0 : 1; }
  uint16_t* GetSpecialBBmark() override { return g_probe.table.data(); }
  // Page check: page 0 must be erased (low byte lane).
  int BB_MarkGetNumPages(int) override { return 1; }
  // Asks for ones in every word of page 0, while the set mask bits leave the upper byte out of the
  // compare. On these 8-bit devices that byte never reads ones, so without the mask every block
  // would look bad.
  int BB_MarkQueryPage(int, int, int& page, uint16_t* compare, uint16_t* mask) override {
    page = 0;
    for (uint32_t i = 0; i < m_page_sz; ++i) {
      compare[i] = 0xFFFF;
      mask[i] = 0xFF00;
    }
    return 0;
  }
  // Each result word holds one bit per socket that differed there, so the OR over the page gives
  // the bad sockets. A zero byte at column 100 on socket 1 gives result[100] = 0x2, and the
  // block's entry in found becomes 0x2.
  int BB_MarkAnalyzePageResult(int, int block, uint16_t* result) override {
    uint16_t m = 0;
    for (uint32_t i = 0; i < m_page_sz; ++i) m |= result[i];
    g_probe.found[block] |= static_cast<uint8_t>(m & 0xF);
    return m & 0xF;
  }
  // Table: each socket's table pages list its bad blocks, one a byte, up to
  // the first 0xFF.
  int BB_TableGetNumPages() override { return g_probe.tablePages; }
  int BB_TableQueryPage(int index, int& block, int& page) override {
    block = 10;
    page = index;
    return 0;
  }
  // The lists of the four sockets are merged by block. With {3, 9, 0xFF} on socket 1 and {9, 0xFF}
  // on socket 3, found[3] becomes 0x2 and found[9] becomes 0x2 | 0x8 = 0xA. A socket with an
  // erased table page adds nothing, since its first byte already ends the list. Entries index
  // found directly and must be below m_dev_blocks.
  int BB_TableAnalyzeResult(int, uint16_t* data[4]) override {
    for (int s = 0; s < 4; ++s)
      for (uint32_t i = 0; i < m_page_sz && (data[s][i] & 0xFF) != 0xFF; ++i)
        g_probe.found[data[s][i] & 0xFF] |= static_cast<uint8_t>(1u << s);
    return 1;
  }
  // Hands over found as the complete answer, one byte per block, so info needs room for
  // m_dev_blocks bytes. With infoGiven false it leaves info untouched, and the "bad block
  // detection" setting decides whether that is an error or a reason to read the marks.
  bool BB_GetBadBlockInfo(uint8_t* info) override {
    if (!g_probe.infoGiven) return false;
    std::memcpy(info, g_probe.found.data(), m_dev_blocks);
    return true;
  }
  // Returns 2 and leaves the outputs alone when nothing is to be marked, else 1 with a count and a
  // list per socket. The lists point into g_probe.toMark, which therefore must not change while
  // the algorithm still uses them.
  int GetBlocksToMarkBad(int* counts, uint32_t** lists, uint8_t*, int*) override {
    if (g_probe.toMark.empty()) return 2;
    for (int s = 0; s < 4; ++s) {
      counts[s] = static_cast<int>(g_probe.toMark[s].size());
      lists[s] = g_probe.toMark[s].data();
    }
    return 1;
  }
};

// 64 pages of 2048 main and 64 spare bytes make 135168 bytes a block. Page p of block b thus
// starts at (b * 64 + p) * 2112 in an image.
uint32_t SimImageBlockBytes() { return 64 * 2112; }

// The first 16 blocks only: detection then stays short.
NandDieInfo g_smallDie[1] = {{0xAC, static_cast<PIN_NAME_E>(8), 0, 15, {0, 0, 0, 0}}};

// Keeps the calls in their recorded order and lists a call once even if two prefixes fit it.
// Prefixes for a numbered pin include the comma, so that "PinLevelSet(12," does not also catch a
// pin whose number merely begins with 12.
std::vector<std::string> CallsStartingWith(const std::vector<std::string>& calls,
                                           const std::vector<std::string>& prefixes) {
  std::vector<std::string> out;
  for (const std::string& c : calls)
    for (const std::string& p : prefixes)
      if (c.rfind(p, 0) == 0) {
        out.push_back(c);
        break;
      }
  return out;
}

// Compares whole lines, not parts of them. Some event-log lines end in a newline and others do
// not, so the expected text has to include it where the line does.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

// Holds at most one simulated world. A test calls Make, then sets g_probe if it needs to, and then
// calls InitPowerUp, because the scheme reads its settings only while the algorithm runs.
class PowerUpTest : public ::testing::Test {
 protected:
  void SetUp() override { g_probe = ProbeSetup(); }

  // A world with the probe scheme selected unless the config selects one.
  StdNandWorld& Make(sim::SimWorldConfig config, const StdNandWorld::TablesFn& tables = nullptr,
                     NandDieInfo* dies = g_smallDie, NAND_OTP_Info* otp = &devdef::nandotp_info) {
    // A number set by the test itself wins, as in the refusal cases that run with schemes 0 and 1.
    // The probe scheme is registered then too but is not the one selected.
    if (!config.mNumbers.count("Bad block handling type")) config.Param("Bad block handling type", kProbeId);
    // Assigning the result of make_unique alone would build the new world while the old one still
    // exists, because the old object is released only after the new one has been constructed.
    m_world.reset();  // one world at a time on this thread
    m_world = std::make_unique<StdNandWorld>(config, tables, dies, otp);
    BadBlockMgr::AddBBScheme(ProbeScheme::QueryBBScheme);
    return *m_world;
  }
  StdNandWorld& W() { return *m_world; }
  sim::SimWorld& World() { return m_world->World(); }
  sim::SimHost& Host() { return m_world->Host(); }
  StdNandProbe& Alg() { return m_world->Alg(); }
  simnand::NandDevice& Device(int s) { return *m_world->World().Device(s); }

  // Initialize and PowerUp; the error that ended them, code 0 if none.
  HostError InitPowerUp() {
    // A failed Initialize is returned as the result, so a test that expects code 0 also covers
    // that step. The records are cleared only after it, which leaves calls, event log and debug
    // text of the power-up alone for the checks.
    if (!W().Initialize()) return *Host().LastError();
    Host().RecordsClear();
    ose::DebugClear();
    return W().Raised([&] { Alg().PowerUp(); });
  }
  // The recorded text holds the operation, the socket mask, the address in hexadecimal and the
  // expected value in decimal. "FailureReport(0,0x2,0x00000000,44)" is thus operation 0 on socket
  // index 1 at address 0, where 0x2C was expected.
  std::vector<std::string> Failures() { return CallsStartingWith(Host().Calls(), {"FailureReport"}); }
  // Bit s belongs to socket index s: 0x9 means the block is bad on sockets 0 and 3. The array is
  // cleared at power-down, so the value has to be read before that.
  uint8_t Info(uint32_t block) { return Alg().m_PrimaryBadBlockInfo_p[block]; }

  std::unique_ptr<StdNandWorld> m_world;
};

// ---------------------------------------------------------------------------
// Supplies, pins and states.

struct SequenceCase {
  const char* label;
  uint32_t algoFlags;
  uint32_t adapter;
  // The expected calls in order, limited to supplies, three pins, power state and detection state.
  // Other host calls are filtered out and may come in between without failing the case.
  std::vector<std::string> up;
};

class PowerSequence : public PowerUpTest, public ::testing::WithParamInterface<SequenceCase> {};

// The flags and the adapter number are put into the tables before Initialize, and the whole list
// of calls is compared, so a swapped or an additional step fails too. Setting the top bit of the
// flags swaps Supply1Set and Supply3Set, and adapter 2201 leaves pin 179 out altogether.
TEST_P(PowerSequence, SuppliesPinsAndStatesGoUpAndDownInTheirOrder) {
  const SequenceCase& c = GetParam();
  Make(sim::SimWorldConfig(), [&](DEVPARMS& p, StdNandParamsPins&) {
    p.algo_flags = c.algoFlags;
    p.adapter_no = c.adapter;
  });
  const uint64_t before = vclock::NowNs();
  ASSERT_EQ(InitPowerUp().Code(), 0u);
  // Measured on the simulated clock in nanoseconds, so the 10 ms cost no real waiting and the
  // limit does not depend on how fast the machine is.
  EXPECT_GE(vclock::NowNs() - before, 10000000u) << "the 10 ms power-up delay";
  const std::vector<std::string> kinds = {"Supply", "PinLevelSet(0,", "PinLevelSet(12,", "PinLevelSet(179,",
                                          "PowerStateSet", "BBDetectStateSet"};
  EXPECT_EQ(CallsStartingWith(Host().Calls(), kinds), c.up);
  EXPECT_TRUE(Failures().empty());
  EXPECT_TRUE(World().Fpga().CePinHighGet()) << "CE ends high";

  Host().RecordsClear();
  ASSERT_TRUE(Host().Run([&] { EXPECT_EQ(Alg().PowerDown(), 0); }));
  // The detection state changes come first because power-down reads the bad-block marks once more,
  // and that needs powered devices. Only then does pin 12 go low and do the supplies go off. Pin
  // 179 is not touched on the way down.
  const std::vector<std::string> down = {"BBDetectStateSet(0)", "BBDetectStateSet(1)", "PinLevelSet(12,0,0,0)",
                                         "PowerStateSet(0)",    "Supply1Set(0,0)",     "Supply2Set(0,0)",
                                         "Supply3Set(0,1)"};
  EXPECT_EQ(CallsStartingWith(Host().Calls(), kinds), down);
  for (int s = 0; s < 4; ++s) EXPECT_FALSE(Device(s).PoweredGet());
}

INSTANTIATE_TEST_SUITE_P(
    PowerUp, PowerSequence,
    ::testing::Values(
        SequenceCase{"vcc1 first",
                     0xC0,
                     4162,
                     {"PinLevelSet(0,0,0,0)", "PinLevelSet(12,0,0,0)", "PinLevelSet(179,0,0,0)", "Supply1Set(180,0)",
                      "Supply3Set(175,0)", "Supply2Set(0,1)", "PinLevelSet(12,1,0,0)", "PinLevelSet(179,0,0,0)",
                      "PowerStateSet(1)", "BBDetectStateSet(0)", "BBDetectStateSet(1)"}},
        SequenceCase{"vcc3 first",
                     0x800000C0,
                     4162,
                     {"PinLevelSet(0,0,0,0)", "PinLevelSet(12,0,0,0)", "PinLevelSet(179,0,0,0)", "Supply3Set(175,0)",
                      "Supply1Set(180,0)", "Supply2Set(0,1)", "PinLevelSet(12,1,0,0)", "PinLevelSet(179,0,0,0)",
                      "PowerStateSet(1)", "BBDetectStateSet(0)", "BBDetectStateSet(1)"}},
        SequenceCase{"pin 179 kept",
                     0xC0,
                     2201,
                     {"PinLevelSet(0,0,0,0)", "PinLevelSet(12,0,0,0)", "Supply1Set(180,0)", "Supply3Set(175,0)",
                      "Supply2Set(0,1)", "PinLevelSet(12,1,0,0)", "PowerStateSet(1)", "BBDetectStateSet(0)",
                      "BBDetectStateSet(1)"}}),
    [](const ::testing::TestParamInfo<SequenceCase>& i) { return std::to_string(i.index); });

// ---------------------------------------------------------------------------
// Bad blocks of four different devices.

TEST_F(PowerUpTest, EachSocketsBadBlocksReachTheSchemeInAscendingOrder) {
  // The null die list brings in the full 4096 blocks. The 16 blocks of g_smallDie would not reach
  // the marks at 300, 2000 and 4095.
  Make(sim::SimWorldConfig()
           .FactoryBad(0, {77})
           .FactoryBad(1, {7, 300})
           .FactoryBad(2, {4095})
           .FactoryBad(3, {5, 77, 2000}),
       nullptr, nullptr);
  ASSERT_EQ(InitPowerUp().Code(), 0u);
  // One report per block, not per socket: block 77 is bad on sockets 0 and 3 and arrives once with
  // 0x1 | 0x8 = 0x9. Blocks ascend even though the four devices have different lists.
  const std::vector<std::pair<uint16_t, uint32_t>> reports = {{0x8, 5},    {0x2, 7},    {0x9, 77},
                                                              {0x2, 300},  {0x8, 2000}, {0x4, 4095}};
  EXPECT_EQ(g_probe.reports, reports);
  const std::vector<std::string> log = Host().EventLog();
  // The log names host sockets, which count against the index: index 0 is Skt4 and index 3 is
  // Skt1. Blocks 7 and 300 of index 1 therefore appear under Skt3.
  for (const char* line : {"Skt4 bad blocks= < 1> 77,", "Skt3 bad blocks= < 2> 7, 300,",
                           "Skt2 bad blocks= < 1> 4095,", "Skt1 bad blocks= < 3> 5, 77, 2000,"})
    EXPECT_TRUE(Contains(log, line)) << line;
  EXPECT_EQ(Info(77), 0x9);
  EXPECT_EQ(Info(78), 0x0);
  EXPECT_TRUE(Failures().empty());

  EXPECT_TRUE(Alg().IsBlockBad(3, 2000));
  EXPECT_FALSE(Alg().IsBlockBad(2, 2000));
  // 4096 is the first number past the last block, 4095, so this checks the exact edge of the
  // range. The call raises an error rather than returning an answer.
  const HostError e = W().Raised([&] { Alg().IsBlockBad(0, 4096); });
  EXPECT_EQ(e.Code(), 32u);
  EXPECT_EQ(e.Text(), "assert failed: nBlockNum<m_DevBlocks");
}

struct RefusalCase {
  const char* label;
  uint32_t scheme;
  int probeRefuses;
  uint8_t hostAnswer;
  uint32_t code;  // 0: the power-up completes
  std::vector<std::string> failures;
};

class Refusal : public PowerUpTest, public ::testing::WithParamInterface<RefusalCase> {};

// Block 0 is bad on socket 2 only, hence mask 0x4 and address 0 in the reports. The probe scheme
// refuses through its return value alone, with no failure report, so the host has no say. Scheme 1
// reports block 0 to the host, and only a stop (answer 0) ends the power-up. Scheme 0 takes the
// same devices as they are.
TEST_P(Refusal, ASchemeThatRefusesTheDevicesEndsThePowerUp) {
  const RefusalCase& c = GetParam();
  Make(sim::SimWorldConfig().Param("Bad block handling type", c.scheme).FactoryBad(2, {0, 9}));
  g_probe.refuse = c.probeRefuses;
  Host().FailureAnswerSet(c.hostAnswer);
  const HostError e = InitPowerUp();
  EXPECT_EQ(e.Code(), c.code);
  if (c.code) {
    EXPECT_EQ(e.Text(), "unexpected number or position of bad blocks see eventlog");
  }
  EXPECT_EQ(Failures(), c.failures);
}

INSTANTIATE_TEST_SUITE_P(
    PowerUp, Refusal,
    ::testing::Values(RefusalCase{"probe refuses", kProbeId, 1, 1, 553, {}},
                      RefusalCase{"probe accepts", kProbeId, 0, 1, 0, {}},
                      RefusalCase{"skip, block 0 bad, host stops", 1, 0, 0, 553,
                                  {"FailureReport(6,0x4,0x00000000,1)"}},
                      RefusalCase{"skip, block 0 bad, host goes on", 1, 0, 1, 0,
                                  {"FailureReport(6,0x4,0x00000000,1)"}},
                      RefusalCase{"none accepts block 0", 0, 0, 0, 0, {}}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::to_string(i.index); });

// ---------------------------------------------------------------------------
// ID check.

struct IdCase {
  const char* label;
  int socket;
  // Position in the ID bytes, from 0. Positions 0 and 1 are reported at addresses 0 and 1; the
  // extra bytes begin at position 2 and are reported from 0xED00, so position 3 gives 0xED01.
  uint32_t byte;
  uint8_t value;
  uint32_t extraIds;  // "extra ID: check extra IDs", each expected 0x00
  uint8_t hostAnswer;
  // What IDCheck returns: 0 after a mismatch that the host answered with a stop, 1 if all bytes
  // matched or the host chose to go on.
  int result;
  std::vector<std::string> failures;
};

class IdMismatch : public PowerUpTest, public ::testing::WithParamInterface<IdCase> {};

TEST_P(IdMismatch, IsReportedPerSocketAtItsAddress) {
  const IdCase& c = GetParam();
  sim::SimWorldConfig config;
  if (c.extraIds) {
    config.Param("extra ID: check extra IDs", c.extraIds);
    for (uint32_t i = 1; i <= c.extraIds; ++i) config.Param("extra ID: " + std::to_string(i) + "th ID value", 0);
  }
  Make(config);
  ASSERT_EQ(InitPowerUp().Code(), 0u);
  Fault f;
  f.eKind = FaultKind::kWrongId;
  f.dwByte = c.byte;
  f.ucValue = c.value;
  // The fault is added only after the power-up, whose own ID check would otherwise meet it and
  // spoil the starting state. Just the direct IDCheck call below sees the wrong byte.
  Device(c.socket).FaultsGet().Add(f);
  Host().FailureAnswerSet(c.hostAnswer);
  Host().RecordsClear();
  int result = -1;
  ASSERT_TRUE(Host().Run([&] { result = Alg().IDCheck(); }));
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(Failures(), c.failures);
}

INSTANTIATE_TEST_SUITE_P(
    PowerUp, IdMismatch,
    ::testing::Values(
        IdCase{"first byte, go on", 1, 0, 0x98, 0, 1, 1, {"FailureReport(0,0x2,0x00000000,44)"}},
        // A stop skips the second byte.
        IdCase{"first and second byte, stop", 1, 0, 0x98, 0, 0, 0, {"FailureReport(0,0x2,0x00000000,44)"}},
        IdCase{"second byte, stop", 2, 1, 0xDA, 0, 0, 0, {"FailureReport(0,0x4,0x00000001,172)"}},
        IdCase{"first extra byte", 3, 2, 0x11, 1, 0, 0, {"FailureReport(0,0x8,0x0000ED00,0)"}},
        IdCase{"second extra byte", 0, 3, 0x11, 2, 1, 1, {"FailureReport(0,0x1,0x0000ED01,0)"}},
        IdCase{"extra bytes not asked for", 0, 3, 0x11, 0, 0, 1, {}}),
    [](const ::testing::TestParamInfo<IdCase>& i) { return std::to_string(i.index); });

TEST_F(PowerUpTest, IdCheckStopsAtTheFirstDieThatFails) {
  // Two dies of 16 blocks behind the same CE pin.
  NandDieInfo dies[2] = {{0xAC, static_cast<PIN_NAME_E>(8), 0, 15, {0, 0, 0, 0}},
                         {0xAC, static_cast<PIN_NAME_E>(8), 16, 31, {0, 0, 0, 0}}};
  struct Row {
    uint16_t die0, die1;
    int result;
    std::vector<std::string> failures;
  };
  // The simulated devices answer 0xAC, and the rows change what the die list expects. In the
  // second row die 0 passes and die 1 is reported with 0xBB = 187. In the third both are wrong,
  // yet only die 0's 187 appears and never 0xCC = 204, which shows that the check stopped there.
  const Row rows[] = {{0xAC, 0xAC, 1, {}},
                      {0xAC, 0xBB, 0, {"FailureReport(0,0xF,0x00000001,187)"}},
                      {0xBB, 0xCC, 0, {"FailureReport(0,0xF,0x00000001,187)"}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.die0 << " " << r.die1);
    dies[0].id_dev = 0xAC;
    dies[1].id_dev = 0xAC;
    Make(sim::SimWorldConfig(), [](DEVPARMS& p, StdNandParamsPins&) { p.algo_flags = p.algo_flags | 0x100; }, dies);
    ASSERT_EQ(InitPowerUp().Code(), 0u);
    // The expected IDs change only after a power-up with matching ones, so that it succeeds in
    // every row. The algorithm works on this same array and sees the new values, which is also why
    // both entries are set back to 0xAC at the start of each row.
    dies[0].id_dev = r.die0;
    dies[1].id_dev = r.die1;
    Host().FailureAnswerSet(0);
    Host().RecordsClear();
    int result = -1;
    ASSERT_TRUE(Host().Run([&] { result = Alg().IDCheck(); }));
    EXPECT_EQ(result, r.result);
    EXPECT_EQ(Failures(), r.failures);
  }
}

TEST_F(PowerUpTest, TheIdLoopOfThePowerUpNamesTheFailingSocketsAndTheSafetyCheckCanBeClosed) {
  struct Row {
    bool closed;
    std::vector<std::string> failures;
    bool line;
  };
  const Row rows[] = {{false, {"FailureReport(0,0x2,0x00000001,172)"}, true}, {true, {}, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.closed);
    sim::SimWorldConfig config;
    if (r.closed) config.Param("forcely close safety ID check", 1);
    Fault f;
    f.eKind = FaultKind::kWrongId;
    f.dwByte = 1;
    f.ucValue = 0x00;
    // Lets the first three ID reads through, so the earlier check passes and the fault first
    // appears in the repeated check that the parameter can close.
    f.dwAfter = 3;
    config.Fault(1, f);
    Make(config);
    ASSERT_EQ(InitPowerUp().Code(), 0u);
    EXPECT_EQ(Failures(), r.failures);
    EXPECT_EQ(Contains(Host().EventLog(), "StdNand::IDCheckLoop(): failed on socket(s): 3, "), r.line);
    // The power-up still completes, but socket index 1, which is host socket 3, is switched off
    // before the detection. Its log line then says disabled instead of listing blocks.
    EXPECT_EQ(Contains(Host().EventLog(), "Skt3 bad blocks= <disabled> "), r.line);
  }
}

// ---------------------------------------------------------------------------
// Devices that stay busy.

struct BusyCase {
  const char* label;
  simnand::NandFaults::Operation op;
  // How many operations of this kind succeed before the device hangs. With 3, the marks of blocks
  // 0 to 2 are read normally and block 3 is the first one affected.
  uint32_t after;
  uint8_t hostAnswer;
  uint32_t code;
  const char* text;
  std::vector<std::string> failures;
};

class StuckBusy : public PowerUpTest, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(StuckBusy, IsReportedAndEndsTheWaitInsteadOfHanging) {
  const BusyCase& c = GetParam();
  Fault f;
  f.eKind = FaultKind::kStuckBusy;
  f.eOperation = c.op;
  f.bForever = true;
  f.dwAfter = c.after;
  Make(sim::SimWorldConfig().Fault(2, f));
  Host().FailureAnswerSet(c.hostAnswer);
  const HostError e = InitPowerUp();
  EXPECT_EQ(e.Code(), c.code);
  // The go-on cases have a null text, which must not be compared with a string. Only a case that
  // expects an error carries one.
  if (c.code) {
    EXPECT_EQ(e.Text(), c.text);
  }
  EXPECT_EQ(Failures(), c.failures);
}

INSTANTIATE_TEST_SUITE_P(
    PowerUp, StuckBusy,
    ::testing::Values(
        BusyCase{"reset, go on", simnand::NandFaults::Operation::kReset, 0, 1, 0, nullptr,
                 {"FailureReport(6,0x4,0x00000000,0)"}},
        BusyCase{"reset, stop", simnand::NandFaults::Operation::kReset, 0, 0, 553, "Unknown error calling ResetDie",
                 {"FailureReport(6,0x4,0x00000000,0)"}},
        // The fourth page read is block 3's mark: block 3 << 12 plus the mark column.
        BusyCase{"mark read, go on", simnand::NandFaults::Operation::kRead, 3, 1, 0, nullptr,
                 {"FailureReport(6,0x4,0x00003800,0)"}},
        BusyCase{"mark read, stop", simnand::NandFaults::Operation::kRead, 3, 0, 553,
                 "Unknown error calling BadBlockMemUpdate", {"FailureReport(6,0x4,0x00003800,0)"}}),
    [](const ::testing::TestParamInfo<BusyCase>& i) { return std::to_string(i.index); });

// ---------------------------------------------------------------------------
// The mark conventions.

TEST_F(PowerUpTest, TheDefaultMarkIsJudgedByTheAlgorithmFlags) {
  struct Row {
    uint32_t algoFlags;
    uint8_t mark;
    bool bad;
  };
  // With bit 7 set only 0x00 marks a block as bad, so 0x01 still counts as good. Without it every
  // value other than 0xFF is bad. Bit 0x40 is in all rows and keeps the mark on page 0, where the
  // test writes it.
  const Row rows[] = {{0xC0, 0x00, true}, {0xC0, 0x01, false}, {0x40, 0x01, true}, {0x40, 0xFF, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.algoFlags << " mark " << int{r.mark});
    Make(sim::SimWorldConfig(), [&](DEVPARMS& p, StdNandParamsPins&) { p.algo_flags = r.algoFlags; });
    NandPageWrite(Device(1), 3, 0, kMarkColumn, {r.mark});
    ASSERT_EQ(InitPowerUp().Code(), 0u);
    EXPECT_EQ(Info(3), r.bad ? 0x2 : 0x0);
    // Without bit 7 a bad socket's own value is shown.
    const bool shown = ose::DebugText().find("StdNand::BadBlockMemUpdate(): read 0x1 on blk 3, page 0 on DUT2\n") !=
                       std::string::npos;
    // True for the third row only. The first row is bad too, but its mark is 0x00 and the line
    // looked for shows a 0x1. DUT numbers count up with the index, so socket index 1 is DUT2 here,
    // though it is Skt3 in the event log.
    EXPECT_EQ(shown, r.bad && r.mark != 0);
  }
}

TEST_F(PowerUpTest, MarkPagesFollowTheAlgorithmFlags) {
  struct Row {
    uint32_t algoFlags;
    int count;
    std::vector<int> pages;  // indexes 0-3
  };
  // Each flag bit adds one page of the 64: 0x40 page 0, 0x2000 page 1, 0x20 page 62 and 0x10 page
  // 63, listed in ascending order. 0x2030 thus gives 1, 62, 63. Places past the count give -1.
  // With none of these bits set the count is 2, and an index from 0 to 3 comes back unchanged.
  const Row rows[] = {
      {0x00, 2, {0, 1, 2, 3}},     {0xC0, 1, {0, -1, -1, -1}},   {0x10, 1, {63, -1, -1, -1}},
      {0x2030, 3, {1, 62, 63, -1}}, {0x2070, 4, {0, 1, 62, 63}}, {0x60, 2, {0, 62, -1, -1}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.algoFlags);
    Make(sim::SimWorldConfig(), [&](DEVPARMS& p, StdNandParamsPins&) { p.algo_flags = r.algoFlags; });
    ASSERT_TRUE(W().Initialize());
    EXPECT_EQ(Alg().GetBBMarkPages(0), r.count);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Alg().GetRealBBMarkPage(0, i), r.pages[i]) << i;
    ose::DebugClear();
    // The first index past the four possible places is returned as it is, together with a debug
    // line, and raises no error.
    EXPECT_EQ(Alg().GetRealBBMarkPage(0, 4), 4);
    EXPECT_EQ(ose::DebugText(), "GetRealBBMarkPage non right condition met!\n");
  }
}

struct SpecialCase {
  const char* label;
  // Entry i judges spare byte i: 0 skips it, 1 and 2 take the whole word, 3 and 4 the low byte,
  // and 15 ends the table. The odd codes combine as "all", the even ones as "any". With {3, 3, 15}
  // a socket is bad only if both bytes show the mark, with {4, 4, 15} one of them would do.
  std::vector<uint16_t> table;
  std::vector<std::vector<uint8_t>> spare;  // per socket, from spare byte 0
  uint8_t bad;
  bool flagMode;  // "Bad Block Flag Type" 1, "Special BB flag" 0x00
};

class SpecialMarks : public PowerUpTest, public ::testing::WithParamInterface<SpecialCase> {};

TEST_P(SpecialMarks, TheSchemesTableDecidesWhichSocketsAreBad) {
  const SpecialCase& c = GetParam();
  sim::SimWorldConfig config;
  if (c.flagMode) config.Param("Bad Block Flag Type", 1).Param("Special BB flag", 0x00);
  // Marks on page 0; a good mark reads all ones.
  Make(config, [](DEVPARMS& p, StdNandParamsPins&) { p.algo_flags = 0x40; });
  g_probe.table = c.table;
  for (int s = 0; s < 4; ++s)
    if (!c.spare[s].empty()) NandPageWrite(Device(s), 3, 0, kMarkColumn, c.spare[s]);
  ASSERT_EQ(InitPowerUp().Code(), 0u);
  EXPECT_EQ(Info(3), c.bad);
  // A whole-word compare finds even an erased block bad on an 8-bit bus, so block 2, which was
  // never written, has to read 0xF for this table and 0 for the others.
  const bool wholeWord = c.table == std::vector<uint16_t>{2, 15};
  EXPECT_EQ(Info(2), wholeWord ? 0xF : 0x0) << "an erased block";
}

INSTANTIATE_TEST_SUITE_P(
    PowerUp, SpecialMarks,
    ::testing::Values(
        SpecialCase{"low byte, any", {4, 15}, {{0xFF}, {0x00}, {0xFE}, {0xFF, 0x00}}, 0x6, false},
        SpecialCase{"low bytes, all", {3, 3, 15}, {{0x00, 0xFF}, {0x00, 0x00}, {0xFF, 0x00}, {}}, 0x2, false},
        SpecialCase{"skipped entry", {0, 4, 15}, {{0x00, 0xFF}, {0xFF, 0x00}, {}, {}}, 0x2, false},
        SpecialCase{"no compare code", {0, 0, 15}, {{0x00, 0x00}, {}, {}, {}}, 0x0, false},
        SpecialCase{"end only", {15}, {{0x00}, {}, {}, {}}, 0x0, false},
        // An OR code adds what its own word shows.
        SpecialCase{"all then any", {3, 4, 15}, {{0x00, 0xFF}, {0xFF, 0x00}, {0xFF, 0xFF}, {}}, 0x3, false},
        // The whole word of an 8-bit bus has an upper byte lane that never reads ones.
        SpecialCase{"whole word on 8 bits", {2, 15}, {{}, {}, {}, {}}, 0xF, false},
        SpecialCase{"flag mode: matching the flag is bad", {4, 15}, {{0x00}, {}, {0x10}, {}}, 0x1, true}),
    [](const ::testing::TestParamInfo<SpecialCase>& i) { return std::to_string(i.index); });

// A scheme made for pages with a larger spare area may offer a table longer
// than this device's: the walk ends with the spare area, judged by the words
// read so far, and never reads past the page end.
TEST_F(PowerUpTest, ATableLongerThanTheSpareAreaEndsWithIt) {
  NandViolationGuard guard;
  Make(sim::SimWorldConfig(), [](DEVPARMS& p, StdNandParamsPins&) { p.algo_flags = 0x40; });
  for (int s = 0; s < 4; ++s) guard.Watch(Device(s));
  // All-codes at spare bytes 0 and 90, as for a 224-byte spare area.
  g_probe.table.assign(225, BBMK_SKIP);
  // Entry 90 lies past the 64 spare bytes of this device. Judged as an "all" over the words really
  // read, socket 1 is bad through byte 0 alone. If the unread entry counted as good, the block
  // would wrongly pass.
  g_probe.table[0] = g_probe.table[90] = BBMK_LOW_ALL;
  g_probe.table[224] = BBMK_END;
  NandPageWrite(Device(1), 3, 0, kMarkColumn, {0x00});
  NandPageWrite(Device(2), 3, 0, kMarkColumn + 63, {0x00});
  ASSERT_EQ(InitPowerUp().Code(), 0u);
  EXPECT_EQ(Info(3), 0x2) << "socket index 1 marked in byte 0; byte 63 is not in the table";
  EXPECT_EQ(Info(2), 0x0);
}

TEST_F(PowerUpTest, FlagModeWithoutItsFlagIsRefused) {
  Make(sim::SimWorldConfig().Param("Bad Block Flag Type", 1));
  // The table alone does not help: in flag mode the byte to compare with comes from "Special BB
  // flag", which this configuration leaves out.
  g_probe.table = {4, 15};
  const HostError e = InitPowerUp();
  EXPECT_EQ(e.Code(), 552u);
  EXPECT_EQ(e.Text(), "Cannot find Special BB mark");
}

TEST_F(PowerUpTest, InitialBadBlocksCanBeFilledWithZeros) {
  Make(sim::SimWorldConfig().Param("Fill00 to Initial BB", 1).FactoryBad(2, {3}));
  Host().JobTypeSet(1);
  ASSERT_EQ(InitPowerUp().Code(), 0u);
  EXPECT_EQ(Info(3), 0x4);
  // Only the first page of the bad block is filled, spare area included, and only on the socket
  // where the block is bad. The two checks below cover the same block on a good socket and the
  // next page on the bad one.
  EXPECT_EQ(Device(2).PageGet(3, 0), std::vector<uint8_t>(2112, 0x00));
  EXPECT_EQ(Device(1).PageGet(3, 0), std::vector<uint8_t>(2112, 0xFF));
  EXPECT_EQ(Device(2).PageGet(3, 1), std::vector<uint8_t>(2112, 0xFF));
}

// ---------------------------------------------------------------------------
// The scheme's own detection styles.

TEST_F(PowerUpTest, APageCheckSchemeJudgesWholePages) {
  Make(sim::SimWorldConfig().Param("bad block detection", 1).FactoryBad(0, {6}));
  // The scheme's style counts only because "bad block detection" is 1. Block 4 then shows up
  // through a byte in the main area, which a look at the mark byte alone would miss.
  g_probe.style = BadBlockMgr::BBMARK_PAGECHECK;
  NandPageWrite(Device(1), 4, 0, 100, {0x00});  // in the main area, where no mark is read
  ASSERT_EQ(InitPowerUp().Code(), 0u);
  const std::vector<std::pair<uint16_t, uint32_t>> reports = {{0x2, 4}, {0x1, 6}};
  EXPECT_EQ(g_probe.reports, reports);
}

TEST_F(PowerUpTest, ATableSchemeReadsItsTablePagesInsteadOfTheMarks) {
  Make(sim::SimWorldConfig().Param("bad block detection", 1).FactoryBad(0, {6}));
  g_probe.style = BadBlockMgr::BBMARK_TABLE;
  g_probe.tablePages = 1;
  NandPageWrite(Device(1), 10, 0, 0, {3, 9, 0xFF});
  NandPageWrite(Device(3), 10, 0, 0, {9, 0xFF});
  ASSERT_EQ(InitPowerUp().Code(), 0u);
  // Block 6 carries a factory mark on socket 0 but is missing here, which shows that the marks
  // were not read. Block 9 is in the tables of sockets 1 and 3 and arrives once, with 0x2 | 0x8 =
  // 0xA.
  const std::vector<std::pair<uint16_t, uint32_t>> reports = {{0x2, 3}, {0xA, 9}};
  EXPECT_EQ(g_probe.reports, reports);
}

TEST_F(PowerUpTest, ASchemeWithoutItsInformationFailsOrFallsBackToTheMarks) {
  struct Row {
    uint32_t detection;
    uint32_t code;
    const char* line;
    std::vector<std::string> failures;
    std::vector<std::pair<uint16_t, uint32_t>> reports;
  };
  // With detection 1 the missing information is reported for all four sockets and ends the
  // power-up. With 2 the algorithm falls back to the ordinary marks and finds the factory-bad
  // block 6 on socket 0.
  const Row rows[] = {
      {1, 553, "BB mark style As error met\n", {"FailureReport(7,0xF,0x00000000,0)"}, {}},
      {2, 0, "Use BBMARK_DEFAULT BB mark style As error met\n", {}, {{0x1, 6}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.detection);
    Make(sim::SimWorldConfig().Param("bad block detection", r.detection).FactoryBad(0, {6}));
    g_probe.style = BadBlockMgr::BBMARK_TABLE;
    g_probe.infoGiven = false;
    // g_probe is not reset between the rows, so the reports of the row before would otherwise be
    // compared again.
    g_probe.reports.clear();
    const HostError e = InitPowerUp();
    EXPECT_EQ(e.Code(), r.code);
    if (r.code) {
    EXPECT_EQ(e.Text(), "Unknown error calling BadBlockMemUpdate");
  }
    EXPECT_TRUE(Contains(Host().EventLog(), r.line));
    EXPECT_EQ(Failures(), r.failures);
    EXPECT_EQ(g_probe.reports, r.reports);
  }
}

TEST_F(PowerUpTest, BlocksTheSchemeWantsMarkedJoinTheInformation) {
  Make(sim::SimWorldConfig().FactoryBad(1, {2}));
  g_probe.toMark = {{}, {12}, {}, {}};
  ASSERT_EQ(InitPowerUp().Code(), 0u);
  // Block 12 is erased and carries no mark on the device; it is here only because the scheme named
  // it for socket 1. It is reported just like block 2, which was really found.
  const std::vector<std::pair<uint16_t, uint32_t>> reports = {{0x2, 2}, {0x2, 12}};
  EXPECT_EQ(g_probe.reports, reports);
  // Kept in the information, so power-down finds nothing changed.
  Host().RecordsClear();
  ASSERT_TRUE(Host().Run([&] { Alg().PowerDown(); }));
  EXPECT_TRUE(Failures().empty());
  // A second power-up without a power-down would lose the copy.
  ASSERT_EQ(W().Raised([&] { Alg().PowerUp(); }).Code(), 0u);
  const HostError e = W().Raised([&] { Alg().PowerUp(); });
  EXPECT_EQ(e.Code(), 553u);
  EXPECT_EQ(e.Text(), "Memory Leak Detected");
  ASSERT_TRUE(Host().Run([&] { Alg().PowerDown(); }));
}

// ---------------------------------------------------------------------------
// Power-down.

TEST_F(PowerUpTest, PowerDownShowsBitErrorsOnlyWhenAskedFor) {
  struct Row {
    const char* label;
    bool given;
    uint32_t value;
    bool lines;
  };
  const Row rows[] = {{"absent", false, 0, false}, {"0", true, 0, false}, {"1", true, 1, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    sim::SimWorldConfig config;
    if (r.given) config.Param("Debug Messages in Eventlog", r.value);
    Make(config);
    ASSERT_EQ(InitPowerUp().Code(), 0u);
    // The first index is the column in the log line less one, the second is the socket index.
    // [3][1] = 12 therefore appears as "4:012" in the line of Skt3, and [1][3] = 1 as "2:001" in
    // that of Skt1.
    Alg().m_BitErrorCount[0][1] = 3;
    Alg().m_BitErrorCount[3][1] = 12;
    Alg().m_BitErrorCount[1][3] = 1;
    Host().RecordsClear();
    ASSERT_TRUE(Host().Run([&] { Alg().PowerDown(); }));
    std::vector<std::string> bitLines;
    for (const std::string& l : Host().EventLog())
      if (l.rfind("BitErrors", 0) == 0) bitLines.push_back(l);
    const std::vector<std::string> expected = {
        "BitErrors Skt4-> 1:000 2:000 3:000 4:000\n", "BitErrors Skt3-> 1:003 2:000 3:000 4:012\n",
        "BitErrors Skt2-> 1:000 2:000 3:000 4:000\n", "BitErrors Skt1-> 1:000 2:001 3:000 4:000\n"};
    EXPECT_EQ(bitLines, r.lines ? expected : std::vector<std::string>{});
  }
}

TEST_F(PowerUpTest, AMarkChangedDuringTheJobIsPostedAtPowerDown) {
  struct Row {
    const char* label;
    bool checkMarks;
    bool socketOff;
    bool posted;
  };
  const Row rows[] = {{"checked", true, false, true},
                      {"\"Check BB Marker In DataFile\" 0", false, false, false},
                      {"socket switched off", true, true, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    sim::SimWorldConfig config = sim::SimWorldConfig().FactoryBad(3, {4});
    if (!r.checkMarks) config.Param("Check BB Marker In DataFile", 0);
    Make(config);
    ASSERT_EQ(InitPowerUp().Code(), 0u);
    // The mark appears after the power-up has stored its information, so block 9 was 0x0 then and
    // reads 0x8 when power-down looks again.
    Device(3).FactoryBadBlockSet(9);
    // The host counts its sockets from 1 in the opposite direction, so 1 is index 3, the very
    // device whose mark changed. A socket that is off is left out of the comparison.
    if (r.socketOff) Host().SocketStateSet(SKT_DISABLED, 1);
    Host().RecordsClear();
    ASSERT_TRUE(Host().Run([&] { EXPECT_EQ(Alg().PowerDown(), 0); }));
    EXPECT_EQ(Contains(Host().EventLog(), "Inconsistent Bad Block Info: Block 9 was 0x0, now it's 0x8\n"), r.posted);
    EXPECT_EQ(Failures(), r.posted ? std::vector<std::string>{"FailureReport(6,0x8,0x00000000,0)"}
                                   : std::vector<std::string>{});
    // Block 4 was already bad at power-up and still is. Only differences are posted, not all bad
    // blocks.
    EXPECT_FALSE(Contains(Host().EventLog(), "Inconsistent Bad Block Info: Block 4 was 0x8, now it's 0x8\n"));
    EXPECT_EQ(Alg().m_PrimaryBadBlockInfo_p[4], 0) << "cleared after power-down";
  }
}

// ---------------------------------------------------------------------------
// Marks in the image's own pages.

TEST_F(PowerUpTest, AnImagePageCarryingABadBlockMarkIsRefused) {
  std::vector<uint16_t> longTable(64, 0);  // a compare code just past the spare area
  longTable.push_back(2);
  longTable.push_back(15);
  struct Row {
    const char* label;
    std::vector<uint16_t> table;  // empty: the device's own mark
    std::vector<std::pair<uint32_t, uint8_t>> spare;  // spare byte, value, in buffer 0
    // Length of the page data. With 2048 the data ends before the spare area, so no mark in it can
    // be checked and the page is accepted.
    uint32_t words;
    BadBlockMgr::DATA_MODE_E mode;
    const char* text;  // NULL: accepted
  };
  const char* kPlain =
      "m_DataWidth = 8, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, m_BadBlkmarkOffset = 0\n";
  // The i in the expected texts is the table position where the walk ended: the 15, or 64 where
  // the page data ends first. A table that reaches its end without any compare refuses even an
  // erased page. An "all" code that finds ones settles the page as good at once, which is why the
  // 0x00 under the later code 2 in {0, 1, 2, 15} goes unnoticed.
  const Row rows[] = {
      {"mark byte 0x00", {}, {{0, 0x00}}, 2112, BadBlockMgr::DATA_MODE_IMAGE, kPlain},
      {"another spare byte", {}, {{1, 0x00}}, 2112, BadBlockMgr::DATA_MODE_IMAGE, nullptr},
      {"main area only", {}, {{0, 0x00}}, 2048, BadBlockMgr::DATA_MODE_IMAGE, nullptr},
      {"all word, all ones", {1, 15}, {}, 2112, BadBlockMgr::DATA_MODE_IMAGE, nullptr},
      {"any word 0x00", {2, 15}, {{0, 0x00}}, 2112, BadBlockMgr::DATA_MODE_IMAGE,
       "Datafile has invalid bad block mark: blk=5, page=2 BBmark != NULL i =  1\n"},
      {"no compare code", {0, 0, 15}, {}, 2112, BadBlockMgr::DATA_MODE_IMAGE,
       "Datafile has invalid bad block mark: blk=5, page=2 BBmark != NULL i =  2\n"},
      {"end only", {15}, {}, 2112, BadBlockMgr::DATA_MODE_IMAGE,
       "Datafile has invalid bad block mark: blk=5, page=2 BBmark != NULL i =  0\n"},
      {"all-ones AND word decides", {0, 1, 2, 15}, {{2, 0x00}}, 2112, BadBlockMgr::DATA_MODE_IMAGE, nullptr},
      {"OR words all ones", {2, 4, 15}, {}, 2112, BadBlockMgr::DATA_MODE_IMAGE, nullptr},
      {"past the page data", longTable, {}, 2112, BadBlockMgr::DATA_MODE_IMAGE,
       "Datafile has invalid bad block mark: blk=5, page=2 BBmark != NULL i =  64\n"},
      {"buffer per socket", {2, 15}, {}, 2112, BadBlockMgr::DATA_MODE_SCHEME,
       "Datafile has invalid bad block mark: blk=5, page=2 skt=2 BBmark != NULL i =  1\n"},
  };
  Make(sim::SimWorldConfig());
  ASSERT_TRUE(W().Initialize());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    std::vector<uint8_t> page(2112, 0xFF);
    std::vector<uint8_t> marked(2112, 0xFF);
    marked[2048] = 0x00;
    for (const auto& b : r.spare) page[2048 + b.first] = b.second;
    // Socket 1 has no data; socket 2's buffer carries a mark, which only a
    // buffer per socket shows.
    uint8_t* data[4] = {page.data(), nullptr, marked.data(), page.data()};
    Host().RecordsClear();
    const HostError e = W().Raised([&] {
      Alg().CheckImageBadBlkmark(r.words, data, r.mode, 5, 2, r.table.empty() ? nullptr : r.table.data());
    });
    if (!r.text) {
      EXPECT_EQ(e.Code(), 0u) << e.Text();
      continue;
    }
    EXPECT_EQ(e.Code(), 553u);
    EXPECT_EQ(e.Text(), r.text);
    // Without a table the raised text lists the settings that locate the mark, and the block and
    // page are found in the event log instead.
    if (r.table.empty()) {
      EXPECT_TRUE(Contains(Host().EventLog(), "Datafile has invalid bad block mark: blk=5, page=2\n"));
    }
  }
  // After a completed program pass nothing is checked.
  Alg().m_bProgDone = true;
  std::vector<uint8_t> page(2112, 0x00);
  uint8_t* data[4] = {page.data(), page.data(), page.data(), page.data()};
  EXPECT_EQ(W().Raised([&] { Alg().CheckImageBadBlkmark(2112, data, BadBlockMgr::DATA_MODE_IMAGE, 5, 2, nullptr); })
                .Code(),
            0u);
}

// The image check refuses exactly the pages that the detection, reading the
// same spare bytes from the devices, calls bad, in either compare sense:
// with algo_flags bit 7 a byte of 0x00 shows the mark, else any byte not
// 0xFF. Tables with marks at spare bytes 0 and 2 (byte 1 skipped).
struct MarkTable {
  const char* name;
  std::vector<uint16_t> codes;
  // Bad by the combination rule, from whether bytes 0 and 2 show the mark.
  bool (*bad)(bool first, bool second, bool zeroIsBad);
};

const MarkTable kMarkTables[] = {
    // With bit 7 the compare finds the bytes that are not 0x00, so an AND
    // table keeps a block good only while every byte is not 0x00.
    {"and", {3, 0, 3, 15}, [](bool a, bool b, bool z) { return z ? a || b : a && b; }},
    {"or", {4, 0, 4, 15}, [](bool a, bool b, bool z) { return z ? a && b : a || b; }},
    // An AND code that finds nothing ends the walk; the OR after it adds
    // only what is still found.
    {"and then or", {3, 0, 4, 15}, [](bool a, bool, bool) { return a; }},
    {"or then and", {4, 0, 3, 15}, [](bool a, bool b, bool z) { return z ? a || b : a && b; }},
};

struct MarkBytes {
  const char* name;
  uint8_t spare[3];  // spare bytes 0 to 2
};

// All tables skip spare byte 1, so "skipped 00" has to give the same result as "none". The 0x01
// values separate the two compare senses: they show the mark without bit 7 and do not with it.
const MarkBytes kMarkBytes[] = {
    {"none", {0xFF, 0xFF, 0xFF}},       {"first 00", {0x00, 0xFF, 0xFF}}, {"second 00", {0xFF, 0xFF, 0x00}},
    {"all 00", {0x00, 0xFF, 0x00}},     {"first 01", {0x01, 0xFF, 0xFF}}, {"all 01", {0x01, 0xFF, 0x01}},
    {"skipped 00", {0xFF, 0x00, 0xFF}}, {"00 and 01", {0x00, 0xFF, 0x01}},
};

struct MarkAgreementCase {
  const MarkTable* table;
  const MarkBytes* bytes;
  uint32_t algoFlags;  // marks on page 0; 0xC0 with bit 7
};

// Four tables, eight byte sets and two flag values give 64 cases. They hold pointers into the two
// arrays above, which live as long as the program.
std::vector<MarkAgreementCase> MarkAgreementCases() {
  std::vector<MarkAgreementCase> cases;
  for (const MarkTable& t : kMarkTables)
    for (const MarkBytes& b : kMarkBytes)
      for (uint32_t flags : {0x40u, 0xC0u}) cases.push_back({&t, &b, flags});
  return cases;
}

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of the struct. Otherwise a failing case would show only raw bytes.
void PrintTo(const MarkAgreementCase& c, std::ostream* os) {
  *os << c.table->name << ", " << c.bytes->name << ", algo_flags 0x" << std::hex << c.algoFlags;
}

class ImageMarkAgreement : public PowerUpTest, public ::testing::WithParamInterface<MarkAgreementCase> {};

// The same three spare bytes go through both paths, and the table's rule predicts the result of
// the first. Take table "and" with "first 00": with flags 0xC0 one shown byte is enough, the
// devices report the block bad and the image page must be refused. With 0x40 both bytes would have
// to show the mark, so the block is good and the page must be accepted.
TEST_P(ImageMarkAgreement, TheImageCheckRefusesExactlyWhatTheDetectionFindsBad) {
  const MarkAgreementCase& c = GetParam();
  const bool zeroIsBad = (c.algoFlags & 0x80) != 0;
  Make(sim::SimWorldConfig(), [&](DEVPARMS& p, StdNandParamsPins&) { p.algo_flags = c.algoFlags; });
  g_probe.table = c.table->codes;
  const std::vector<uint8_t> spare(c.bytes->spare, c.bytes->spare + 3);
  for (int s = 0; s < 4; ++s) NandPageWrite(Device(s), 3, 0, kMarkColumn, spare);
  ASSERT_EQ(InitPowerUp().Code(), 0u);
  // All four devices hold identical bytes, so the sockets can only agree. Any other mask would
  // mean that a socket was judged differently.
  ASSERT_TRUE(Info(3) == 0x0 || Info(3) == 0xF) << int(Info(3));
  const bool detected = Info(3) == 0xF;
  auto shows = [&](uint8_t v) { return zeroIsBad ? v == 0x00 : v != 0xFF; };
  EXPECT_EQ(detected, c.table->bad(shows(c.bytes->spare[0]), shows(c.bytes->spare[2]), zeroIsBad));

  std::vector<uint8_t> page(2112, 0xFF);
  std::memcpy(page.data() + 2048, c.bytes->spare, 3);
  uint8_t* data[4] = {page.data(), page.data(), page.data(), page.data()};
  Host().RecordsClear();
  const HostError e = W().Raised([&] {
    Alg().CheckImageBadBlkmark(2112, data, BadBlockMgr::DATA_MODE_IMAGE, 3, 0, g_probe.table.data());
  });
  if (!detected) {
    EXPECT_EQ(e.Code(), 0u) << e.Text();
    return;
  }
  EXPECT_EQ(e.Code(), 553u);
  // Only the beginning is compared, because the number at the end depends on where the walk
  // through the particular table stopped.
  EXPECT_EQ(e.Text().rfind("Datafile has invalid bad block mark: blk=3, page=0 BBmark != NULL i =  ", 0), 0u)
      << e.Text();
  EXPECT_TRUE(Contains(Host().EventLog(), e.Text()));
}

INSTANTIATE_TEST_SUITE_P(PowerUp, ImageMarkAgreement, ::testing::ValuesIn(MarkAgreementCases()),
                         [](const ::testing::TestParamInfo<MarkAgreementCase>& i) {
                           std::string n = std::string(i.param.table->name) + "_" + i.param.bytes->name +
                                           (i.param.algoFlags & 0x80 ? "_zero_is_bad" : "_ones_are_good");
                           // GoogleTest does not accept spaces in the name of a parameterized
                           // test, and names such as "and then or" contain them.
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

// ---------------------------------------------------------------------------
// A job with the scheme that leaves bad blocks out.

// The generic algorithm itself, without the device family's OTP area.
class PlainStdNand : public StdNand {
 public:
  using StdNand::StdNand;
};

TEST_F(PowerUpTest, IgnoringABadBlockLeavesItAloneAndNeverStandsBlockZeroInItsPlace) {
  // Eight blocks, every main byte the block number + 1, spare areas erased.
  std::vector<uint8_t> image(8 * SimImageBlockBytes(), 0xFF);
  for (uint32_t b = 0; b < 8; ++b)
    for (uint32_t p = 0; p < 64; ++p)
      std::memset(image.data() + (b * 64 + p) * 2112, static_cast<int>(b + 1), 2048);
  // Uses its own world in place of Make, so neither the probe scheme nor an OTP area is involved.
  // Block 7 is the last of the eight image blocks and is bad on socket index 2 only.
  BasicStdNandWorld<PlainStdNand> w(
      sim::SimWorldConfig().Param("Bad block handling type", 0x111).FactoryBad(2, {7}).Image(image), nullptr,
      g_smallDie, nullptr);
  ASSERT_TRUE(w.Initialize());
  ASSERT_EQ(w.Raised([&] { w.Alg().PowerUp(); }).Code(), 0u);
  sim::SimHost& host = w.Host();
  auto device = [&](int s) -> simnand::NandDevice& { return *w.World().Device(s); };

  ose::DebugClear();
  ASSERT_EQ(host.ImageOperationRun(w.Alg(), sim::SimHost::ImageOperation::kProgram), 0)
      << (host.LastError() ? host.LastError()->what() : "");
  EXPECT_NE(ose::DebugText().find("   Drop Block 7, Skt 2\n"), std::string::npos);
  EXPECT_TRUE(CallsStartingWith(host.Calls(), {"FailureReport"}).empty());
  // What page 10 of block 7 must hold on the good sockets: 7 + 1 = 8 in the main bytes and an
  // erased spare area.
  std::vector<uint8_t> expected(2112, 0xFF);
  std::memset(expected.data(), 8, 2048);
  for (int s : {0, 1, 3}) EXPECT_EQ(device(s).PageGet(7, 10), expected) << s;
  std::vector<uint8_t> erased(2112, 0xFF);
  EXPECT_EQ(device(2).PageGet(7, 10), erased) << "the bad block is left alone";
  // The value 1 is block 0's own data. NAND programming can only clear bits, so block 7's 8
  // written over it would leave 1 & 8 = 0 here.
  EXPECT_EQ(device(2).PageGet(0, 10)[0], 1) << "block 0 programmed on every socket";
  // Verifying passes although socket 2 holds no data in block 7, so the bad block has to be left
  // out here just as it was in programming.
  ASSERT_EQ(host.ImageOperationRun(w.Alg(), sim::SimHost::ImageOperation::kVerify), 0);
  EXPECT_TRUE(CallsStartingWith(host.Calls(), {"FailureReport"}).empty());

  // Reading socket index 2 (host socket 2) gives its bad block's own bytes.
  host.ReadSocketSet(2);
  ASSERT_EQ(host.ImageOperationRun(w.Alg(), sim::SimHost::ImageOperation::kRead), 0);
  // Start of page 10 of block 7 in the read-back data: (448 + 10) * 2112 = 967296. The bytes are
  // all ones, not the 8 of the image, so reading does not leave the bad block out or fill in for
  // it.
  const uint8_t* read = host.ReadBackGet().data() + (7 * 64 + 10) * 2112;
  EXPECT_EQ(std::vector<uint8_t>(read, read + 2112), erased);
}

}  // namespace
