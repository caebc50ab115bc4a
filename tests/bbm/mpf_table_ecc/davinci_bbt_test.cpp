// "MPF DavinCi with Bbt" (0x13e): the image's two table pages completed with
// each socket's bad blocks and the 4-bit Reed-Solomon code of every sector
// (read here by a reader of the page layout with the code from its
// definition), main and mirror on two different good blocks, the table
// switch and its refused values, and whole jobs.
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
using qmptest::Runs;
constexpr uint32_t kId = 0x13E;
constexpr uint32_t kTop = kDevBlocks - 1;

// A reader of the table page: the two-bit map from byte 0, and the code of
// sector k (bytes 512k ..) at 2054 + 16k.
struct DavRead {
  std::set<uint32_t> bad;
  bool coded = true;
};
DavRead Read(const Bytes& p) {
  DavRead t;
  for (uint32_t j = 0; j < kDevBlocks / 4; ++j)
    for (uint32_t k = 0; k < 4; ++k)
      if ((p[j] >> (2 * k) & 3) == 0) t.bad.insert(4 * j + k);
  for (uint32_t k = 0; k < 4; ++k) {
    const auto want = rsref::Rs10Plain(&p[512 * k], 512);
    t.coded = t.coded && Bytes(p.begin() + 2054 + 16 * k, p.begin() + 2064 + 16 * k) == Bytes(want.begin(), want.end());
  }
  return t;
}

// The image's table page: an erased map but for the blocks it names, other
// bytes of its own in the main area and the spare groups' first six bytes.
Bytes Template(const std::vector<uint32_t>& marked = {}) {
  Bytes p(kPageBytes, 0xFF);
  for (uint32_t i = 1024; i < 2048; ++i) p[i] = static_cast<uint8_t>(i * 5);
  for (uint32_t k = 0; k < 4; ++k)
    for (uint32_t i = 1; i < 6; ++i) p[2048 + 16 * k + i] = static_cast<uint8_t>(0x10 * k + i);
  for (uint32_t b : marked) p[b / 4] &= static_cast<uint8_t>(~(3u << (2 * (b % 4))));
  return p;
}

class DavinciBbt : public SchemeJob {
 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    qmptest::PartitionsSet(Host(), {{0, 99, 90}, {4090, kTop, 2}});
  }
  std::vector<Bytes> Tables(BadBlockMgr& s, uint32_t block, const Bytes& tmpl) {
    ImageWindow w(kTop - 1, 2);
    std::copy(tmpl.begin(), tmpl.end(), w.Page(block, 0));
    PageAnswer a = PageGet(s, block, 0, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    std::vector<Bytes> out;
    for (int k = 0; k < 4; ++k) out.push_back(Bytes(a.data[k], a.data[k] + kPageBytes));
    return out;
  }
};

TEST_F(DavinciBbt, AnnouncesTableDetectionButTakesNoTable) {
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = MPF DavinCi with Bbt"));
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
  EXPECT_EQ(s->BB_TableGetNumPages(), 4);
  EXPECT_EQ(s->GetNumBlocksPreProg(), 0);
  std::vector<uint16_t> words(kPageBytes, 0);
  uint16_t* pages[4] = {words.data(), words.data(), words.data(), words.data()};
  EXPECT_EQ(s->BB_InitialHandleBBMark(), 1);
  EXPECT_EQ(s->BB_TableAnalyzeResult(0, pages), 0);
  std::vector<uint8_t> info(kDevBlocks);
  EXPECT_FALSE(s->BB_GetBadBlockInfo(info.data()));
  // The table partition from its End; the data partition from its Start.
  EXPECT_EQ(qmptest::ProgramRange(Host(), kDevBlocks), Runs({{0, 89}, {4094, kTop}}));
  EXPECT_EQ(Released(s), "BBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), 0u);
}

TEST_F(DavinciBbt, TakesOnlyTheTwoTableSwitchValues) {
  Host().ParamSet("BBT Enabled", 1);
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(qmptest::ProgramRange(Host(), kDevBlocks), Runs({{0, 89}, {4090, 4091}}));
  ASSERT_EQ(PowerUp(*s, {{4090}, {}, {}, {}}), 0) << LastText();
  EXPECT_EQ(Translate(*s, 4090)[0], 4091u) << "every partition a data partition, from its Start";
  ImageWindow w(kTop - 1, 2);
  PageAnswer a = PageGet(*s, kTop, 0, w.Info());
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(a.data[0], w.Page(kTop, 0));
  EXPECT_TRUE(EventLogHas("PageDataGet Blk:4095 P:0 S:2112 BBT-enabled? 1"));
  // A value above 1 would run the loops over unused partition slots.
  for (uint32_t v : {2u, 0xFFFFFFFFu}) {
    Host().ParamSet("BBT Enabled", v);
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
    EXPECT_EQ(LastText(), "Invalid setting for \"BBT Enabled\"");
  }
}

TEST_F(DavinciBbt, KeepsMainAndMirrorOnTwoDifferentGoodBlocks) {
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr) << LastText();
  // Index 1: the top block (the main copy moves onto the mirror's block);
  // 2: the mirror's block; 3: both.
  ASSERT_EQ(PowerUp(*s, {{5, kTop}, {kTop}, {kTop - 1}, {kTop - 1, kTop}}), 0) << LastText();
  EXPECT_EQ(Translate(*s, kTop), (std::vector<uint32_t>{kTop - 1, kTop - 1, kTop, kTop - 2}));
  EXPECT_EQ(Translate(*s, kTop - 1), (std::vector<uint32_t>{kTop - 2, kTop - 2, kTop - 2, kTop - 3}));
  EXPECT_TRUE(EventLogHas("Mapped socket: 4  BB/PP-table blocks to: 4094 "));
  EXPECT_TRUE(EventLogHas("SKT:4, Blocks mapped 4095 --> 4094"));
  EXPECT_TRUE(EventLogHas("SKT:4, Blocks mapped 5 --> 6"));
  // Without debug lines no listing.
  Host().ParamSet("Debug Messages in Eventlog", 0);
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); })) << LastText();
  Host().RecordsClear();
  ASSERT_EQ(PowerUp(*s, {{5}, {}, {}, {}}), 0) << LastText();
  EXPECT_FALSE(EventLogHas("SKT:4, Blocks mapped 5 --> 6"));
}

TEST_F(DavinciBbt, CompletesTheImagesTablePagesPerSocket) {
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr) << LastText();
  const std::vector<std::vector<uint32_t>> bad = {{}, {5, kTop}, {2047, 2048, 3001}, {1}};
  ASSERT_EQ(PowerUp(*s, bad), 0) << LastText();
  const Bytes tmpl = Template({100, 2100});
  for (uint32_t block : {kTop, kTop - 1}) {
    SCOPED_TRACE(block);
    const std::vector<Bytes> pages = Tables(*s, block, tmpl);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      const DavRead t = Read(pages[k]);
      std::set<uint32_t> want(bad[k].begin(), bad[k].end());
      want.insert(100);
      want.insert(2100);
      EXPECT_EQ(t.bad, want);
      EXPECT_TRUE(t.coded);
      // Everything but the map bytes of the bad blocks and the codes is the
      // image's.
      for (uint32_t i = 1024; i < 2048; ++i) ASSERT_EQ(pages[k][i], tmpl[i]) << i;
      for (uint32_t g = 0; g < 4; ++g)
        EXPECT_EQ(Bytes(pages[k].begin() + 2048 + 16 * g, pages[k].begin() + 2054 + 16 * g),
                  Bytes(tmpl.begin() + 2048 + 16 * g, tmpl.begin() + 2054 + 16 * g));
    }
    EXPECT_EQ(pages[1][1], 0xF3) << "block 5: bits 2..3 of byte 1";
    EXPECT_EQ(pages[1][1023], 0x3F) << "block 4095: bits 6..7 of byte 1023";
  }
  // Erased sectors carry the code of an erased sector in every group.
  const Bytes erased = Tables(*s, kTop, Bytes(kPageBytes, 0xFF))[0];
  for (uint32_t g = 0; g < 4; ++g)
    EXPECT_EQ(Bytes(erased.begin() + 2054 + 16 * g, erased.begin() + 2064 + 16 * g),
              (Bytes{0x3F, 0x27, 0x56, 0xF5, 0x29, 0xD8, 0x61, 0xD9, 0x9D, 0x14}));
  EXPECT_TRUE(EventLogHas("Dut: 3 Tbl:1: Adding B.Blk#    5 loc:   1 dat:f3  1"));
  EXPECT_TRUE(EventLogHas("ecc-tbl0 Check Dut: 0 Row: 0  3F 27 56 F5 29 D8 61 D9 9D 14"));
  EXPECT_TRUE(EventLogHas("PageDataGet Blk:4094 P:0 S:2112 BBT-enabled? 0"));
}

TEST_F(DavinciBbt, CodesTheSwappedPageOnASixteenBitBus) {
  BadBlockMgr* s = Build(kId, SixteenBitParams(&Host()));
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{9}, {}, {}, {}}), 0) << LastText();
  Bytes page = Tables(*s, kTop, Template())[0];
  // The codes are of the swapped page, stored as they come.
  EXPECT_TRUE(Read(page).coded);
  for (size_t i = 0; i + 1 < 2048; i += 2) std::swap(page[i], page[i + 1]);
  EXPECT_EQ(Read(page).bad, std::set<uint32_t>{9});
}

TEST_F(DavinciBbt, ServesOnlyPagesOfTwoThousandAndFortyEightPlusSixtyFourBytes) {
  BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
  p.page_size = 4096;
  p.spare_sz = 224;
  EXPECT_EQ(Build(kId, p), nullptr);
  EXPECT_EQ(LastText(), "Page Size is not supported");
}

TEST(DavinciBbtJob, WritesBothCompletedPagesOnTwoGoodTopBlocks) {
  for (uint32_t detection : {0u, 2u}) {
    SCOPED_TRACE(detection);
    const Bytes tmpl = Template({77});
    const std::vector<std::vector<uint32_t>> bad = {{kTop}, {2048}, {kTop - 1}, {3, kTop - 2}};
    sim::SimWorldConfig cfg = schemejob::World(kId, bad, schemejob::PatternedImage(8, 0));
    // The table pages far up the image.
    for (uint32_t b : {kTop - 1, kTop}) cfg.ImagePart(b, tmpl);
    // With 2 the algorithm falls back to the factory marks after one page.
    cfg.Param("bad block detection", detection);
    qmptest::PartitionParamsEach({{0, 99, 8}, {4090, kTop, 2}}, [&](const char* n, uint32_t v) { cfg.Param(n, v); });
    testjob::StdNandJob job(cfg);
    ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
    const uint32_t mainAt[4] = {kTop - 1, kTop, kTop, kTop};
    const uint32_t mirrorAt[4] = {kTop - 2, kTop - 1, kTop - 2, kTop - 1};
    for (int s = 0; s < 4; ++s) {
      SCOPED_TRACE(s);
      for (uint32_t b : {mainAt[s], mirrorAt[s]}) {
        const DavRead t = Read(job.Dev(s).PageGet(b, 0));
        std::set<uint32_t> want(bad[s].begin(), bad[s].end());
        want.insert(77);
        EXPECT_EQ(t.bad, want) << b;
        EXPECT_TRUE(t.coded);
      }
    }
  }
}

}  // namespace
