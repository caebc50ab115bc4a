/*
 * Builds a JobHost from a small job text and checks what it answers to the calls an algorithm
 * makes. Build parses the text into spec, opens image from it and hands both to host, so it has to
 * come first in each test. After that the tests drive the host's state: range selections that need
 * a commit before windows show them, and sockets that a failure report switches off.
 */
#include "sim/job/JobHost.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim/job/JobFileParser.h"

namespace {

using simjob::JobFileParser;
using simjob::JobHost;
using simjob::JobImage;
using simjob::JobSpec;

struct HostFixture : ::testing::Test {
  // The text in more is pasted behind the two fixed members with a leading comma; an empty more
  // adds no comma, so the JSON stays valid. ASSERT_TRUE needs a function that returns void.
  void Build(const std::string& more) {
    spec = JobFileParser::ParseText(R"({"image": {"pattern": {"blocks": 3}}, "operations": [])" +
                                        (more.empty() ? "" : ", " + more) + "}",
                                    "h.json");
    std::string error;
    ASSERT_TRUE(image.Open(spec, error)) << error;
    host = std::make_unique<JobHost>(spec, image);
  }
  JobSpec spec;
  JobImage image;
  std::unique_ptr<JobHost> host;
};

TEST_F(HostFixture, RangesFollowSelectAtOnceAndWindowsFollowTheCommit) {
  Build(R"("ranges": {"erase": ["0-1"], "program": [0, 2, 4097], "protect": [4100]})");
  struct Row {
    uint32_t kind;
    uint32_t unit;
    bool selected;
  };
  const Row rows[] = {
      {RANGE_ERASE, 0, true},      {RANGE_ERASE, 1, true},    {RANGE_ERASE, 2, false},
      {RANGE_PROGRAM, 0, true},    {RANGE_PROGRAM, 1, false}, {RANGE_PROGRAM, 2, true},
      {RANGE_PROGRAM, 4097, true}, {RANGE_PROGRAM, 4096, false}, {RANGE_PROTECT, 4100, true},
      {RANGE_PROTECT, 4101, false}, {3, 0, false},            {RANGE_PROGRAM, 5000, false},
  };
  // The row with kind 3 must be false although unit 0 is in both the erase and the program range.
  for (const Row& r : rows) EXPECT_EQ(host->RangeUnitSelected(r.kind, r.unit), r.selected) << r.kind << "/" << r.unit;

  EXPECT_TRUE(host->WindowSelected(2, 1));
  host->RangeUnitSelect(RANGE_PROGRAM, 2, 0);
  host->RangeUnitSelect(RANGE_PROGRAM, 1, 1);
  EXPECT_FALSE(host->RangeUnitSelected(RANGE_PROGRAM, 2));  // at once
  EXPECT_TRUE(host->RangeUnitSelected(RANGE_PROGRAM, 1));
  EXPECT_TRUE(host->WindowSelected(2, 1));                  // windows: not before the commit
  EXPECT_FALSE(host->WindowSelected(1, 1));
  host->RangeUnitCommit();
  EXPECT_FALSE(host->WindowSelected(2, 1));
  EXPECT_TRUE(host->WindowSelected(1, 1));
  // Unit 4096 is not selected, so the true answer comes from 4097, which lies in the 30 units from
  // 4096.
  EXPECT_TRUE(host->WindowSelected(4096, 30));
  host->RangeUnitSelect(RANGE_PROGRAM, 4097, 0);
  host->RangeUnitCommit();
  EXPECT_FALSE(host->WindowSelected(4096, 30));
  // The host keeps the algorithm's calls in order.
  const std::vector<std::string> calls = host->Calls();
  // The queries made before this call are not in the list, and the range kind is written as its
  // number, 1 for RANGE_PROGRAM.
  EXPECT_EQ(calls.front(), "RangeUnitSelect(1,2,0)");
  EXPECT_EQ(calls.back(), "RangeUnitCommit()");
}

TEST_F(HostFixture, FailureReportsAreRecordedAndSwitchTheFailedSocketsOff) {
  Build(R"("sockets": {"2": {"populated": false}}, "answer": "stop")");
  EXPECT_EQ(host->SocketStateGet(2), SKT_DISABLED);  // unpopulated: off for the whole job
  host->SocketStateSet(SKT_ACTIVE, 2);
  EXPECT_EQ(host->SocketStateGet(2), SKT_DISABLED);
  for (uint16_t n : {1, 3, 4}) EXPECT_EQ(host->SocketStateGet(n), SKT_ACTIVE);

  host->DuringSet("program");
  // Index 0 is host socket 4, index 3 host socket 1.
  EXPECT_EQ(host->FailureReport(AlgorithmTypes::PROGRAM, 0x9, (17u << 12) | 5, 0xA5), 0);
  const std::vector<simjob::FailureRecord> f = host->FailuresGet();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].dwOperation, AlgorithmTypes::PROGRAM);
  EXPECT_EQ(f[0].ucMask, 0x9);
  EXPECT_EQ(f[0].dwAddress, (17u << 12) | 5);
  EXPECT_EQ(f[0].usData, 0xA5);
  EXPECT_EQ(f[0].ucAnswer, 0);
  EXPECT_EQ(f[0].sDuring, "program");
  struct Row {
    uint16_t socket;
    bool failed;
  };
  for (const Row r : {Row{1, true}, Row{2, false}, Row{3, false}, Row{4, true}}) {
    EXPECT_EQ(host->SocketFailedGet(r.socket), r.failed) << r.socket;
    // Socket 2 is off because it is unpopulated, without counting as failed.
    EXPECT_EQ(host->SocketStateGet(r.socket), r.failed || r.socket == 2 ? SKT_DISABLED : SKT_ACTIVE) << r.socket;
  }
  host->SocketStateSet(SKT_ACTIVE, 4);
  EXPECT_EQ(host->SocketStateGet(4), SKT_DISABLED);  // stays off for the job
}

TEST_F(HostFixture, TheAnswerParamsAndImageSizeComeFromTheJob) {
  Build(R"("params": {"Bad block handling type": 0, "Label": "0x1F", "Word": "abc"})");
  EXPECT_EQ(host->FailureReport(AlgorithmTypes::ERASE, 1, 0, 0), 1);  // go on
  // Starts at 99 so that the 0 read next is seen to be written.
  uint32_t v = 99;
  EXPECT_TRUE(host->SFValueGet("Bad block handling type", &v));
  EXPECT_EQ(v, 0u);
  EXPECT_TRUE(host->SFValueGet("Label", &v));
  EXPECT_EQ(v, 0x1Fu);
  EXPECT_FALSE(host->SFValueGet("Word", &v));
  const char* t = nullptr;
  EXPECT_TRUE(host->SFStringGet("Word", &t));
  EXPECT_STREQ(t, "abc");
  EXPECT_FALSE(host->SFStringGet("Bad block handling type", &t));
  EXPECT_STREQ(host->JobInfoStringGet(JOB_INFO_IMAGE_SIZE), std::to_string(3 * JobImage::kBlockBytes).c_str());
}

TEST_F(HostFixture, ImageBytesByOffsetWithTheOtpPartAtItsOwnAddress) {
  Build("");
  std::vector<uint8_t> page(2112);
  JobImage::PatternPageFill(2, 63, page.data());
  std::vector<uint8_t> got(2112);
  uint8_t* p = got.data();
  // Page 2 * 64 + 63 = 191 is the last of the 3-block image: 191 * 2112 + 2112 = 405504 = 3 *
  // 135168 bytes.
  EXPECT_EQ(host->ImageBufGet((2 * 64 + 63) * 2112, &p, 2112), 2112u);
  EXPECT_EQ(got, page);
  EXPECT_EQ(host->ImageBufGet(JobHost::kOtpImageOffset, &p, 16), 16u);  // no OTP part: erased
  // Bytes 0 and 8 of a pattern page differ by XOR 8, so what the read before left in got cannot
  // pass for erased bytes.
  EXPECT_TRUE(std::all_of(got.begin(), got.begin() + 16, [](uint8_t v) { return v == 0xFF; }));
  uint8_t* none = nullptr;
  EXPECT_EQ(host->ImageBufGet(0, &none, 16), 0u);
}

}  // namespace
