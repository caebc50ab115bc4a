/*
 * Checks the result of a job in its three forms, JSON, text summary and files, and the exit status
 * that goes with it. Sample fills one JobReport with a mix of passed, failed, skipped and raising
 * steps, and the JSON, summary and output tests read that same data, so a change to it changes
 * what they expect. The exit status test instead starts from an empty report and adds one cause of
 * failure at a time.
 */
#include "sim/job/JobReport.h"

#include <gtest/gtest.h>

#include "SW/SRC/include/AlgorithmTypes.h"
#include "sim/job/JobOutput.h"
#include "tests/job/JobTestFiles.h"

namespace {

using simjob::JobReport;
using simjob::StepRecord;

// The members are given by position: name, whether it ran, whether it has a result, the result,
// whether it passed, whether it raised an error, and a text. A page path may follow; steps without
// one leave it at its default.
StepRecord Passed(const char* name, bool hasResult = false, int32_t result = 0) {
  return {name, true, hasResult, result, true, false, ""};
}

JobReport Sample() {
  JobReport r;
  r.sJob = "j.json";
  r.qwSeed = 9;
  r.qwImageBytes = 2 * 135168;
  r.dwImageBlocks = 2;
  r.usFpgaVersion = 0xF117;
  r.ucFpgaRevision = 2;
  r.vSteps = {Passed("signal 3"), Passed("Initialize"), Passed("PowerUp", true), Passed("id check", true, 1),
              {"program", true, true, 6, false, false, "", "super-boost"},
              {"verify", false, false, 0, false, false, ""},
              {"PowerDown", true, false, 0, false, true, "raised an error"},
              Passed("signal 4")};
  // Socket index 1 is host socket 3; index 3 is host socket 1.
  r.vFailures = {{AlgorithmTypes::PROGRAM, 0x2, (1234u << 12) | 63, 0x55, 1, "program"},
                 {AlgorithmTypes::READ, 0x9, 0, 1, 0, "PowerUp"}};
  // The false in the second entry says that the error has no text, which the JSON shows as null
  // rather than as an empty string.
  r.vErrors = {{553, 321, "StdNand.cpp", true, "Missing parameter: x", "PowerDown"},
               {40, 12, "Skip.cpp", false, "", "PowerDown"}};
  // aSockets counts up from host socket 1 at index 0, the opposite way to the bits of a failure
  // mask, where bit 0 is host socket 4.
  r.aSockets[0].vFactoryBadBlocks = {3, 99};
  r.aSockets[0].bSummaryPosted = true;
  r.aSockets[0].dwSummaryFound = 2;
  r.aSockets[0].vSummaryBlocks = {3, 99};
  r.aSockets[1].bPopulated = false;
  r.aSockets[2].bSwitchedOff = true;
  // The count stands apart from the list, which here holds only two of the 7.
  r.aSockets[3].qwViolations = 7;
  r.aSockets[3].vViolations = {{"busy_command", 1200, 5000, "command 80 while busy"}, {"protocol", 1300, 6000, "x"}};
  // One single block and one run of three, for the summary's 3, 4056-4058.
  r.vLeftOut = {3, 4056, 4057, 4058};
  r.vEventLog = {"a", "b\n"};
  r.qwDeviceNs = 123456789;
  r.dHostSeconds = 0.5;
  return r;
}

TEST(JobReport, HoldsEveryStepFailureErrorAndSocket) {
  const nlohmann::ordered_json j = Sample().ToJson();
  EXPECT_EQ(j["job"], "j.json");
  EXPECT_EQ(j["seed"], 9);
  EXPECT_EQ(j["fpga"]["version"], "0xF117");
  EXPECT_EQ(j["image"]["bytes"], 2 * 135168);
  EXPECT_EQ(j["image"]["blocks"], 2);

  ASSERT_EQ(j["steps"].size(), 8u);
  EXPECT_EQ(j["steps"][3]["step"], "id check");
  EXPECT_EQ(j["steps"][3]["result"], 1);
  EXPECT_EQ(j["steps"][4]["result"], 6);
  EXPECT_EQ(j["steps"][4]["passed"], false);
  EXPECT_EQ(j["steps"][4]["path"], "super-boost");
  // j is const, and operator[] on a const object is undefined for a missing key, so contains has
  // to ask.
  EXPECT_FALSE(j["steps"][3].contains("path"));  // no page path
  EXPECT_EQ(j["steps"][5]["ran"], false);
  EXPECT_TRUE(j["steps"][6]["result"].is_null());
  EXPECT_EQ(j["steps"][6]["error"], true);

  const auto& f = j["failures"];
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0]["during"], "program");
  EXPECT_EQ(f[0]["operation"], "program");
  EXPECT_EQ(f[0]["operation_code"], 3);
  // Mask 0x2 is bit 1, host socket 4 - 1 = 3. Mask 0x9 below gives 4 and 1, listed in rising
  // order.
  EXPECT_EQ(f[0]["sockets"], nlohmann::ordered_json::array({3}));
  EXPECT_EQ(f[0]["block"], 1234);
  EXPECT_EQ(f[0]["page"], 63);
  // 1234 is 0x4D2; shifted by 12 and joined with page 63 = 0x3F it gives 0x4D203F, written with
  // eight digits.
  EXPECT_EQ(f[0]["address"], "0x004D203F");
  EXPECT_EQ(f[0]["data"], 0x55);
  EXPECT_EQ(f[0]["answer"], "go on");
  EXPECT_EQ(f[1]["sockets"], nlohmann::ordered_json::array({1, 4}));
  EXPECT_EQ(f[1]["operation"], "read");
  EXPECT_EQ(f[1]["answer"], "stop");

  const auto& e = j["errors"];
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0]["code"], 553);
  EXPECT_EQ(e[0]["file"], "StdNand.cpp");
  EXPECT_EQ(e[0]["line"], 321);
  EXPECT_EQ(e[0]["text"], "Missing parameter: x");
  EXPECT_EQ(e[0]["during"], "PowerDown");
  EXPECT_TRUE(e[1]["text"].is_null());  // raised without a message

  EXPECT_EQ(j["sockets"]["1"]["factory_bad_blocks"], nlohmann::ordered_json::array({3, 99}));
  EXPECT_EQ(j["sockets"]["1"]["eventlog_bad_blocks"]["found"], 2);
  EXPECT_EQ(j["sockets"]["1"]["eventlog_bad_blocks"]["blocks"], nlohmann::ordered_json::array({3, 99}));
  EXPECT_EQ(j["sockets"]["2"]["populated"], false);
  EXPECT_TRUE(j["sockets"]["2"]["factory_bad_blocks"].is_null());
  // Socket 4 is populated but posted no summary, so it has null here and not a count of 0.
  EXPECT_TRUE(j["sockets"]["4"]["eventlog_bad_blocks"].is_null());
  EXPECT_EQ(j["sockets"]["3"]["switched_off"], true);
  EXPECT_EQ(j["left_out"], nlohmann::ordered_json::array({3, 4056, 4057, 4058}));
  // Violations per populated socket: how many and the first with their cause.
  EXPECT_EQ(j["violations"]["1"]["count"], 0);
  EXPECT_TRUE(j["violations"]["1"]["first"].empty());
  EXPECT_TRUE(j["violations"]["2"].is_null());
  EXPECT_EQ(j["violations"]["4"]["count"], 7);
  ASSERT_EQ(j["violations"]["4"]["first"].size(), 2u);
  EXPECT_EQ(j["violations"]["4"]["first"][0]["kind"], "busy_command");
  EXPECT_EQ(j["violations"]["4"]["first"][0]["cycle"], 1200);
  EXPECT_EQ(j["violations"]["4"]["first"][0]["time_ns"], 5000);
  EXPECT_EQ(j["violations"]["4"]["first"][0]["cause"], "command 80 while busy");
  EXPECT_EQ(j["device_time_ns"], 123456789);
  EXPECT_EQ(j["exit_status"], 1);
  EXPECT_EQ(j.items().begin().key(), "job");
  EXPECT_EQ((--j.end()).key(), "host_seconds");  // last: the one member that differs between runs
}

TEST(JobReport, ExitStatusIsZeroOnlyWhenEveryStepPassedNoSocketFailedNoBlockWasLeftOutNoDeviceObjectedAllParamsRead) {
  JobReport r;
  EXPECT_EQ(r.ExitStatusGet(), 1);  // nothing ran
  // The id check passes with result 1: the status does not ask for a result of 0.
  r.vSteps = {Passed("signal 3"), Passed("PowerUp", true), Passed("id check", true, 1), Passed("signal 4")};
  EXPECT_EQ(r.ExitStatusGet(), 0);
  // The host went on with the other sockets, and the operation passed.
  r.vFailures = {{AlgorithmTypes::PROGRAM, 0x1, 0, 0, 1, "program"}};
  EXPECT_EQ(r.ExitStatusGet(), 1);
  r.vFailures.clear();
  // A block of the program range never programmed.
  r.vLeftOut = {4095};
  EXPECT_EQ(r.ExitStatusGet(), 1);
  r.vLeftOut.clear();
  // A device protocol violation, whatever the results.
  r.aSockets[2].qwViolations = 1;
  EXPECT_EQ(r.ExitStatusGet(), 1);
  r.aSockets[2].qwViolations = 0;
  // Back to 0, so the causes above are undone and the next one is tested alone.
  EXPECT_EQ(r.ExitStatusGet(), 0);
  // A job parameter the module never read; one it reads only elsewhere warns.
  r.vParamsUnread = {{"MT29FCMD", "", false, "only in steps that may touch the OTP area"}};
  // The false in the entry makes it a warning; the next entry has true and fails the job.
  EXPECT_EQ(r.ExitStatusGet(), 0);
  r.vParamsUnread.push_back({"Partition 2 Data size", "Partition 2 Data Size", true, ""});
  EXPECT_EQ(r.ExitStatusGet(), 1);
  r.vParamsUnread.clear();
  r.vSteps.push_back({"verify", false, false, 0, false, false, ""});
  EXPECT_EQ(r.ExitStatusGet(), 1);
}

TEST(JobReport, TheSummaryNamesResultsErrorsFailuresAndSockets) {
  const std::string s = Sample().SummaryGet();
  const char* expected[] = {
      "job j.json: FAILED (exit 1)",
      "id check      result 1 ok",
      "program       result 6 failed (super-boost path)",
      "verify        not run",
      "PowerDown     error 553 at StdNand.cpp line 321: Missing parameter: x",
      "failure reports: 2",
      "program: program socket(s) 3 block 1234 page 63 data 0x0055 -> go on",
      "Skt1: factory bad blocks 3, 99; event log 2 found: 3, 99",
      "Skt2: not populated",
      "Skt3: switched off;",
      "program range blocks never programmed (past the scheme's blocks or never committed): 3, 4056-4058\n",
      "device protocol violations: 7\n  Skt4: 7, the first: busy_command at cycle 1200: command 80 while busy\n",
      "device time 0.123457 s",
  };
  // Each text is looked up as a substring, so spacing inside it counts but the order of the texts
  // does not. The two that end in a newline also fix where the line ends.
  for (const char* line : expected) EXPECT_NE(s.find(line), std::string::npos) << line << "\nin:\n" << s;
}

TEST(JobOutput, WritesTheReportTheEventLogOneLinePerPostAndTheDebugConsole) {
  EXPECT_EQ(simjob::JobOutput::EventLine("Using standard FPGA (0x10)\n"), "Using standard FPGA (0x10)");
  // Line ends at the end go, and the one inside becomes a backslash and an n, so one post stays
  // one line.
  EXPECT_EQ(simjob::JobOutput::EventLine("two\nlines\r\n\n"), "two\\nlines");
  EXPECT_EQ(simjob::JobOutput::EventLine(""), "");

  const testjob::TempDir dir;
  JobReport r = Sample();
  r.sDebugText = "ZyrAlgorithm Constructed\n";
  std::string error;
  const std::string out = dir.Path() + "/a/b";
  ASSERT_TRUE(simjob::JobOutput::FolderMake(out, error)) << error;
  ASSERT_TRUE(simjob::JobOutput::Write(r, out, error)) << error;
  EXPECT_EQ(testjob::FileRead(out + "/eventlog.txt"), "a\nb\n");
  EXPECT_EQ(testjob::FileRead(out + "/debug.txt"), "ZyrAlgorithm Constructed\n");
  // ordered_json compares members in order, so the file must keep the order of ToJson as well.
  EXPECT_EQ(nlohmann::ordered_json::parse(testjob::FileRead(out + "/report.json")), r.ToJson());

  dir.FileWrite("plain", "x");
  EXPECT_FALSE(simjob::JobOutput::FolderMake(dir.Path() + "/plain", error));
  // A plain file stands where a folder has to be, before as the last part of the path and here as
  // a parent.
  EXPECT_FALSE(simjob::JobOutput::FolderMake(dir.Path() + "/plain/sub", error));
  EXPECT_NE(error.find("plain"), std::string::npos);
}

}  // namespace
