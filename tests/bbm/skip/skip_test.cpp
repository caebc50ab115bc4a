// The skip scheme and the schemes registered with its behaviour: block
// counts, translation per socket, the walk past the device, and the
// narrowed program range of "Block 0 Only".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/skip/BBMgr_Block0OnlyType.h"
#include "bbm/skip/BBMgr_Skip.h"
#include "bbm/skip/BBMgr_Skip_Monahans_ECC.h"
#include "tests/bbm/shared/SchemeFixture.h"

namespace {

// Every ID that builds the plain skip behaviour (0x6 is the base of the
// multi-partition schemes).
const uint32_t kSkipIds[] = {0x1, 0xB5, 0x116, 0x12B, 0x13B, 0xC0, 0xFB, 0x6};

class Skip : public SchemeFixture, public testing::WithParamInterface<uint32_t> {};

TEST_P(Skip, BlockCountsKeepRoomForTheMaximumOfBadBlocks) {
  struct Row {
    uint32_t dev, max, img, expect;
  } rows[] = {{4096, 40, 4096, 4056}, {4096, 40, 1000, 1000}, {4096, 0, 4096, 4096}, {30, 40, 30, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.dev << " - " << r.max << ", image " << r.img);
    BadBlockMgr* s = Build(GetParam(), SchemeParams(&Host(), r.dev, r.max, r.img));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->NumBlocksProgGet(), r.expect);
    EXPECT_EQ(s->NumBlocksReadGet(), r.expect);
  }
}

TEST_P(Skip, EachSocketStepsOverItsOwnBadBlocks) {
  BadBlockMgr* s = Build(GetParam());
  ASSERT_NE(s, nullptr);
  // Index 0: bad at the start of the range; 1: in the middle, consecutive
  // and apart; 2: the last forty blocks; 3: none.
  std::vector<uint32_t> tail;
  for (uint32_t b = 4056; b < 4096; ++b) tail.push_back(b);
  ASSERT_EQ(PowerUp(*s, {{1, 2}, {3, 4, 9, 10, 11, 12}, tail, {}}), 0);
  struct Row {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {
      {0, {0, 0, 0, 0}},      {1, {3, 1, 1, 1}},       {3, {5, 5, 3, 3}},
      {5, {7, 7, 5, 5}},      {6, {8, 8, 6, 6}},       {7, {9, 13, 7, 7}},
      {4055, {4057, 4061, 4055, 4055}},
  };
  for (const Row& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << "logical " << r.logical;
}

TEST_P(Skip, ATranslationPastTheDeviceRaises40OnEverySocket) {
  BadBlockMgr* s = Build(GetParam());
  ASSERT_NE(s, nullptr);
  // Forty bad blocks below the last logical block push it to the device's
  // last block; one more report (found beyond the list) does not move it.
  std::vector<uint32_t> spread;
  for (uint32_t b = 0; b < 40; ++b) spread.push_back(100 + 3 * b);
  ASSERT_EQ(PowerUp(*s, {{}, {}, spread, {}}), 0);
  EXPECT_EQ(Translate(*s, 4055)[2], 4095u);

  ActiveMaskSet(0x3);  // socket index 2 switched off: the skip scheme still refuses
  uint32_t phys[4] = {4056, 4056, 4056, 4056};
  EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(4056, phys); }), 40u);
  EXPECT_FALSE(Host().LastError()->HasText());
  EXPECT_EQ(phys[0], 4056u);
}

TEST_P(Skip, TheDevicesAreJudgedByTheFrameworksChecks) {
  BadBlockMgr* s = Build(GetParam());
  ASSERT_NE(s, nullptr);
  std::vector<uint32_t> many;
  for (uint32_t b = 0; b < 41; ++b) many.push_back(200 + b);
  Host().FailureAnswerSet(0);
  EXPECT_EQ(PowerUp(*s, {{}, many, {}, {}}), 1);
  EXPECT_NE(std::find(Host().EventLog().begin(), Host().EventLog().end(),
                      std::string("To many bad blocks on Skt3, need:42 blocks")),
            Host().EventLog().end());
  Host().RecordsClear();
  EXPECT_EQ(PowerUp(*s, {{0}, {}, {}, {}}), 1);
  EXPECT_EQ(Host().Calls(), std::vector<std::string>{"FailureReport(6,0x1,0x00000000,1)"});
}

TEST_P(Skip, PagesGetTheImagesBytesSpareAreaIncluded) {
  BadBlockMgr* s = Build(GetParam());
  ASSERT_NE(s, nullptr);
  std::vector<uint8_t> image(kPagesPerBlk * kPageBytes, 0x5A);
  ImagePageInfo w{};
  w.beg_data_p = image.data();
  w.end_data_p = image.data() + image.size() - 1;
  w.beg_offset = 7 * kPagesPerBlk * kPageBytes;
  uint8_t* data[4] = {};
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SCHEME;
  ASSERT_TRUE(Host().Run([&] { s->PageDataGet(7, 1, mode, data, w); }));
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_IMAGE);
  for (uint8_t* p : data) EXPECT_EQ(p, image.data() + kPageBytes);
  EXPECT_EQ(s->NumWordsProgPerPageGet(7, 1), kMainWords + kSpareWords);
}

INSTANTIATE_TEST_SUITE_P(SkipSchemes, Skip, testing::ValuesIn(kSkipIds),
                         [](const testing::TestParamInfo<uint32_t>& i) {
                           char name[16];
                           std::snprintf(name, sizeof name, "ID0x%X", i.param);
                           return std::string(name);
                         });

// The second form, from a start block, for the classes that have it.
TEST_F(BbmFixture, TheSkipFromAStartBlockMapsBlocksBelowItOneToOne) {
  const uint32_t ids[] = {0x1, 0xFB, 0xD1, 0xC0};
  for (uint32_t id : ids) {
    SCOPED_TRACE(id);
    BadBlockMgr* s = Build(id);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(Host().Run([&] { Report(*s, {{50, 150}, {}, {}, {}}); }));
    struct Row {
      uint32_t logical, start, expect;
    } rows[] = {{60, 100, 60}, {150, 100, 151}, {99, 100, 99}, {60, 0, 61}, {150, 0, 152}};
    for (const Row& r : rows) {
      uint32_t phys[4] = {r.logical, r.logical, r.logical, r.logical};
      if (id == 0xC0)
        static_cast<BBMgr_Skip_Monahans_ECC*>(s)->BlockNumTranslate(r.logical, phys, r.start);
      else
        static_cast<BBMgr_Skip*>(s)->BlockNumTranslate(r.logical, phys, r.start);
      EXPECT_EQ(phys[0], r.expect) << r.logical << " from " << r.start;
      EXPECT_EQ(phys[1], r.logical);
    }
  }
}

// ---- "Block 0 Only" ----

TEST_F(BbmFixture, Block0OnlyNarrowsTheProgramRangeToBlock0AndKeepsNoRoomForBadBlocks) {
  ose::DebugClear();
  BadBlockMgr* s = Build(0xD1, SchemeParams(&Host(), 8, 2, 8));
  ASSERT_NE(s, nullptr);
  const std::string debug = ose::DebugText();
  EXPECT_EQ(debug.find("BBMgr_Block0OnlyType: construct\n"), 0u) << debug;
  EXPECT_NE(debug.find("*******StdNand was built at "), std::string::npos);
  EXPECT_NE(debug.find("*******************\nBadBlockMgr: _BB_DEBUG defined"), std::string::npos)
      << "the build line comes before the base initialisation";
  EXPECT_EQ(Host().Calls(),
            (std::vector<std::string>{"RangeUnitSelect(1,0,1)", "RangeUnitSelect(1,1,0)", "RangeUnitSelect(1,2,0)",
                                      "RangeUnitSelect(1,3,0)", "RangeUnitSelect(1,4,0)", "RangeUnitSelect(1,5,0)",
                                      "RangeUnitSelect(1,6,0)", "RangeUnitCommit()"}));
  EXPECT_EQ(s->NumBlocksProgGet(), 8u);
  EXPECT_EQ(s->NumBlocksReadGet(), 8u);

  // The last block, left as the host set it, is translated like any other.
  ASSERT_TRUE(Host().Run([&] { Report(*s, {{3}}); }));
  uint32_t phys[4] = {7, 7, 7, 7};
  EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(7, phys); }), 40u);
  uint32_t first[4] = {0, 0, 0, 0};
  ASSERT_TRUE(Host().Run([&] { s->BlockNumTranslate(0, first); }));
  EXPECT_EQ(first[0], 0u);
}

}  // namespace
