/*
 * Checks that one job text becomes a simulated world with the same settings. One test looks at the
 * configuration alone, as ConfigOf returns it; the next builds a JobWorld from the same text and
 * asks its host and devices. Sockets are numbered two ways: arrays and masks go by index, where
 * index i is host socket 4 - i, and host calls go by socket 1 to 4. The last test covers a job
 * without a work space.
 */
#include "sim/job/JobWorld.h"

#include <gtest/gtest.h>

#include "sim/job/JobFileParser.h"
#include "sim/job/JobImage.h"

namespace {

using simjob::JobFileParser;
using simjob::JobSpec;
using simjob::JobWorld;

// Socket 3 is not mentioned, and the tests expect it populated, active and without faults.
const char* const kJob = R"({
  "seed": 3, "busy_spread": 10,
  "fpga": {"version": "0xF116", "revision": 4},
  "sockets": {"1": {"bad_blocks": [7, 9], "faults": [{"kind": "erase_fail", "block": 2}]},
              "2": {"populated": false},
              "4": {"faults": [{"kind": "otp_locked"}, {"kind": "wrong_id", "byte": 1, "value": 0}]}},
  "image": {"pattern": {"blocks": 3}},
  "ranges": {"erase": ["2-4"], "program": [1, 4097], "protect": [4100], "window_blocks": 2},
  "work_space": 84480,
  "params": {"Bad block handling type": 1, "Name": "0x20", "Word": "abc"},
  "answer": "stop",
  "operations": ["id check"]
})";

TEST(JobWorld, TheWorldsConfigurationFollowsTheJobInTheHostsSocketNumbering) {
  const JobSpec spec = JobFileParser::ParseText(kJob, "w.json");
  // The 100 bytes do not match the job's 3-block pattern: ConfigOf takes the image it is given.
  const sim::SimWorldConfig c = JobWorld::ConfigOf(spec, std::vector<uint8_t>(100, 1), {});
  EXPECT_EQ(c.build.wVersion, 0xF116);
  EXPECT_EQ(c.build.ucRevision, 4);
  // 0x0B is bits 0, 1 and 3: host sockets 4, 3 and 1.
  EXPECT_EQ(c.ucPopulation, 0x0B);  // host socket 2 is index 2
  EXPECT_EQ(c.dwWindowBlocks, 2u);
  EXPECT_EQ(c.vImage.size(), 100u);
  // Index 3 is host socket 1, index 0 host socket 4.
  EXPECT_EQ(c.aDevice[3].sName, "socket 1");
  EXPECT_EQ(c.aDevice[3].vFactoryBadBlocks, (std::vector<uint32_t>{7, 9}));
  EXPECT_EQ(c.aDevice[3].dwBusySpreadPercent, 10u);
  ASSERT_EQ(c.aFaults[3].size(), 1u);
  EXPECT_EQ(c.aFaults[3][0].eKind, simnand::NandFaults::Kind::kEraseFail);
  EXPECT_EQ(c.aFaults[3][0].lBlock, 2);
  ASSERT_EQ(c.aFaults[0].size(), 2u);
  EXPECT_EQ(c.aFaults[0][1].eKind, simnand::NandFaults::Kind::kWrongId);
  EXPECT_TRUE(c.aFaults[1].empty());
  // Each device draws from a seed of its own.
  std::set<uint64_t> seeds;
  // Index 2 is left out because its socket is unpopulated.
  for (int s : {0, 1, 3}) seeds.insert(c.aDevice[s].qwSeed);
  EXPECT_EQ(seeds.size(), 3u);
  EXPECT_EQ(c.mNumbers.at("Bad block handling type"), 1u);
  EXPECT_EQ(c.mNumbers.at("Name"), 0x20u);
  // Name is a text that parses as a number, so it stands in both maps; abc stands only in mTexts.
  EXPECT_EQ(c.mTexts.at("Name"), "0x20");
  EXPECT_EQ(c.mTexts.at("Word"), "abc");
  EXPECT_EQ(c.mNumbers.count("Word"), 0u);
}

TEST(JobWorld, TheHostHoldsTheJobsRangesAnswerSocketsAndImage) {
  const JobSpec spec = JobFileParser::ParseText(kJob, "w.json");
  std::vector<uint8_t> image;
  std::vector<uint8_t> otp;
  std::string error;
  // The world takes the image ready loaded, so Load has to run first; it turns the job's pattern
  // into bytes.
  ASSERT_TRUE(simjob::JobImage::Load(spec, image, otp, error));
  JobWorld world(spec, image, otp);
  sim::SimHost& host = world.Host();

  struct Row {
    uint32_t kind;
    uint32_t unit;
    bool selected;
  };
  const Row rows[] = {
      {RANGE_ERASE, 1, false},     {RANGE_ERASE, 2, true},      {RANGE_ERASE, 4, true},
      {RANGE_ERASE, 5, false},     {RANGE_PROGRAM, 0, false},   {RANGE_PROGRAM, 1, true},
      {RANGE_PROGRAM, 2, false},   {RANGE_PROGRAM, 4096, false}, {RANGE_PROGRAM, 4097, true},
      {RANGE_PROTECT, 4100, true}, {RANGE_PROTECT, 4101, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(host.RangeUnitSelected(r.kind, r.unit), r.selected) << r.kind << "/" << r.unit;
    // No commit is called here: the ranges of the job are committed from the start.
    EXPECT_EQ(host.Ranges().Committed(r.kind, r.unit), r.selected) << r.kind << "/" << r.unit;
  }
  EXPECT_EQ(host.FailureReport(AlgorithmTypes::PROGRAM, 0x8, 0, 0), 0);  // "stop", on index 3: host socket 1
  EXPECT_STREQ(host.JobInfoStringGet(JOB_INFO_IMAGE_SIZE), std::to_string(3 * simjob::JobImage::kBlockBytes).c_str());

  void* base = nullptr;
  EXPECT_EQ(host.WorkSpaceGet(&base), 84480u);
  EXPECT_NE(base, nullptr);

  ASSERT_NE(world.DeviceGet(1), nullptr);
  EXPECT_EQ(world.DeviceGet(1)->ConfigGet().sName, "socket 1");
  EXPECT_TRUE(world.DeviceGet(1)->FactoryBadGet(7));
  EXPECT_FALSE(world.DeviceGet(3)->FactoryBadGet(7));
  EXPECT_EQ(world.DeviceGet(2), nullptr);
  // DeviceGet takes host socket numbers, so 0 and 5 are out of range and give null like the
  // unpopulated 2.
  EXPECT_EQ(world.DeviceGet(0), nullptr);
  EXPECT_EQ(world.DeviceGet(5), nullptr);
  EXPECT_TRUE(world.DeviceGet(4)->OtpLockedGet());
  EXPECT_EQ(host.SocketStateGet(2), SKT_DISABLED);
  EXPECT_EQ(host.SocketStateGet(1), SKT_DISABLED);  // reported failed above
  EXPECT_EQ(host.SocketStateGet(3), SKT_ACTIVE);
  EXPECT_EQ(world.World().Fpga().BuildGet().wVersion, 0xF116);
}

}  // namespace

TEST(JobWorld, WithoutAWorkSpaceTheHostLendsNone) {
  const JobSpec spec =
      JobFileParser::ParseText(R"({"image": {"pattern": {"blocks": 1}}, "operations": ["id check"]})", "n.json");
  JobWorld world(spec, std::vector<uint8_t>(2112, 0), {});
  // Points somewhere first, so that the null below is seen to come from WorkSpaceGet.
  void* base = &world;
  EXPECT_EQ(world.Host().WorkSpaceGet(&base), 0u);
  EXPECT_EQ(base, nullptr);
}
