// The example jobs of the schemes whose pages the image stream cannot give
// (pages taken from other image pages), on a super-boost build: the scheme
// turns the stream down in Initialize with its event-log line, and the job
// passes on another path. Schemes that do not turn it down are refused by
// the super-boost path during program, and an error a scheme raises on the
// sequencer path ends program too: either way the devices are left clean.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/job/JobFileParser.h"
#include "sim/job/JobRunner.h"
#include "sim/job/JobWorld.h"
#include "tests/job/JobTestFiles.h"
#include "tests/job/ModuleStateFresh.h"

namespace {

class SchemeSuperBoost : public ::testing::TestWithParam<const char*> {};

TEST_P(SchemeSuperBoost, TurnsTheStreamDownAndPasses) {
  const std::string path = std::string(NANDJOB_EXAMPLES) + "/schemes/" + GetParam();
  nlohmann::json job = nlohmann::json::parse(testjob::FileRead(path));
  job["fpga"] = {{"version", 0xF117}, {"revision", 2}};
  const simjob::JobSpec spec = simjob::JobFileParser::ParseText(job.dump(), path);
  const simjob::JobReport report = simjob::JobRunner(spec, simjob::JobRunner::Options()).Run();
  EXPECT_EQ(report.ExitStatusGet(), 0);
  bool line = false;
  for (const std::string& l : report.vEventLog) line = line || l.rfind("Disable SB as BBM", 0) == 0;
  EXPECT_TRUE(line);
  for (const simjob::StepRecord& s : report.vSteps)
    if (s.sName == "program" || s.sName == "verify") {
      EXPECT_TRUE(s.bPassed) << s.sName;
      EXPECT_EQ(s.sPath.find("super-boost"), std::string::npos) << s.sName << " ran " << s.sPath;
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, SchemeSuperBoost, ::testing::Values("0x010-samsung-windows-ce.json", "0x01c-samsung-gbbm2-upcb.json"));

struct ErrorEndCase {
  const char* name;
  const char* example;
  uint16_t version;
  uint8_t revision;
  uint32_t code;
  const char* text;
  bool superBoost;  // refused by the super-boost path
};

void PrintTo(const ErrorEndCase& c, std::ostream* os) { *os << c.name; }

const ErrorEndCase kErrorEnds[] = {
    {"pseudo window left untouched", "0x119-imx28-boot-blocks.json", 0xF117, 2, 552,
     "SB not compatible with this BBM\n", true},
    {"image page off its place", "0x062-skip-bad-blocks-mlc.json", 0xF117, 2, 553, "buf_p != data_pp[0]", true},
    {"scheme error on the sequencer path", "0x021-samsung-gbbm2.json", 0xF116, 5, 552, "Under development.", false},
};

class ErrorEnd : public ::testing::TestWithParam<ErrorEndCase> {};

// The error comes while the engine owns the bus: it is stopped and the bus
// given back, so PowerDown resets the devices as after the same error on
// the standard path, and no device sees a cycle it should not.
TEST_P(ErrorEnd, LeavesTheBusWithTheProcessorAndACleanPowerDown) {
  const ErrorEndCase& c = GetParam();
  const std::string path = std::string(NANDJOB_EXAMPLES) + "/schemes/" + c.example;
  nlohmann::json job = nlohmann::json::parse(testjob::FileRead(path));
  job["fpga"] = {{"version", c.version}, {"revision", c.revision}};
  const simjob::JobSpec spec = simjob::JobFileParser::ParseText(job.dump(), path);
  simjob::JobWorld* world = nullptr;
  std::vector<std::string> engineOwned;  // steps at whose start the engine held the bus
  simjob::JobRunner::Options options;
  options.worldReady = [&](simjob::JobWorld& w) { world = &w; };
  options.progress = [&](const std::string& step) {
    if (world && world->World().Fpga().Sequencer().OwnsBusGet()) engineOwned.push_back(step);
  };
  testjob::ModuleStateFresh();  // the examples before may have turned super-boost off
  const simjob::JobReport report = simjob::JobRunner(spec, options).Run();
  const std::string summary = report.SummaryGet();

  ASSERT_EQ(report.vErrors.size(), 1u) << summary;
  EXPECT_EQ(report.vErrors[0].sDuring, "program");
  EXPECT_EQ(report.vErrors[0].dwCode, c.code);
  EXPECT_EQ(report.vErrors[0].sText, c.text);
  EXPECT_TRUE(engineOwned.empty()) << "the engine held the bus at the start of " << engineOwned[0];
  EXPECT_EQ(report.ViolationsGet(), 0u) << summary;
  EXPECT_TRUE(report.vFailures.empty()) << summary;
  bool powerDown = false;
  for (const simjob::StepRecord& s : report.vSteps)
    if (s.sName == "PowerDown") {
      powerDown = true;
      EXPECT_TRUE(s.bRan && !s.bError && s.bHasResult && s.lResult == 0) << summary;
    }
  EXPECT_TRUE(powerDown);
  // A super-boost refusal tells how the scheme runs after all.
  const bool hint = summary.find("\"Disable Super-Boost\": 1 runs the scheme on the sequencer path") != std::string::npos;
  EXPECT_EQ(hint, c.superBoost) << summary;
}

INSTANTIATE_TEST_SUITE_P(Examples, ErrorEnd, ::testing::ValuesIn(kErrorEnds),
                         [](const ::testing::TestParamInfo<ErrorEndCase>& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
