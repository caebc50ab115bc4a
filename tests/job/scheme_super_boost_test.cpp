// The example jobs of the schemes whose pages the image stream cannot give
// (pages taken from other image pages), on a super-boost build: the scheme
// turns the stream down in Initialize with its event-log line, and the job
// passes on another path.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "sim/job/JobFileParser.h"
#include "sim/job/JobRunner.h"
#include "tests/job/JobTestFiles.h"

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

}  // namespace
