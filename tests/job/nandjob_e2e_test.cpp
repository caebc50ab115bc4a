// End-to-end: the built nandjob on job files, as a user runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "sim/job/JobFileError.h"
#include "sim/job/JobFileParser.h"
#include "tests/job/JobTestFiles.h"
#include "tests/job/NandjobProcess.h"

namespace {

using testjob::FileExists;
using testjob::FileRead;
using testjob::NandjobRun;
using testjob::TempDir;

// 64 pages of 2112 bytes, 2048 of data and 64 spare, make 135168 bytes. The dumps checked below
// keep the spare bytes, so offsets into them count in this unit.
constexpr uint64_t kBlockBytes = 64 * 2112;

struct Unusable {
  const char* name;
  const char* job;      // the job file's text
  const char* field;    // named in the message; "" = the whole file
  const char* problem;  // part of the message
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Unusable.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Unusable& c, std::ostream* os) { *os << c.name; }

class UnusableJob : public ::testing::TestWithParam<Unusable> {};

TEST_P(UnusableJob, ExitsWithStatus2AndAMessageNamingFileFieldAndProblemBeforeWritingAnything) {
  const Unusable& c = GetParam();
  const TempDir dir;
  // One page long, and named only by the MissingOtpFile case: with the image present, the absent
  // otp.bin is what the message must be about.
  dir.FileWrite("image.bin", std::string(2112, 'x'));
  const std::string job = dir.FileWrite("job.json", c.job);
  const std::string out = dir.Path() + "/out";
  const testjob::NandjobResult r = NandjobRun(dir, "run '" + job + "' --out '" + out + "' --dump-blocks 0-1");
  EXPECT_EQ(r.exitStatus, 2) << r.err;
  EXPECT_NE(r.err.find(job + ": "), std::string::npos) << r.err;
  // The colons on both sides make the whole field name match: "socket" is not satisfied by a
  // message about "sockets.0". An empty field skips the check, since text that is not JSON has no
  // field to name.
  if (*c.field) { EXPECT_NE(r.err.find(std::string(": ") + c.field + ": "), std::string::npos) << r.err; }
  EXPECT_NE(r.err.find(c.problem), std::string::npos) << r.err;
  // The output folder must not even be created, which shows that the job was refused before the
  // run began.
  EXPECT_FALSE(FileExists(out)) << "the job ran";
  EXPECT_EQ(r.out, "");
}

// Each job has one fault in otherwise usable text. For example, 4096 is the first block number
// past the range 0 to 4095. The lambda turns each name into part of the test's name, so names must
// be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableJob,
    ::testing::Values(
        Unusable{"NotJson", R"({"image": {"pattern": {"blocks": 1}}, "operations": ["erase"],})", "", "not JSON"},
        Unusable{"UnknownKey", R"({"image": {"pattern": {"blocks": 1}}, "operations": [], "socket": {}})", "socket",
                 "unknown key"},
        Unusable{"WrongType", R"({"image": {"pattern": {"blocks": "many"}}, "operations": []})",
                 "image.pattern.blocks", "whole number"},
        Unusable{"SocketKey", R"({"sockets": {"0": {}}, "image": {"pattern": {"blocks": 1}}, "operations": []})",
                 "sockets.0", "\"1\" to \"4\""},
        Unusable{"BlockOutside",
                 R"({"sockets": {"4": {"bad_blocks": [4096]}}, "image": {"pattern": {"blocks": 1}}, "operations": []})",
                 "sockets.4.bad_blocks[0]", "outside 0 to 4095"},
        Unusable{"UnknownOperation", R"({"image": {"pattern": {"blocks": 1}}, "operations": ["program", "burn"]})",
                 "operations[1]", "unknown operation \"burn\""},
        Unusable{"UnknownFault",
                 R"({"sockets": {"1": {"faults": [{"kind": "smoke"}]}}, "image": {"pattern": {"blocks": 1}},
                     "operations": []})",
                 "sockets.1.faults[0].kind", "unknown fault kind \"smoke\""},
        Unusable{"MissingFile", R"({"image": {"file": "missing.bin"}, "operations": []})", "image.file",
                 "cannot open"},
        Unusable{"MissingOtpFile", R"({"image": {"file": "image.bin", "otp": "otp.bin"}, "operations": []})",
                 "image.otp", "cannot open"}),
    [](const ::testing::TestParamInfo<Unusable>& info) { return info.param.name; });

TEST(NandjobCommandLine, HelpUsageAndArgumentErrors) {
  const TempDir dir;
  const std::string job =
      dir.FileWrite("j.json", R"({"image": {"pattern": {"blocks": 1}}, "operations": ["id check"]})");
  struct Case {
    std::string args;
    int exitStatus;
    const char* says;  // on standard output for help, standard error otherwise
  };
  // The cases share one valid job file, so the bad argument is what fails. That file also serves
  // as an --out that exists but is not a folder.
  const Case cases[] = {
      {"--help", 0, "run"},
      {"run --help", 0, "--dump-blocks"},
      {"--version", 0, "MT29RZ2B: Tevrolan Corporation Algorithm\nOS=OSE 4.3.1\nCompiler="},
      // The option parser's errors read like the runner's own.
      {"", 2, "nandjob: A subcommand is required"},
      {"run", 2, "nandjob: JOB is required"},
      {"run '" + dir.Path() + "/none.json'", 2, "none.json: cannot open the job file"},
      {"run '" + job + "' --dump-blocks 9-3", 2, "--dump-blocks: \"9-3\" ends before it starts"},
      {"run '" + job + "' --dump-blocks 0-4096", 2, "outside 0 to 4095"},
      {"run '" + job + "' --out '" + job + "'", 2, "is not a folder"},
      {"run '" + job + "' --colour", 2, "nandjob: The following argument was not expected: --colour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const testjob::NandjobResult r = NandjobRun(dir, c.args);
    EXPECT_EQ(r.exitStatus, c.exitStatus) << r.out << r.err;
    const std::string& text = c.exitStatus == 0 ? r.out : r.err;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
  }
}

TEST(Nandjob, ARunLeavesItsReportLogsAndDumpsOfThePopulatedSockets) {
  const TempDir dir;
  dir.FileWrite("work/fresh devices.json", R"({
    "sockets": {"1": {"bad_blocks": [1]}, "2": {"populated": false}, "4": {"bad_blocks": ["0-2"]}},
    "image": {"pattern": {"blocks": 2}},
    "operations": ["id check"]})");
  // Without --out: a folder named after the job file, where nandjob runs.
  const testjob::NandjobResult r = NandjobRun(dir, "run 'work/fresh devices.json' --dump-blocks 1-2");
  // The job file lies in work/, yet its output folder appears directly in the temporary folder,
  // with the extension dropped and the space kept.
  const std::string out = dir.Path() + "/fresh devices";
  // Either verdict will do here, but status 2 would mean that the job never ran and left nothing
  // to read, so the test stops on it.
  ASSERT_TRUE(r.exitStatus == 0 || r.exitStatus == 1) << r.err;
  const nlohmann::ordered_json report = testjob::ReportWithoutHostTime(out);
  EXPECT_EQ(report["exit_status"], r.exitStatus);
  EXPECT_EQ(report["job"], "fresh devices.json");
  EXPECT_EQ(report["image"]["bytes"], 2 * kBlockBytes);
  // The job lists only "id check"; the runner puts these two steps around the listed ones.
  EXPECT_EQ(report["steps"].front()["step"], "signal 3");
  EXPECT_EQ(report["steps"].back()["step"], "signal 4");
  EXPECT_EQ(report["sockets"]["1"]["factory_bad_blocks"], nlohmann::ordered_json::array({1}));
  EXPECT_EQ(report["sockets"]["2"]["populated"], false);
  // The job does not mention socket 3, so it is populated by default and has no bad blocks.
  EXPECT_EQ(report["sockets"]["3"]["factory_bad_blocks"], nlohmann::ordered_json::array());
  EXPECT_EQ(report["sockets"]["4"]["factory_bad_blocks"], nlohmann::ordered_json::array({0, 1, 2}));
  EXPECT_TRUE(FileExists(out + "/eventlog.txt"));
  EXPECT_NE(FileRead(out + "/debug.txt").find("ZyrAlgorithm Constructed"), std::string::npos);
  EXPECT_FALSE(FileExists(out + "/read.bin"));  // no read in this job
  EXPECT_NE(r.out.find("job fresh devices.json: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Skt2: not populated"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("device time "), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");  // progress lines only on a terminal

  // The dumps: blocks 1 and 2 of each populated socket, as fresh as the
  // factory left them after an ID check.
  EXPECT_FALSE(FileExists(out + "/socket2.bin"));
  for (int n : {1, 3, 4}) {
    SCOPED_TRACE(n);
    const std::string dump = FileRead(out + "/socket" + std::to_string(n) + ".bin");
    // The size must be right before the loop below indexes into the string.
    ASSERT_EQ(dump.size(), 2 * kBlockBytes);
    for (uint32_t b = 1; b <= 2; ++b) {
      // Socket 4 has blocks 0 to 2 bad, so both dumped blocks are marked; socket 1 has only block
      // 1, and socket 3 none.
      const bool bad = (n == 1 && b == 1) || n == 4;
      // The dump starts at block 1, not block 0, so block 2 is found at offset 135168.
      const uint64_t at = (b - 1) * kBlockBytes;
      // Byte 2048 of a block's first page is its first spare byte, where the bad-block mark sits.
      // The cast is needed because a signed char would hold 0xFF as -1.
      EXPECT_EQ(static_cast<uint8_t>(dump[at + 2048]), bad ? 0x00 : 0xFF) << "block " << b;
      // A data byte reads as erased even in a bad block: only the mark differs.
      EXPECT_EQ(static_cast<uint8_t>(dump[at + 100]), 0xFF);
    }
  }
}

TEST(Nandjob, TheSameJobTwiceGivesByteIdenticalReportsLogsAndDumps) {
  const TempDir dir;
  const std::string job = dir.FileWrite("twice.json", R"({
    "seed": 4242, "busy_spread": 20,
    "sockets": {"1": {"random_bad_blocks": 30}, "2": {"random_bad_blocks": 5, "bad_blocks": [3]},
                "3": {"faults": [{"kind": "program_fail", "block": 2, "page": 3, "mode": "once"},
                                 {"kind": "bit_flip", "block": 1, "page": 0, "byte": 5, "mask": 1, "percent": 50}]},
                "4": {"populated": false}},
    "image": {"pattern": {"blocks": 6}},
    "ranges": {"erase": ["0-40"], "window_blocks": 4},
    "params": {"Bad block handling type": 1},
    "operations": ["id check", "erase", "program", "verify", "read"]})");
  // Socket 4 is not populated and so has no dump to compare.
  const char* files[] = {"eventlog.txt", "debug.txt", "socket1.bin", "socket2.bin", "socket3.bin"};
  testjob::NandjobResult runs[2];
  for (int i = 0; i < 2; ++i)
    runs[i] = NandjobRun(dir, "run '" + job + "' --out '" + dir.Path() + "/run" + std::to_string(i) +
                                  "' --dump-blocks 0-15");
  EXPECT_EQ(runs[0].exitStatus, runs[1].exitStatus);
  // A pass or a failure is acceptable if both runs agree, but two refused jobs would also agree
  // and prove nothing.
  EXPECT_NE(runs[0].exitStatus, 2) << runs[0].err;
  const std::string a = dir.Path() + "/run0/";
  const std::string b = dir.Path() + "/run1/";
  EXPECT_EQ(testjob::ReportWithoutHostTime(a), testjob::ReportWithoutHostTime(b));
  for (const char* f : files) {
    SCOPED_TRACE(f);
    // Checked first, so that two missing files cannot count as identical.
    ASSERT_TRUE(FileExists(a + f));
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on a mismatch, and a
    // dump of 16 blocks is over two million bytes.
    EXPECT_TRUE(FileRead(a + f) == FileRead(b + f));
  }
  // read.bin may be absent if a run does not get as far as the read; then it must be absent from
  // both.
  EXPECT_EQ(FileExists(a + "read.bin"), FileExists(b + "read.bin"));
  if (FileExists(a + "read.bin")) { EXPECT_TRUE(FileRead(a + "read.bin") == FileRead(b + "read.bin")); }
  // The random bad blocks are drawn from the seed, the same both times.
  const nlohmann::ordered_json report = testjob::ReportWithoutHostTime(a);
  EXPECT_EQ(report["sockets"]["1"]["factory_bad_blocks"].size(), 30u);
  // Five drawn blocks plus the listed block 3 make six, so a draw must not land on a listed block.
  EXPECT_EQ(report["sockets"]["2"]["factory_bad_blocks"].size(), 6u);
}

TEST(Nandjob, EveryShippedExampleIsAUsableJob) {
  int examples = 0;
  // The iterator does not descend into subfolders, so only job files directly in this folder are
  // parsed. They are not run.
  for (const auto& entry : std::filesystem::directory_iterator(NANDJOB_EXAMPLES)) {
    if (entry.path().extension() != ".json") continue;
    ++examples;
    try {
      const simjob::JobSpec spec = simjob::JobFileParser::Parse(entry.path().string());
      EXPECT_FALSE(spec.vOperations.empty()) << entry.path();
    } catch (const simjob::JobFileError& e) {
      // Recorded as a failure inside the loop, so one unusable example does not hide the ones
      // after it.
      ADD_FAILURE() << e.what();
    }
  }
  // Without this, a wrong or empty folder would pass with nothing checked.
  EXPECT_GT(examples, 0) << "no examples in " << NANDJOB_EXAMPLES;
}

}  // namespace
