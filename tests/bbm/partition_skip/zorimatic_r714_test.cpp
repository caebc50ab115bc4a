// "Zorimatic R714 0.4" (0xB6): the version 2.1 layout with partition 0
// mapped one to one (a block bad on a socket left out there), the block-7
// report, the reports' stop answer, the 16-bit mark position, the maps of
// the later partitions against the layout's rule, and a whole job.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bbm/partition_skip/BBMgr_Zorimatic_R714_04.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/NumberedImage.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/partition_skip/QmpV21Fixture.h"

namespace {

using qmpv21test::kBlockWords;
using qmpv21test::kUnused;
using qmpv21test::Part;

constexpr uint32_t kId = 0xB6;
constexpr uint32_t kNone = 0xFFFFFFFFu;

// One socket's map by the scheme's rule: partition 0's logical Start..End-1
// one to one behind the offset (a bad block keeps its own number, its data
// left out); the later used partitions from Start - offset up, passing every
// listed block the cursor meets while fewer than all listed blocks (those
// below Start counted first) have been passed.
std::vector<uint32_t> ZoriMap(const std::vector<Part>& parts, uint32_t d, const std::vector<uint32_t>& bad) {
  std::vector<uint32_t> map(kDevBlocks, kNone);
  auto listed = [&](uint32_t b) { return std::find(bad.begin(), bad.end(), b) != bad.end(); };
  if (!parts.empty() && parts[0].start != kUnused)
    for (uint32_t l = parts[0].start; l < parts[0].end; ++l) map[l] = l - d;
  for (size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].start == kUnused) continue;
    size_t passed = std::count_if(bad.begin(), bad.end(), [&](uint32_t b) { return b < parts[i].start; });
    uint32_t p = parts[i].start - d;
    for (uint32_t l = parts[i].start; l <= parts[i].end; ++l) {
      while (passed < bad.size() && listed(p)) {
        ++p;
        ++passed;
      }
      map[l] = p++;
    }
  }
  return map;
}

class Zorimatic : public qmpv21test::QmpV21Fixture {
 protected:
  BadBlockMgr* Make(const std::vector<Part>& parts, uint32_t offsetBlocks = 0) {
    return QmpV21Fixture::Make(parts, offsetBlocks * kBlockWords, kId);
  }
  void ZoriMapsCheck(BadBlockMgr& s, const std::vector<Part>& parts, uint32_t d,
                     const std::vector<std::vector<uint32_t>>& bad, uint32_t upTo) {
    for (int k = 0; k < 4; ++k) {
      const std::vector<uint32_t> want = ZoriMap(parts, d, bad[k]);
      for (uint32_t l = 0; l < upTo; ++l)
        ASSERT_EQ(Translate(s, l)[k], want[l]) << "socket " << k << " logical " << l;
    }
  }
  std::vector<std::string> LinesWith(const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& l : Host().EventLog())
      if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
  }
};

TEST_F(Zorimatic, RegistersAndReturnsItsHostMemory) {
  BadBlockMgr* s = Make({{0, 9, 8}, {10, 19, 8}});
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = Zorimatic R714 0.4"));
  EXPECT_EQ(Released(s),
            "BBMgr_Zorimatic_R714_04: dtor\nBBMgr_QualcommMPF_21: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: "
            "dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), 0u);
}

TEST_F(Zorimatic, PartitionZeroIsMappedOneToOneAndItsBadBlocksGetNoData) {
  // Partition 0 = 0..8, block 3 bad on socket index 1.
  const std::vector<Part> parts = {{0, 8, 8}, {9, 19, 8}};
  BadBlockMgr* s = Make(parts);
  ASSERT_NE(s, nullptr) << LastText();
  const std::vector<std::vector<uint32_t>> bad = {{}, {3}, {}, {12}};
  ASSERT_EQ(PowerUp(*s, bad), 0);
  ZoriMapsCheck(*s, parts, 0, bad, 30);
  EXPECT_EQ(Translate(*s, 3), (std::vector<uint32_t>{3, 3, 3, 3})) << "the bad block keeps its own number";
  EXPECT_EQ(Translate(*s, 8), std::vector<uint32_t>(4, kNone)) << "End is not mapped";
  ImageWindow w(0, 20);
  for (uint32_t block : {2u, 3u, 4u, 12u}) {
    SCOPED_TRACE(block);
    PageAnswer a = PageGet(*s, block, 5, w.Info());
    ASSERT_TRUE(a.ran) << LastText();
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(a.data[k], block == 3 && k == 1 ? nullptr : w.Page(block, 5)) << "socket " << k;
    EXPECT_EQ(a.mode, block == 3 ? BadBlockMgr::DATA_MODE_SCHEME : BadBlockMgr::DATA_MODE_IMAGE);
  }
}

TEST_F(Zorimatic, LaterPartitionsPassEveryListedBlockTheCursorMeets) {
  struct Row {
    const char* what;
    std::vector<Part> parts;
    uint32_t offsetBlocks;
    std::vector<std::vector<uint32_t>> bad;
  } rows[] = {
      {"no offset", {{0, 4, 4}, {10, 19, 6}, {20, 29, 6}}, 0, {{11}, {10, 11, 12}, {19}, {2, 25}}},
      {"an offset of two: bad blocks below Start are passed too",
       {{2, 6, 3}, {12, 21, 6}, {22, 31, 6}},
       2,
       {{10}, {9, 11}, {3, 20}, {21, 22}}},
      {"a partition not in use", {{0, 4, 4}, {kUnused, 19, 6}, {20, 29, 6}}, 0, {{21}, {}, {}, {}}},
      {"partition 0 not in use", {{kUnused, 4, 4}, {10, 19, 6}}, 0, {{3}, {}, {}, {}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    BadBlockMgr* s = Make(r.parts, r.offsetBlocks);
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, r.bad), 0);
    ZoriMapsCheck(*s, r.parts, r.offsetBlocks, r.bad, 40);
    Released(s);
  }
}

TEST_F(Zorimatic, ABadBlock7IsReportedOncePerLaterPartition) {
  BadBlockMgr* s = Make({{0, 9, 8}, {10, 19, 8}, {20, 29, 8}});
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{7}, {}, {}, {}}), 0);
  EXPECT_EQ(LinesWith("Block#7"), (std::vector<std::string>{"Block#7 is bad on DUT4 \n", "Block#7 is bad on DUT4 \n"}));
  const auto f = Host().FailuresGet();
  ASSERT_EQ(f.size(), 2u);
  for (const auto& r : f) EXPECT_EQ(r.ucMask, 1u);
}

TEST_F(Zorimatic, TheReportsHonourTheHostsStopAnswer) {
  struct Row {
    const char* what;
    std::vector<std::vector<uint32_t>> bad;
    std::string line;
  } rows[] = {
      {"block 7", {{}, {}, {7}, {}}, "Block#7 is bad on DUT2 \n"},
      {"a short partition", {{}, {}, {}, {10, 11, 12}}, "Not enough blocks in partition 1 on DUT1 \n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Host().FailureAnswerSet(0);
    BadBlockMgr* s = Make({{0, 9, 8}, {10, 19, 8}});
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_NE(PowerUp(*s, r.bad), 0) << "stopped";
    EXPECT_TRUE(EventLogHas(r.line));
    ZoriMapsCheck(*s, {{0, 9, 8}, {10, 19, 8}}, 0, r.bad, 30);
    Released(s);
    Host().RecordsClear();
  }
}

TEST_F(Zorimatic, ASixteenBitDeviceMarksThePositionItself) {
  Host().ParamSet("BB Mark position", 6);
  PartitionsSet({{0, 9, 8}}, 0);
  ProgramRangeFull();
  BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
  p.dev_word_bits = 16;
  p.page_size = 1024;
  BadBlockMgr* s = Build(kId, p);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(Marks(*s), rangetest::Codes({{0, 1}, {6, 1}}));
  Released(s);
  // 63 would overwrite the end code.
  Host().ParamSet("BB Mark position", 63);
  InitializeRefused(kId, p, 553, "Invalid setting for \"BB Mark position\"");
}

TEST_F(Zorimatic, ANegativeStartOfPartitionZeroIsRefusedByTheMapping) {
  BadBlockMgr* s = Make({{0x80000000u, 9, 8}, {10, 19, 8}});
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(RunCode([&] {
              Report(*s, {{}, {}, {}, {}});
              s->BadBlocksReadNotify();
            }),
            32u);
  EXPECT_EQ(LastText(), "assert failed: logBlock>=0");
}

TEST(ZorimaticWholeJob, ABadBlockOfPartitionZeroIsLeftOutOnItsSocket) {
  // Partition 0 = 0..4 (logical 0..3 one to one), partition 1 = 5..9 with 3
  // data blocks; block 2 bad on socket index 1, block 6 on index 3.
  testjob::StdNandJob job(sim::SimWorldConfig()
                              .Param("Bad block handling type", kId)
                              .Param("QMP Max Partitions", 2)
                              .Param("QMP Data Offset", 0)
                              .Param("QMP Partition 0 Start", 0)
                              .Param("QMP Partition 0 End", 4)
                              .Param("QMP Partition 0 Length", 4)
                              .Param("QMP Partition 1 Start", 5)
                              .Param("QMP Partition 1 End", 9)
                              .Param("QMP Partition 1 Length", 3)
                              .FactoryBad(1, {2})
                              .FactoryBad(3, {6})
                              .Image(NumberedImage(8)));
  ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    for (uint32_t b = 0; b < 4; ++b) {
      if (s == 1 && b == 2) {
        EXPECT_EQ(job.Dev(s).ProgramCountGet(2, 0), 0u) << "the bad block is not written";
        continue;
      }
      EXPECT_EQ(job.Dev(s).PageGet(b, 3)[0], b + 1) << "image block " << b;
    }
    const std::vector<uint32_t> data = s == 3 ? std::vector<uint32_t>{5, 7, 8} : std::vector<uint32_t>{5, 6, 7};
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(job.Dev(s).PageGet(data[i], 3)[0], 6u + i) << "image block " << 5 + i;
  }
}

}  // namespace
