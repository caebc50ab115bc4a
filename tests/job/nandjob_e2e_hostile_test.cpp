// End-to-end: careless and hostile job files and nandjob arguments, each
// with its exit status and message, and what nandjob leaves in the folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/job/JobTestFiles.h"
#include "tests/job/NandjobProcess.h"

namespace {

using testjob::FileExists;
using testjob::FileRead;
using testjob::NandjobRun;
using testjob::TempDir;

const std::string kPage(2112, 'i');  // one raw page of image
// Has the shape of a report. Cases below expect it to be removed, while a report.json holding
// other text is kept.
const std::string kEarlierReport = R"({"job": "old.json", "steps": [], "exit_status": 0})";
// Files larger than this cannot be written (in 512-byte blocks); the logs
// and the report of a one-block job fit, read.bin and the dumps do not.
const char* const kFileLimit = "trap '' XFSZ && ulimit -f 100";

// Puts a job text together from JSON fragments, which are pasted in unchecked, so a case can pass
// broken or doubled members. Each default is a whole JSON value: ops an array, image an object.
std::string Job(const std::string& more, const std::string& ops = R"(["id check"])",
                const std::string& image = R"({"pattern": {"blocks": 1}})") {
  // A comma is added only when there is something to follow it. Job("") comes to 65 characters,
  // which the NulByte case depends on: the NUL appended to it is byte 65, counted from 0.
  return R"({"image": )" + image + R"(, "operations": )" + ops + (more.empty() ? "" : ", " + more) + "}";
}
// A job that runs, with the plain skip scheme.
std::string Runnable(const std::string& ops, const std::string& image = R"({"pattern": {"blocks": 1}})") {
  return Job(R"("params": {"Bad block handling type": 1})", ops, image);
}
// The value is pasted as JSON, so a text brings its own quotes; a bare 1 would give a number.
std::string Param(const std::string& value) {
  return Job(R"("params": {"Bad block handling type": )" + value + "}", R"(["id check"])");
}

// One row of the table below: the files to lay out, the command to run and what must hold
// afterwards. Rows are filled by position, so a new field belongs at the end with a default, as
// shell has, or the rows need changing.
struct Hostile {
  // Also the name of the test case, through the lambda at the end of the table, so it must be
  // unique and made of letters, digits and underscores.
  const char* name;
  // Its name without the extension is also the default output folder: j.json writes to j when args
  // gives no --out.
  std::string jobPath;  // relative to the scratch folder, where nandjob runs
  // Empty means that no job file is written; JobFileIsAFolder uses this with a file jobs/x, which
  // makes jobs a folder.
  std::string job;      // its text
  std::vector<std::pair<std::string, std::string>> files;  // more files before the run: path, content
  // The target is resolved from the link's own folder, so out/read.bin needs ../image.bin to reach
  // image.bin.
  std::vector<std::pair<std::string, std::string>> links;  // symbolic links: path, target
  std::string args;                                        // after "run JOB"
  // 0 when the job passed, 1 when it failed or could not write its output, 2 when the job file or
  // the arguments could not be used.
  int exitStatus;
  std::string says;                    // on standard error for exit 2, standard output otherwise
  // Each name has to be jobPath or a path in files, since the expected content is looked up there.
  std::vector<std::string> unchanged;  // files above that must be as they were
  std::vector<std::string> absent;     // files that must not be there after the run
  // kFileLimit goes here: ulimit -f 100 allows 100 x 512 = 51200 bytes, less than the 135168 of a
  // one-block image, and ignoring XFSZ turns the signal into a failed write that nandjob can
  // report.
  const char* shell = "";              // runs before nandjob
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Hostile. Without it a failure would show the struct as raw bytes.
void PrintTo(const Hostile& c, std::ostream* os) { *os << c.name; }

class HostileJob : public ::testing::TestWithParam<Hostile> {};

// Lays the row's files out in a folder of its own, runs nandjob there and checks the status first,
// then the message, then what is on the disk. The checks are EXPECT, so one failure does not hide
// the others.
TEST_P(HostileJob, EndsWithItsExitStatusAndMessageAndLeavesNoInputOverwritten) {
  const Hostile& c = GetParam();
  const TempDir dir;
  if (!c.job.empty()) dir.FileWrite(c.jobPath, c.job);
  for (const auto& f : c.files) dir.FileWrite(f.first, f.second);
  for (const auto& l : c.links) {
    const std::filesystem::path link = std::filesystem::path(dir.Path()) / l.first;
    // create_symlink does not make missing folders, and nothing else has made out for the linked
    // read.bin.
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_symlink(l.second, link);
  }
  const testjob::NandjobResult r = NandjobRun(dir, "run '" + c.jobPath + "' " + c.args, c.shell);
  EXPECT_EQ(r.exitStatus, c.exitStatus) << r.out << r.err;
  const std::string& text = c.exitStatus == 2 ? r.err : r.out;
  EXPECT_NE(text.find(c.says), std::string::npos) << text << r.err;
  if (c.exitStatus == 2) { EXPECT_EQ(r.out, ""); }
  for (const std::string& u : c.unchanged) {
    // Starts from the job text if the file is the job itself, as out/report.json is in two cases;
    // otherwise the loop takes the content from files.
    std::string before = u == c.jobPath ? c.job : "";
    for (const auto& f : c.files)
      if (f.first == u) before = f.second;
    // A plain comparison, so a mismatch prints the name and not the bytes of a page.
    EXPECT_TRUE(FileRead(dir.Path() + "/" + u) == before) << u << " changed";
  }
  for (const std::string& a : c.absent) EXPECT_FALSE(FileExists(dir.Path() + "/" + a)) << a;
}

// Readable JSON with a seed that is no number, so the job is refused. The cases that use it show
// what happens to earlier outputs all the same: an earlier report goes, while read.bin stays.
const std::string kUnusable = Job(R"("seed": "x")");

// The text in says is matched as part of the output, so it has to follow nandjob's messages to the
// letter. Some values sit right at a limit: 18446744073709551616 is 2^64, one past the largest
// seed, and /tmp/.. is another spelling of /. With the range 5-2 the arguments are refused, yet
// the earlier report is removed. The case with a link expects the clash to be found through it:
// out/read.bin leads to image.bin, which must stay unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileJob,
    ::testing::Values(
        // Job files that cannot be used: exit 2, the file, the field, the problem.
        Hostile{"NumberPastADouble", "j.json", Job(R"("seed": 1e400)"), {}, {}, "--out out", 2,
                "j.json: seed: a number out of range: number overflow parsing '1e400'", {}, {"out"}},
        Hostile{"NumberPastADoubleInAList", "j.json", Job(R"("sockets": {"2": {"bad_blocks": [3, -1e999]}})"), {}, {},
                "--out out", 2, "j.json: sockets.2.bad_blocks[1]: a number out of range", {}, {"out"}},
        Hostile{"WholeNumberPast64Bits", "j.json", Job(R"("seed": 18446744073709551616)"), {}, {}, "--out out", 2,
                "j.json: seed: must be a whole number from 0 to 18446744073709551615, not a number too large", {},
                {"out"}},
        Hostile{"OperationsTwice", "j.json",
                R"({"image": {"pattern": {"blocks": 1}}, "operations": ["erase"], "operations": ["id check"]})", {},
                {}, "--out out", 2, "j.json: operations: given twice in one object", {}, {"out"}},
        Hostile{"ParameterTwice", "j.json", Job(R"("params": {"Bad block handling type": 1, "Bad block handling type": 2})"),
                {}, {}, "--out out", 2, "j.json: params.\"Bad block handling type\": given twice in one object", {},
                {"out"}},
        Hostile{"NulByte", "j.json", Job("") + std::string(1, '\0') + R"(, "seed": 2})", {}, {}, "--out out", 2,
                "j.json: holds a NUL byte at byte 65", {}, {"out"}},
        Hostile{"InvisibleCharacterInAKey", "j.json", Job("\"seed\u200B\": 1"), {}, {}, "--out out", 2,
                "j.json: \"seed\\u200b\": unknown key", {}, {"out"}},
        Hostile{"SpaceInASocketKey", "j.json", Job(R"("sockets": {"1 ": {}})"), {}, {}, "--out out", 2,
                "j.json: sockets.\"1 \": socket keys", {}, {"out"}},
        Hostile{"JobFileIsAFolder", "jobs", "", {{"jobs/x", ""}}, {}, "--out out", 2, "jobs: is not a file", {},
                {"out"}},

        // Arguments that cannot be used.
        Hostile{"DumpBlocksEmpty", "j.json", Job(""), {}, {}, "--out out --dump-blocks ''", 2,
                "--dump-blocks: \"\" is not a number", {}, {"out"}},
        Hostile{"OutEmpty", "j.json", Job(""), {}, {}, "--out ''", 2, "--out: needs a folder", {}, {"j"}},
        Hostile{"OutRoot", "j.json", Job(""), {}, {}, "--out /", 2, "--out: / is the root folder", {}, {}},
        Hostile{"OutRootSpelledOtherwise", "j.json", Job(""), {}, {}, "--out /tmp/..", 2,
                "--out: /tmp/.. is the root folder", {}, {}},

        // Outputs never replace an input, not even through a link.
        Hostile{"JobFileNamedLikeTheReport", "out/report.json", Job(""), {}, {}, "--out out", 2,
                "--out: out/report.json is the job file, and the job would write report.json there",
                {"out/report.json"}, {}},
        Hostile{"ImageNamedLikeTheReadBack", "j.json", Runnable(R"(["read"])", R"({"file": "out/read.bin"})"),
                {{"out/read.bin", kPage}}, {}, "--out out", 2, "--out: out/read.bin is the job's image",
                {"out/read.bin"}, {"out/report.json"}},
        Hostile{"ImageNamedLikeADump", "j.json", Runnable(R"(["id check"])", R"({"file": "out/socket1.bin"})"),
                {{"out/socket1.bin", kPage}}, {}, "--out out --dump-blocks 0", 2,
                "--out: out/socket1.bin is the job's image", {"out/socket1.bin"}, {}},
        Hostile{"OtpPartNamedLikeTheDebugText", "j.json",
                Runnable(R"(["id check"])", R"({"pattern": {"blocks": 1}, "otp": "out/debug.txt"})"),
                {{"out/debug.txt", kPage}}, {}, "--out out", 2, "--out: out/debug.txt is the job's OTP part",
                {"out/debug.txt"}, {}},
        Hostile{"ImagePartNamedLikeADump", "j.json",
                Runnable(R"(["id check"])",
                         R"({"pattern": {"blocks": 1}, "parts": [{"block": 4095, "file": "out/socket2.bin"}]})"),
                {{"out/socket2.bin", kPage}}, {}, "--out out", 2,
                "--out: out/socket2.bin is the job's image part at block 4095", {"out/socket2.bin"}, {}},
        Hostile{"ReadBackLinkedToTheImage", "j.json", Runnable(R"(["read"])", R"({"file": "image.bin"})"),
                {{"image.bin", kPage}}, {{"out/read.bin", "../image.bin"}}, "--out out", 2,
                "--out: out/read.bin is the job's image", {"image.bin"}, {}},
        Hostile{"DefaultFolderHoldsTheImage", "j.json", Runnable(R"(["id check"])", R"({"file": "j/socket4.bin"})"),
                {{"j/socket4.bin", kPage}}, {}, "--dump-blocks 0", 2, "--out: j/socket4.bin is the job's image",
                {"j/socket4.bin"}, {}},

        // What an earlier run left is removed, or kept when it may be an input.
        Hostile{"EarlierOutputsRemoved", "j.json", Runnable(R"(["id check"])"),
                {{"out/read.bin", "old"}, {"out/socket3.bin", "old"}, {"out/report.json", kEarlierReport}}, {},
                "--out out", 0, "report: out/report.json", {}, {"out/read.bin", "out/socket3.bin"}},
        Hostile{"EarlierReportRemovedAfterAnUnusableJob", "j.json", kUnusable,
                {{"out/report.json", kEarlierReport}, {"out/read.bin", "old"}}, {}, "--out out", 2, "j.json: seed: ",
                {"out/read.bin"}, {"out/report.json"}},
        Hostile{"EarlierReportInTheDefaultFolderRemovedAfterAnUnusableJob", "j.json", kUnusable,
                {{"j/report.json", kEarlierReport}}, {}, "", 2, "j.json: seed: ", {}, {"j/report.json"}},
        Hostile{"EarlierReportRemovedWhenTheFolderHoldsAnInput", "j.json",
                Runnable(R"(["read"])", R"({"file": "out/read.bin"})"),
                {{"out/read.bin", kPage}, {"out/report.json", kEarlierReport}}, {}, "--out out", 2,
                "--out: out/read.bin is the job's image", {"out/read.bin"}, {"out/report.json"}},
        Hostile{"EarlierReportRemovedAfterABadDumpRange", "j.json", Runnable(R"(["id check"])"),
                {{"out/report.json", kEarlierReport}}, {}, "--out out --dump-blocks 5-2", 2,
                "--dump-blocks: \"5-2\" ends before it starts", {}, {"out/report.json"}},
        Hostile{"AReportNandjobDidNotWriteIsKept", "j.json", kUnusable, {{"out/report.json", "my notes"}}, {},
                "--out out", 2, "j.json: seed: ", {"out/report.json"}, {}},
        Hostile{"AnUnusableJobFileNamedLikeTheReportIsKept", "out/report.json",
                R"({"job": "old.json", "steps": [], "exit_status": 0})", {}, {}, "--out out", 2,
                "out/report.json: exit_status: unknown key", {"out/report.json"}, {}},

        // Outputs that cannot be written fail the job.
        Hostile{"ReadBackCannotBeWritten", "j.json", Runnable(R"(["read"])"), {}, {}, "--out out", 1,
                "read.bin      cannot write out/read.bin: File too large", {}, {}, kFileLimit},
        Hostile{"DumpCannotBeWritten", "j.json", Runnable(R"(["id check"])"), {}, {}, "--out out --dump-blocks 0-3", 1,
                "dump          cannot write out/socket1.bin: File too large", {}, {}, kFileLimit},

        // A numeric parameter given as a text that is no number.
        Hostile{"ParameterWordMessage", "j.json", Param(R"("abc")"), {}, {}, "--out out", 1,
                "Parameter \"Bad block handling type\" is not a number: \"abc\"", {}, {}},
        Hostile{"ParameterLeadingSpace", "j.json", Param(R"(" 1")"), {}, {}, "--out out", 1,
                "Parameter \"Bad block handling type\" is not a number: \" 1\"", {}, {}},
        Hostile{"ParameterFractionText", "j.json", Param(R"("1.0")"), {}, {}, "--out out", 1,
                "Parameter \"Bad block handling type\" is not a number: \"1.0\"", {}, {}}),
    [](const ::testing::TestParamInfo<Hostile>& info) { return info.param.name; });

TEST(NandjobOutputs, AFileNameThatIsNotUtf8IsReportedWithAReplacement) {
  const TempDir dir;
  // The literal is split because a hex escape takes every hex digit that follows, and d is one.
  // The byte 0xE4 followed by d is not valid UTF-8.
  dir.FileWrite("b\xE4" "d.json", Runnable(R"(["id check"])"));
  const testjob::NandjobResult r = NandjobRun(dir, "run 'b\xE4" "d.json' --out out");
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  // parse throws on invalid UTF-8, so the raw byte from the file name must not reach the report.
  const nlohmann::json report = nlohmann::json::parse(FileRead(dir.Path() + "/out/report.json"));
  // EF BF BD is U+FFFD, the replacement character, in place of the single byte E4.
  EXPECT_EQ(report["job"], "b\xEF\xBF\xBD" "d.json");
}

}  // namespace
