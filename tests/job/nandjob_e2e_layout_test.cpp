// End-to-end: whole jobs through the module, checked on the report and on
// what the devices and the host end up holding.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/job/JobImage.h"
#include "tests/job/JobTestFiles.h"
#include "tests/job/NandjobProcess.h"
#include "tests/job/SkipLayoutCheck.h"

namespace {

using testjob::FileExists;
using testjob::FileRead;
using testjob::NandjobRun;
using testjob::TempDir;

// A block is 64 pages of 2112 bytes, 135168 in all, so page p of block b in a dump that starts at
// block 0 lies at b * kBlockBytes + p * 2112. A dump that starts at a later block is indexed from
// that block instead.
constexpr uint64_t kBlockBytes = 64 * 2112;

// Works on a const report, where nlohmann's operator[] cannot add a missing key: the socket's
// entry and its list must be there. The set sorts the blocks, so callers can compare it whole
// whatever order the report lists them in.
std::set<uint32_t> BadBlocksOf(const nlohmann::ordered_json& report, int socket) {
  std::set<uint32_t> bad;
  for (const auto& b : report["sockets"][std::to_string(socket)]["factory_bad_blocks"]) bad.insert(b.get<uint32_t>());
  return bad;
}

// With 40 image blocks and windows of 16, the last window is only half full. Socket 2, bad at 5-7,
// 30 and 31, shows the shift: image block 5 lands in block 8, block 27 in block 32 and the last
// one, 39, in block 44, well inside the 64 dumped blocks.
TEST(NandjobWholeJob, SkipSchemeLaysTheImageAroundEachSocketsOwnBadBlocks) {
  const TempDir dir;
  // Bad blocks inside the image's span, different on every socket; socket 4
  // has none, socket 2 runs of them, socket 1 some drawn from the seed too.
  const std::string job = dir.FileWrite("skip.json", R"({
    "seed": 7,
    "sockets": {"1": {"bad_blocks": [2], "random_bad_blocks": 8},
                "2": {"bad_blocks": ["5-7", 30, 31]},
                "3": {"bad_blocks": [1, 3, 5, 7, 9, 11]}},
    "image": {"pattern": {"blocks": 40}},
    "ranges": {"window_blocks": 16},
    "params": {"Bad block handling type": 1},
    "operations": ["id check", "erase", "program", "verify"]})");
  // The job path is quoted because the arguments go in as one string. `--out out` is relative and
  // the test reads dir.Path() + "/out", so the run has to resolve it inside the temporary
  // directory.
  const testjob::NandjobResult r = NandjobRun(dir, "run '" + job + "' --out out --dump-blocks 0-63");
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  const nlohmann::ordered_json report = testjob::ReportWithoutHostTime(dir.Path() + "/out");
  EXPECT_TRUE(report["failures"].empty());
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    const std::set<uint32_t> bad = BadBlocksOf(report, n);
    // The event log's summary lists the bad blocks the device carries.
    std::set<uint32_t> listed;
    for (const auto& b : report["sockets"][std::to_string(n)]["eventlog_bad_blocks"]["blocks"])
      listed.insert(b.get<uint32_t>());
    // Compares the full sets, including random bad blocks beyond the dump, which the layout check
    // below cannot see.
    EXPECT_EQ(listed, bad);
    // Random bad blocks may fall anywhere in the device, while the dump ends at block 63; higher
    // ones have no bytes there to check.
    std::set<uint32_t> inDump;
    for (uint32_t b : bad)
      if (b < 64) inDump.insert(b);
    const std::string dump = FileRead(dir.Path() + "/out/socket" + std::to_string(n) + ".bin");
    // PatternPageFill computes a page's bytes from its block and page numbers, so the expected
    // data needs no copy of the image.
    EXPECT_EQ(testjob::SkipLayoutCheck(dump, inDump, 40, simjob::JobImage::PatternPageFill), "");
  }
}

// The fault sits in the middle of the image, at block 5 of 8, so socket 3 has data before the
// failure and blocks still to come after it. That lets the dump show where it stopped.
TEST(NandjobWholeJob, AProgramFailureWithGoOnSwitchesThatSocketOffAndTheOthersFinish) {
  const TempDir dir;
  const std::string job = dir.FileWrite("fail.json", R"({
    "sockets": {"3": {"faults": [{"kind": "program_fail", "block": 5, "page": 7, "mode": "once"}]}},
    "image": {"pattern": {"blocks": 8}},
    "params": {"Bad block handling type": 1},
    "answer": "go on",
    "operations": ["erase", "program", "verify"]})");
  const testjob::NandjobResult r = NandjobRun(dir, "run '" + job + "' --out out --dump-blocks 0-7");
  EXPECT_EQ(r.exitStatus, 1) << "a failed socket fails the job";
  const nlohmann::ordered_json report = testjob::ReportWithoutHostTime(dir.Path() + "/out");
  ASSERT_EQ(report["failures"].size(), 1u) << report["failures"].dump();
  const auto& f = report["failures"][0];
  EXPECT_EQ(f["during"], "program");
  EXPECT_EQ(f["operation"], "program");
  EXPECT_EQ(f["sockets"], nlohmann::ordered_json::array({3}));
  EXPECT_EQ(f["block"], 5);
  EXPECT_EQ(f["page"], 7);
  EXPECT_EQ(f["answer"], "go on");
  // The others went on, but the step during which socket 3 failed did not
  // pass, and it names the socket and why.
  for (const auto& step : report["steps"]) {
    // The program step is the one expected to fail; it is checked field by field below.
    if (step["step"] == "program") continue;
    EXPECT_EQ(step["passed"], true) << step.dump();
  }
  // Index 4 because signal 3, Initialize, PowerUp and erase come first. The ASSERT on the name
  // stops the test if an added step shifts the list, before the fields of a wrong step are
  // compared.
  const auto& program = report["steps"][4];
  ASSERT_EQ(program["step"], "program");
  // The result is 0 although the step did not pass: after "go on" the failure shows in `passed`
  // and `failed_sockets`, not in the result code.
  EXPECT_EQ(program["result"], 0);
  EXPECT_EQ(program["passed"], false);
  // Comparing the whole array also rules out a second entry. ordered_json keeps its keys in
  // insertion order and compares them in that order, so the order of the keys in this literal
  // matters.
  EXPECT_EQ(program["failed_sockets"],
            nlohmann::ordered_json::parse(R"([{"socket": 3, "operation": "program", "block": 5, "page": 7}])"));
  // Matches the summary line to the space: the step name is padded to 14 columns, here "program"
  // and seven blanks.
  EXPECT_NE(r.out.find("program       result 0 failed (standard path): Skt3 program failure at block 5 page 7\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(report["sockets"]["3"]["switched_off"], true);
  for (int n : {1, 2, 4}) {
    EXPECT_EQ(report["sockets"][std::to_string(n)]["switched_off"], false);
    const std::string dump = FileRead(dir.Path() + "/out/socket" + std::to_string(n) + ".bin");
    // No bad blocks and 8 image blocks, so the dump of blocks 0-7 must hold the image with no gap.
    EXPECT_EQ(testjob::SkipLayoutCheck(dump, {}, 8, simjob::JobImage::PatternPageFill), "") << n;
  }
  // Socket 3 stopped at the failed page: it stays as the failure left it.
  const std::string dump3 = FileRead(dir.Path() + "/out/socket3.bin");
  // The first byte of the failed page, at 5 * 135168 + 7 * 2112 = 690624, still reads erased. The
  // cast is needed because char may be signed, and '\xFF' would then compare as -1, not 255.
  EXPECT_EQ(static_cast<uint8_t>(dump3[5 * kBlockBytes + 7 * 2112]), 0xFF);
  // Block 7 comes after the failure, so socket 3 must not have been programmed there once it was
  // switched off.
  EXPECT_EQ(static_cast<uint8_t>(dump3[7 * kBlockBytes]), 0xFF);
}

// The counterpart of the "go on" job: here the failure becomes the program step's own result, the
// operations after it are skipped, and the closing steps still run.
TEST(NandjobWholeJob, AStopAnswerEndsTheProgramWithItsFailureCodeAndPowerDownStillRuns) {
  const TempDir dir;
  const std::string job = dir.FileWrite("stop.json", R"({
    "sockets": {"1": {"faults": [{"kind": "program_fail", "block": 1, "page": 0}]}},
    "image": {"pattern": {"blocks": 4}},
    "params": {"Bad block handling type": 1},
    "answer": "stop",
    "operations": ["erase", "program", "verify"]})");
  const testjob::NandjobResult r = NandjobRun(dir, "run '" + job + "' --out out");
  EXPECT_EQ(r.exitStatus, 1);
  const nlohmann::ordered_json report = testjob::ReportWithoutHostTime(dir.Path() + "/out");
  std::map<std::string, nlohmann::ordered_json> steps;
  // Keyed by name, which works because no step name repeats in this job; with a repeated operation
  // the later entry would replace the earlier one.
  for (const auto& s : report["steps"]) steps[s["step"].get<std::string>()] = s;
  // If a step were missing from the report, the map would add a null value and the comparison
  // would fail, rather than the test reading an invalid entry.
  EXPECT_EQ(steps["program"]["result"], 6);
  // A skipped operation keeps its entry in the report, marked as not run.
  EXPECT_EQ(steps["verify"]["ran"], false);
  EXPECT_EQ(steps["PowerDown"]["ran"], true);
  EXPECT_EQ(steps["PowerDown"]["result"], 0);
  EXPECT_EQ(steps["signal 4"]["passed"], true);
  ASSERT_EQ(report["failures"].size(), 1u);
  EXPECT_EQ(report["failures"][0]["answer"], "stop");
}

// Three blocks in windows of two make the read span a full window and a half-filled one, so the
// host file must join them without a gap.
TEST(NandjobWholeJob, ReadGivesTheHostWhatTheDevicesHold) {
  const TempDir dir;
  const std::string job = dir.FileWrite("read.json", R"({
    "image": {"pattern": {"blocks": 3}},
    "ranges": {"window_blocks": 2},
    "params": {"Bad block handling type": 0},
    "operations": ["erase", "program", "verify", "read"]})");
  const testjob::NandjobResult r = NandjobRun(dir, "run '" + job + "' --out out");
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  testjob::ReportWithoutHostTime(dir.Path() + "/out");  // fails on a device violation
  const std::string read = FileRead(dir.Path() + "/out/read.bin");
  // The exact size shows that the half-empty second window adds no padding to the file.
  ASSERT_EQ(read.size(), 3 * kBlockBytes);
  EXPECT_EQ(testjob::SkipLayoutCheck(read, {}, 3, simjob::JobImage::PatternPageFill), "");
}

TEST(NandjobWholeJob, BlocksPastTheImageAreServedFromTheWholeDeviceBuffer) {
  const TempDir dir;
  // One page of data far up the device, and erased blocks selected past the
  // image: each is programmed and verified as the buffer holds it.
  std::string page(2112, '\0');
  // The cast keeps the low byte: byte 36 is 253 and byte 37 is 260 - 256 = 4. The bytes differ
  // along the page, so data that is shifted or repeated would show.
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<char>(i * 7 + 1);
  // The formula would put 14337 mod 256 = 1 in this first spare byte.
  page[2048] = '\xFF';  // no bad-block mark
  dir.FileWrite("high.bin", page);
  const std::string job = dir.FileWrite("high.json", R"({
    "image": {"pattern": {"blocks": 2}, "parts": [{"block": 3001, "file": "high.bin"}]},
    "ranges": {"program": [0, 1, 3000, 3001, 3002]},
    "params": {"Bad block handling type": 0},
    "operations": ["erase", "program", "verify"]})");
  const testjob::NandjobResult r = NandjobRun(dir, "run '" + job + "' --out out --dump-blocks 3000-3002");
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  const nlohmann::ordered_json report = testjob::ReportWithoutHostTime(dir.Path() + "/out");
  // The image's size runs to the end of its last part: 3001 whole blocks and the single page of
  // block 3001, 405641280 bytes, although most blocks between the parts hold no data.
  EXPECT_EQ(report["image"]["bytes"], 3001 * kBlockBytes + 2112);
  EXPECT_EQ(report["image"]["parts"][0]["block"], 3001);
  EXPECT_TRUE(report["left_out"].empty());
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    const std::string dump = FileRead(dir.Path() + "/out/socket" + std::to_string(n) + ".bin");
    // The dump starts at block 3000, so block 3001 begins one kBlockBytes into it.
    ASSERT_EQ(dump.size(), 3 * kBlockBytes);
    EXPECT_EQ(dump.substr(kBlockBytes, 2112), page);
    // The part supplies a single page; page 1 of the same block must read erased.
    EXPECT_EQ(dump.substr(kBlockBytes + 2112, 2112), std::string(2112, '\xFF'));
  }
}

// The range straddles the limit, 4096 - 40 = 4056: blocks 4054 and 4055 are still programmed, 4056
// to 4058 are not.
TEST(NandjobWholeJob, ProgramRangeBlocksTheSchemeNeverReachesFailTheJob) {
  const TempDir dir;
  // "Skip Bad Blocks" keeps the top 40 blocks for bad ones: it programs no
  // logical block from 4056 on.
  const std::string job = dir.FileWrite("top.json", R"({
    "image": {"pattern": {"blocks": 1}},
    "ranges": {"program": [0, "4054-4058"]},
    "params": {"Bad block handling type": 1},
    "operations": ["erase", "program", "verify"]})");
  const testjob::NandjobResult r = NandjobRun(dir, "run '" + job + "' --out out");
  EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
  const nlohmann::ordered_json report = testjob::ReportWithoutHostTime(dir.Path() + "/out");
  // The exact array also shows that 4054 and 4055 were not left out, so a limit off by one block
  // in either direction fails here.
  EXPECT_EQ(report["left_out"], nlohmann::ordered_json::array({4056, 4057, 4058}));
  // The program step answered 0 but does not pass, as the job does not.
  for (const auto& step : report["steps"]) EXPECT_EQ(step["passed"], step["step"] != "program") << step.dump();
  EXPECT_NE(r.out.find("program       result 0 failed (standard path): left blocks of the program range "
                       "unprogrammed (left_out)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("program range blocks never programmed (past the scheme's blocks or never committed): "
                       "4056-4058\n"),
            std::string::npos)
      << r.out;
}

// Block 0 is erased once and then programmed five times with no erase between, so each of its 64
// pages passes the limit on the fifth pass. Socket 3 is empty, to show that it adds nothing to the
// counts.
TEST(NandjobWholeJob, DeviceProtocolViolationsAreReportedAndFailTheJob) {
  const TempDir dir;
  // A fifth program of the same pages goes past the devices' limit of four
  // partial programs; the algorithm's results still pass.
  const std::string job = dir.FileWrite("five.json", R"({
    "sockets": {"3": {"populated": false}},
    "image": {"pattern": {"blocks": 1}},
    "ranges": {"erase": [0]},
    "params": {"Bad block handling type": 0},
    "operations": ["erase", "program", "program", "program", "program", "program"]})");
  const testjob::NandjobResult r = NandjobRun(dir, "run '" + job + "' --out out");
  EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
  // The second argument lets a report with violations through; without it the helper itself fails
  // the test on them.
  const nlohmann::ordered_json report = testjob::ReportWithoutHostTime(dir.Path() + "/out", true);
  for (const auto& step : report["steps"]) EXPECT_EQ(step["passed"], true) << step.dump();
  // An empty socket has a null entry here, not a count of zero.
  EXPECT_TRUE(report["violations"]["3"].is_null());
  for (int n : {1, 2, 4}) {
    SCOPED_TRACE(n);
    const auto& v = report["violations"][std::to_string(n)];
    EXPECT_EQ(v["count"], 64);  // every page of the block, once
    // `first` is a sample of five violations, while `count` covers all 64.
    ASSERT_EQ(v["first"].size(), 5u);
    EXPECT_EQ(v["first"][0]["kind"], "program_limit");
    EXPECT_NE(v["first"][0]["cause"].get<std::string>().find("block 0 page 0"), std::string::npos);
  }
  // The total is over the three populated sockets: 3 * 64 = 192.
  EXPECT_NE(r.out.find("device protocol violations: 192\n  Skt1: 64, the first: program_limit"), std::string::npos)
      << r.out;
}

// The shipped examples, run as examples/README.md describes them, with what
// each is there to show. The dumps cover the first 128 blocks, as
// scripts/run-example writes them.
struct Example {
  // The file name without ".json". It is also used for the test's name, with dashes turned into
  // underscores, so it must be unique and otherwise hold only letters, digits and underscores.
  const char* name;
  int exitStatus;
  // Gets the output directory, without a trailing slash, and the parsed report. It must return
  // void, because the ASSERT macros in the checks leave their function with a plain return.
  std::function<void(const std::string& out, const nlohmann::ordered_json& report)> check;
};

// GoogleTest finds this overload through the namespace of Example and prints the name in messages;
// otherwise it would fall back to the bytes of the struct.
void PrintTo(const Example& e, std::ostream* os) { *os << e.name; }

// Every step ran, and all but `failed` passed.
void StepsPassed(const nlohmann::ordered_json& report, const std::vector<std::string>& operations,
                 const std::set<std::string>& failed = {}) {
  std::vector<std::string> ran;
  for (const auto& s : report["steps"]) {
    EXPECT_EQ(s["ran"], true) << s.dump();
    // Checks both ways: a step named in `failed` that passes is an error too.
    EXPECT_EQ(s["passed"], !failed.count(s["step"].get<std::string>())) << s.dump();
    ran.push_back(s["step"].get<std::string>());
  }
  // The host puts these three steps before the job's operations and the two below after them;
  // callers list just the operations.
  std::vector<std::string> want = {"signal 3", "Initialize", "PowerUp"};
  want.insert(want.end(), operations.begin(), operations.end());
  want.insert(want.end(), {"PowerDown", "signal 4"});
  // The loop above would accept an empty or shortened list of steps; this comparison catches
  // missing, extra and reordered ones.
  EXPECT_EQ(ran, want);
}

// The image's blocks in order in each socket's good blocks, as far as the
// dump reaches.
void LaidOutAroundBadBlocks(const std::string& out, const nlohmann::ordered_json& report, uint32_t imageBlocks,
                            std::initializer_list<int> sockets) {
  for (int n : sockets) {
    SCOPED_TRACE(n);
    std::set<uint32_t> bad;
    for (uint32_t b : BadBlocksOf(report, n))
      if (b < 128) bad.insert(b);
    const std::string dump = FileRead(out + "/socket" + std::to_string(n) + ".bin");
    // The run must have dumped blocks 0-127. A failed ASSERT leaves this helper, skipping its
    // remaining sockets, but the caller goes on.
    ASSERT_EQ(dump.size(), 128 * kBlockBytes);
    // As many of the image's blocks as the dump's good blocks hold.
    const uint32_t held = std::min(imageBlocks, 128 - static_cast<uint32_t>(bad.size()));
    // For example, with 6 bad blocks in the dump there are 122 good ones: a 512-block image is
    // checked for its first 122 blocks, a 32-block image in full.
    EXPECT_EQ(testjob::SkipLayoutCheck(dump, bad, held, simjob::JobImage::PatternPageFill), "");
  }
}

const Example kExamples[] = {
    {"skip-bad-blocks", 0,
     [](const std::string& out, const nlohmann::ordered_json& report) {
       StepsPassed(report, {"id check", "erase", "program", "verify"});
       EXPECT_TRUE(report["failures"].empty());
       // The listed bad blocks and as many again drawn from the seed.
       const struct {
         int socket;
         std::set<uint32_t> listed;
         // All bad blocks of the socket, the listed ones included: socket 2 has 3 listed and 16
         // drawn. A change of the example's seed settings or lists has to be carried over here.
         size_t count;
       } want[] = {{1, {5}, 25}, {2, {40, 41, 42}, 19}, {3, {1, 100}, 10}, {4, {}, 0}};
       for (const auto& w : want) {
         const std::set<uint32_t> bad = BadBlocksOf(report, w.socket);
         EXPECT_EQ(bad.size(), w.count) << w.socket;
         for (uint32_t b : w.listed) EXPECT_EQ(bad.count(b), 1u) << w.socket << " block " << b;
         EXPECT_EQ(report["sockets"][std::to_string(w.socket)]["eventlog_bad_blocks"]["found"], w.count);
       }
       // The image's 512 blocks go well past the dump, so this compares just the part that fits in
       // blocks 0-127.
       LaidOutAroundBadBlocks(out, report, 512, {1, 2, 3, 4});
     }},
    {"no-remapping", 0,
     [](const std::string& out, const nlohmann::ordered_json& report) {
       // The blank check comes before the erase, so it passes only if the devices start out blank.
       StepsPassed(report, {"id check", "blank check", "erase", "program", "verify", "read"});
       const std::string read = FileRead(out + "/read.bin");
       ASSERT_EQ(read.size(), 32 * kBlockBytes);
       EXPECT_EQ(testjob::SkipLayoutCheck(read, {}, 32, simjob::JobImage::PatternPageFill), "");
       LaidOutAroundBadBlocks(out, report, 32, {1, 2, 3, 4});
     }},
    {"program-failure-go-on", 1,
     [](const std::string& out, const nlohmann::ordered_json& report) {
       // The last argument names program as the one step that must not pass; verify still passes
       // for the sockets left on.
       StepsPassed(report, {"id check", "erase", "program", "verify"}, {"program"});
       ASSERT_EQ(report["failures"].size(), 1u);
       const auto& f = report["failures"][0];
       EXPECT_EQ(f["sockets"], nlohmann::ordered_json::array({3}));
       EXPECT_EQ(f["block"], 5);
       EXPECT_EQ(f["page"], 7);
       EXPECT_EQ(f["answer"], "go on");
       EXPECT_EQ(report["sockets"]["3"]["switched_off"], true);
       // Socket 3 is left out because it stopped at block 5 and does not hold the whole image.
       LaidOutAroundBadBlocks(out, report, 16, {1, 2, 4});
     }},
    {"super-boost", 0,
     [](const std::string& out, const nlohmann::ordered_json& report) {
       StepsPassed(report, {"id check", "erase", "program", "verify"});
       EXPECT_TRUE(report["failures"].empty());
       for (const auto& step : report["steps"]) {
         if (step["step"] == "program" || step["step"] == "verify") {
           EXPECT_EQ(step["path"], "super-boost") << step;
         }
       }
       // The algorithm's own trace: one streamed pass per window and operation.
       const std::string debug = FileRead(out + "/debug.txt");
       // Two passes over three windows of 16 blocks give six lines to find, covering the 48 image
       // blocks. The blank in "Verify _SB" is part of the text searched for.
       for (const char* pass : {"StdNand::Program_SB() blk ", "StdNand::Verify _SB() blk "})
         for (const char* window : {"0 to 15\n", "16 to 31\n", "32 to 47\n"})
           EXPECT_NE(debug.find(std::string(pass) + window), std::string::npos) << pass << window;
       LaidOutAroundBadBlocks(out, report, 48, {1, 2, 3, 4});
     }},
    {"otp-program-protect", 0,
     [](const std::string& out, const nlohmann::ordered_json& report) {
       StepsPassed(report, {"id check", "erase", "program", "verify", "protect"});
       EXPECT_EQ(report["image"]["otp_pages"], 2);
       LaidOutAroundBadBlocks(out, report, 4, {1, 2, 3, 4});
     }},
};

// Carries no state of its own; it only gives TEST_P the Example parameter.
class ShippedExample : public ::testing::TestWithParam<Example> {};

TEST_P(ShippedExample, RunsAsDocumented) {
  const Example& e = GetParam();
  const TempDir dir;
  const testjob::NandjobResult r = NandjobRun(
      dir, std::string("run '") + NANDJOB_EXAMPLES + "/" + e.name + ".json' --out out --dump-blocks 0-127");
  ASSERT_EQ(r.exitStatus, e.exitStatus) << r.out << r.err;
  // rfind with position 0 can match only at the very start, so this is a prefix test: the summary
  // must open with the job's name and verdict.
  EXPECT_EQ(r.out.rfind(std::string("job ") + e.name + ".json: " + (e.exitStatus ? "FAILED" : "passed"), 0), 0u)
      << r.out;
  e.check(dir.Path() + "/out", testjob::ReportWithoutHostTime(dir.Path() + "/out"));
}

// A super-boost build streams only while the algorithm takes the stream:
// with "Disable Super-Boost" the host hands plain windows and the sequencer
// runs; the summary names the path of each step.
TEST(NandjobPagePath, EachStepNamesThePathItRanOn) {
  struct Case {
    const char* fpga;
    // Pasted straight after the bad block setting inside "params", so a text that is not empty
    // must start with a comma.
    const char* params;
    bool otp;  // an OTP part, whose window comes in plain paging on every build
    const char* path;
  };
  // The cases cover the three paths: OTP leaves the path as it is on both builds tried with it,
  // while the parameter turns the first build from super-boost to sequencer.
  const Case cases[] = {
      {R"({"version": "0xF117", "revision": 2})", "", false, "super-boost"},
      {R"({"version": "0xF117", "revision": 2})", "", true, "super-boost"},
      {R"({"version": "0xF117", "revision": 2})", R"(, "Disable Super-Boost": 1)", false, "sequencer"},
      {R"({"version": "0xF116", "revision": 5})", "", true, "sequencer"},
      {R"({"version": "0x0010", "revision": 0})", "", false, "standard"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fpga) + c.params + (c.otp ? " with OTP" : ""));
    const TempDir dir;
    // Goes inside the image object behind the pattern, hence the leading comma. The path is put
    // into the JSON unescaped, so it must hold no quotes or backslashes.
    const std::string otp = c.otp ? std::string(R"(, "otp": ")") + NANDJOB_EXAMPLES + R"(/otp-2pages.bin")" : "";
    const std::string job = dir.FileWrite("j.json", std::string(R"({"fpga": )") + c.fpga +
                                                         R"(, "image": {"pattern": {"blocks": 2})" + otp + "}," +
                                                         R"( "ranges": {"erase": ["0-3"]},)"
                                                         R"( "params": {"Bad block handling type": 1)" +
                                                         c.params + R"(}, "operations": ["erase", "program", "verify"]})");
    const testjob::NandjobResult r = NandjobRun(dir, "run '" + job + "' --out out");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const nlohmann::ordered_json report = testjob::ReportWithoutHostTime(dir.Path() + "/out");
    for (const auto& step : report["steps"]) {
      if (step["step"] == "program" || step["step"] == "verify") {
        EXPECT_EQ(step["path"], c.path) << step;
      } else {
        // Steps other than program and verify must lack the key altogether, not carry an empty
        // value.
        EXPECT_FALSE(step.contains("path")) << step;
      }
    }
    EXPECT_NE(r.out.find(std::string("program       result 0 ok (") + c.path + " path)"), std::string::npos) << r.out;
    // The algorithm's own trace is a second witness: a report that merely named the path, without
    // the streaming pass having run, would fail here.
    const bool streamed = FileRead(dir.Path() + "/out/debug.txt").find("StdNand::PV_SB runs blk") != std::string::npos;
    // Wrapped in std::string to compare the text; two const char pointers would compare addresses.
    EXPECT_EQ(streamed, std::string(c.path) == "super-boost");
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, ShippedExample, ::testing::ValuesIn(kExamples),
                         [](const ::testing::TestParamInfo<Example>& info) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter's name, so "skip-bad-blocks" becomes "skip_bad_blocks".
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
