// "QMP v21 En with BB Limitation" (0x12A): the version 2.1 layout with up to
// 16 special areas, each with the most bad blocks a socket may hold in it:
// which areas are judged, the report, the maps left as the layout's rule
// gives them, the refusals and a whole job.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/partition_skip/BBMgr_QMP_v21_En_with_BB_Limitation.h"
#include "tests/bbm/partition_skip/QmpV21Fixture.h"

namespace {

using qmpv21test::kUnused;
using qmpv21test::Part;

constexpr uint32_t kId = 0x12A;

struct Area {
  uint32_t n;  // 1..16
  uint32_t start, end, max;
};

std::string AreaLine(uint32_t n, uint32_t dut) {
  return "Actual numbers of BB are over max number of BB allowed in the Special Area  " + std::to_string(n) + " on DUT" +
         std::to_string(dut) + " \n";
}

class QmpBbLimitation : public qmpv21test::QmpV21Fixture {
 protected:
  void AreasSet(const std::vector<Area>& areas) {
    for (uint32_t n = 1; n <= 16; ++n)
      for (const char* f : {" Start", " End", " Maximum Num of BB Allowed"})
        Host().ParamRemove("BBL Partition " + std::to_string(n) + f);
    for (const Area& a : areas) {
      const std::string p = "BBL Partition " + std::to_string(a.n);
      Host().ParamSet(p + " Start", a.start);
      Host().ParamSet(p + " End", a.end);
      Host().ParamSet(p + " Maximum Num of BB Allowed", a.max);
    }
  }
};

TEST_F(QmpBbLimitation, RegistersAndReturnsItsHostMemory) {
  AreasSet({});
  BadBlockMgr* s = Make({{0, 9, 8}}, 0, kId);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = QMP v21 En with BB Limitation"));
  EXPECT_EQ(Released(s),
            "BBMgr_QMP_v21_En_with_BB_Limitation: dtor\nBBMgr_QualcommMPF_21: dtor\nBBMgr_Qualcomm: "
            "dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), 0u);
}

TEST_F(QmpBbLimitation, AnAreaIsJudgedWithItsPartitionAndChangesNoMap) {
  const std::vector<std::vector<uint32_t>> bad = {{}, {5}, {50, 51}, {10, 20, 30}};
  struct Row {
    const char* what;
    std::vector<Part> parts;
    std::vector<Area> areas;
    uint8_t reported;  // socket mask
    std::vector<std::string> lines;
  } rows[] = {
      {"no area", {{0, 99, 90}, {100, 199, 90}}, {}, 0, {}},
      {"area 1 over its maximum on socket index 3", {{0, 99, 90}, {100, 199, 90}}, {{1, 0, 99, 2}}, 1u << 3,
       {AreaLine(1, 1)}},
      {"at its maximum", {{0, 99, 90}, {100, 199, 90}}, {{1, 0, 99, 3}}, 0, {}},
      {"area 2 over a range of another partition", {{0, 99, 90}, {100, 199, 90}}, {{2, 40, 60, 1}}, 1u << 2,
       {AreaLine(2, 2)}},
      {"area 5 beyond the partitions", {{0, 99, 90}, {100, 199, 90}, {200, 299, 90}}, {{5, 0, 99, 0}}, 0, {}},
      {"area 2 with partition 1 not in use", {{0, 99, 90}, {kUnused, 199, 90}}, {{2, 0, 99, 0}}, 0, {}},
      {"a maximum of 0, the area's edges", {{0, 99, 90}}, {{1, 5, 10, 0}}, (1u << 1) | (1u << 3),
       {AreaLine(1, 3), AreaLine(1, 1)}},
      {"an area not in use counts nothing", {{0, 99, 90}}, {{1, kUnused, kUnused, 0}}, 0, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    AreasSet(r.areas);
    ActiveMaskSet(0xF);
    BadBlockMgr* s = Make(r.parts, 0, kId);
    ASSERT_NE(s, nullptr) << LastText();
    const size_t before = Host().FailuresGet().size();
    ASSERT_EQ(PowerUp(*s, bad), 0);
    uint8_t mask = 0;
    const auto failures = Host().FailuresGet();
    for (size_t f = before; f < failures.size(); ++f) mask |= failures[f].ucMask;
    EXPECT_EQ(mask, r.reported);
    std::vector<std::string> lines;
    for (const std::string& l : Host().EventLog())
      if (l.find("Special Area") != std::string::npos) lines.push_back(l);
    EXPECT_EQ(lines, r.lines);
    MapsCheck(*s, r.parts, 0, bad, 300);
    Released(s);
    Host().RecordsClear();
  }
}

TEST_F(QmpBbLimitation, PartitionsBeyondTheSixteenthHaveNoArea) {
  // 18 partitions of 10 blocks; area 16 is exceeded, area 1 is not, and
  // partitions 16 and 17 reach no area (read past the tables, area 1's End
  // and Maximum would make one over blocks 9..200 that is exceeded).
  std::vector<Part> parts;
  for (uint32_t i = 0; i < 18; ++i) parts.push_back({i * 10, i * 10 + 9, 8});
  AreasSet({{1, 0, 9, 200}, {16, 150, 159, 0}});
  BadBlockMgr* s = Make(parts, 0, kId);
  ASSERT_NE(s, nullptr) << LastText();
  const std::vector<std::vector<uint32_t>> bad = {{155, 165, 175}, {}, {}, {}};
  ASSERT_EQ(PowerUp(*s, bad), 0);
  EXPECT_TRUE(EventLogHas(AreaLine(16, 4)));
  EXPECT_FALSE(EventLogHas(AreaLine(1, 4)));
  EXPECT_FALSE(EventLogHas(AreaLine(17, 4)));
  EXPECT_FALSE(EventLogHas(AreaLine(18, 4)));
  MapsCheck(*s, parts, 0, bad, 190);
}

TEST_F(QmpBbLimitation, AnAreaEndPastTheDeviceIsRefusedFirst) {
  const struct {
    uint32_t end;
    bool refused;
  } rows[] = {{kDevBlocks + 1, true}, {0xFFFFFFFEu, true}, {kDevBlocks, false}, {kUnused, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.end);
    AreasSet({{3, 0, r.end, 1}});
    if (r.refused) {
      // Before the partition count is read.
      PartitionsSet({{0, 9, 8}}, 0);
      Host().ParamRemove("QMP Max Partitions");
      InitializeRefused(kId, SchemeParams(&Host()), 553, "BBL Partition End Address exceeds device size.");
    } else {
      BadBlockMgr* s = Make({{0, 9, 8}}, 0, kId);
      EXPECT_NE(s, nullptr) << LastText();
      if (s) Released(s);
    }
  }
}

TEST(QmpBbLimitationWholeJob, ProgramsEachPartitionsDataAroundABadBlock) {
  // Areas within their maximum judge and change nothing.
  rangetest::TwoPartitionsAroundABadBlockRun(qmpv21test::TwoPartitionsJob(kId)
                                                 .Param("BBL Partition 1 Start", 0)
                                                 .Param("BBL Partition 1 End", 3)
                                                 .Param("BBL Partition 1 Maximum Num of BB Allowed", 1)
                                                 .Param("BBL Partition 2 Start", 4)
                                                 .Param("BBL Partition 2 End", 7)
                                                 .Param("BBL Partition 2 Maximum Num of BB Allowed", 1));
}

}  // namespace
