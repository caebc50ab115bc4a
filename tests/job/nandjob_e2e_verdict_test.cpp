// The runner's verdict tells what ran: a job parameter the module never
// read, a socket that failed under "go on", a job that would do nothing and
// a read of what a scheme laid out are each reported for what they are.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/job/JobImage.h"
#include "tests/job/JobTestFiles.h"
#include "tests/job/NandjobProcess.h"

namespace {

using nlohmann::ordered_json;
using testjob::FileRead;
using testjob::NandjobRun;
using testjob::TempDir;

constexpr uint32_t kPageBytes = simjob::JobImage::kPageBytes;
constexpr uint32_t kBlockBytes = simjob::JobImage::kBlockBytes;

const std::string kSchemes = std::string(NANDJOB_EXAMPLES) + "/schemes/";

struct Verdict {
  const char* name;
  std::string job;    // the job file's text
  int exitStatus;
  std::vector<std::string> says;  // on standard error for exit 2, standard output otherwise
  std::function<void(const std::string& out, const ordered_json& report)> check;
};

void PrintTo(const Verdict& c, std::ostream* os) { *os << c.name; }

// The MTK MTD partition example, one of its parameters as given.
std::string MtdJob(const std::string& sizeName) {
  return R"({"sockets": {"1": {"bad_blocks": [1]}, "2": {"bad_blocks": [5]}, "3": {"bad_blocks": [11]}},
    "image": {"pattern": {"blocks": 8}},
    "params": {"Bad block handling type": "0xD5",
               "Partition 0 Physical Start": 0, "Partition 0 Data Size": 262144,
               "Partition 1 Physical Start": 524288, "Partition 1 Data Size": 393216,
               "Partition 2 Physical Start": 1310720, ")" +
         sizeName + R"(": 393216},
    "operations": ["id check", "erase", "program", "verify"]})";
}

std::string SkipJob(const std::string& more, const std::string& ops) {
  return R"({"image": {"pattern": {"blocks": 4}}, "params": {"Bad block handling type": 1)" + more +
         R"(}, "answer": "go on", "operations": )" + ops + "}";
}

const ordered_json* StepOf(const ordered_json& report, const std::string& name) {
  for (const auto& s : report["steps"])
    if (s["step"] == name) return &s;
  return nullptr;
}

// read.bin holds the blocks the report lists, in order: `blocks`, the ones
// the job must have read. Each of the image's is as the image has it at that
// logical block (the map put it on the device, the read brought it back);
// the scheme's own blocks past the image hold its pages, not the fill of a
// buffer nothing was read into.
void ReadBackIsTheImage(const std::string& out, const ordered_json& report, const std::vector<uint32_t>& blocks) {
  ASSERT_TRUE(report.contains("read")) << report.dump();
  const std::vector<uint32_t> read = report["read"]["blocks"].get<std::vector<uint32_t>>();
  EXPECT_EQ(read, blocks);
  EXPECT_TRUE(report["read"]["otp_sectors"].empty());
  const uint32_t imageBlocks = report["image"]["blocks"].get<uint32_t>();
  const std::string back = FileRead(out + "/read.bin");
  ASSERT_EQ(back.size(), read.size() * kBlockBytes);
  std::vector<uint8_t> want(kPageBytes);
  for (size_t i = 0; i < read.size(); ++i) {
    const std::string block = back.substr(i * kBlockBytes, kBlockBytes);
    if (read[i] >= imageBlocks) {
      EXPECT_NE(block.find_first_not_of('\0'), std::string::npos) << "block " << read[i] << " holds no page read";
      continue;
    }
    for (uint32_t p = 0; p < 64; ++p) {
      simjob::JobImage::PatternPageFill(read[i], p, want.data());
      ASSERT_EQ(block.substr(p * kPageBytes, kPageBytes), std::string(want.begin(), want.end()))
          << "logical block " << read[i] << " page " << p;
    }
  }
}

std::vector<uint32_t> Blocks(uint32_t first, uint32_t last) {
  std::vector<uint32_t> v;
  for (uint32_t b = first; b <= last; ++b) v.push_back(b);
  return v;
}

class NandjobVerdict : public ::testing::TestWithParam<Verdict> {};

TEST_P(NandjobVerdict, ExitStatusMessagesAndReportTellWhatRan) {
  const Verdict& c = GetParam();
  const TempDir dir;
  const std::string job = dir.FileWrite("job.json", c.job);
  const testjob::NandjobResult r = NandjobRun(dir, "run '" + job + "' --out out");
  EXPECT_EQ(r.exitStatus, c.exitStatus) << r.out << r.err;
  const std::string& text = c.exitStatus == 2 ? r.err : r.out;
  for (const std::string& s : c.says) EXPECT_NE(text.find(s), std::string::npos) << s << "\nin:\n" << text;
  if (c.exitStatus == 2) {
    EXPECT_FALSE(testjob::FileExists(dir.Path() + "/out")) << "the job ran";
    return;
  }
  const ordered_json report = testjob::ReportWithoutHostTime(dir.Path() + "/out");
  EXPECT_EQ(report["exit_status"], c.exitStatus);
  if (c.check) c.check(dir.Path() + "/out", report);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NandjobVerdict,
    ::testing::Values(
        // A slip of case: the module asks for "... Data Size", and without
        // it three of the image's blocks would be written nowhere.
        Verdict{"MisspelledParameter", MtdJob("Partition 2 Data size"), 1,
                {"parameter \"Partition 2 Data size\" was never read by the module; did you mean "
                 "\"Partition 2 Data Size\"?\n"},
                [](const std::string&, const ordered_json& report) {
                  EXPECT_EQ(report["params_unread"],
                            ordered_json::parse(R"([{"name": "Partition 2 Data size",
                                                     "nearest": "Partition 2 Data Size", "fails": true}])"));
                  // What the module asked for and got, the absent one included.
                  bool asked = false;
                  for (const auto& p : report["params_read"]) {
                    if (p["name"] == "Partition 2 Data Size") asked = p["value"].is_null();
                    if (p["name"] == "Bad block handling type") {
                      EXPECT_EQ(p["value"], 0xD5);
                    }
                  }
                  EXPECT_TRUE(asked) << report["params_read"].dump();
                  EXPECT_EQ(report["scheme"], ordered_json::parse(R"({"id": "0x0D5", "name": "MTK_MTD_MP"})"));
                }},
        Verdict{"TheSameJobSpelledRightPasses", MtdJob("Partition 2 Data Size"), 0, {"job job.json: passed"},
                [](const std::string&, const ordered_json& report) { EXPECT_TRUE(report["params_unread"].empty()); }},
        Verdict{"InventedParameter", SkipJob(R"(, "Totally made up": 5)", R"(["id check"])"), 1,
                {"parameter \"Totally made up\" was never read by the module; did you mean \""},
                [](const std::string&, const ordered_json& report) {
                  ASSERT_EQ(report["params_unread"].size(), 1u);
                  EXPECT_EQ(report["params_unread"][0]["fails"], true);
                  for (const auto& s : report["steps"]) EXPECT_EQ(s["passed"], true) << s.dump();
                }},
        // Read only in steps that may touch the OTP area: a job without
        // them has no use for it, which is worth a word but no failure.
        Verdict{"ParameterOfAnotherPath", SkipJob(R"(, "MT29FCMD": 1)", R"(["id check", "erase"])"), 0,
                {"warning: parameter \"MT29FCMD\" was not read in this job (the module reads it only in steps "
                 "that may touch the OTP area); did you mean "},
                [](const std::string&, const ordered_json& report) {
                  ASSERT_EQ(report["params_unread"].size(), 1u);
                  EXPECT_EQ(report["params_unread"][0]["fails"], false);
                }},
        // "go on" lets the others finish; the step in which socket 3 failed
        // has not passed, and says who and why.
        Verdict{"GoOnFailure",
                R"({"sockets": {"3": {"faults": [{"kind": "program_fail", "block": 2, "page": 7, "mode": "once"}]}},
                    "image": {"pattern": {"blocks": 4}}, "params": {"Bad block handling type": 1},
                    "answer": "go on", "operations": ["erase", "program", "verify"]})",
                1, {"program       result 0 failed (standard path): Skt3 program failure at block 2 page 7\n"},
                [](const std::string&, const ordered_json& report) {
                  EXPECT_EQ((*StepOf(report, "program"))["passed"], false);
                  EXPECT_EQ((*StepOf(report, "verify"))["passed"], true);
                }},
        // Verify before program fails every socket: nothing is left to run
        // program and erase on, and they do not pass for having done nothing.
        Verdict{"NoSocketLeftActive", SkipJob("", R"(["verify", "program", "erase"])"), 1,
                {"verify        result 0 failed (standard path): Skt1 verify failure at block 0 page 0, Skt2 verify "
                 "failure at block 0 page 0, Skt3 verify failure at block 0 page 0, Skt4 verify failure at block 0 "
                 "page 0\n",
                 "program       not run: no socket left active\n", "erase         not run: no socket left active\n"},
                [](const std::string&, const ordered_json& report) {
                  for (const char* name : {"verify", "program", "erase"})
                    EXPECT_EQ((*StepOf(report, name))["passed"], false) << name;
                  EXPECT_EQ((*StepOf(report, "program"))["ran"], false);
                }},
        Verdict{"NoPopulatedSocket",
                R"({"sockets": {"1": {"populated": false}, "2": {"populated": false}, "3": {"populated": false},
                                "4": {"populated": false}},
                    "image": {"pattern": {"blocks": 1}}, "operations": ["id check"]})",
                2, {"job.json: sockets: no socket is populated"}, nullptr},
        Verdict{"NoOperations", R"({"image": {"pattern": {"blocks": 1}}, "operations": []})", 2,
                {"job.json: operations: empty: a job needs at least one of"}, nullptr},
        // The scheme takes image blocks 4-5 out of the range and places the
        // file-system part further up: a read goes through the blocks that
        // were programmed, not the ones left out.
        Verdict{"ReadAfterProgramWithPartitions", FileRead(kSchemes + "0x009-qualcomm-msm6100-efs.json"), 0,
                {"read          result 0 ok (standard path)\n", "read.bin: blocks 0-3, 6-9, OTP sectors none\n"},
                [](const std::string& out, const ordered_json& report) {
                  std::vector<uint32_t> want = Blocks(0, 3);
                  for (uint32_t b = 6; b <= 9; ++b) want.push_back(b);
                  ReadBackIsTheImage(out, report, want);
                }},
        // Two partitions with the gaps between them taken out of the range,
        // and the scheme's two table blocks at the top of the device added.
        Verdict{"ReadAfterProgramWithTablesAtTheTop", FileRead(kSchemes + "0x0f4-skip-vxq-bbt-mpf.json"), 0,
                {"read          result 0 ok (standard path)\n",
                 "read.bin: blocks 0-5, 20-27, 4094-4095, OTP sectors none\n"},
                [](const std::string& out, const ordered_json& report) {
                  std::vector<uint32_t> want = Blocks(0, 5);
                  for (uint32_t b : Blocks(20, 27)) want.push_back(b);
                  want.insert(want.end(), {4094, 4095});
                  ReadBackIsTheImage(out, report, want);
                }}),
    [](const ::testing::TestParamInfo<Verdict>& info) { return info.param.name; });

// What the distribution's sha256sum says of a file.
std::string Sha256Sum(const std::string& path) {
  std::string out;
  if (FILE* p = popen(("sha256sum '" + path + "'").c_str(), "r")) {
    char buf[128];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out.substr(0, out.find(' '));
}

TEST(NandjobReport, NamesTheImageFilesByTheirHashAndTheSchemeAsTheRegistryListsIt) {
  const TempDir dir;
  std::string page(kPageBytes, '\x5A');
  page[2048] = '\xFF';  // no bad-block mark
  const std::string image = dir.FileWrite("img/image.bin", page + page);
  const std::string otp = dir.FileWrite("otp.bin", std::string(kPageBytes, '\x11'));
  const std::string part = dir.FileWrite("top.bin", std::string(kPageBytes, '\x77').replace(2048, 1, "\xFF"));
  const std::string job = dir.FileWrite("job.json", R"({
    "fpga": {"version": "0xF116", "revision": 5},
    "image": {"file": "img/image.bin", "otp": "otp.bin", "parts": [{"block": 4000, "file": "top.bin"}]},
    "params": {"Bad block handling type": 0},
    "operations": ["erase", "program", "verify", "read"]})");
  const testjob::NandjobResult r = NandjobRun(dir, "run '" + job + "' --out out");
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  const ordered_json report = testjob::ReportWithoutHostTime(dir.Path() + "/out");
  ASSERT_EQ(Sha256Sum(image).size(), 64u);
  EXPECT_EQ(report["image"]["file"], "image.bin");
  EXPECT_EQ(report["image"]["sha256"], Sha256Sum(image));
  EXPECT_EQ(report["image"]["otp"], (ordered_json{{"file", "otp.bin"}, {"sha256", Sha256Sum(otp)}}));
  EXPECT_EQ(report["image"]["parts"][0]["file"], "top.bin");
  EXPECT_EQ(report["image"]["parts"][0]["sha256"], Sha256Sum(part));
  EXPECT_EQ(report["fpga"]["kind"], "accelerated");
  EXPECT_EQ(report["scheme"], ordered_json::parse(R"({"id": "0x000", "name": "None"})"));
  EXPECT_NE(r.out.find("scheme 0x000 \"None\"; FPGA 0xF116 revision 5 (accelerated)\n"
                       "image image.bin sha256 " + Sha256Sum(image)),
            std::string::npos)
      << r.out;
  // The read went through the image's block, the part's and the OTP sector
  // of the OTP part, and nothing else.
  EXPECT_EQ(report["read"], ordered_json::parse(R"({"blocks": [0, 4000], "otp_sectors": [4096]})"));
  const std::string back = FileRead(dir.Path() + "/out/read.bin");
  ASSERT_EQ(back.size(), 2 * kBlockBytes + kPageBytes);
  EXPECT_EQ(back.substr(0, 2 * kPageBytes), page + page);
  EXPECT_EQ(back.substr(kBlockBytes, kPageBytes), FileRead(part));
  EXPECT_EQ(back.substr(2 * kBlockBytes), FileRead(otp));
}

TEST(NandjobReport, AnErrorNamesItsSourceFileInTheRepository) {
  const TempDir dir;
  const std::string job = dir.FileWrite(
      "job.json", R"({"image": {"pattern": {"blocks": 1}}, "params": {"Bad block handling type": "0x999"},
                      "operations": ["id check"]})");
  const testjob::NandjobResult r = NandjobRun(dir, "run '" + job + "' --out out");
  EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
  const ordered_json report = testjob::ReportWithoutHostTime(dir.Path() + "/out");
  ASSERT_FALSE(report["errors"].empty());
  EXPECT_EQ(report["errors"][0]["file"], "bbm/framework/BBSchemeRegistry.cpp");
  EXPECT_NE(r.out.find("error 553 at bbm/framework/BBSchemeRegistry.cpp line "), std::string::npos) << r.out;
  // An ID no scheme is registered under.
  EXPECT_EQ(report["scheme"], ordered_json::parse(R"({"id": "0x999", "name": null})"));
}

}  // namespace
