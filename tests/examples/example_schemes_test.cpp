// Every registered scheme ships an example job, examples/schemes/0xNNN-slug.json
// (the scheme's ID in three lowercase hex digits, a short lowercase name),
// listed in examples/README.md. Each runs with the built nandjob to exit 0
// with erase, program, verify and read passed, no block of its program range
// left out and no device protocol violation; read.bin holds the blocks the
// read went through.
//
// A scheme that this device rules out (its layout refuses the geometry) has an
// example all the same, beside a file 0xNNN-slug.expect that names the error
// it raises: {"code": N, "text": "..." or null, "why": "...", "during":
// step}, "during" the step that raises it ("Initialize" when absent; a
// scheme may refuse only at the first page it is asked for). Such a job must
// end with that error (and the core's refusal of the steps after it) and
// nothing else wrong.
//
// The registered schemes come from the module itself: the listing that
// Initialize writes to the debug console.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/examples/ExampleSchemeFiles.h"
#include "tests/job/JobTestFiles.h"
#include "tests/job/NandjobProcess.h"

namespace {

using nlohmann::json;
using testjob::FileExists;
using testjob::FileRead;
using testjob::NandjobRun;
using testjob::TempDir;

using testexamples::ExampleFiles;
using testexamples::kFileName;
using testexamples::kSchemes;
using testexamples::TestName;

// The registered schemes by ID, with their names, as the module lists them.
std::map<uint32_t, std::string> RegisteredSchemes() {
  const TempDir dir;
  const std::string job = dir.FileWrite(
      "list.json",
      R"({"image": {"pattern": {"blocks": 1}}, "params": {"Bad block handling type": 0}, "operations": ["id check"]})");
  const testjob::NandjobResult r = NandjobRun(dir, "run '" + job + "' --out out");
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  const std::string debug = FileRead(dir.Path() + "/out/debug.txt");
  std::map<uint32_t, std::string> ids;
  const size_t from = debug.find("Registered Bad Blocking schemes are:\n");
  if (from == std::string::npos) return ids;
  // "    NAME<spaces>\tID=0x%2X  FileName=..." per scheme, until the next line.
  const std::regex line("^    (.*?) *\tID=0x *([0-9A-F]+)  FileName=");
  size_t at = debug.find('\n', from) + 1;
  while (at < debug.size()) {
    const size_t end = debug.find('\n', at);
    const std::string text = debug.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::smatch m;
    if (!std::regex_search(text, m, line)) break;
    ids[static_cast<uint32_t>(std::stoul(m[2].str(), nullptr, 16))] = m[1].str();
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return ids;
}

TEST(ExampleSchemes, EveryRegisteredSchemeHasItsExampleListedInTheReadme) {
  const std::map<uint32_t, std::string> registered = RegisteredSchemes();
  ASSERT_FALSE(registered.empty()) << "no scheme listing in the debug console";
  EXPECT_TRUE(registered.count(0x0) && registered.count(0x1));
  const std::string readme = FileRead(std::string(NANDJOB_EXAMPLES) + "/README.md");
  std::set<uint32_t> covered;
  for (const std::string& name : ExampleFiles()) {
    SCOPED_TRACE(name);
    std::smatch m;
    if (!std::regex_match(name, m, kFileName)) {
      ADD_FAILURE() << "not named 0xNNN-slug.json (three lowercase hex digits, a lowercase slug)";
      continue;
    }
    const auto id = static_cast<uint32_t>(std::stoul(m[1].str(), nullptr, 16));
    EXPECT_TRUE(registered.count(id)) << "no scheme is registered under this ID";
    EXPECT_TRUE(covered.insert(id).second) << "a second example of the same ID";
    EXPECT_NE(readme.find("schemes/" + name), std::string::npos) << "not listed in examples/README.md";
  }
  std::string missing;
  for (const auto& s : registered) {
    if (covered.count(s.first)) continue;
    char id[8];
    std::snprintf(id, sizeof id, "0x%03x", s.first);
    missing += std::string("\n  ") + id + " \"" + s.second + "\"";
  }
  EXPECT_TRUE(missing.empty()) << "registered schemes without an example in examples/schemes/:" << missing;
}

class ExampleScheme : public ::testing::TestWithParam<std::string> {};

TEST_P(ExampleScheme, RunsWholeWithEraseProgramVerifyAndRead) {
  const std::string name = GetParam();
  const std::string path = kSchemes + "/" + name;
  const json job = json::parse(FileRead(path));

  // The job selects the scheme its file is named after.
  std::smatch m;
  ASSERT_TRUE(std::regex_match(name, m, kFileName)) << "not named 0xNNN-slug.json";
  const uint32_t id = static_cast<uint32_t>(std::stoul(m[1].str(), nullptr, 16));
  ASSERT_TRUE(job.contains("params") && job["params"].contains("Bad block handling type"));
  const json& type = job["params"]["Bad block handling type"];
  EXPECT_EQ(type.is_string() ? std::stoul(type.get<std::string>(), nullptr, 0) : type.get<uint32_t>(), id);
  std::set<std::string> ops;
  for (const auto& op : job["operations"]) ops.insert(op.get<std::string>());
  for (const char* op : {"erase", "program", "verify", "read"}) EXPECT_TRUE(ops.count(op)) << "no " << op;

  const TempDir dir;
  const testjob::NandjobResult r = NandjobRun(dir, "run '" + path + "' --out out");
  ASSERT_NE(r.exitStatus, 2) << r.err;
  const json report = json::parse(FileRead(dir.Path() + "/out/report.json"));

  uint64_t violations = 0;
  std::string firstViolations;
  for (const auto& socket : report["violations"].items()) {
    if (socket.value().is_null()) continue;
    violations += socket.value()["count"].get<uint64_t>();
    for (const auto& v : socket.value()["first"]) firstViolations += "\n  Skt" + socket.key() + ": " + v.dump();
  }
  EXPECT_EQ(violations, 0u) << "device protocol violations:" << firstViolations;
  EXPECT_TRUE(report["left_out"].empty()) << "program range blocks never programmed: " << report["left_out"].dump();
  bool bad = false;
  for (const auto& socket : report["sockets"].items())
    if (socket.value()["factory_bad_blocks"].is_array() && !socket.value()["factory_bad_blocks"].empty()) bad = true;
  EXPECT_TRUE(bad) << "no socket has a factory bad block";

  const std::string expectPath = kSchemes + "/" + name.substr(0, name.size() - 5) + ".expect";
  if (FileExists(expectPath)) {
    // Refused on this device: that error in its step, and nothing else.
    const json expect = json::parse(FileRead(expectPath));
    EXPECT_FALSE(expect.value("why", "").empty()) << "the .expect file says why the device is ruled out";
    EXPECT_EQ(r.exitStatus, 1) << r.out;
    const json& errors = report["errors"];
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0]["during"], expect.value("during", "Initialize"));
    EXPECT_EQ(errors[0]["code"], expect["code"]);
    EXPECT_EQ(errors[0]["text"], expect["text"]);
    // After it only the core's refusal of an object it could not initialise.
    for (size_t i = 1; i < errors.size(); ++i) {
      EXPECT_EQ(errors[i]["code"], 32) << errors[i].dump();
      EXPECT_EQ(errors[i]["text"], "not intialized") << errors[i].dump();
    }
    EXPECT_TRUE(report["failures"].empty()) << report["failures"].dump();
    return;
  }
  EXPECT_EQ(r.exitStatus, 0) << r.out;
  for (const auto& s : report["steps"]) {
    if (ops.count(s["step"].get<std::string>())) {
      EXPECT_EQ(s["passed"], true) << s.dump();
    }
  }
  // The read went through the blocks program covered, and read.bin holds
  // them and the OTP sectors read, each block of 64 pages of 2112 bytes.
  ASSERT_TRUE(report.contains("read"));
  const size_t blocks = report["read"]["blocks"].size();
  EXPECT_GT(blocks, 0u);
  EXPECT_EQ(FileRead(dir.Path() + "/out/read.bin").size(),
            blocks * 64 * 2112 + report["read"]["otp_sectors"].size() * 2112);
}

INSTANTIATE_TEST_SUITE_P(Schemes, ExampleScheme, ::testing::ValuesIn(ExampleFiles()), TestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ExampleScheme);

}  // namespace
