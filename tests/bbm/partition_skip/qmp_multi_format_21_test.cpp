// "Qualcomm Multi PartFormat 2.1" (0x132): the version 2.1 layout with its
// settings echoed, bit 31 of a Length left out and the data offset counted
// one block less; maps against the layout's rule, the refusals, a whole job.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/partition_skip/BBMgr_QualcommMultiFormat_21.h"
#include "tests/bbm/partition_skip/QmpV21Fixture.h"

namespace {

using qmpv21test::kBlockWords;
using qmpv21test::Part;
using rangetest::Blocks;
using rangetest::Cat;

constexpr uint32_t kId = 0x132;

class QmpMultiFormat : public qmpv21test::QmpV21Fixture {};

TEST_F(QmpMultiFormat, RegistersAndEchoesItsSettings) {
  PartitionsSet({{0, 9, 8}, {10, 19, 4}}, kBlockWords);
  Host().ParamSet("QMP Partition 1 Length", 0x80000004u);
  ProgramRangeFull();
  BadBlockMgr *s = Build(kId, SchemeParams(&Host()));
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = Qualcomm Multi PartFormat 2.1"));
  EXPECT_TRUE(EventLogHas("m_num_partitions = 2\n"));
  EXPECT_TRUE(EventLogHas("m_data_offset = " + std::to_string(kBlockWords) + "\n"));
  EXPECT_TRUE(EventLogHas("QMP Partition 0 Length = 0x8\n"));
  EXPECT_TRUE(EventLogHas("QMP Partition 1 Length = 0x4\n"));
  // The flag does not lengthen the partition: 4 blocks of data, 14..19 out.
  RemovedCheck(Cat(Blocks(8, 9), Blocks(14, 4095)));
  EXPECT_EQ(Released(s),
            "BBMgr_QualcommMultiFormat_21: dtor\nBBMgr_QualcommMPF_21: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: "
            "dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), 0u);
}

TEST_F(QmpMultiFormat, TheOffsetCountsOneBlockLess) {
  struct Row {
    const char *what;
    uint32_t offsetBlocks;  // as given
    std::vector<Part> parts;
    std::vector<uint32_t> removed;
    std::vector<std::vector<uint32_t>> bad;
  } rows[] = {
      {"one block places the data as no offset",
       1,
       {{0, 9, 8}, {10, 19, 8}},
       Cat(Blocks(8, 9), Blocks(18, 4095)),
       {{3}, {}, {2, 3, 4}, {19}}},
      {"three blocks: two leave the range, windows two above each Start",
       3,
       {{10, 19, 5}, {20, 29, 5}},
       Cat(Blocks(0, 1), Cat(Blocks(0, 11), Cat(Blocks(17, 21), Blocks(27, 4095)))),
       {{}, {11}, {9, 10}, {22, 23}}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    BadBlockMgr *s = Make(r.parts, r.offsetBlocks * kBlockWords, kId);
    ASSERT_NE(s, nullptr) << LastText();
    RemovedCheck(r.removed);
    ASSERT_EQ(PowerUp(*s, r.bad), 0);
    MapsCheck(*s, r.parts, r.offsetBlocks - 1, r.bad, 40);
    Released(s);
  }
}

TEST_F(QmpMultiFormat, AnOffsetBelowOneBlockIsRefused) {
  // Counted one block less it would place the data below block 0.
  PartitionsSet({{0, 9, 8}}, 0);
  InitializeRefused(kId, SchemeParams(&Host()), 553, "QMP Data Offset must be at least one block.");
  PartitionsSet({{0, 9, 8}}, kBlockWords / 2);
  InitializeRefused(kId, SchemeParams(&Host()), 553, "This algorithm only supports data beginning at a block offset.");
  PartitionsSet({}, kBlockWords);
  InitializeRefused(kId, SchemeParams(&Host()), 553, "Image Error: Number of Partitions set to 0.");
  EXPECT_TRUE(EventLogHas("m_num_partitions = 0\n")) << "echoed before the count is judged";
}

TEST(QmpMultiFormatWholeJob, ProgramsEachPartitionsDataAroundABadBlock) {
  // An offset of one block is no offset here.
  rangetest::TwoPartitionsAroundABadBlockRun(
      qmpv21test::TwoPartitionsJob(kId, kBlockWords).Param("QMP Partition 0 Length", 0x80000002u));
}

}  // namespace
