// "Pemdar Multiple Partition style" (0x134): the program range narrowed to
// the partitions' data and the two table blocks, the preconditions of that
// step, the skip maps with no place outside the partitions, main and mirror
// on the two highest good blocks, the table pages read by a reader of the
// 540-byte chunk layout with the complemented Reed-Solomon code from its
// definition, and a whole job.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/RsReference.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qmptest::Partition;
using qmptest::Runs;
constexpr uint32_t kId = 0x134;
constexpr uint32_t kTop = kDevBlocks - 1;
constexpr uint32_t kNone = qmptest::kNone;

// A reader of the table page: chunk c (bytes 540c ..) maps blocks 2048c ..
// in its first 512 bytes, its code follows; the record and its code sit in
// chunk 0's bytes 522..539; everything else erased.
struct PemdarRead {
  std::set<uint32_t> bad;
  std::string pattern;
  int version = -1;
  bool coded = true;
  bool otherBytesErased = true;
};
PemdarRead Read(const Bytes& p, uint32_t chunks = 2) {
  PemdarRead t;
  std::set<uint32_t> named;
  for (uint32_t c = 0; c < chunks; ++c) {
    for (uint32_t i = 0; i < 522; ++i) named.insert(540 * c + i);
    for (uint32_t i = 0; i < 512; ++i)
      for (uint32_t k = 0; k < 4; ++k)
        if ((p[540 * c + i] >> (2 * k) & 3) == 0) t.bad.insert(2048 * c + 4 * i + k);
    const auto want = rsref::Rs10Complemented(&p[540 * c], 512);
    t.coded = t.coded && Bytes(p.begin() + 540 * c + 512, p.begin() + 540 * c + 522) == Bytes(want.begin(), want.end());
  }
  t.version = p[522];
  t.pattern = std::string(p.begin() + 523, p.begin() + 527);
  const auto rec = rsref::Rs10Complemented(&p[522], 8);
  t.coded = t.coded && Bytes(p.begin() + 530, p.begin() + 540) == Bytes(rec.begin(), rec.end()) && p[527] == 0xFF &&
            p[528] == 0xFF && p[529] == 0xFF;
  for (uint32_t i = 522; i < 540; ++i) named.insert(i);
  for (uint32_t i = 0; i < p.size(); ++i)
    if (!named.count(i) && p[i] != 0xFF) t.otherBytesErased = false;
  return t;
}

class Pemdar : public SchemeJob {
 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    Host().Ranges().SelectRange(1, 0, kDevBlocks, true);
    Host().Ranges().Commit();
    qmptest::PartitionsSet(Host(), {{0, 99, 90}, {100, kTop, 3900}});
  }
  std::vector<Bytes> Tables(BadBlockMgr& s, uint32_t block) {
    ImageWindow w(block, 1, 0x3C);
    PageAnswer a = PageGet(s, block, 0, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    std::vector<Bytes> out;
    for (int k = 0; k < 4; ++k) out.push_back(Bytes(a.data[k], a.data[k] + kPageBytes));
    return out;
  }
};

TEST_F(Pemdar, KeepsOnlyThePartitionsDataAndTheTwoTableBlocksInTheRange) {
  ose::DebugClear();
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = Pemdar Multiple Partition style"));
  EXPECT_NE(ose::DebugText().find("BBMgr_Pemdar_MPF_BBT2: ctor\n"), std::string::npos);
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_DEFAULT);
  EXPECT_EQ(s->GetNumBlocksPreProg(), 0);
  EXPECT_EQ(qmptest::ProgramRange(Host(), kDevBlocks), Runs({{0, 89}, {100, 3999}, {kTop - 1, kTop}}));
  EXPECT_EQ(Released(s), "BBMgr_Pemdar_MPF_BBT2: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), 0u);
}

TEST_F(Pemdar, RefusesPartitionsTheRangeStepCannotWalk) {
  PartitionRefusalsExpect([&] { return Build(kId); }, {
      {{{0, kDevBlocks, 1}}, "Partition End Address exceeds device size."},
      {{}, "Partition Start Address is invalid value."},  // partition 1 unused
      {{{kNone, kNone, 0}, {10, 20, 1}}, "Partition Start Address is invalid value."},
      {{{0, 99, 90}, {80, 200, 10}}, "Partition Start Address is invalid value."},  // into the data before
      {{{20, 10, 1}}, "Partition Start address exceeds end address."},
      {{{0, 9, 11}}, "Partition length exceeds partition size."},
      // The last data reaching the table blocks.
      {{{0, 99, 90}, {100, kTop, 3995}}, "Partition Length is invalid value."},
  });
}

TEST_F(Pemdar, MapsInsidePartitionsAndTheTablesOntoTheHighestGoodBlocks) {
  qmptest::PartitionsSet(Host(), {{0, 89, 80}, {100, kTop, 3900}});
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr) << LastText();
  // Index 1: blocks 1..4; 2: 4093 and 4095; 3: the top two.
  ASSERT_EQ(PowerUp(*s, {{}, {1, 2, 3, 4}, {4093, kTop}, {kTop - 1, kTop}}), 0) << LastText();
  EXPECT_EQ(Translate(*s, 1), (std::vector<uint32_t>{1, 5, 1, 1}));
  EXPECT_EQ(Translate(*s, 95), (std::vector<uint32_t>(4, 0xFFFFFFFFu))) << "between the partitions";
  EXPECT_EQ(Translate(*s, kTop), (std::vector<uint32_t>{kTop, kTop, kTop - 1, kTop - 2}));
  EXPECT_EQ(Translate(*s, kTop - 1), (std::vector<uint32_t>{kTop - 1, kTop - 1, kTop - 3, kTop - 3}));
  uint32_t phys[4];
  EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(kDevBlocks, phys); }), 40u);
  EXPECT_TRUE(Host().FailuresGet().empty());
}

TEST_F(Pemdar, BuildsBothTablePagesInChunks) {
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr) << LastText();
  const std::vector<std::vector<uint32_t>> bad = {{}, {1, 2, 3, 4}, {2047, 2048, 4093, kTop}, {500}};
  ASSERT_EQ(PowerUp(*s, bad), 0) << LastText();
  for (uint32_t block : {kTop, kTop - 1}) {
    SCOPED_TRACE(block);
    const std::vector<Bytes> pages = Tables(*s, block);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      const PemdarRead t = Read(pages[k]);
      EXPECT_EQ(t.bad, std::set<uint32_t>(bad[k].begin(), bad[k].end()));
      EXPECT_EQ(t.version, 1);
      EXPECT_EQ(t.pattern, block == kTop ? "Bbt0" : "1tbB");
      EXPECT_TRUE(t.coded);
      EXPECT_TRUE(t.otherBytesErased);
    }
    EXPECT_EQ(Bytes(pages[0].begin() + 530, pages[0].begin() + 540),
              block == kTop ? (Bytes{0x75, 0xC9, 0xE0, 0x4D, 0xCA, 0xB4, 0xEB, 0x39, 0x17, 0x93})
                            : (Bytes{0x1A, 0xBA, 0x08, 0x2F, 0xE9, 0x8E, 0x15, 0x84, 0x5E, 0xBD}));
    EXPECT_EQ(Bytes(pages[0].begin() + 512, pages[0].begin() + 522), Bytes(10, 0xFF)) << "an erased map's code";
    EXPECT_EQ(pages[1][0], 0x03);
    EXPECT_EQ(pages[1][1], 0xFC);
    EXPECT_EQ(pages[2][511], 0x3F) << "block 2047";
    EXPECT_EQ(pages[2][540], 0xFC) << "block 2048";
    EXPECT_EQ(pages[2][1051], 0x33) << "blocks 4093 and 4095";
  }
  // The other pages of the table blocks are the image's.
  ImageWindow w(kTop, 1, 0x3C);
  EXPECT_EQ(PageGet(*s, kTop, 1, w.Info()).data[0], w.Page(kTop, 1));
}

TEST_F(Pemdar, SwapsBothPagesAfterTheirCodesOnASixteenBitBus) {
  BadBlockMgr* s = Build(kId, SixteenBitParams(&Host()));
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{9, 3000}, {}, {}, {}}), 0) << LastText();
  Bytes page = Tables(*s, kTop)[0];
  for (size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
  const PemdarRead t = Read(page);
  EXPECT_EQ(t.bad, (std::set<uint32_t>{9, 3000}));
  EXPECT_TRUE(t.coded);
  EXPECT_EQ(t.pattern, "Bbt0");
}

TEST_F(Pemdar, FailsASocketWhosePartitionDataWouldReachTheTableBlocks) {
  qmptest::PartitionsSet(Host(), {{0, 99, 90}, {100, kTop, 3994}});
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr) << LastText();
  // Index 1: a bad block in the last partition pushes its last data block
  // onto 4094, the mirror's block; index 2's bad block is in partition 1.
  ASSERT_EQ(PowerUp(*s, {{}, {200}, {50}, {}}), 0) << LastText();
  EXPECT_EQ(Translate(*s, 4093)[1], 4094u);
  EXPECT_EQ(Translate(*s, kTop - 1)[1], kTop - 1);
  EXPECT_TRUE(EventLogHas("Not enough blocks in partition 1 on SKT 3 \n"));
  const auto f = Host().FailuresGet();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].ucMask, 0x2);
}

TEST(PemdarJob, WritesMainAndMirrorOnEachSocketsTwoHighestGoodBlocks) {
  const std::vector<std::vector<uint32_t>> bad = {{kTop}, {1, 2048}, {4093, kTop}, {}};
  sim::SimWorldConfig cfg = schemejob::World(kId, bad, schemejob::PatternedImage(8, 0));
  qmptest::PartitionParamsEach({{0, 99, 8}, {100, kTop, 4}}, [&](const char* n, uint32_t v) { cfg.Param(n, v); });
  testjob::StdNandJob job(cfg);
  ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
  EXPECT_TRUE(job.Host().LeftOutGet().empty());
  const uint32_t mainAt[4] = {kTop - 1, kTop, kTop - 1, kTop};
  const uint32_t mirrorAt[4] = {kTop - 2, kTop - 1, kTop - 3, kTop - 1};
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    for (uint32_t b : {mainAt[s], mirrorAt[s]}) {
      const PemdarRead t = Read(job.Dev(s).PageGet(b, 0));
      EXPECT_EQ(t.pattern, b == mainAt[s] ? "Bbt0" : "1tbB") << b;
      EXPECT_EQ(t.bad, std::set<uint32_t>(bad[s].begin(), bad[s].end()));
      EXPECT_TRUE(t.coded);
    }
    EXPECT_EQ(job.Dev(s).PageGet(s == 1 ? 3 : 2, 1)[0], static_cast<uint8_t>(2 * 64 + 1));
  }
}

}  // namespace
