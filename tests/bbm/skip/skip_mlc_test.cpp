// The MLC skip schemes: the skip scheme's translation and counts in each of
// the five classes, the fixed pages of logical block 0 left without data,
// and the erased pages "Skip bad blocks MLC3" leaves out while the host
// programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/skip/BBMgr_Skip_MLC.h"
#include "bbm/skip/BBMgr_Skip_MLC2.h"
#include "bbm/skip/BBMgr_Skip_MLC3.h"
#include "bbm/skip/BBMgr_Skip_MLC4.h"
#include "bbm/skip/BBMgr_Skip_MLC5.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

constexpr uint32_t kOpProgram = 3;
constexpr uint32_t kOpVerify = 10;
constexpr uint32_t kOpVerifyRead = 13;
constexpr uint32_t kOpRead = 0;

const SchemeEntry kSchemeEntrys[] = {
    {0x62, "Skip Bad Blocks for MLC", "BBMgr_Skip_MLC"}, {0x8A, "Skip bad blocks MLC2", "BBMgr_Skip_MLC2"},
    {0x8B, "Skip bad blocks MLC3", "BBMgr_Skip_MLC3"},   {0xB0, "Skip bad blocks MLC4", "BBMgr_Skip_MLC4"},
    {0xBA, "Skip bad blocks MLC5", "BBMgr_Skip_MLC5"},
};

using Mlc = SchemeEach;

TEST_P(Mlc, RegistersUnderItsNameAndReleasesWithItsOwnLine) {
  RegistrationCheck();
}

TEST_P(Mlc, CountsKeepRoomForTheMaximumOfBadBlocks) {
  struct Row {
    uint32_t max, img, expect;
  } rows[] = {{40, 4096, 4056}, {40, 1000, 1000}, {0, 4096, 4096}};
  for (const Row& r : rows) {
    BadBlockMgr* s = Build(GetParam().id, SchemeParams(&Host(), kDevBlocks, r.max, r.img));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->NumBlocksProgGet(), r.expect) << r.max << " " << r.img;
    EXPECT_EQ(s->NumBlocksReadGet(), r.expect);
  }
}

TEST_P(Mlc, EachSocketStepsOverItsOwnBadBlocks) {
  BadBlockMgr* s = Build(GetParam().id);
  ASSERT_NE(s, nullptr);
  // Index 0: bad at the start; 1: in the middle, consecutive; 2: the last
  // forty blocks; 3: none.
  ASSERT_EQ(PowerUp(*s, {{1, 2}, {3, 4, 10, 11, 12}, Blocks(4056, 40), {}}), 0);
  struct Row {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {{0, {0, 0, 0, 0}},   {1, {3, 1, 1, 1}},   {3, {5, 5, 3, 3}},
              {5, {7, 7, 5, 5}},   {8, {10, 13, 8, 8}}, {10, {12, 15, 10, 10}},
              {4055, {4057, 4060, 4055, 4055}}};
  for (const Row& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << "logical " << r.logical;
}

TEST_P(Mlc, AWalkPastTheDeviceRaises40EvenOnAnInactiveSocket) {
  BadBlockMgr* s = Build(GetParam().id);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {4095}}), 0);
  ActiveMaskSet(0x7);
  uint32_t phys[4] = {4095, 4095, 4095, 4095};
  EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(4095, phys); }), 40u);
  EXPECT_FALSE(Host().LastError()->HasText());
}

TEST_P(Mlc, TheFrameworksChecksJudgeTheDevices) {
  BadBlockMgr* s = Build(GetParam().id);
  ASSERT_NE(s, nullptr);
  Host().FailureAnswerSet(0);
  Host().RecordsClear();
  EXPECT_EQ(PowerUp(*s, {{}, {0}, {}, {}}), 1);
  EXPECT_TRUE(EventLogHas("Block 0 is bad on Skt3"));
  EXPECT_EQ(Host().FailuresGet().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(SchemeEntrys, Mlc, testing::ValuesIn(kSchemeEntrys),
                         SchemeEach::ParamName);

// The start-block form of every class.
TEST_F(SchemeJob, TheMlcSkipFromAStartBlockMapsBlocksBelowItOneToOne) {
  for (const SchemeEntry& m : kSchemeEntrys) {
    SCOPED_TRACE(m.name);
    BadBlockMgr* s = Build(m.id);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(Host().Run([&] { Report(*s, {{50, 150}, {}, {}, {}}); }));
    struct Row {
      uint32_t logical, start, expect;
    } rows[] = {{60, 100, 60}, {150, 100, 151}, {60, 0, 61}};
    for (const Row& r : rows) {
      uint32_t phys[4] = {r.logical, r.logical, r.logical, r.logical};
      switch (m.id) {
        case 0x62: static_cast<BBMgr_Skip_MLC*>(s)->BlockNumTranslate(r.logical, phys, r.start); break;
        case 0x8A: static_cast<BBMgr_Skip_MLC2*>(s)->BlockNumTranslate(r.logical, phys, r.start); break;
        case 0x8B: static_cast<BBMgr_Skip_MLC3*>(s)->BlockNumTranslate(r.logical, phys, r.start); break;
        case 0xB0: static_cast<BBMgr_Skip_MLC4*>(s)->BlockNumTranslate(r.logical, phys, r.start); break;
        default: static_cast<BBMgr_Skip_MLC5*>(s)->BlockNumTranslate(r.logical, phys, r.start); break;
      }
      EXPECT_EQ(phys[0], r.expect) << r.logical << " from " << r.start;
      EXPECT_EQ(phys[1], r.logical);
    }
  }
}

// ---- Pages left without data ----

class MlcPages : public SchemeJob {
 protected:
  BadBlockMgr* Make(uint32_t id, uint32_t pagesPerBlk) {
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.pages_per_blk = pagesPerBlk;
    return Build(id, p);
  }
  // Whether the page gets data; every socket the same and in image mode.
  bool Programs(BadBlockMgr& s, uint32_t block, uint32_t page, ImageWindow& w) {
    PageAnswer a = PageGet(s, block, page, w.Info());
    EXPECT_TRUE(a.ran);
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
    for (uint8_t* p : a.data) EXPECT_EQ(p, a.data[0]);
    if (a.data[0]) {
      EXPECT_EQ(a.data[0], w.Page(block, page));
    }
    return a.data[0] != nullptr;
  }
};

TEST_F(MlcPages, FixedPagesOfLogicalBlock0AreLeftWithoutData) {
  const std::vector<uint32_t> mlc = {2, 3, 4, 5, 126, 127};
  const std::vector<uint32_t> mlc2 = {4, 5, 6, 7, 8, 9, 126, 127};
  struct Row {
    uint32_t id;
    std::vector<uint32_t> dropped;  // pages of block 0 on a 128-page device
  } rows[] = {{0x62, mlc}, {0x8A, mlc2}, {0xB0, mlc2}, {0xBA, mlc2}, {0x8B, {}}};
  Host().CurrentOperationSet(kOpProgram);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    BadBlockMgr* s = Make(r.id, 128);
    ASSERT_NE(s, nullptr);
    ImageWindow w(0, 2, 0x5A, 128);
    for (uint32_t page = 0; page < 128; ++page) {
      const bool dropped = std::find(r.dropped.begin(), r.dropped.end(), page) != r.dropped.end();
      EXPECT_EQ(Programs(*s, 0, page, w), !dropped) << "block 0 page " << page;
      EXPECT_TRUE(Programs(*s, 1, page, w)) << "block 1 page " << page;
      // Reads are never shortened.
      EXPECT_EQ(PageRead(*s, 0, page, w.Info()), w.Page(0, page));
    }
  }
  // On a 64-page device the lists end at page 9.
  BadBlockMgr* s = Make(0x62, 64);
  ASSERT_NE(s, nullptr);
  ImageWindow w(0, 1);
  EXPECT_FALSE(Programs(*s, 0, 5, w));
  EXPECT_TRUE(Programs(*s, 0, 63, w));
}

TEST_F(MlcPages, Mlc3LeavesOutErasedPagesOnlyWhileTheHostPrograms) {
  struct Row {
    const char* what;
    uint32_t op;
    int changed;  // byte of the page set to 0xFE, -1 = none
    bool programs;
  } rows[] = {
      {"erased, program", kOpProgram, -1, false},
      {"first main byte", kOpProgram, 0, true},
      {"last main byte", kOpProgram, 2047, true},
      {"first spare byte", kOpProgram, 2048, true},
      {"last spare byte", kOpProgram, 2111, true},
      {"erased, verify", kOpVerify, -1, true},
      {"erased, verify-read", kOpVerifyRead, -1, true},
      {"erased, read", kOpRead, -1, true},
  };
  BadBlockMgr* s = Make(0x8B, 64);
  ASSERT_NE(s, nullptr);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ImageWindow w(6, 2, 0xFF);
    if (r.changed >= 0) w.Page(7, 3)[r.changed] = 0xFE;
    Host().CurrentOperationSet(r.op);
    ose::DebugClear();
    EXPECT_EQ(Programs(*s, 7, 3, w), r.programs);
    EXPECT_EQ(ose::DebugText(), r.programs ? "" : "Page Skip on Blk = 7, Page = 3\n");
    EXPECT_EQ(PageRead(*s, 7, 3, w.Info()), w.Page(7, 3));
  }
}

TEST_F(MlcPages, PageRangeErrorsComeFromTheFramework) {
  for (const SchemeEntry& m : kSchemeEntrys) {
    SCOPED_TRACE(m.name);
    BadBlockMgr* s = Make(m.id, 64);
    ASSERT_NE(s, nullptr);
    ImageWindow w(1, 1);
    EXPECT_FALSE(PageGet(*s, 0, 2, w.Info()).ran);
    EXPECT_EQ(Host().LastError()->Code(), 40u);
    EXPECT_FALSE(PageGet(*s, 4056, 0, w.Info()).ran) << "past the block count";
  }
}

}  // namespace
