// The device's command set seen from the bus: sequences, status, busy time,
// CE#, power, factory marks, storage, trace and violations.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "tests/nand/NandDeviceFixture.h"

namespace {

using simnand::NandConfig;
using simnand::NandDevice;
using simnand::NandProgramLimitPolicy;
using Geo = simnand::NandGeometry;
using VKind = simnand::NandViolation::Kind;

// ---- command sequences as scripts -----------------------------------------

struct Step {
  // What ucValue and dwRepeat mean depends on the operation: kRead takes ucValue as the byte
  // expected, kWaitUs ignores it and takes dwRepeat as microseconds, and kBoth writes it with CLE
  // and ALE raised together.
  enum Op { kCmd, kAddr, kData, kRead, kWaitUs, kBoth } eOp;
  uint8_t ucValue;
  uint32_t dwRepeat;
};
Step C(uint8_t v) { return {Step::kCmd, v, 1}; }
Step A(uint8_t v) { return {Step::kAddr, v, 1}; }
Step D(uint8_t v, uint32_t n = 1) { return {Step::kData, v, n}; }
Step R(uint8_t want, uint32_t n = 1) { return {Step::kRead, want, n}; }
Step W(uint32_t us) { return {Step::kWaitUs, 0, us}; }

struct ScriptCase {
  ScriptCase(const char* name, std::vector<Step> steps, std::vector<VKind> violations = {}, bool fresh = false)
      : pName(name), vSteps(std::move(steps)), vViolations(std::move(violations)), bFresh(fresh) {}
  const char* pName;
  std::vector<Step> vSteps;
  std::vector<VKind> vViolations;  // kinds the script provokes
  bool bFresh;                     // start right after power-on, no reset
};

// Row 0x000145 = block 5 page 5; a 5-cycle address of column c of it.
std::vector<Step> Addr5(uint32_t column, uint32_t row) {
  // Address bytes go low byte first, two for the column and three for the row. Column 2110 is
  // 0x083E and becomes 3E 08, and row 0x000145 becomes 45 01 00.
  return {A(static_cast<uint8_t>(column)), A(static_cast<uint8_t>(column >> 8)), A(static_cast<uint8_t>(row)),
          A(static_cast<uint8_t>(row >> 8)), A(static_cast<uint8_t>(row >> 16))};
}
std::vector<Step> Cat(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Six bits of page below the block number: 5 * 64 + 5 = 325 = 0x145. The erase scripts write their
// three cycles out as 40 01 00, which is row 0x140, page 0 of the same block.
constexpr uint32_t kRow = (5u << 6) | 5u;

// Busy times are pinned from both sides: a script waits to one microsecond before the end, reads
// 0x80, waits one more and reads 0xE0. Once C(0x70) has been sent, further reads keep answering
// the status, so the polls need no new command; C(0x00) switches back to page data. Where a
// confirm is refused, the status read straight after it is 0xE0, which shows that no busy time was
// started.
const ScriptCase kScripts[] = {
    {"FirstResetAfterPowerOnTakesOneMillisecond",
     {C(0xFF), C(0x70), R(0x80), W(999), R(0x80), W(1), R(0xE0), R(0xE0)}, {}, true},
    {"LaterResetTakesFiveMicroseconds", {C(0xFF), C(0x70), R(0x80), W(4), R(0x80), W(1), R(0xE0)}},
    {"ReadIdAnswersTheIdBytesAndRepeats",
     {C(0x90), A(0x00), R(0x2C), R(0xAC), R(0x00, 3), R(0x2C), R(0xAC)}},
    {"ReadIdAtAnotherAddressAnswersZeros", {C(0x90), A(0x20), R(0x00, 6)}},
    {"ReadIdIsAcceptedBeforeTheFirstResetButReported", {C(0x90), A(0x00), R(0x2C), R(0xAC)}, {VKind::kProtocol},
     true},
    {"GetFeaturesStartsAtZero", {C(0xEE), A(0x90), R(0x00, 5)}},
    {"SetFeaturesTakesEffectAtOnceAndReadsBack",
     {C(0xEF), A(0x80), D(0x11), D(0x22), D(0x33), D(0x44), C(0x70), R(0xE0), C(0xEE), A(0x80), R(0x11), R(0x22),
      R(0x33), R(0x44), R(0x00), C(0xEE), A(0x81), R(0x00, 4)}},
    {"ErasedPageReadsAllOnesAfterReadBusy",
     Cat({{C(0x00)}, Addr5(0, kRow), {C(0x30), C(0x70), R(0x80), W(24), R(0x80), W(1), R(0xE0), C(0x00), R(0xFF, 4)}})},
    {"ProgramThenReadFromTheColumnGiven",
     Cat({{C(0x80)}, Addr5(5, kRow), {D(0x12), D(0x34), C(0x10), C(0x70), R(0x80), W(199), R(0x80), W(1), R(0xE0)},
          {C(0x00)}, Addr5(4, kRow), {C(0x30), W(25), R(0xFF), R(0x12), R(0x34), R(0xFF)}})},
    {"BareReadCommandAfterStatusResumesAtTheCurrentColumn",
     Cat({{C(0x80)}, Addr5(0, kRow), {D(0xA0), D(0xA1), D(0xA2), C(0x10), W(200)}, {C(0x00)}, Addr5(0, kRow),
          {C(0x30), W(25), C(0x70), R(0xE0), C(0x00), R(0xA0), C(0x70), R(0xE0), R(0xE0), C(0x00), R(0xA1), R(0xA2)}})},
    {"ReadConfirmWithoutAddressReadsTheLastPageAgain",
     Cat({{C(0x80)}, Addr5(2, kRow), {D(0x5A), C(0x10), W(200)}, {C(0x00)}, Addr5(2, kRow),
          {C(0x30), W(25), R(0x5A), R(0xFF), C(0x00), C(0x30), C(0x70), R(0x80), W(25), R(0xE0), C(0x00), R(0x5A)}})},
    {"EraseClearsTheBlockAfterEraseBusy",
     Cat({{C(0x80)}, Addr5(0, kRow), {D(0x00), C(0x10), W(200), C(0x60), A(0x40), A(0x01), A(0x00), C(0xD0),
                                      C(0x70), R(0x80), W(699), R(0x80), W(1), R(0xE0), C(0x00)},
          Addr5(0, kRow), {C(0x30), W(25), R(0xFF)}})},
    {"StatusAndResetAreTakenWhileBusy",
     Cat({{C(0x80)}, Addr5(0, kRow), {D(0x00), C(0x10), C(0x70), R(0x80), C(0xFF), C(0x70), W(4), R(0x80), W(1),
                                      R(0xE0)}})},
    {"CommandWhileBusyIsRefused",
     Cat({{C(0x80)}, Addr5(0, kRow), {D(0x00), C(0x10), C(0x70), R(0x80), C(0x00), R(0x80), W(200), R(0xE0)}}),
     {VKind::kBusyCommand}},
    {"DataReadWhileBusyIsRefused",
     Cat({{C(0x00)}, Addr5(0, kRow), {C(0x30), R(0x00), W(25), R(0xFF)}}), {VKind::kBusyCommand}},
    {"EraseWithFiveAddressCyclesIsRefused",
     Cat({{C(0x60)}, Addr5(0, kRow), {C(0xD0), C(0x70), R(0xE0)}}), {VKind::kProtocol}},
    {"ReadConfirmAfterThreeAddressCyclesIsRefused",
     {C(0x00), A(0x00), A(0x00), A(0x45), C(0x30), C(0x70), R(0xE0)}, {VKind::kProtocol}},
    {"ConfirmWithoutItsCommandIsRefused", {C(0x10), C(0xD0), C(0x70), R(0xE0)}, {VKind::kProtocol}},
    {"UnknownCommandIsRefused", {C(0x23), C(0x70), R(0xE0)}, {VKind::kProtocol}},
    {"AddressWithoutCommandIsRefused", {C(0x70), A(0x00), R(0xE0)}, {VKind::kProtocol}},
    {"RowBeyondTheDeviceIsRefused",
     Cat({{C(0x00)}, Addr5(0, 4096u << 6), {C(0x30), C(0x70), R(0xE0)}}), {VKind::kProtocol}},
    {"ColumnBeyondThePageIsRefused",
     Cat({{C(0x80)}, Addr5(2112, kRow), {D(0x00), C(0x10), C(0x70), R(0xE0)}}), {VKind::kProtocol}},
    {"ReadPastThePageEndAnswersUndriven",
     Cat({{C(0x00)}, Addr5(2110, kRow), {C(0x30), W(25), R(0xFF), R(0xFF), R(0x00)}}), {VKind::kProtocol}},
    {"DataInputPastThePageEndIsRefused",
     Cat({{C(0x80)}, Addr5(2110, kRow), {D(0x12, 2), D(0x34, 2), C(0x10), W(200), C(0x00)}, Addr5(2110, kRow),
          {C(0x30), W(25), R(0x12, 2)}}),
     {VKind::kProtocol}},
    {"DataCycleOutsideAProgramIsIgnored",
     Cat({{C(0x00)}, Addr5(0, kRow), {C(0x30), W(25), D(0x00), R(0xFF), C(0x70), R(0xE0)}})},
    {"CleAndAleTogetherAreRefused", {{Step::kBoth, 0x70, 1}, C(0x70), R(0xE0)}, {VKind::kProtocol}},
};

// Plays a script on the fixture's current device. A wrong byte is reported with its read number,
// counted over the whole script, and with the step index, since one step may stand for several
// reads. Mismatches do not stop the script.
void RunSteps(NandDeviceFixture& f, const std::vector<Step>& steps) {
  int reads = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    for (uint32_t n = 0; n < s.dwRepeat; ++n) {
      switch (s.eOp) {
        case Step::kCmd: f.Cmd(s.ucValue); break;
        case Step::kAddr: f.Addr(s.ucValue); break;
        case Step::kData: f.Data(s.ucValue); break;
        case Step::kBoth: f.Dev().WriteCycle(true, true, s.ucValue); break;
        case Step::kRead: {
          uint8_t got = f.Read();
          EXPECT_EQ(got, s.ucValue) << "read " << reads << " (step " << i << ")";
          ++reads;
          break;
        }
        case Step::kWaitUs: f.WaitUs(1); break;
      }
    }
  }
}

// GoogleTest finds PrintTo by argument-dependent lookup and prints the case name in place of the
// raw bytes of the struct.
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.pName; }

class NandScriptTest : public NandDeviceFixture, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(NandScriptTest, RunsAsScripted) {
  const ScriptCase& sc = GetParam();
  // A fresh case skips the reset in Build, which would otherwise use up the 1 ms first reset that
  // the script wants to see.
  Build(NandConfig(), !sc.bFresh);
  // One Expect covers its kind however often it occurs: ConfirmWithoutItsCommandIsRefused sends
  // two stray confirms but lists kProtocol once. A kind that is expected and does not come also
  // fails the test.
  for (VKind k : sc.vViolations) m_guard.Expect(k);
  RunSteps(*this, sc.vSteps);
}

// Untraced, data and status cycles take a short road; traced, every cycle
// takes the full one. Both must answer alike.
TEST_P(NandScriptTest, RunsAsScriptedWhileTraced) {
  const ScriptCase& sc = GetParam();
  Build(NandConfig(), !sc.bFresh);
  for (VKind k : sc.vViolations) m_guard.Expect(k);
  // Build has already sent cycles for the cases that start after a reset, so the trace is compared
  // with the cycles added since this point.
  const uint64_t before = Dev().CycleCountGet();
  Dev().TraceEnable(1u << 16);
  RunSteps(*this, sc.vSteps);
  EXPECT_EQ(Dev().TraceGet().size(), Dev().CycleCountGet() - before);
}

INSTANTIATE_TEST_SUITE_P(Commands, NandScriptTest, ::testing::ValuesIn(kScripts),
                         [](const ::testing::TestParamInfo<ScriptCase>& i) { return std::string(i.param.pName); });

// ---- programming ------------------------------------------------------------

class NandProgramTest : public NandDeviceFixture {};

// Programming ANDs the new byte into the stored one: 0x3C followed by 0x96 leaves 0x14, and 0xFF
// changes nothing.
TEST_F(NandProgramTest, ProgrammingOnlyClearsBits) {
  struct Row {
    uint8_t ucFirst, ucSecond, ucWant;
  } rows[] = {{0xF0, 0x0F, 0x00}, {0xAA, 0xFF, 0xAA}, {0xFF, 0x55, 0x55}, {0x00, 0xFF, 0x00}, {0x3C, 0x96, 0x14}};
  Build();
  for (uint32_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    ASSERT_EQ(ProgramPage(9, i, 100, {rows[i].ucFirst}), kReady);
    ASSERT_EQ(ProgramPage(9, i, 100, {rows[i].ucSecond}), kReady);
    EXPECT_EQ(ReadPage(9, i, 100, 1)[0], rows[i].ucWant) << "row " << i;
    EXPECT_EQ(Dev().PageGet(9, i)[100], rows[i].ucWant);
    EXPECT_EQ(Dev().ProgramCountGet(9, i), 2u);
  }
}

TEST_F(NandProgramTest, PartialProgramsOfMainAndSpareKeepEachOther) {
  Build();
  std::vector<uint8_t> main(Geo::kMainBytes), spare(Geo::kSpareBytes);
  for (size_t i = 0; i < main.size(); ++i) main[i] = static_cast<uint8_t>(i * 7);
  for (size_t i = 0; i < spare.size(); ++i) spare[i] = static_cast<uint8_t>(0xC0 | i);
  ASSERT_EQ(ProgramPage(3, 63, 0, main), kReady);
  ASSERT_EQ(ProgramPage(3, 63, Geo::kMainBytes, spare), kReady);
  std::vector<uint8_t> want = main;
  want.insert(want.end(), spare.begin(), spare.end());
  EXPECT_EQ(ReadPage(3, 63, 0, Geo::kPageBytes), want);
  EXPECT_EQ(Dev().PageGet(3, 63), want);
  EXPECT_EQ(Dev().PageGet(3, 62), std::vector<uint8_t>(Geo::kPageBytes, 0xFF));
}

// Status and stored byte together tell the policies apart. Four programs of FE, FD, FB and F7
// leave 0xF0. A fifth with EF leaves 0xE0 under kViolation, where it is carried out and reported,
// but 0xF0 with status 0xE1 under kStatusFail, where it is refused.
struct LimitCase {
  const char* pName;
  NandProgramLimitPolicy ePolicy;
  uint32_t dwLimit;
  uint32_t dwPrograms;
  uint8_t ucLastStatus;
  bool bViolation;
  uint8_t ucByteAfter;  // byte 0 after the programs, program k writing ~(1 << k)
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.pName; }

class NandLimitTest : public NandDeviceFixture, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(NandLimitTest, ProgramsBeyondTheLimitFollowThePolicy) {
  const LimitCase& lc = GetParam();
  NandConfig cfg;
  cfg.eProgramLimitPolicy = lc.ePolicy;
  cfg.dwPartialProgramLimit = lc.dwLimit;
  Build(cfg);
  if (lc.bViolation) m_guard.Expect(VKind::kProgramLimit);
  uint8_t status = 0;
  // Program k clears bit k alone, so the final byte shows which programs took effect. dwPrograms
  // must stay at 8 or below, as higher bits fall outside the byte.
  for (uint32_t k = 0; k < lc.dwPrograms; ++k) status = ProgramPage(1, 1, 0, {static_cast<uint8_t>(~(1u << k))});
  EXPECT_EQ(status, lc.ucLastStatus);
  EXPECT_EQ(Dev().PageGet(1, 1)[0], lc.ucByteAfter);
  // Refused programs are counted too: five attempts give 5 under kStatusFail, although the last
  // one changed nothing.
  EXPECT_EQ(Dev().ProgramCountGet(1, 1), lc.dwPrograms);
  // An erase gives the page its full allowance back.
  ASSERT_EQ(EraseBlock(1), kReady);
  EXPECT_EQ(Dev().ProgramCountGet(1, 1), 0u);
  m_guard.Verify();
  // Programming the same byte again clears no further bit but still uses up allowance, so the loop
  // stops at exactly dwLimit.
  for (uint32_t k = 0; k < lc.dwLimit; ++k) EXPECT_EQ(ProgramPage(1, 1, 0, {0x7F}), kReady);
}

const LimitCase kLimits[] = {
    {"WithinTheDefaultLimit", NandProgramLimitPolicy::kViolation, 4, 4, 0xE0, false, 0xF0},
    {"BeyondIsAViolationButProgrammed", NandProgramLimitPolicy::kViolation, 4, 5, 0xE0, true, 0xE0},
    {"BeyondFailsWithStatusFail", NandProgramLimitPolicy::kStatusFail, 4, 5, 0xE1, false, 0xF0},
    {"OnceOnlyCatchesASecondProgram", NandProgramLimitPolicy::kViolation, 1, 2, 0xE0, true, 0xFC},
    {"OnceOnlyRefusesASecondProgram", NandProgramLimitPolicy::kStatusFail, 1, 2, 0xE1, false, 0xFE},
};
INSTANTIATE_TEST_SUITE_P(Limits, NandLimitTest, ::testing::ValuesIn(kLimits),
                         [](const ::testing::TestParamInfo<LimitCase>& i) { return std::string(i.param.pName); });

// ---- busy time on the virtual clock ----------------------------------------

struct BusyCase {
  // vStart ends with the command that starts the busy time and contains no wait, so the clock
  // still stands at the start of that time when the script returns. qwNs is the exact length with
  // no spread configured.
  const char* pName;
  uint64_t qwNs;
  std::vector<Step> vStart;
};

void PrintTo(const BusyCase& c, std::ostream* os) { *os << c.pName; }

class NandBusyTest : public NandDeviceFixture, public ::testing::WithParamInterface<BusyCase> {};

constexpr uint32_t kOtpRow = 2;  // block 0 page 2, the first OTP page
// The last row reaches OTP by another way than 0xA0: feature 0x90 set to 01 turns OTP mode on, and
// the ordinary 0x80 program then goes to the same OTP row.
const BusyCase kBusy[] = {
    {"PageRead", 25000, Cat({{C(0x00)}, Addr5(0, kRow), {C(0x30)}})},
    {"PageProgram", 200000, Cat({{C(0x80)}, Addr5(0, kRow), {D(0x00), C(0x10)}})},
    {"BlockErase", 700000, {C(0x60), A(0x40), A(0x01), A(0x00), C(0xD0)}},
    {"Reset", 5000, {C(0xFF)}},
    {"OtpRead", 25000, Cat({{C(0xAF)}, Addr5(0, kOtpRow), {C(0x30)}})},
    {"OtpProgram", 200000, Cat({{C(0xA0)}, Addr5(0, kOtpRow), {D(0x00), C(0x10)}})},
    {"OtpLock", 200000, Cat({{C(0xA5)}, Addr5(0, 1), {C(0x10)}})},
    {"OtpModeProgram", 200000,
     Cat({{C(0xEF), A(0x90), D(0x01), D(0x00, 3), C(0x80)}, Addr5(0, kOtpRow), {D(0x00), C(0x10)}})},
};

// The boundary is tested to the nanosecond: a page read is still busy after 24,999 ns and ready
// after 25,000. Status leaves the device answering status, so the later Read calls poll without
// another command.
TEST_P(NandBusyTest, ReadyComesBackExactlyAfterTheBusyTime) {
  Build();
  RunSteps(*this, GetParam().vStart);
  uint64_t t0 = vclock::NowNs();
  EXPECT_FALSE(Dev().ReadyGet());
  EXPECT_EQ(Status(), kBusy);
  vclock::AdvanceNs(GetParam().qwNs - 1);
  EXPECT_EQ(Read(), kBusy);
  EXPECT_FALSE(Dev().ReadyGet());
  vclock::AdvanceNs(1);
  EXPECT_EQ(Read(), kReady);
  EXPECT_TRUE(Dev().ReadyGet());
  EXPECT_EQ(vclock::NowNs() - t0, GetParam().qwNs);
}

INSTANTIATE_TEST_SUITE_P(Times, NandBusyTest, ::testing::ValuesIn(kBusy),
                         [](const ::testing::TestParamInfo<BusyCase>& i) { return std::string(i.param.pName); });

// Busy time of `n` page reads on each device, measured in 10 ns steps on the
// shared clock.
std::vector<uint64_t> ReadBusyTimes(std::vector<NandDevice*> devs, int n) {
  // Results come back round by round, with the devices in their given order. For two devices,
  // entries 0 and 1 belong to the first read, 2 and 3 to the second, which the pairwise comparison
  // in the spread test relies on. The devices must be powered, selected and past their reset,
  // because a round ends only when all of them have become ready.
  std::vector<uint64_t> times;
  for (int k = 0; k < n; ++k) {
    for (NandDevice* d : devs) {
      d->WriteCycle(true, false, 0x00);
      for (int a = 0; a < 5; ++a) d->WriteCycle(false, true, 0);
      d->WriteCycle(true, false, 0x30);
    }
    uint64_t t0 = vclock::NowNs();
    // Zero means not finished yet. It cannot clash with a measured time, as the clock has moved at
    // least 10 ns before the first look.
    std::vector<uint64_t> end(devs.size(), 0);
    for (size_t done = 0; done < devs.size();) {
      // Ready is seen at the next 10 ns step, so a time may come out almost 10 ns too long. The
      // upper bound in the spread test allows for that.
      vclock::AdvanceNs(10);
      for (size_t i = 0; i < devs.size(); ++i) {
        if (end[i] == 0 && devs[i]->ReadyGet()) {
          end[i] = vclock::NowNs() - t0;
          ++done;
        }
      }
    }
    times.insert(times.end(), end.begin(), end.end());
  }
  return times;
}

class NandSpreadTest : public NandDeviceFixture {};

TEST_F(NandSpreadTest, BusyTimesSpreadWithinBoundsAndFollowTheSeed) {
  // Without spread the seeds make no difference; with spread, equal seeds draw equal times and
  // different seeds do not. The row with 99 percent checks that the spread is capped at 20.
  struct Row {
    uint32_t dwPercent;
    uint64_t qwSeedA, qwSeedB;
    bool bSame;
  } rows[] = {{0, 1, 2, true}, {20, 7, 7, true}, {20, 7, 8, false}, {99, 3, 4, false}};
  for (const Row& r : rows) {
    NandConfig a, b;
    a.dwBusySpreadPercent = b.dwBusySpreadPercent = r.dwPercent;
    a.qwSeed = r.qwSeedA;
    b.qwSeed = r.qwSeedB;
    NandDevice da(a), db(b);
    for (NandDevice* d : {&da, &db}) {
      m_guard.Watch(*d);
      d->CeLevelSet(false);
      d->PowerOn();
      d->WriteCycle(true, false, 0xFF);
    }
    WaitUs(2000);
    std::vector<uint64_t> t = ReadBusyTimes({&da, &db}, 40);
    bool same = true;
    uint64_t lo = UINT64_MAX, hi = 0;
    for (size_t i = 0; i < t.size(); i += 2) {
      same = same && t[i] == t[i + 1];
      lo = std::min({lo, t[i], t[i + 1]});
      hi = std::max({hi, t[i], t[i + 1]});
    }
    // With 20 percent the limits are 20,000 and 30,010 ns, and the 80 draws must span more than
    // 5,000 ns. With no spread they are 25,000 and 25,010.
    uint32_t pct = r.dwPercent > 20 ? 20 : r.dwPercent;
    EXPECT_EQ(same, r.bSame) << "spread " << r.dwPercent << " seeds " << r.qwSeedA << "/" << r.qwSeedB;
    EXPECT_GE(lo, 25000u * (100 - pct) / 100) << r.dwPercent;
    EXPECT_LE(hi, 25000u * (100 + pct) / 100 + 10) << r.dwPercent;
    if (pct) {
      EXPECT_GT(hi - lo, 25000u * pct / 100) << "draws should cover the range";
    }
  }
}

// ---- CE#, power ----------------------------------------------------------------

class NandPinTest : public NandDeviceFixture {};

TEST_F(NandPinTest, ChipEnableHighIgnoresCyclesAndKeepsTheSequence) {
  Build();
  ASSERT_EQ(ProgramPage(2, 0, 0, {0x11, 0x22, 0x33}), kReady);
  struct Row {
    const char* pName;
    void (*pRun)(NandPinTest& t);
    std::vector<uint8_t> vWant;
  } rows[] = {
      // A whole program with CE# high changes nothing.
      {"ProgramWhileDeselected",
       [](NandPinTest& t) {
         t.Dev().CeLevelSet(true);
         // None of these cycles take effect, so the device stays ready and the wait inside
         // ProgramPage returns at once.
         t.ProgramPage(2, 0, 0, {0x00, 0x00});
         t.Dev().CeLevelSet(false);
         // Reading zero bytes still loads the page and leaves data output at column 0, where the
         // loop below picks it up.
         t.ReadPage(2, 0, 0, 0);
       },
       {0x11, 0x22, 0x33}},
      // A CE# pulse between command and address does not break a read.
      {"PulseAfterReadCommand",
       [](NandPinTest& t) {
         t.Cmd(0x00);
         t.Dev().CeLevelSet(true);
         t.Dev().CeLevelSet(false);
         t.Addr5(1, t.RowOf(2, 0));
         t.Cmd(0x30);
         t.WaitReady();
       },
       {0x22, 0x33}},
      // Reads while deselected answer the undriven bus and do not move the column.
      {"ReadsWhileDeselected",
       [](NandPinTest& t) {
         t.Cmd(0x00);
         t.Addr5(0, t.RowOf(2, 0));
         t.Cmd(0x30);
         t.WaitReady();
         t.Dev().CeLevelSet(true);
         EXPECT_EQ(t.Read(), NandDevice::kUndrivenBus);
         EXPECT_EQ(t.Read(), NandDevice::kUndrivenBus);
         t.Dev().CeLevelSet(false);
       },
       {0x11, 0x22}},
  };
  for (const Row& r : rows) {
    r.pRun(*this);
    std::vector<uint8_t> got;
    for (size_t i = 0; i < r.vWant.size(); ++i) got.push_back(Read());
    EXPECT_EQ(got, r.vWant) << r.pName;
    EXPECT_EQ(Dev().PageGet(2, 0)[0], 0x11) << r.pName;
  }
}

TEST_F(NandPinTest, PowerOffKeepsPagesAndClearsVolatileState) {
  Build();
  ASSERT_EQ(ProgramPage(7, 3, 0, {0x5A}), kReady);
  FeaturesSet(0x90, {0x01, 0x00, 0x00, 0x00});
  FeaturesSet(0x10, {0x12, 0x34, 0x56, 0x78});
  ASSERT_TRUE(Dev().OtpModeGet());
  // Leave a page in the register and a program running.
  FeaturesSet(0x90, {0x00, 0x00, 0x00, 0x00});
  // OTP mode is off for this read so that the array page is loaded, and on again for the program
  // that follows, which then goes to OTP page 0.
  ReadPage(7, 3, 0, 1);
  FeaturesSet(0x90, {0x01, 0x00, 0x00, 0x00});
  Cmd(0x80);
  Addr5(0, RowOf(0, 2));
  Data(0xC3);
  Cmd(0x10);
  // Power goes while the program is still busy. Its byte is nevertheless expected in OTP page 0 at
  // the end.
  ASSERT_FALSE(Dev().ReadyGet());

  Dev().PowerOff();
  EXPECT_FALSE(Dev().ReadyGet());
  EXPECT_EQ(Read(), NandDevice::kUndrivenBus);
  Dev().PowerOn();
  EXPECT_TRUE(Dev().ReadyGet()) << "power-off ends busy";
  EXPECT_FALSE(Dev().OtpModeGet());
  // The next reset is a first one again.
  Cmd(0xFF);
  // 5 us would be enough for a later reset. Still being busy shows that the 1 ms first reset
  // applies again.
  WaitUs(5);
  EXPECT_FALSE(Dev().ReadyGet());
  WaitReady();
  // Features are back to zero, the register holds no page.
  Cmd(0xEE);
  Addr(0x10);
  EXPECT_EQ(Read(), 0x00);
  // A bare 0x00 asks for data from the register without loading a page. Neither 0x5A from the
  // earlier read nor 0xC3 from the program may show up.
  Cmd(0x00);
  EXPECT_EQ(Read(), 0xFF) << "the data register does not survive power-off";
  // Pages and OTP contents stay.
  EXPECT_EQ(ReadPage(7, 3, 0, 1)[0], 0x5A);
  EXPECT_EQ(Dev().OtpPageGet(0)[0], 0xC3);
  EXPECT_EQ(Dev().ProgramCountGet(7, 3), 1u);
}

TEST_F(NandPinTest, CyclesWithoutPowerAreIgnored) {
  Build();
  Dev().PowerOff();
  Cmd(0x80);
  Addr5(0, RowOf(4, 0));
  Data(0x00);
  Cmd(0x10);
  EXPECT_EQ(Read(), NandDevice::kUndrivenBus);
  Dev().PowerOn();
  // The reset comes first because a command before the first reset after power-on is reported as a
  // violation, and the test expects none.
  Cmd(0xFF);
  WaitReady();
  EXPECT_EQ(Dev().ProgramCountGet(4, 0), 0u);
  EXPECT_EQ(ReadPage(4, 0, 0, 1)[0], 0xFF);
}

// ---- factory marks and storage ---------------------------------------------

class NandStorageTest : public NandDeviceFixture {};

TEST_F(NandStorageTest, FactoryMarksSurviveEraseUnlessConfigured) {
  struct Row {
    bool bKeeps;
    uint8_t ucMarkAfterErase;
  } rows[] = {{true, 0x00}, {false, 0xFF}};
  for (const Row& r : rows) {
    NandConfig cfg;
    cfg.vFactoryBadBlocks = {0, 17, 4095};
    cfg.bEraseKeepsFactoryMarks = r.bKeeps;
    Build(cfg);
    for (uint32_t block : cfg.vFactoryBadBlocks) {
      std::vector<uint8_t> want(Geo::kPageBytes, 0xFF);
      want[Geo::kBadBlockMarkColumn] = 0x00;
      EXPECT_EQ(Dev().PageGet(block, 0), want) << block;
      EXPECT_EQ(ReadPage(block, 0, Geo::kBadBlockMarkColumn - 1, 3), (std::vector<uint8_t>{0xFF, 0x00, 0xFF}));
      EXPECT_EQ(ReadPage(block, 1, Geo::kBadBlockMarkColumn, 1)[0], 0xFF) << "only page 0 carries the mark";
      EXPECT_EQ(Dev().ProgramCountGet(block, 0), 0u);
      // Gives the erase something to remove. Without it, finding 0xFF in column 0 afterwards would
      // prove nothing.
      ASSERT_EQ(ProgramPage(block, 0, 0, {0x42}), kReady);
      ASSERT_EQ(EraseBlock(block), kReady);
      EXPECT_EQ(ReadPage(block, 0, Geo::kBadBlockMarkColumn, 1)[0], r.ucMarkAfterErase) << block;
      EXPECT_EQ(ReadPage(block, 0, 0, 1)[0], 0xFF);
      EXPECT_EQ(Dev().FactoryBadGet(block), r.bKeeps);
      EXPECT_EQ(Dev().EraseCountGet(block), 1u);
    }
    EXPECT_FALSE(Dev().FactoryBadGet(16));
  }
}

TEST_F(NandStorageTest, ErasedPagesCostNoMemory) {
  NandConfig cfg;
  cfg.vFactoryBadBlocks = {30};
  Build(cfg);
  // The rows run in order on one device, so dwPages is a running total. The mark of block 30 costs
  // one page from the start, pages 1 and 2 of block 8 bring it to 3, and erasing block 8 brings it
  // back to 1.
  struct Row {
    const char* pName;
    void (*pRun)(NandStorageTest& t);
    uint32_t dwPages;
  } rows[] = {
      {"OnlyTheFactoryMark", [](NandStorageTest&) {}, 1},
      {"ReadingCostsNothing", [](NandStorageTest& t) { t.ReadPage(8, 0, 0, 4); }, 1},
      {"AllOnesProgramCostsNothing",
       [](NandStorageTest& t) { t.ProgramPage(8, 0, 0, std::vector<uint8_t>(Geo::kPageBytes, 0xFF)); }, 1},
      {"OneClearedBitCostsAPage", [](NandStorageTest& t) { t.ProgramPage(8, 1, 2111, {0xFE}); }, 2},
      {"SecondPage", [](NandStorageTest& t) { t.ProgramPage(8, 2, 0, {0x00}); }, 3},
      {"EraseFreesTheBlock", [](NandStorageTest& t) { t.EraseBlock(8); }, 1},
      {"MarkedBlockEraseKeepsOnlyItsMark", [](NandStorageTest& t) { t.EraseBlock(30); }, 1},
  };
  for (const Row& r : rows) {
    r.pRun(*this);
    EXPECT_EQ(Dev().AllocatedPagesGet(), r.dwPages) << r.pName;
  }
  EXPECT_EQ(Dev().ProgramCountGet(8, 0), 0u) << "erase clears program counts";
  EXPECT_EQ(Dev().EraseCountGet(8), 1u);
  EXPECT_EQ(Dev().EraseCountGet(9), 0u);
}

// ---- engine ownership, trace, guard ------------------------------------------

class NandBusTest : public NandDeviceFixture {};

TEST_F(NandBusTest, ProcessorCyclesWhileTheEngineOwnsTheBusAreRefused) {
  Build();
  m_guard.Expect(VKind::kEngineBus);
  Dev().EngineOwnsBusSet(true);
  // The engine programs a page...
  Dev().WriteCycle(true, false, 0x80, true);
  for (uint8_t a : {0, 0, 6, 0, 0}) Dev().WriteCycle(false, true, a, true);
  Dev().WriteCycle(false, false, 0x3C, true);
  // ...and the processor's cycles in between reach nothing.
  Data(0x00);
  // Had it been taken, this reset would have ended the program before its confirm, and the byte
  // 0x3C would not have reached the page.
  Cmd(0xFF);
  EXPECT_EQ(Read(), NandDevice::kUndrivenBus);
  Dev().WriteCycle(true, false, 0x10, true);
  Dev().EngineOwnsBusSet(false);
  WaitReady();
  EXPECT_EQ(Dev().PageGet(0, 6)[0], 0x3C);
  ASSERT_EQ(Dev().ViolationsGet().size(), 3u);
  // And engine cycles outside its window are refused too.
  Dev().WriteCycle(true, false, 0x70, true);
  EXPECT_EQ(Dev().ViolationsGet().size(), 4u);
}

TEST_F(NandBusTest, TraceRecordsEveryCycleInOrder) {
  Build();
  // The six entries are the two CE# changes, the three writes and the first read; the seventh, the
  // last read, is counted as dropped.
  Dev().TraceEnable(6);
  Dev().CeLevelSet(true);
  Cmd(0x70);
  Dev().CeLevelSet(false);
  Cmd(0x70);
  Read();
  Dev().WriteCycle(false, true, 0x00, false);  // no command takes an address
  Read();                                      // dropped: past the limit
  using K = simnand::NandCycle::Kind;
  // Ignored and refused cycles are recorded too. The last flag tells whether the device took the
  // cycle: it is false for the command with CE# high and for the stray address.
  std::vector<simnand::NandCycle> want = {
      {0, K::kCeHigh, false, false, false, true, 0x00}, {0, K::kWrite, true, false, false, false, 0x70},
      {0, K::kCeLow, false, false, false, true, 0x00},  {0, K::kWrite, true, false, false, true, 0x70},
      {0, K::kRead, false, false, false, true, 0xE0},   {0, K::kWrite, false, true, false, false, 0x00},
  };
  m_guard.Expect(VKind::kProtocol);
  EXPECT_EQ(Dev().TraceGet(), want);
  EXPECT_EQ(Dev().TraceDroppedGet(), 1u);
  EXPECT_EQ(Dev().TraceGet()[1].ToString(), "write CLE 70 (ignored)");
  ASSERT_EQ(Dev().ViolationsGet().size(), 1u);
  // Violation cycle numbers count from 0. If the address was cycle n, the dropped read after it
  // brought the count to n + 2, and n + 1 equals n + 2 - 1.
  EXPECT_EQ(Dev().ViolationsGet()[0].qwCycle + 1, Dev().CycleCountGet() - 1) << "points at the address cycle";
}

// A test name from a row's description: its letters and digits.
template <typename Row>
std::string RowName(const ::testing::TestParamInfo<Row>& i) {
  // Spaces and signs are not allowed in test names, so "in with CE# high" becomes inwithCEhigh.
  // Row names must still differ once those are gone.
  std::string n;
  for (const char* c = i.param.pName; *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) n += *c;
  return n;
}

// ---- pages shared between devices -------------------------------------------

// Devices sharing their page bytes hold what they would hold alone: a change
// to one device's page (a further program, an erase, a stored bit flip, a
// factory mark) leaves the others' alone, and a device programmed later
// still gets its own bytes.
struct ShareRow {
  // pChange acts on a real device and pExpect computes the same change on a plain copy of the
  // bytes, so the expected page does not depend on the device code. The factory mark row uses page
  // 0 because the mark is kept there.
  const char* pName;
  uint32_t dwPage;                       // of block 3, programmed alike on every device
  void (*pChange)(NandDeviceFixture& f);  // on the first device
  std::vector<uint8_t> (*pExpect)(const std::vector<uint8_t>& programmed);  // what it then holds
};

const ShareRow kShareRows[] = {
    {"a further program", 5,
     [](NandDeviceFixture& f) { f.ProgramPage(3, 5, 0, std::vector<uint8_t>(2112, 0x0F)); },
     [](const std::vector<uint8_t>& p) {
       std::vector<uint8_t> v = p;
       for (uint8_t& b : v) b &= 0x0F;
       return v;
     }},
    {"an erase", 5, [](NandDeviceFixture& f) { f.EraseBlock(3); },
     [](const std::vector<uint8_t>&) { return std::vector<uint8_t>(2112, 0xFF); }},
    {"a stored bit flip", 5,
     [](NandDeviceFixture& f) {
       simnand::NandFaults::Fault flip;
       flip.eKind = simnand::NandFaults::Kind::kBitFlip;
       // A stored flip is applied to the page itself, not just to the bytes sent out, and the read
       // below triggers it once. Mask 0x10 in byte 7 is what the expected page inverts.
       flip.lBlock = 3, flip.lPage = 5, flip.dwByte = 7, flip.ucMask = 0x10, flip.bStored = true, flip.dwCount = 1;
       std::string error;
       ASSERT_TRUE(f.Dev().FaultsGet().Add(flip, &error)) << error;
       f.ReadPage(3, 5, 0, 1);
     },
     [](const std::vector<uint8_t>& p) {
       std::vector<uint8_t> v = p;
       v[7] ^= 0x10;
       return v;
     }},
    {"a factory mark", 0, [](NandDeviceFixture& f) { f.Dev().FactoryBadBlockSet(3); },
     [](const std::vector<uint8_t>&) {
       std::vector<uint8_t> v(2112, 0xFF);
       v[2048] = 0x00;
       return v;
     }},
};

class NandShareTest : public NandDeviceFixture, public ::testing::WithParamInterface<ShareRow> {};

TEST_P(NandShareTest, AChangedPageLeavesTheOthersAlone) {
  const ShareRow& r = GetParam();
  const simnand::NandPageSharePtr share = std::make_shared<simnand::NandPageShare>();
  std::vector<uint8_t> programmed(2112);
  for (uint32_t i = 0; i < 2112; ++i) programmed[i] = static_cast<uint8_t>(i * 29 + 3);
  std::unique_ptr<NandDevice> devices[3];
  // Two devices are programmed alike before the change and a third after it. The second shows
  // whether the change leaked into a page already shared, the third whether the share hands out
  // altered bytes to a newcomer.
  for (int d = 0; d < 2; ++d) {
    Build().PageShareSet(share);
    ProgramPage(3, r.dwPage, 0, programmed);
    devices[d] = std::move(m_pDev);
  }
  // The fixture's helpers drive m_pDev, so the first device is put back there for the change and
  // taken out again before Build makes the next one.
  m_pDev = std::move(devices[0]);
  r.pChange(*this);
  devices[0] = std::move(m_pDev);
  Build().PageShareSet(share);
  ProgramPage(3, r.dwPage, 0, programmed);
  devices[2] = std::move(m_pDev);
  EXPECT_EQ(devices[0]->PageGet(3, r.dwPage), r.pExpect(programmed));
  EXPECT_EQ(devices[1]->PageGet(3, r.dwPage), programmed);
  EXPECT_EQ(devices[2]->PageGet(3, r.dwPage), programmed);
}

INSTANTIATE_TEST_SUITE_P(Changes, NandShareTest, ::testing::ValuesIn(kShareRows),
                         RowName<ShareRow>);

// ---- runs of data cycles ------------------------------------------------------

// A run of data cycles does exactly what as many single cycles do, on the
// short road and off it: the same bytes, cycle count, violations and page.
struct RunRow {
  const char* pName;
  void (*pSetUp)(NandDeviceFixture& f);  // on a powered, reset device
  bool bIn;                              // data in, or data out
  bool bEngine;
  uint32_t dwCycles;
};

std::vector<uint8_t> RunPattern(uint32_t n) {
  std::vector<uint8_t> v(n);
  // Adding i >> 8 keeps the pattern from repeating every 256 bytes: byte 0 is 0 and byte 256 is 1.
  // A run that slips by 256 bytes would show.
  for (uint32_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
  return v;
}

void ProgramAt(NandDeviceFixture& f, uint32_t column) {
  f.Cmd(0x80);
  f.Addr5(column, NandDeviceFixture::RowOf(3, 5));
}

void ProgrammedPageOut(NandDeviceFixture& f, uint32_t column) {
  f.ProgramPage(3, 5, 0, RunPattern(2112));
  f.ReadPage(3, 5, column, 0);
}

// Two rows cross the page end partway: from column 2000, 112 of 300 bytes fit, and from column
// 100, 2012 of 2100. Besides whole pages, the others cover a device that is busy, deselected,
// without a program, answering status or addressed by the engine without the bus.
const RunRow kRunRows[] = {
    {"a whole page in", [](NandDeviceFixture& f) { ProgramAt(f, 0); }, true, false, 2112},
    {"in past the page end", [](NandDeviceFixture& f) { ProgramAt(f, 2000); }, true, false, 300},
    {"in while the program runs",
     [](NandDeviceFixture& f) {
       ProgramAt(f, 0);
       f.Cmd(0x10);
     },
     true, false, 5},
    {"in by the engine without the bus", [](NandDeviceFixture& f) { ProgramAt(f, 0); }, true, true, 40},
    {"in with CE# high",
     [](NandDeviceFixture& f) {
       ProgramAt(f, 0);
       f.Dev().CeLevelSet(true);
     },
     true, false, 40},
    {"in with no program", [](NandDeviceFixture&) {}, true, false, 40},
    {"a whole page out", [](NandDeviceFixture& f) { ProgrammedPageOut(f, 0); }, false, false, 2112},
    {"out past the page end", [](NandDeviceFixture& f) { ProgrammedPageOut(f, 100); }, false, false, 2100},
    {"out while the read runs",
     [](NandDeviceFixture& f) {
       f.Cmd(0x00);
       f.Addr5(0, NandDeviceFixture::RowOf(3, 5));
       f.Cmd(0x30);
     },
     false, false, 5},
    {"out of the status", [](NandDeviceFixture& f) { f.Cmd(0x70); }, false, false, 8},
    {"out by the engine without the bus", [](NandDeviceFixture& f) { ProgrammedPageOut(f, 0); }, false, true, 30},
};

class NandRunTest : public NandDeviceFixture, public ::testing::WithParamInterface<RunRow> {};

TEST_P(NandRunTest, DoesWhatAsManySingleCyclesDo) {
  const RunRow& r = GetParam();
  const std::vector<uint8_t> in = RunPattern(r.dwCycles);
  // For runs of data in, both buffers stay zero and compare equal; the page and the violations
  // then carry the test.
  std::vector<uint8_t> out[2] = {std::vector<uint8_t>(r.dwCycles), std::vector<uint8_t>(r.dwCycles)};
  std::unique_ptr<NandDevice> single;
  // Pass 0 sends single cycles and sets the standard, pass 1 sends the run on a new device with
  // the same setup.
  for (int asRun = 0; asRun < 2; ++asRun) {
    Build();
    r.pSetUp(*this);
    if (asRun && r.bIn)
      Dev().DataInCycles(in.data(), r.dwCycles, r.bEngine);
    else if (asRun)
      Dev().DataOutCycles(out[1].data(), r.dwCycles, r.bEngine);
    for (uint32_t i = 0; i < r.dwCycles && !asRun; ++i)
      if (r.bIn)
        Dev().WriteCycle(false, false, in[i], r.bEngine);
      else
        out[0][i] = Dev().ReadCycle(r.bEngine);
    // What follows the run finds the device where the single cycles left it.
    if (r.bIn) {
      // One row left CE# high. It goes low again so that the confirm is seen, and the confirm
      // moves the data register into the page, where PageGet can see it. Rows without an open
      // program get the confirm refused, and that violation is compared as well.
      Dev().CeLevelSet(false);
      Cmd(0x10);
      WaitReady();
    } else {
      // Three extra reads show that the column, or the status output, was left in the same place.
      for (int i = 0; i < 3; ++i) out[asRun].push_back(Dev().ReadCycle(r.bEngine));
    }
    if (!asRun) single = std::move(m_pDev);
  }
  EXPECT_EQ(out[1], out[0]);
  EXPECT_EQ(Dev().CycleCountGet(), single->CycleCountGet());
  EXPECT_EQ(Dev().PageGet(3, 5), single->PageGet(3, 5));
  const std::vector<simnand::NandViolation>&got = Dev().ViolationsGet(), &want = single->ViolationsGet();
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].eKind, want[i].eKind);
    EXPECT_EQ(got[i].qwCycle, want[i].qwCycle);
    EXPECT_EQ(got[i].sText, want[i].sText);
    // The guard watches both devices. Which kinds occur is known only from the single-cycle
    // device, so they are announced here, before the guard checks at the end.
    m_guard.Expect(want[i].eKind);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, NandRunTest, ::testing::ValuesIn(kRunRows),
                         RowName<RunRow>);

TEST(NandViolationGuardTest, FailsTheTestForWhatItDidNotExpect) {
  struct Row {
    const char* pName;
    bool bProvoke;
    bool bExpect;
    const char* pFailure;  // NULL: the guard stays quiet
  } rows[] = {
      {"UnexpectedViolation", true, false, "unexpected NAND violation: socket 2: protocol"},
      {"ExpectedButAbsent", false, true, "did not occur"},
      {"ExpectedAndPresent", true, true, nullptr},
      {"Nothing", false, false, nullptr},
  };
  for (const Row& r : rows) {
    ::testing::TestPartResultArray failures;
    {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      // Declared after the reporter and so destroyed before it: failures the guard raises in its
      // destructor are caught in the array and do not fail this test.
      NandViolationGuard guard;
      {
        NandConfig cfg;
        cfg.sName = "socket 2";
        NandDevice dev(cfg);  // gone before the guard checks
        guard.Watch(dev);
        dev.CeLevelSet(false);
        dev.PowerOn();
        dev.WriteCycle(true, false, 0xFF);
        // Lets the first reset finish, so that a provoked 0x23 is refused as an unknown command
        // and not for being sent while busy.
        vclock::AdvanceNs(1000000);
        if (r.bProvoke) dev.WriteCycle(true, false, 0x23);
      }
      // The expectation comes after the violation and after the device is gone, but still before
      // the guard's destructor compares the two.
      if (r.bExpect) guard.Expect(VKind::kProtocol);
    }
    if (r.pFailure) {
      ASSERT_EQ(failures.size(), 1) << r.pName;
      EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find(r.pFailure), std::string::npos)
          << r.pName << ": " << failures.GetTestPartResult(0).message();
    } else {
      EXPECT_EQ(failures.size(), 0) << r.pName;
    }
  }
}

}  // namespace
