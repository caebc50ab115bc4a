// The three page paths from a job: the same job on the standard build, two
// accelerated builds (sequencer) and a super-boost build must end alike:
// the same exit status, step results, failing and switched-off sockets,
// and the same bytes on every socket, whatever the fault and whether the
// host answers "go on" or "stop". Each step names the path it ran on. The
// table schemes' shipped examples take faults on the same builds: their
// per-socket pages and the blocks they program ahead go through the CPU on
// every path, and a super-boost refusal of the scheme leaves clean devices.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/job/JobFileParser.h"
#include "sim/job/JobRunner.h"
#include "sim/job/JobReport.h"
#include "sim/job/JobWorld.h"
#include "tests/job/JobTestFiles.h"
#include "tests/job/ModuleStateFresh.h"
#include "tests/support/NandViolationGuard.h"

namespace {

using simjob::JobReport;
using testjob::FileRead;
using testjob::TempDir;

constexpr uint32_t kDumpLast = 5;  // the image's four blocks, with room for the skipped bad blocks

struct Build {
  const char* name;
  uint16_t version;
  uint8_t revision;
  const char* path;  // the page path its program and verify take
};

const Build kBuilds[] = {
    {"standard", 0x0010, 0, "standard"},
    {"accelerated F116 r5", 0xF116, 5, "sequencer"},
    {"accelerated F110 r3", 0xF110, 3, "sequencer"},
    {"super-boost F117 r2", 0xF117, 2, "super-boost"},
};

// What a job ends with on every build.
struct Outcome {
  int exitStatus;
  const char* results;  // "operation=result" for each job operation; "-" not run
  const char* failing;  // host sockets named in failure reports
  const char* off;      // host sockets switched off
};

struct PathCase {
  const char* name;
  const char* sockets;     // the job's "sockets" member
  const char* params;      // further job parameters, JSON members
  const char* operations;  // the job's operations
  // Set at the start of a step of this name: "program" the operator stops
  // at the first check; "verify" socket 2 stays busy after every reset.
  const char* hookStep;
  Outcome goOn;
  Outcome stop;
};

// Sockets 1 and 4 skip a bad block inside the image; socket 2 takes the
// faults (its physical blocks are its logical ones).
#define BAD_BLOCKS R"("1": {"bad_blocks": [1]}, "4": {"bad_blocks": [3]})"
#define PROGRAM_FAIL(block, page) \
  "{" BAD_BLOCKS R"(, "2": {"faults": [{"kind": "program_fail", "block": )" #block R"(, "page": )" #page "}]}}"
#define FLIP(block, page) R"({"kind": "bit_flip", "block": )" #block R"(, "page": )" #page R"(, "byte": 100, "mask": 7})"

const char* const kEraseProgramVerify = R"(["erase", "program", "verify"])";

const PathCase kCases[] = {
    {"clean", "{" BAD_BLOCKS "}", "", kEraseProgramVerify, "",
     {0, "erase=0 program=0 verify=0", "", ""},
     {0, "erase=0 program=0 verify=0", "", ""}},
    {"clean with verify after programming", "{" BAD_BLOCKS "}", R"(, "Verify After Programming": 1)",
     kEraseProgramVerify, "",
     {0, "erase=0 program=0 verify=0", "", ""},
     {0, "erase=0 program=0 verify=0", "", ""}},
    {"program failure mid-block", PROGRAM_FAIL(1, 5), "", kEraseProgramVerify, "",
     {1, "erase=0 program=0 verify=0", "2", "2"},
     {1, "erase=0 program=6 verify=-", "2", "2"}},
    {"program failure on the last page of a window", PROGRAM_FAIL(1, 63), "", kEraseProgramVerify, "",
     {1, "erase=0 program=0 verify=0", "2", "2"},
     {1, "erase=0 program=6 verify=-", "2", "2"}},
    {"program failure on the last page of a block", PROGRAM_FAIL(2, 63), "", kEraseProgramVerify, "",
     {1, "erase=0 program=0 verify=0", "2", "2"},
     {1, "erase=0 program=6 verify=-", "2", "2"}},
    {"program failure on page 0", PROGRAM_FAIL(2, 0), "", kEraseProgramVerify, "",
     {1, "erase=0 program=0 verify=0", "2", "2"},
     {1, "erase=0 program=6 verify=-", "2", "2"}},
    {"erase failure", "{" BAD_BLOCKS R"(, "2": {"faults": [{"kind": "erase_fail", "block": 1}]}})", "",
     kEraseProgramVerify, "",
     {1, "erase=0 program=0 verify=0", "2", "2"},
     {1, "erase=10 program=- verify=-", "2", "2"}},
    {"stuck busy on program",
     "{" BAD_BLOCKS
     R"(, "2": {"faults": [{"kind": "stuck_busy", "operation": "program", "forever": true, "after": 70}]}})",
     "", kEraseProgramVerify, "",
     {1, "erase=0 program=0 verify=0", "2", "2"},
     {1, "erase=0 program=6 verify=-", "2", "2"}},
    {"stuck busy on reset during verify", "{" BAD_BLOCKS "}", "", kEraseProgramVerify, "verify",
     {1, "erase=0 program=0 verify=0", "2", "2"},
     {1, "erase=0 program=0 verify=11", "2", "2"}},
    {"bit flips over budget in the second window", "{" BAD_BLOCKS R"(, "2": {"faults": [)" FLIP(3, 20) "]}}",
     R"(, "Error bits allowed in one page": 2)", kEraseProgramVerify, "",
     {1, "erase=0 program=0 verify=0", "2", "2"},
     {1, "erase=0 program=0 verify=11", "2", "2"}},
    {"bit flips over budget in both windows",
     "{" BAD_BLOCKS R"(, "2": {"faults": [)" FLIP(1, 7) R"(]}, "3": {"faults": [)" FLIP(2, 20) "]}}",
     R"(, "Error bits allowed in one page": 2)", kEraseProgramVerify, "",
     {1, "erase=0 program=0 verify=0", "2, 3", "2, 3"},
     {1, "erase=0 program=0 verify=11", "2", "2"}},
    {"verify with nothing programmed under verify after programming", "{" BAD_BLOCKS "}",
     R"(, "Verify After Programming": 1)", R"(["erase", "verify"])", "",
     {1, "erase=0 verify=0", "1, 2, 3, 4", "1, 2, 3, 4"},
     {1, "erase=0 verify=11", "1, 2, 3, 4", "1, 2, 3, 4"}},
    {"blank check of a programmed page 40 under verify level 50",
     "{" BAD_BLOCKS
     R"(, "2": {"faults": [{"kind": "stuck_bit", "block": 1, "page": 40, "byte": 9, "bit": 3, "value": 0}]}})",
     R"(, "Verify Level": 50)", R"(["blank check"])", "",
     {1, "blank check=0", "2", "2"},
     {1, "blank check=3", "2", "2"}},
    {"operator abort", "{" BAD_BLOCKS "}", "", kEraseProgramVerify, "program",
     {1, "erase=0 program=1 verify=-", "", ""},
     {1, "erase=0 program=1 verify=-", "", ""}},
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

std::string JobText(const PathCase& c, const Build& b, bool goOn) {
  return std::string(R"({"fpga": {"version": )") + std::to_string(b.version) +
         R"(, "revision": )" + std::to_string(b.revision) + R"(}, "sockets": )" + c.sockets +
         R"(, "image": {"pattern": {"blocks": 4}}, "ranges": {"erase": ["0-7"], "window_blocks": 2},)" +
         R"( "params": {"Bad block handling type": 1)" + c.params + R"(}, "answer": ")" +
         (goOn ? "go on" : "stop") + R"(", "operations": )" + c.operations + "}";
}

std::string SocketList(uint8_t hostMask) {
  std::string s;
  for (int n = 1; n <= 4; ++n)
    if (hostMask >> (n - 1) & 1) s += (s.empty() ? "" : ", ") + std::to_string(n);
  return s;
}

// One run's outcome and dumps.
struct PathRun {
  JobReport report;
  std::string results;
  uint8_t failing = 0;  // bit n - 1 = host socket n
  uint8_t off = 0;
  std::string reports;  // "step: operation sockets block page" of each failure report
  std::vector<std::string> dumps;  // socket 1-4
  // With pages taken: every page programmed on each socket, by block << 12 | page.
  std::vector<std::map<uint32_t, std::vector<uint8_t>>> pages;
};

struct RunOptions {
  // Called at the start of each step, with the job's world.
  std::function<void(simjob::JobWorld&, const std::string&)> hook;
  bool dumps = false;  // blocks 0 to kDumpLast of each socket
  bool pages = false;  // every page programmed, taken before PowerDown
  bool passMayNotRun = false;  // a program may end before its page pass (a failing block programmed ahead)
};

// Runs the job on the build; every device violation fails the test.
PathRun JobRun(const simjob::JobSpec& spec, const Build& b, const RunOptions& run) {
  SCOPED_TRACE(b.name);
  const TempDir dir;
  NandViolationGuard guard;
  simjob::JobWorld* world = nullptr;
  simjob::JobRunner::Options options;
  PathRun r;
  if (run.dumps) {
    options.sOutDir = dir.Path();
    options.bDump = true;
    options.dwDumpLast = kDumpLast;
  }
  options.worldReady = [&](simjob::JobWorld& w) {
    world = &w;
    for (uint32_t n = 1; n <= 4; ++n) guard.Watch(*w.DeviceGet(n));
  };
  options.progress = [&](const std::string& step) {
    if (!world) return;
    if (run.hook) run.hook(*world, step);
    if (!run.pages || step != "PowerDown") return;
    r.pages.assign(4, {});
    for (uint32_t n = 1; n <= 4; ++n) {
      const simnand::NandDevice& dev = *world->DeviceGet(n);
      for (uint32_t blk = 0; blk < 4096; ++blk)
        for (uint32_t page = 0; page < 64; ++page)
          if (dev.ProgramCountGet(blk, page)) r.pages[n - 1][blk << 12 | page] = dev.PageGet(blk, page);
    }
  };
  testjob::ModuleStateFresh();
  r.report = simjob::JobRunner(spec, options).Run();
  for (const simjob::StepRecord& s : r.report.vSteps) {
    if (s.sName == "signal 3" || s.sName == "Initialize" || s.sName == "PowerUp" || s.sName == "PowerDown" ||
        s.sName == "signal 4") {
      EXPECT_TRUE(s.bRan && !s.bError && (!s.bHasResult || s.lResult == 0)) << b.name << ": " << s.sName;
      continue;
    }
    if (!r.results.empty()) r.results += " ";
    r.results += s.sName + "=" + (!s.bRan ? "-" : s.bError ? "error" : std::to_string(s.lResult));
    // A step that drove pages names the path it took.
    const bool paged = s.sName == "program" || s.sName == "verify" || s.sName == "blank check";
    if (paged && s.bRan && (!s.sPath.empty() || !run.passMayNotRun)) {
      const std::string want = s.sName == "blank check" && std::string(b.path) == "super-boost" ? "sequencer" : b.path;
      EXPECT_EQ(s.sPath, want) << b.name << ": " << s.sName;
    }
  }
  for (const simjob::FailureRecord& f : r.report.vFailures) {
    EXPECT_EQ(f.ucMask & 0xF0, 0) << b.name << ": a report names socket bits beyond the four sockets";
    uint8_t hostMask = 0;
    for (int s = 0; s < 4; ++s)
      if (f.ucMask >> s & 1) hostMask |= static_cast<uint8_t>(1u << (3 - s));  // index s is host socket 4 - s
    r.failing |= hostMask;
    r.reports += (r.reports.empty() ? "" : "; ") + f.sDuring + ": " + simjob::DevOpName(f.dwOperation) + " " +
                 SocketList(hostMask) + " block " + std::to_string(f.dwAddress >> 12) + " page " +
                 std::to_string(f.dwAddress & 0xFFF);
  }
  for (int n = 1; n <= 4; ++n)
    if (r.report.aSockets[n - 1].bSwitchedOff) r.off |= static_cast<uint8_t>(1u << (n - 1));
  if (run.dumps)
    for (int n = 1; n <= 4; ++n) r.dumps.push_back(FileRead(dir.Path() + "/socket" + std::to_string(n) + ".bin"));
  return r;
}

PathRun JobRun(const PathCase& c, const Build& b, bool goOn) {
  const TempDir dir;
  const simjob::JobSpec spec = simjob::JobFileParser::ParseText(JobText(c, b, goOn), dir.Path() + "/job.json");
  RunOptions run;
  run.dumps = true;
  run.hook = [&c](simjob::JobWorld& world, const std::string& step) {
    if (step != c.hookStep) return;
    sim::SimHost& host = world.Host();
    if (step == "program") host.AbortAfterSet(0);  // from the next check on
    if (step == "verify") {
      simnand::NandFaults::Fault f;
      f.eKind = simnand::NandFaults::Kind::kStuckBusy;
      f.eOperation = simnand::NandFaults::Operation::kReset;
      f.bForever = true;
      world.DeviceGet(2)->FaultsGet().Add(f);
    }
  };
  PathRun r = JobRun(spec, b, run);
  EXPECT_TRUE(r.report.vErrors.empty()) << b.name << ": " << r.report.SummaryGet();
  return r;
}

// Test names from the cases' names.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

class ProgramPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(ProgramPaths, EveryBuildEndsAliveWithTheSameDevices) {
  const PathCase& c = GetParam();
  for (bool goOn : {true, false}) {
    SCOPED_TRACE(goOn ? "go on" : "stop");
    const Outcome& want = goOn ? c.goOn : c.stop;
    std::vector<PathRun> runs;
    for (const Build& b : kBuilds) runs.push_back(JobRun(c, b, goOn));
    for (size_t i = 0; i < runs.size(); ++i) {
      SCOPED_TRACE(kBuilds[i].name);
      const PathRun& r = runs[i];
      EXPECT_EQ(r.report.ExitStatusGet(), want.exitStatus) << r.report.SummaryGet();
      EXPECT_EQ(r.results, want.results) << r.report.SummaryGet();
      EXPECT_EQ(SocketList(r.failing), want.failing) << r.report.SummaryGet();
      EXPECT_EQ(SocketList(r.off), want.off) << r.report.SummaryGet();
      for (int n = 1; n <= 4; ++n) {
        ASSERT_EQ(r.dumps[n - 1].size(), size_t{kDumpLast + 1} * 64 * 2112) << "socket " << n;
        EXPECT_TRUE(r.dumps[n - 1] == runs[0].dumps[n - 1]) << "socket " << n << " differs from the standard build's";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, ProgramPaths, ::testing::ValuesIn(kCases),
                         CaseName<PathCase>);

// --- the table schemes' examples under faults ---------------------------------------

// A shipped example with one fault injected, on the standard, an accelerated
// and the super-boost build. The standard and sequencer paths end alike: the
// same exit status, step results, failure reports and programmed pages. On
// the super-boost build the job ends either alike too or with the module's
// refusal of the scheme; then PowerDown still passes and no device saw a
// violation (JobRun checks both).
struct ExampleOutcome {
  int exitStatus;
  const char* results;
  const char* reports;  // JobRun's form
  const char* off;
  const char* error;  // "CODE TEXT" of the error the job ended with; "" none
};

struct ExampleCase {
  const char* name;
  const char* example;  // under examples/schemes/
  const char* socket;   // host socket that takes the fault
  const char* fault;    // the fault, as a job file gives it
  ExampleOutcome goOn, stop;
  // On the super-boost build; NULL results: the same as the others.
  ExampleOutcome sbGoOn, sbStop;
};

void PrintTo(const ExampleCase& c, std::ostream* os) { *os << c.name; }

#define SB_REFUSED "552 SB not compatible with this BBM\n"
const ExampleOutcome kAlike = {0, nullptr, nullptr, nullptr, nullptr};

const ExampleCase kExampleCases[] = {
    // The boot blocks' pages come per socket, programmed by the CPU between
    // the engine's pages: socket 4 never becomes ready after 70 programs.
    {"iMX28 boot blocks, stuck busy on program", "0x119-imx28-boot-blocks.json", "4",
     R"({"kind": "stuck_busy", "operation": "program", "forever": true, "after": 70})",
     {1, "erase=0 program=0 verify=0 read=0", "program: program 4 block 1 page 6", "4", ""},
     {1, "erase=0 program=6 verify=- read=-", "program: program 4 block 1 page 6", "4", ""},
     {1, "erase=0 program=error verify=- read=-", "", "", SB_REFUSED},
     {1, "erase=0 program=error verify=- read=-", "", "", SB_REFUSED}},
    // The table block is programmed ahead of the image, by the CPU on every
    // build, and its first page fails on socket 4.
    {"iMX35 tables, program failure on the table block", "0x0dc-imx35-nfc-rs-tables.json", "4",
     R"({"kind": "program_fail", "block": 4095, "page": 0})",
     {1, "erase=0 program=0 verify=0 read=0", "program: program 4 block 4095 page 0", "4", ""},
     {1, "erase=0 program=6 verify=- read=-", "program: program 4 block 4095 page 0", "4", ""},
     {1, "erase=0 program=error verify=- read=-", "program: program 4 block 4095 page 0", "4", SB_REFUSED},
     kAlike},
};

std::string ErrorGet(const JobReport& r) {
  if (r.vErrors.empty()) return "";
  return std::to_string(r.vErrors[0].dwCode) + " " + r.vErrors[0].sText;
}

class ExamplePaths : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(ExamplePaths, TheProgramPathsAgreeOrTheSchemeIsRefused) {
  const ExampleCase& c = GetParam();
  const std::string path = std::string(NANDJOB_EXAMPLES) + "/schemes/" + c.example;
  const nlohmann::json base = nlohmann::json::parse(FileRead(path));
  for (bool goOn : {true, false}) {
    SCOPED_TRACE(goOn ? "go on" : "stop");
    std::vector<PathRun> runs;
    std::vector<const Build*> builds;
    for (const Build& b : kBuilds) {
      if (b.version == 0xF110) continue;  // the table schemes' runs: one accelerated build
      nlohmann::json job = base;
      job["fpga"] = {{"version", b.version}, {"revision", b.revision}};
      job["answer"] = goOn ? "go on" : "stop";
      job["sockets"][c.socket]["faults"].push_back(nlohmann::json::parse(c.fault));
      RunOptions run;
      run.pages = true;
      run.passMayNotRun = true;
      runs.push_back(JobRun(simjob::JobFileParser::ParseText(job.dump(), path), b, run));
      builds.push_back(&b);
    }
    for (size_t i = 0; i < runs.size(); ++i) {
      SCOPED_TRACE(builds[i]->name);
      const PathRun& r = runs[i];
      const bool sb = std::string(builds[i]->path) == "super-boost";
      const ExampleOutcome* want = &(goOn ? c.goOn : c.stop);
      const ExampleOutcome& sbWant = goOn ? c.sbGoOn : c.sbStop;
      if (sb && sbWant.results) want = &sbWant;
      EXPECT_EQ(r.report.ExitStatusGet(), want->exitStatus) << r.report.SummaryGet();
      EXPECT_EQ(r.results, want->results) << r.report.SummaryGet();
      EXPECT_EQ(r.reports, want->reports) << r.report.SummaryGet();
      EXPECT_EQ(SocketList(r.off), want->off) << r.report.SummaryGet();
      EXPECT_EQ(ErrorGet(r.report), want->error) << r.report.SummaryGet();
      if (want->error[0]) continue;  // refused: what it programmed before is its own
      ASSERT_EQ(r.pages.size(), 4u);
      for (int n = 1; n <= 4; ++n)
        EXPECT_TRUE(r.pages[n - 1] == runs[0].pages[n - 1])
            << "socket " << n << ": " << r.pages[n - 1].size() << " pages programmed, "
            << runs[0].pages[n - 1].size() << " on the standard build, or different bytes";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Schemes, ExamplePaths, ::testing::ValuesIn(kExampleCases),
                         CaseName<ExampleCase>);

}  // namespace
