// The OTP area of the device family's class on four simulated devices,
// through both command sets ("MT29FCMD" nonzero: OTP mode and the ordinary
// commands; 0: the dedicated OTP commands), and the generic versions of
// StdNand: contents of every socket, failure reports, event log and the
// exact cycles a device sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/support/NandViolationGuard.h"
#include "tests/support/StdNandWorld.h"

namespace {

using AT = AlgorithmTypes;
using Failure = sim::SimHost::FailureRecord;
using sim::SimImage;
using simnand::NandCycle;

constexpr uint32_t kPageBytes = SimImage::kPageBytes;
constexpr uint32_t kOtpFirstSector = SimImage::kOtpFirstSector;
constexpr uint32_t kOtpSectors = SimImage::kOtpSectors;
constexpr uint32_t kOtpFirstPage = 2;  // OTP sector 4096 + k is block 0 page 2 + k
constexpr uint32_t kImageBlocks = 2;
constexpr uint8_t kStop = 0;
constexpr uint8_t kGoOn = 1;
constexpr const char* kProtectedText = "MT29OTP pages are protected.";

// The OTP part of the image: every sector different, no byte 0xFF.
std::vector<uint8_t> OtpPattern() {
  std::vector<uint8_t> v(SimImage::kOtpBytes);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>((i * 7 + i / kPageBytes * 29) % 0xFF);
  return v;
}

std::vector<uint8_t> Sector(const std::vector<uint8_t>& otp, uint32_t k) {
  return std::vector<uint8_t>(otp.begin() + k * kPageBytes, otp.begin() + (k + 1) * kPageBytes);
}

// The main part: a pattern with the bad-block mark bytes (spare byte 0 of
// the first and the last page of a block) left good.
std::vector<uint8_t> MainPattern() {
  std::vector<uint8_t> v = SimImage::Pattern(kImageBlocks, 5);
  for (uint32_t b = 0; b < kImageBlocks; ++b)
    for (uint32_t p : {0u, SimImage::kPagesPerBlock - 1})
      v[b * SimImage::kBlockBytes + p * kPageBytes + 2048] = 0xFF;
  return v;
}

// Programs bytes into an OTP page of one device directly, with the
// dedicated command, as an earlier job would have left it.
void OtpPageWrite(simnand::NandDevice& d, uint32_t page, uint32_t column, const std::vector<uint8_t>& bytes) {
  const bool ceHigh = d.CeHighGet();
  d.CeLevelSet(false);
  d.WriteCycle(true, false, 0xA0);
  for (uint8_t a : {static_cast<uint8_t>(column), static_cast<uint8_t>(column >> 8), static_cast<uint8_t>(page),
                    uint8_t{0}, uint8_t{0}})
    d.WriteCycle(false, true, a);
  for (uint8_t b : bytes) d.WriteCycle(false, false, b);
  d.WriteCycle(true, false, 0x10);
  vclock::AdvanceNs(1000000);  // past the program's busy time
  d.CeLevelSet(ceHigh);
}

// What a device accepted since its trace was enabled: C = command, A =
// address, D = data written (a run longer than four as D[n]), R = a run of
// reads; CE and power events left out.
std::string Seen(const simnand::NandDevice& d) {
  std::ostringstream os;
  const std::vector<NandCycle>& t = d.TraceGet();
  char buf[16];
  for (size_t i = 0; i < t.size();) {
    const NandCycle& c = t[i];
    if (!c.bAccepted || (c.eKind != NandCycle::Kind::kWrite && c.eKind != NandCycle::Kind::kRead)) {
      ++i;
      continue;
    }
    if (c.eKind == NandCycle::Kind::kRead) {
      while (i < t.size() && t[i].eKind == NandCycle::Kind::kRead) ++i;
      os << "R ";
      continue;
    }
    if (!c.bCle && !c.bAle) {
      size_t j = i;
      while (j < t.size() && t[j].eKind == NandCycle::Kind::kWrite && !t[j].bCle && !t[j].bAle) ++j;
      if (j - i > 4) {
        os << "D[" << (j - i) << "] ";
        i = j;
        continue;
      }
    }
    std::snprintf(buf, sizeof buf, "%c%02X ", c.bCle ? 'C' : c.bAle ? 'A' : 'D', c.ucData);
    os << buf;
    ++i;
  }
  std::string s = os.str();
  if (!s.empty()) s.pop_back();
  return s;
}

// Leaves one socket out of the switch to OTP mode, as a device that does
// not take the feature would.
class DeafSocketProbe : public StdNandProbe {
 public:
  using StdNandProbe::StdNandProbe;
  static int s_deafSocket;  // socket index, -1 none

  void EnterOTPMode() override {
    const uint8_t host = static_cast<uint8_t>(sim::SimHost::HostSocketOf(s_deafSocket));
    if (s_deafSocket >= 0) m_flashapi_p->SocketStateSet(SKT_DISABLED, host);
    StdNandProbe::EnterOTPMode();
    if (s_deafSocket >= 0) m_flashapi_p->SocketStateSet(SKT_ACTIVE, host);
  }
};
int DeafSocketProbe::s_deafSocket = -1;

// A job on four powered-up devices with a two-block image and an OTP part;
// every device violation fails the test.
template <class Probe>
class BasicOtpJob {
 public:
  explicit BasicOtpJob(sim::SimWorldConfig config, NAND_OTP_Info* otp = &devdef::nandotp_info)
      : m_otp(OtpPattern()),
        m_w(config.Image(MainPattern(), m_otp), nullptr, nullptr, otp) {
    for (int s = 0; s < 4; ++s) m_guard.Watch(*m_w.World().Device(s));
    EXPECT_TRUE(m_w.Initialize());
    EXPECT_EQ(Op([&] { return Alg().PowerUp(); }), 0);
    Host().RecordsClear();
    ose::DebugClear();
  }

  int Op(const std::function<int()>& f) { return Host().OperationRun(f); }
  int Run(sim::SimHost::ImageOperation op) { return Host().ImageOperationRun(Alg(), op); }
  int Protect() { return Op([&] { return Alg().Protect(); }); }

  // Only the OTP sectors in the program range (kind 1), committed.
  void OtpOnly() {
    Host().Ranges().SelectRange(RANGE_PROGRAM, 0, kImageBlocks, false);
    Host().Ranges().Commit();
  }
  // The host's window of the OTP part, as it hands it over.
  ImagePageInfo OtpWindow(std::vector<uint8_t>& buf) {
    buf.resize(SimImage::kOtpBytes);
    ImagePageInfo info{};
    info.beg_data_p = buf.data();
    info.end_data_p = buf.data() + buf.size() - 1;
    info.beg_offset = SimImage::kOtpOffset;
    info.beg_sector = kOtpFirstSector;
    info.num_sectors = kOtpSectors;
    info.stream_offset = STREAM_OFFSET_FROM_WINDOW;
    return info;
  }

  bool EventLogHas(const std::string& line) { return m_w.EventLogHas(line); }
  sim::SimHost& Host() { return m_w.Host(); }
  Probe& Alg() { return m_w.Alg(); }
  simnand::NandDevice& Dev(int s) { return *m_w.World().Device(s); }
  const std::vector<uint8_t>& Otp() const { return m_otp; }
  std::vector<uint8_t> MainPage(uint32_t block, uint32_t page) {
    const uint8_t* p = m_w.World().Host().Image().PageData(block, page);
    return std::vector<uint8_t>(p, p + kPageBytes);
  }
  BasicStdNandWorld<Probe>& W() { return m_w; }
  NandViolationGuard& Guard() { return m_guard; }

  // Block 0 of the main array holds the image's block 0, each page
  // programmed once: the OTP path wrote none of it.
  void ExpectMainBlock0Intact(int s) {
    for (uint32_t p = 0; p < SimImage::kPagesPerBlock; ++p) {
      EXPECT_EQ(Dev(s).ProgramCountGet(0, p), 1u) << "socket " << s << " page " << p;
      EXPECT_TRUE(Dev(s).PageGet(0, p) == MainPage(0, p)) << "socket " << s << " page " << p;
    }
  }
  void ExpectOtpProgrammed(int s) {
    for (uint32_t k = 0; k < kOtpSectors; ++k)
      EXPECT_TRUE(Dev(s).OtpPageGet(k) == Sector(m_otp, k)) << "socket " << s << " sector " << k;
  }
  void ExpectOtpBlank(int s) {
    for (uint32_t k = 0; k < kOtpSectors; ++k)
      EXPECT_EQ(Dev(s).OtpProgramCountGet(k), 0u) << "socket " << s << " sector " << k;
  }

 private:
  NandViolationGuard m_guard;
  std::vector<uint8_t> m_otp;
  BasicStdNandWorld<Probe> m_w;
};
using OtpJob = BasicOtpJob<StdNandProbe>;

sim::SimWorldConfig JobConfig(uint32_t commandSet) {
  return StdNandWorld::DefaultConfig().Param("MT29FCMD", commandSet);
}

// --- both command sets --------------------------------------------------------

struct CommandSet {
  const char* pName;
  uint32_t dwParam;  // "MT29FCMD"
};
const CommandSet kCommandSets[] = {{"OtpMode", 1}, {"OtpCommands", 0}};

class OtpCommandSetTest : public ::testing::TestWithParam<CommandSet> {};

TEST_P(OtpCommandSetTest, ProgramVerifyReadThenLockEverySocketAndLeaveBlock0Alone) {
  OtpJob job(JobConfig(GetParam().dwParam));
  ASSERT_EQ(job.Run(sim::SimHost::ImageOperation::kProgram), 0)
      << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  for (int s = 0; s < 4; ++s) {
    job.ExpectOtpProgrammed(s);
    job.ExpectMainBlock0Intact(s);
    EXPECT_FALSE(job.Dev(s).OtpModeGet()) << "OTP mode left after the pass";
  }
  EXPECT_TRUE(job.Host().FailuresGet().empty());
  EXPECT_NE(sim::SimHost::DebugConsoleGet().find("StdNand_MT29FOTP::ProgramOTP() sector #29\n"), std::string::npos);

  EXPECT_EQ(job.Run(sim::SimHost::ImageOperation::kVerify), 0);
  ASSERT_EQ(job.Run(sim::SimHost::ImageOperation::kRead), 0);
  const std::vector<uint8_t>& back = job.Host().ReadBackGet();
  EXPECT_TRUE(std::vector<uint8_t>(back.end() - SimImage::kOtpBytes, back.end()) == job.Otp());
  EXPECT_TRUE(job.Host().FailuresGet().empty());

  job.Host().Ranges().Select(RANGE_PROTECT, 4110, true);
  EXPECT_EQ(job.Protect(), 0);
  for (int s = 0; s < 4; ++s) {
    EXPECT_TRUE(job.Dev(s).OtpLockedGet()) << s;
    job.ExpectMainBlock0Intact(s);  // the lock names page 1 but programs no array page
  }
  EXPECT_NE(sim::SimHost::DebugConsoleGet().find("StdNand_MT29FOTP::Protect() Done\n"), std::string::npos);
  EXPECT_TRUE(job.Host().FailuresGet().empty());

  // Programming the locked pages fails on every socket; the stop ends it.
  job.OtpOnly();
  job.Host().FailureAnswerSet(kStop);
  EXPECT_EQ(job.Run(sim::SimHost::ImageOperation::kProgram), 6);
  EXPECT_EQ(job.Host().FailuresGet(), (std::vector<Failure>{{AT::PROGRAM, 0x0F, 0, 0xE0, kStop}}));
  EXPECT_TRUE(job.EventLogHas(kProtectedText));
  for (int s = 0; s < 4; ++s) {
    job.ExpectOtpProgrammed(s);
    EXPECT_EQ(job.Dev(s).OtpProgramCountGet(0), 2u);
    EXPECT_EQ(job.Dev(s).OtpProgramCountGet(1), 1u) << "the stop ended the pass at its first sector";
  }
}

TEST_P(OtpCommandSetTest, ASecondLockFailsOnEverySocketAndTheStopGives7) {
  OtpJob job(JobConfig(GetParam().dwParam));
  job.Host().Ranges().Select(RANGE_PROTECT, kOtpFirstSector, true);
  ASSERT_EQ(job.Protect(), 0);
  EXPECT_TRUE(job.Host().FailuresGet().empty());
  job.Host().FailureAnswerSet(kStop);
  EXPECT_EQ(job.Protect(), 7);
  ASSERT_EQ(job.Host().FailuresGet().size(), 1u);
  EXPECT_EQ(job.Host().FailuresGet()[0].eOp, AT::PROTECT);
  EXPECT_EQ(job.Host().FailuresGet()[0].ucMask, 0x0F);
}

// A bit of OTP sector 5 that reads 0 on socket 1 whatever is programmed.
TEST_P(OtpCommandSetTest, AStuckOtpBitFailsTheVerifyOnItsSocketOnly) {
  struct Row {
    uint8_t ucAnswer;
    int iResult;
  } const rows[] = {{kStop, 11}, {kGoOn, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.ucAnswer ? "go on" : "stop");
    OtpJob job(JobConfig(GetParam().dwParam));
    const uint32_t sector = 5;
    uint32_t column = 100;
    while (!(job.Otp()[sector * kPageBytes + column] & 0x01)) ++column;
    const uint8_t want = job.Otp()[sector * kPageBytes + column];
    OtpPageWrite(job.Dev(1), kOtpFirstPage + sector, column, {0xFE});
    job.OtpOnly();
    ASSERT_EQ(job.Run(sim::SimHost::ImageOperation::kProgram), 0);
    job.Host().FailureAnswerSet(r.ucAnswer);
    EXPECT_EQ(job.Run(sim::SimHost::ImageOperation::kVerify), r.iResult);
    const uint32_t address = (0u << 12 | (kOtpFirstPage + sector)) + column;
    EXPECT_EQ(job.Host().FailuresGet(), (std::vector<Failure>{{AT::VERIFY, 0x02, address, want, r.ucAnswer}}));
  }
}

TEST_P(OtpCommandSetTest, ProtectWithoutASelectedSectorSendsNothing) {
  OtpJob job(JobConfig(GetParam().dwParam));
  uint64_t before[4];
  for (int s = 0; s < 4; ++s) before[s] = job.Dev(s).CycleCountGet();
  EXPECT_EQ(job.Protect(), 0);
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(job.Dev(s).CycleCountGet(), before[s]) << s;
    EXPECT_FALSE(job.Dev(s).OtpLockedGet()) << s;
  }
  EXPECT_EQ(sim::SimHost::DebugConsoleGet(), "StdNand_MT29FOTP::Protect()\n");
}

// A lock whose status never shows ready on socket 0.
TEST_P(OtpCommandSetTest, ALockThatFailsIsReportedAndOnlyAStopGives7) {
  struct Row {
    uint8_t ucAnswer;
    int iResult;
  } const rows[] = {{kStop, 7}, {kGoOn, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.ucAnswer ? "go on" : "stop");
    simnand::NandFaults::Fault stuck;
    stuck.eKind = simnand::NandFaults::Kind::kStuckBusy;
    stuck.eOperation = simnand::NandFaults::Operation::kOtp;
    stuck.bForever = true;
    OtpJob job(JobConfig(GetParam().dwParam).Fault(0, stuck));
    job.Host().FailureAnswerSet(r.ucAnswer);
    job.Host().Ranges().Select(RANGE_PROTECT, kOtpFirstSector, true);
    EXPECT_EQ(job.Protect(), r.iResult);
    EXPECT_EQ(job.Host().FailuresGet(), (std::vector<Failure>{{AT::PROTECT, 0x01, 0, 0x60, r.ucAnswer}}));
    EXPECT_FALSE(job.EventLogHas(kProtectedText)) << "a lock's time-out is no sign of protected pages";
    for (int s = 1; s < 4; ++s) EXPECT_TRUE(job.Dev(s).OtpLockedGet()) << s;
  }
}

TEST_P(OtpCommandSetTest, ReadAllTakesEveryOtpSectorOfTheWindowWithoutAskingTheHost) {
  OtpJob job(JobConfig(GetParam().dwParam));
  job.OtpOnly();
  ASSERT_EQ(job.Run(sim::SimHost::ImageOperation::kProgram), 0);
  job.Host().Ranges().SelectRange(RANGE_PROGRAM, kOtpFirstSector, kOtpSectors, false);
  job.Host().Ranges().SelectRange(RANGE_PROGRAM, 4100, 3, true);
  struct Row {
    bool bAll;
    uint32_t dwFirst, dwCount;  // sectors read
  } const rows[] = {{false, 4, 3}, {true, 0, kOtpSectors}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.bAll ? "all" : "selected");
    std::vector<uint8_t> buf;
    ImagePageInfo info = job.OtpWindow(buf);
    std::fill(buf.begin(), buf.end(), 0x5A);
    ASSERT_EQ(job.Op([&] { return job.Alg().ReadOTP(info, r.bAll); }), 0);
    for (uint32_t k = 0; k < kOtpSectors; ++k) {
      const bool read = k >= r.dwFirst && k < r.dwFirst + r.dwCount;
      const std::vector<uint8_t> got = Sector(buf, k);
      EXPECT_TRUE(read ? got == Sector(job.Otp(), k) : got == std::vector<uint8_t>(kPageBytes, 0x5A)) << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CommandSets, OtpCommandSetTest, ::testing::ValuesIn(kCommandSets),
                         [](const ::testing::TestParamInfo<CommandSet>& i) { return std::string(i.param.pName); });

// --- blank check -------------------------------------------------------------

struct BlankRow {
  const char* pName;
  bool bForce;      // "Force OTP Blank Check"
  bool bInRange;    // the OTP sectors in the job's range
  bool bDirty;      // OTP sector 29 of socket 2 not blank
  uint8_t ucAnswer;
  int iResult;
};

const BlankRow kBlankRows[] = {
    {"ForcedChecksEverySectorOutsideTheRange", true, false, true, kStop, 3},
    {"UnforcedLeavesSectorsOutsideTheRange", false, false, true, kStop, 0},
    {"UnforcedChecksTheSelectedSectors", false, true, true, kStop, 3},
    {"GoOnEndsTheCheckWithoutFailure", true, false, true, kGoOn, 0},
    {"BlankSectorsPass", true, true, false, kStop, 0},
};

class OtpBlankCheckTest : public ::testing::TestWithParam<BlankRow> {};

TEST_P(OtpBlankCheckTest, ReportsTheFirstWordThatIsNotBlank) {
  const BlankRow& r = GetParam();
  OtpJob job(JobConfig(1).Param("Force OTP Blank Check", r.bForce ? 1 : 0));
  if (!r.bInRange) job.Host().Ranges().SelectRange(RANGE_PROGRAM, kOtpFirstSector, kOtpSectors, false);
  const uint32_t column = 7;
  if (r.bDirty) OtpPageWrite(job.Dev(2), kOtpFirstPage + 29, column, {0x7F});
  job.Host().FailureAnswerSet(r.ucAnswer);
  EXPECT_EQ(job.Op([&] { return job.Alg().BlankCheck(); }), r.iResult);
  std::vector<Failure> want;
  if (r.bDirty && (r.bForce || r.bInRange))
    want.push_back({AT::BLANK_CHECK, 0x04, (kOtpFirstPage + 29) + column, 0xFFFF, r.ucAnswer});
  EXPECT_EQ(job.Host().FailuresGet(), want);
  const bool finished = sim::SimHost::DebugConsoleGet().find(
                            "StdNand_MT29FOTP::BlankCheck()  BlankCheck OTP pages finished\n") != std::string::npos;
  EXPECT_EQ(finished, r.iResult == 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, OtpBlankCheckTest, ::testing::ValuesIn(kBlankRows),
                         [](const ::testing::TestParamInfo<BlankRow>& i) { return std::string(i.param.pName); });

// --- failures around the OTP pass ----------------------------------------------

// The last page of the main pass fails on socket 3: its status is collected
// by the pass's final check.
TEST(OtpPassTest, AMainArrayFailureAtTheEndOfThePassIsAProgramFailureOfItsPage) {
  struct Row {
    uint8_t ucAnswer;
    int iResult;
  } const rows[] = {{kStop, 6}, {kGoOn, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.ucAnswer ? "go on" : "stop");
    simnand::NandFaults::Fault fail;
    fail.eKind = simnand::NandFaults::Kind::kProgramFail;
    fail.lBlock = kImageBlocks - 1;
    fail.lPage = SimImage::kPagesPerBlock - 1;
    OtpJob job(JobConfig(1).Fault(3, fail));
    job.Host().FailureAnswerSet(r.ucAnswer);
    EXPECT_EQ(job.Run(sim::SimHost::ImageOperation::kProgram), r.iResult);
    const uint32_t address = (kImageBlocks - 1) << 12 | (SimImage::kPagesPerBlock - 1);
    EXPECT_EQ(job.Host().FailuresGet(), (std::vector<Failure>{{AT::PROGRAM, 0x08, address, 0xE0, r.ucAnswer}}));
    EXPECT_FALSE(job.EventLogHas(kProtectedText));
    // Going on, the OTP pass programs the other sockets.
    for (int s = 0; s < 3; ++s)
      if (r.ucAnswer)
        job.ExpectOtpProgrammed(s);
      else
        job.ExpectOtpBlank(s);
    job.ExpectOtpBlank(3);
  }
}

// Socket 2 misses the switch to OTP mode: the ordinary program and the lock
// would reach its main array's block 0.
TEST(OtpPassTest, ASocketThatDidNotTakeOtpModeIsReportedAndGetsNoOtpWrite) {
  struct Row {
    const char* pName;
    bool bProtect;
    uint8_t ucAnswer;
    int iResult;
  } const rows[] = {{"ProgramStop", false, kStop, 6},
                    {"ProgramGoOn", false, kGoOn, 0},
                    {"ProtectStop", true, kStop, 7},
                    {"ProtectGoOn", true, kGoOn, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.pName);
    BasicOtpJob<DeafSocketProbe> job(JobConfig(1));
    sim::SimRanges& ranges = job.Host().Ranges();
    ranges.SelectRange(RANGE_PROGRAM, kOtpFirstSector, kOtpSectors, false);
    ranges.Commit();
    ASSERT_EQ(job.Run(sim::SimHost::ImageOperation::kProgram), 0) << "the main pass alone";
    ranges.SelectRange(RANGE_PROGRAM, kOtpFirstSector, kOtpSectors, true);
    ranges.Select(RANGE_PROTECT, kOtpFirstSector + 3, true);
    job.OtpOnly();
    job.Host().FailureAnswerSet(r.ucAnswer);
    DeafSocketProbe::s_deafSocket = 2;
    if (r.bProtect)
      EXPECT_EQ(job.Protect(), r.iResult);
    else
      EXPECT_EQ(job.Run(sim::SimHost::ImageOperation::kProgram), r.iResult);
    DeafSocketProbe::s_deafSocket = -1;
    const AT::DEV_OP_E op = r.bProtect ? AT::PROTECT : AT::PROGRAM;
    EXPECT_EQ(job.Host().FailuresGet(), (std::vector<Failure>{{op, 0x04, 0, 0x01, r.ucAnswer}}));
    job.ExpectMainBlock0Intact(2);
    EXPECT_FALSE(job.Dev(2).OtpLockedGet());
    job.ExpectOtpBlank(2);
    for (int s : {0, 1, 3}) {
      job.ExpectMainBlock0Intact(s);
      const bool written = r.ucAnswer == kGoOn;
      if (r.bProtect)
        EXPECT_EQ(job.Dev(s).OtpLockedGet(), written) << s;
      else if (written)
        job.ExpectOtpProgrammed(s);
      else
        job.ExpectOtpBlank(s);
      EXPECT_FALSE(job.Dev(s).OtpModeGet()) << s;
    }
  }
}

// A window too short for its last OTP sector raises before any device
// changes mode.
TEST(OtpPassTest, AWindowThatCannotHoldItsSectorsRaisesBeforeAnyCycle) {
  struct Row {
    const char* pName;
    int (StdNandProbe::*op)(ImagePageInfo&);
  } const rows[] = {{"Read", &StdNandProbe::ReadOTP},
                    {"Verify", &StdNandProbe::VerifyOTP},
                    {"Program", &StdNandProbe::ProgramOTP}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.pName);
    OtpJob job(JobConfig(1));
    std::vector<uint8_t> buf;
    ImagePageInfo info = job.OtpWindow(buf);
    info.end_data_p -= 1;
    uint64_t before[4];
    for (int s = 0; s < 4; ++s) before[s] = job.Dev(s).CycleCountGet();
    EXPECT_EQ(job.Op([&] { return (job.Alg().*r.op)(info); }), sim::SimHost::kRaised);
    ASSERT_TRUE(job.Host().LastError());
    EXPECT_EQ(job.Host().LastError()->Code(), static_cast<uint32_t>(ERR_RANGE));
    for (int s = 0; s < 4; ++s) EXPECT_EQ(job.Dev(s).CycleCountGet(), before[s]) << s;
  }
}

// --- the generic versions ------------------------------------------------------

class GenericProbe : public StdNand {
 public:
  using StdNand::StdNand;
};

// A description the simulated devices take through their ordinary
// commands: the generic versions then reach the records' pages of the main
// array, behind a harmless status command as the description's prefix.
NAND_OTP_Info GenericOtpInfo() {
  NAND_OTP_Info info = devdef::nandotp_info;
  info.pre_len = 1;
  info.pre_cmd[0] = 0x70;
  info.otp_flags = OTP_FLAG_READ_CONFIRM | OTP_FLAG_PROG_CONFIRM;
  return info;
}

TEST(OtpGenericTest, TheDescriptionsCommandsReachTheRecordsPages) {
  NAND_OTP_Info otp = GenericOtpInfo();
  BasicOtpJob<GenericProbe> job(StdNandWorld::DefaultConfig().Param("Force OTP Blank Check", 1), &otp);
  job.OtpOnly();
  EXPECT_EQ(job.Op([&] { return job.Alg().BlankCheck(); }), 0);
  const std::string console = sim::SimHost::DebugConsoleGet();
  EXPECT_NE(console.find("StdNand::BlankCheckOTP()\n"), std::string::npos);
  EXPECT_NE(console.find("StdNand::BlankCheck()  BlankCheck OTP pages finished\n"), std::string::npos);

  job.Dev(3).TraceEnable(1000000);
  ASSERT_EQ(job.Run(sim::SimHost::ImageOperation::kProgram), 0);
  EXPECT_NE(Seen(job.Dev(3)).find("C70 C80 A00 A00 A02 A00 A00 D[2112] C10"), std::string::npos);
  for (int s = 0; s < 4; ++s)
    for (uint32_t k = 0; k < kOtpSectors; ++k) {
      EXPECT_TRUE(job.Dev(s).PageGet(0, kOtpFirstPage + k) == Sector(job.Otp(), k)) << s << " " << k;
      EXPECT_EQ(job.Dev(s).OtpProgramCountGet(k), 0u);
    }
  EXPECT_EQ(job.Run(sim::SimHost::ImageOperation::kVerify), 0);
  ASSERT_EQ(job.Run(sim::SimHost::ImageOperation::kRead), 0);
  const std::vector<uint8_t>& back = job.Host().ReadBackGet();
  EXPECT_TRUE(std::vector<uint8_t>(back.end() - SimImage::kOtpBytes, back.end()) == job.Otp());
  EXPECT_TRUE(job.Host().FailuresGet().empty());

  // An image byte the devices do not hold fails every socket.
  uint8_t& byte = job.Host().Image().OtpData()[3 * kPageBytes + 9];
  byte ^= 0x01;
  job.Host().FailureAnswerSet(kStop);
  EXPECT_EQ(job.Run(sim::SimHost::ImageOperation::kVerify), 11);
  EXPECT_EQ(job.Host().FailuresGet(),
            (std::vector<Failure>{{AT::VERIFY, 0x0F, (kOtpFirstPage + 3) + 9, byte, kStop}}));

  // No lock: nothing reaches the devices.
  uint64_t before = job.Dev(0).CycleCountGet();
  ose::DebugClear();
  EXPECT_EQ(job.Protect(), 0);
  EXPECT_EQ(job.Dev(0).CycleCountGet(), before);
  EXPECT_EQ(sim::SimHost::DebugConsoleGet(), "StdNand::Protect()\n");
}

// --- exact cycles ---------------------------------------------------------------

struct CycleRow {
  const char* pName;
  uint32_t dwCommandSet;
  enum Operation { kRead, kProgram, kProtect, kBlankCheck } eOp;
  const char* pSeen;  // socket index 3
};

const CycleRow kCycleRows[] = {
    // Socket index 3 (host socket 1) is the one the single port reads.
    {"ReadInOtpMode", 1, CycleRow::kRead,
     "CEF A90 D01 D00 D00 D00 C00 A00 A00 A03 A00 A00 C30 R CEF A90 D00 D00 D00 D00"},
    {"ReadWithOtpCommands", 0, CycleRow::kRead, "CAF A00 A00 A03 A00 A00 C30 R"},
    {"ProgramInOtpMode", 1, CycleRow::kProgram,
     "CEF A90 D01 D00 D00 D00 CEE A90 R C80 A00 A00 A03 A00 A00 D[2112] C10 C70 R "
     "CEF A90 D00 D00 D00 D00"},
    {"ProgramWithOtpCommands", 0, CycleRow::kProgram, "CA0 A00 A00 A03 A00 A00 D[2112] C10 C70 R"},
    {"LockInOtpMode", 1, CycleRow::kProtect,
     "CEF A90 D01 D00 D00 D00 CEE A90 R C80 A00 A00 A01 A00 A00 D00 C10 C70 R CEF A90 D00 D00 D00 D00"},
    {"LockWithOtpCommands", 0, CycleRow::kProtect, "CA5 A00 A00 A01 A00 A00 C10 C70 R"},
    {"BlankCheckInOtpMode", 1, CycleRow::kBlankCheck,
     "CEF A90 D01 D00 D00 D00 C00 A00 A00 A03 A00 A00 C30 R CEF A90 D00 D00 D00 D00"},
    {"BlankCheckWithOtpCommands", 0, CycleRow::kBlankCheck, "CAF A00 A00 A03 A00 A00 C30 R"},
};

class OtpCycleTest : public ::testing::TestWithParam<CycleRow> {};

// One sector (4097, block 0 page 3) selected for program and protect.
TEST_P(OtpCycleTest, OneSectorOrTheLockAsTheDeviceSeesIt) {
  const CycleRow& r = GetParam();
  OtpJob job(JobConfig(r.dwCommandSet));
  job.Host().Ranges().Clear(RANGE_PROGRAM);
  job.Host().Ranges().Select(RANGE_PROGRAM, kOtpFirstSector + 1, true);
  job.Host().Ranges().Select(RANGE_PROTECT, kOtpFirstSector + 1, true);
  std::vector<uint8_t> buf;
  ImagePageInfo info = job.OtpWindow(buf);
  std::copy(job.Otp().begin(), job.Otp().end(), buf.begin());
  job.Dev(3).TraceEnable(100000);
  int result = -2;
  switch (r.eOp) {
    case CycleRow::kRead:
      result = job.Op([&] { return job.Alg().ReadOTP(info); });
      break;
    case CycleRow::kProgram:
      result = job.Op([&] { return job.Alg().ProgramOTP(info); });
      break;
    case CycleRow::kProtect: result = job.Protect(); break;
    case CycleRow::kBlankCheck: result = job.Op([&] { return job.Alg().BlankCheckOTP(); }); break;
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Seen(job.Dev(3)), r.pSeen);
  EXPECT_TRUE(job.Host().FailuresGet().empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, OtpCycleTest, ::testing::ValuesIn(kCycleRows),
                         [](const ::testing::TestParamInfo<CycleRow>& i) { return std::string(i.param.pName); });

}  // namespace
