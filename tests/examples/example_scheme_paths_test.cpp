// Every shipped scheme example on the FPGA builds with the page sequencer:
// on an accelerated build (0xF116 revision 5) it tells the host what it
// tells on the default build (exit status, each step's result, failure
// reports, errors, blocks left out, the sockets' bad blocks, the event log
// past the FPGA's own lines); on a super-boost build (0xF117 revision 2) it
// passes, or ends with its refusal: the error its .expect file names, or the
// super-boost path's refusal of a scheme whose pages the image stream cannot
// give, after which PowerDown still passes. No run may leave a device
// protocol violation.
//
// Each example runs with the built nandjob three times, from a copy of its
// job file that names the build; on the super-boost build only its program
// and verify, the steps that take the super-boost path (the others run on
// the same paths as on the accelerated build).
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "tests/examples/ExampleSchemeFiles.h"
#include "tests/job/JobTestFiles.h"
#include "tests/job/NandjobProcess.h"

namespace {

using nlohmann::json;
using testexamples::ExampleFiles;
using testexamples::kSchemes;
using testexamples::TestName;
using testjob::FileExists;
using testjob::FileRead;
using testjob::NandjobRun;
using testjob::TempDir;

// The module's refusals of a scheme on the super-boost path, during program:
// a page the scheme builds per socket that leaves the pseudo window as it
// was, an image page away from its own place in the window, and a scheme
// that checks the pseudo window's bytes as image data.
const std::set<std::pair<uint32_t, std::string>> kSuperBoostRefusals = {
    {552, "SB not compatible with this BBM\n"},
    {553, "buf_p != data_pp[0]"},
    {552, "Signature missing in image."},
};

// The job file's copy on another build, its files named by absolute paths;
// `only` keeps the operations it names.
std::string JobOnBuild(json job, int version, int revision, const std::set<std::string>& only = {}) {
  const auto absolute = [](json& file) { file = kSchemes + "/" + file.get<std::string>(); };
  json& image = job["image"];
  if (image.contains("file")) absolute(image["file"]);
  if (image.contains("otp")) absolute(image["otp"]);
  if (image.contains("parts"))
    for (json& part : image["parts"]) absolute(part["file"]);
  if (!only.empty()) {
    json kept = json::array();
    for (const json& op : job["operations"])
      if (only.count(op.get<std::string>())) kept.push_back(op);
    job["operations"] = kept;
  }
  if (version)
    job["fpga"] = {{"version", version}, {"revision", revision}};
  else
    job.erase("fpga");
  return job.dump(1);
}

struct BuildRun {
  int exitStatus = -1;
  std::string summary;
  nlohmann::ordered_json report;
  std::vector<std::string> eventLog;  // without the lines naming the FPGA
};

BuildRun JobRun(const TempDir& dir, const std::string& name, const std::string& jobText) {
  const std::string job = dir.FileWrite(name + ".json", jobText);
  BuildRun r;
  const testjob::NandjobResult n = NandjobRun(dir, "run '" + job + "' --out " + name);
  r.exitStatus = n.exitStatus;
  r.summary = n.out;
  EXPECT_NE(n.exitStatus, 2) << name << ": " << n.err;
  // Any device protocol violation fails the test here.
  r.report = testjob::ReportWithoutHostTime(dir.Path() + "/" + name);
  std::istringstream log(FileRead(dir.Path() + "/" + name + "/eventlog.txt"));
  for (std::string line; std::getline(log, line);)
    if (line.rfind("FPGA version (", 0) != 0 && !(line.rfind("Using ", 0) == 0 && line.find(" FPGA (") != std::string::npos))
      r.eventLog.push_back(line);
  return r;
}

// What a run tells the host, by the report's members. The steps without
// "passed" and the failure reports without their data word: the data is the
// compare value, whatever the register held on each path.
nlohmann::ordered_json Told(const BuildRun& r, const std::string& what) {
  using ojson = nlohmann::ordered_json;
  const ojson& j = r.report;
  ojson told = ojson::array();
  if (what == "steps") {
    for (const ojson& s : j["steps"]) told.push_back({s["step"], s["ran"], s["result"], s.value("error", false)});
  } else if (what == "failures") {
    for (ojson f : j["failures"]) {
      f.erase("data");
      told.push_back(f);
    }
  } else if (what == "errors") {
    for (const ojson& e : j["errors"]) told.push_back({e["during"], e["code"], e["text"]});
  } else if (what == "event log") {
    told = r.eventLog;
  } else {
    told = j[what];
  }
  return told;
}

class ExampleSchemePaths : public ::testing::TestWithParam<std::string> {};

TEST_P(ExampleSchemePaths, TellTheDefaultBuildsStoryOrAreRefusedCleanly) {
  const std::string name = GetParam();
  const json job = json::parse(FileRead(kSchemes + "/" + name));
  const TempDir dir;
  const BuildRun standard = JobRun(dir, "default", JobOnBuild(job, 0, 0));
  const BuildRun sequencer = JobRun(dir, "f116", JobOnBuild(job, 0xF116, 5));
  const BuildRun superBoost = JobRun(dir, "f117", JobOnBuild(job, 0xF117, 2, {"program", "verify"}));

  EXPECT_EQ(sequencer.exitStatus, standard.exitStatus) << sequencer.summary;
  for (const char* what : {"exit_status", "steps", "failures", "errors", "left_out", "sockets", "event log"})
    EXPECT_EQ(Told(sequencer, what), Told(standard, what)) << what << "\n" << sequencer.summary;

  if (superBoost.exitStatus == 0) return;
  // Refused: the first error is the scheme's refusal of this device (as on
  // the default build) or the super-boost path's refusal during program.
  const nlohmann::ordered_json& errors = superBoost.report["errors"];
  ASSERT_FALSE(errors.empty()) << superBoost.summary;
  const nlohmann::ordered_json& first = errors[0];
  const std::string expectPath = kSchemes + "/" + name.substr(0, name.size() - 5) + ".expect";
  const bool deviceRefusal = FileExists(expectPath) && Told(superBoost, "errors") == Told(standard, "errors");
  const bool streamRefusal =
      first["during"] == "program" && first["text"].is_string() &&
      kSuperBoostRefusals.count({first["code"].get<uint32_t>(), first["text"].get<std::string>()}) != 0;
  EXPECT_TRUE(deviceRefusal || streamRefusal) << "not a refusal of the scheme:\n" << superBoost.summary;
  EXPECT_EQ(superBoost.exitStatus, 1);
  EXPECT_TRUE(superBoost.report["failures"].empty()) << superBoost.summary;
  if (streamRefusal) {
    EXPECT_EQ(errors.size(), 1u) << superBoost.summary;
    EXPECT_NE(superBoost.summary.find("\"Disable Super-Boost\": 1 runs the scheme on the sequencer path"),
              std::string::npos)
        << superBoost.summary;
  }
  for (const auto& s : superBoost.report["steps"]) {
    if (s["step"] != "PowerDown" || first["during"] == "Initialize") continue;
    EXPECT_EQ(s["result"], 0) << superBoost.summary;
    EXPECT_FALSE(s.value("error", false)) << superBoost.summary;
  }
}

INSTANTIATE_TEST_SUITE_P(Schemes, ExampleSchemePaths, ::testing::ValuesIn(ExampleFiles()), TestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ExampleSchemePaths);

}  // namespace
