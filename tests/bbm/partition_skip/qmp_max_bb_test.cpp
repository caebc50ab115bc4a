// "QMP v2.1 with Max Bad Blocks" (0x13C): the version 2.1 layout with a
// per-partition maximum of bad blocks: the "Skt" report, inactive sockets
// left unmapped, maps against the layout's rule, the refusal of a missing
// Attribute, and a whole job.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/partition_skip/BBMgr_QualcommMPF_21_MaxBB.h"
#include "tests/bbm/partition_skip/QmpV21Fixture.h"

namespace {

using qmpv21test::kUnused;
using qmpv21test::Part;

constexpr uint32_t kId = 0x13C;

std::string SktLine(uint32_t partition, uint32_t skt) {
  return "Not enough blocks in partition " + std::to_string(partition) + " on Skt" + std::to_string(skt) + " \n";
}

class QmpMaxBb : public qmpv21test::QmpV21Fixture {
 protected:
  BadBlockMgr* Make(const std::vector<Part>& parts, const std::vector<uint32_t>& attrs) {
    for (size_t i = 0; i < attrs.size(); ++i)
      Host().ParamSet("QMP Partition " + std::to_string(i) + " Attribute", attrs[i]);
    return QmpV21Fixture::Make(parts, 0, kId);
  }
  // The "Skt" lines posted, in order, and the sockets reported.
  void ReportsCheck(const std::vector<std::string>& lines, uint8_t mask, size_t failuresBefore) {
    std::vector<std::string> got;
    for (const std::string& l : Host().EventLog())
      if (l.find(" on Skt") != std::string::npos) got.push_back(l);
    EXPECT_EQ(got, lines);
    uint8_t m = 0;
    const auto f = Host().FailuresGet();
    for (size_t k = failuresBefore; k < f.size(); ++k) m |= f[k].ucMask;
    EXPECT_EQ(m, mask);
  }
};

TEST_F(QmpMaxBb, RegistersAndReturnsItsHostMemory) {
  BadBlockMgr* s = Make({{0, 9, 8}}, {2});
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = QMP v2.1 with Max Bad Blocks"));
  EXPECT_EQ(Released(s),
            "BBMgr_QualcommMPF_21_MaxBB: dtor\nBBMgr_QualcommMPF_21: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: "
            "dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), 0u);
}

// One row a test: a reported socket stays failed for the rest of the job.
struct ReportRow {
  const char* what;
  std::vector<Part> parts;
  std::vector<uint32_t> attrs;
  std::vector<std::string> lines;
  uint8_t mask;
};

class QmpMaxBbReports : public QmpMaxBb, public testing::WithParamInterface<ReportRow> {};

TEST_P(QmpMaxBbReports, ASocketOverTheMaximumOrShortOfBlocksIsReported) {
  const ReportRow& r = GetParam();
  const std::vector<std::vector<uint32_t>> bad = {{3}, {}, {12, 13}, {2, 3, 4}};
  BadBlockMgr* s = Make(r.parts, r.attrs);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, bad), 0);
  ReportsCheck(r.lines, r.mask, 0);
  MapsCheck(*s, r.parts, 0, bad, 30);
}

const ReportRow kReportRows[] = {
    {"maxima not reached", {{0, 9, 5}, {10, 19, 5}}, {3, 2}, {}, 0},
    {"a maximum of 0", {{0, 9, 5}, {10, 19, 5}}, {0, 5}, {SktLine(0, 4), SktLine(0, 1)}, (1u << 0) | (1u << 3)},
    {"over the maximum, within the tail", {{0, 9, 5}, {10, 19, 5}}, {2, 1}, {SktLine(1, 2), SktLine(0, 1)},
     (1u << 2) | (1u << 3)},
    {"short of blocks whatever the maximum", {{0, 9, 8}, {10, 19, 8}}, {0xFFFFFFFFu, 0xFFFFFFFFu}, {SktLine(0, 1)},
     1u << 3},
    {"a partition not in use", {{kUnused, 9, 5}, {10, 19, 5}}, {0, 5}, {}, 0},
};
INSTANTIATE_TEST_SUITE_P(Rows, QmpMaxBbReports, testing::ValuesIn(kReportRows));

TEST_F(QmpMaxBb, AnInactiveSocketIsNeitherMappedNorReported) {
  const std::vector<Part> parts = {{0, 9, 5}, {10, 19, 5}};
  BadBlockMgr* s = Make(parts, {0, 0});
  ASSERT_NE(s, nullptr) << LastText();
  const std::vector<std::vector<uint32_t>> first = {{}, {}, {1}, {}};
  ASSERT_EQ(PowerUp(*s, first), 0);
  Host().RecordsClear();
  // Socket index 2 switched off: a new list leaves its map as it was.
  ActiveMaskSet(0xF & ~(1u << 2));
  const std::vector<std::vector<uint32_t>> second = {{5}, {}, {3, 11}, {}};
  const size_t before = Host().FailuresGet().size();
  ASSERT_EQ(PowerUp(*s, second), 0);
  ReportsCheck({SktLine(0, 4)}, 1u << 0, before);
  for (uint32_t l = 0; l < 20; ++l) {
    SCOPED_TRACE(l);
    const std::vector<uint32_t> phys = Translate(*s, l);
    EXPECT_EQ(phys[0], qmpv21test::ReferenceMap(parts, 0, second[0])[l]);
    EXPECT_EQ(phys[2], qmpv21test::ReferenceMap(parts, 0, first[2])[l]) << "the inactive socket's map";
  }
}

TEST_F(QmpMaxBb, EachPartitionNeedsItsAttribute) {
  PartitionsSet({{0, 9, 8}, {10, 19, 8}}, 0);
  Host().ParamSet("QMP Partition 0 Attribute", 1);
  Host().ParamRemove("QMP Partition 1 Attribute");
  InitializeRefused(kId, SchemeParams(&Host()), 553, "Missing parameter: QMP Partition 1 Attribute");
}

TEST(QmpMaxBbWholeJob, ProgramsEachPartitionsDataAroundABadBlock) {
  rangetest::TwoPartitionsAroundABadBlockRun(qmpv21test::TwoPartitionsJob(kId)
                                                 .Param("QMP Partition 0 Attribute", 1)
                                                 .Param("QMP Partition 1 Attribute", 1));
}

}  // namespace
