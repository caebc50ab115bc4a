// "Skip with Partition V21 style" (0xD7): the partition-range skip with a
// special range mapped in pairs of good blocks, checked against a mapper
// written here from the pairing rule, the range's refusals, and a whole job.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bbm/partition_skip/BBMgr_SkipMPF_V21.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/NumberedImage.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/partition_skip/PartitionRangeFixture.h"
#include "tests/bbm/shared/SmpPartitions.h"

namespace {

constexpr uint32_t kId = 0xD7;
constexpr uint32_t P = kPagesPerBlk;

struct Range {
  int start, end;  // -1 = not given
};

// One partition of one socket: logical start..end onto the good blocks from
// start; inside the special range (when it lies in the partition) two
// logical blocks at a time onto the next two blocks, counted in pairs from
// where the cursor stands, that are both good.
void ReferenceFill(std::vector<uint32_t>& map, const std::vector<uint32_t>& bad, uint32_t start, uint32_t end,
                   uint32_t ss, uint32_t se) {
  auto isBad = [&](uint32_t b) { return std::find(bad.begin(), bad.end(), b) != bad.end(); };
  const bool special = start <= ss && se <= end;
  uint32_t p = start;
  for (uint32_t l = start; l <= end;) {
    if (special && ss <= l && l <= se) {
      while (isBad(p) || isBad(p + 1)) p += 2;
      map[l++] = p++;
      map[l++] = p++;
    } else {
      while (isBad(p)) ++p;
      map[l++] = p++;
    }
  }
}

class SkipPartitionV21 : public rangetest::PartitionRangeFixture {
 protected:
  BadBlockMgr* Make(const std::vector<smptest::SmpPartition>& blocks, Range r) {
    smptest::SmpPartitionsSet(Host(), smptest::SmpInPages(blocks, P));
    Host().ParamRemove("KWZ: Special Range Start Block");
    Host().ParamRemove("KWZ: Special Range End Block");
    if (r.start >= 0) Host().ParamSet("KWZ: Special Range Start Block", static_cast<uint32_t>(r.start));
    if (r.end >= 0) Host().ParamSet("KWZ: Special Range End Block", static_cast<uint32_t>(r.end));
    ProgramRangeFull();
    return Build(kId, SchemeParams(&Host()));
  }
};

TEST_F(SkipPartitionV21, RegistersAndReturnsItsHostMemory) {
  BadBlockMgr* s = Make({{0, 63, 64}}, {-1, -1});
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = Skip with Partition V21 style"));
  EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks);
  EXPECT_EQ(Marks(*s), rangetest::Codes({{0, 3}}));
  EXPECT_EQ(Released(s), "BBMgr_SkipMPF_V21: dtor\nBBMgr_SkipMPF: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), 0u);
  EXPECT_EQ(Host().MemBadFreeCount(), 0u);
}

TEST_F(SkipPartitionV21, TheSpecialRangeMustBeEvenInLength) {
  const struct {
    const char* what;
    Range r;
    bool accepted;
  } rows[] = {
      {"defaults 509..3708", {-1, -1}, true},
      {"10..12", {10, 12}, false},
      {"only the start given, odd against the default end", {10, -1}, false},
      {"only the end given", {-1, 510}, true},
      {"start above end, wrapped count even", {20, 9}, true},
      {"start above end, wrapped count odd", {20, 10}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.accepted) {
      BadBlockMgr* s = Make({{0, 63, 60}}, row.r);
      EXPECT_NE(s, nullptr) << LastText();
      if (s) Released(s);
    } else {
      smptest::SmpPartitionsSet(Host(), {{0, 64 * P - 1, 60 * P}});
      Host().ParamSet("KWZ: Special Range Start Block", static_cast<uint32_t>(row.r.start));
      Host().ParamSet("KWZ: Special Range End Block", static_cast<uint32_t>(row.r.end < 0 ? 3708 : row.r.end));
      InitializeRefused(kId, SchemeParams(&Host()), 553, "The special Range must have even number of blocks!");
    }
  }
  // A start of all ones with an end of all ones is one block: refused.
  Host().ParamSet("KWZ: Special Range Start Block", 0xFFFFFFFFu);
  Host().ParamSet("KWZ: Special Range End Block", 0xFFFFFFFFu);
  InitializeRefused(kId, SchemeParams(&Host()), 553, "The special Range must have even number of blocks!");
}

TEST_F(SkipPartitionV21, ThePairsSkipEveryPairWithABadBlock) {
  struct Row {
    const char* what;
    std::vector<smptest::SmpPartition> parts;  // blocks
    Range r;
    std::vector<std::vector<uint32_t>> bad;
  } rows[] = {
      {"10..13 in 0..63", {{0, 63, 50}}, {10, 13}, {{}, {11}, {10, 11, 15}, {9}}},
      {"the pair's first block bad", {{0, 63, 50}}, {10, 13}, {{10}, {12}, {13, 14}, {16, 17}}},
      {"the range at the partition's edges", {{20, 29, 6}}, {20, 29}, {{20}, {29}, {21, 24}, {}}},
      {"the range across a partition boundary changes nothing",
       {{0, 15, 10}, {16, 31, 10}},
       {14, 17},
       {{14}, {15, 16}, {}, {17}}},
      {"the range in no partition", {{0, 9, 5}}, {20, 23}, {{3}, {}, {}, {}}},
      {"a second partition holds the range", {{0, 9, 8}, {10, 41, 24}}, {12, 19}, {{2, 12}, {13, 14, 18}, {11}, {}}},
      {"start above end never applies", {{0, 63, 50}}, {20, 9}, {{12}, {}, {}, {}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    BadBlockMgr* s = Make(row.parts, row.r);
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, row.bad), 0);
    for (int k = 0; k < 4; ++k) {
      std::vector<uint32_t> want(kDevBlocks, 0xFFFFFFFFu);
      for (auto p : row.parts)
        ReferenceFill(want, row.bad[k], p.start, p.end, static_cast<uint32_t>(row.r.start),
                      static_cast<uint32_t>(row.r.end));
      for (uint32_t l = 0; l < 64; ++l) ASSERT_EQ(Translate(*s, l)[k], want[l]) << "socket " << k << " logical " << l;
    }
    Released(s);
  }
}

TEST_F(SkipPartitionV21, TheListedExamples) {
  // Range 10..13 in partition 0..63.
  BadBlockMgr* s = Make({{0, 63, 50}}, {10, 13});
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {11}, {10, 11, 15}, {9}}), 0);
  const struct {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {
      {9, {9, 9, 9, 10}},  {10, {10, 12, 12, 11}}, {11, {11, 13, 13, 12}}, {12, {12, 14, 16, 13}},
      {13, {13, 15, 17, 14}}, {14, {14, 16, 18, 15}},
  };
  for (const auto& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << "logical " << r.logical;
}

TEST(SkipPartitionV21WholeJob, ThePairsHoldTheirImageBlocks) {
  // One partition 0..9 with 8 data blocks, pairs over logical 2..5; block 3
  // bad on socket index 1 moves the pairs to 4/5 and 6/7 there.
  testjob::StdNandJob job(sim::SimWorldConfig()
                              .Param("Bad block handling type", kId)
                              .Param("SMP Partition Number", 1)
                              .Param("SMP Partition 1 Start", 0)
                              .Param("SMP Partition 1 End", 10 * P - 1)
                              .Param("SMP Partition 1 Length", 8 * P)
                              .Param("KWZ: Special Range Start Block", 2)
                              .Param("KWZ: Special Range End Block", 5)
                              .FactoryBad(1, {3})
                              .Image(NumberedImage(8)));
  ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const std::vector<uint32_t> where =
        s == 1 ? std::vector<uint32_t>{0, 1, 4, 5, 6, 7, 8, 9} : std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7};
    for (uint32_t b = 0; b < 8; ++b) EXPECT_EQ(job.Dev(s).PageGet(where[b], 3)[0], b + 1) << "image block " << b;
  }
  EXPECT_EQ(job.Dev(1).ProgramCountGet(2, 0), 0u) << "the good partner of a bad block stays empty";
}

}  // namespace
