// "Multi-Partition w NFC an BBT" (0xa0): partition checks and program range,
// the skip maps with no place outside the partitions, the mark table, the
// table page in page 0 of every block from the last partition on, read by
// a reader of the controller's page layout (with the sector code from its
// definition) also on devices of more than 2048 blocks, and a whole job.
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
constexpr uint32_t kId = 0xA0;
constexpr uint32_t kNone = qmptest::kNone;

// A reader of the table page: the map in the units' data areas (map byte j
// at j + 16 (j / 512)), the record in unit 0's spare, every unit's code at
// its spare bytes 7..15, and the rest erased.
struct LinRead {
  std::set<uint32_t> bad;
  Bytes record;  // bytes 512..518
  bool coded = true;
  bool otherBytesErased = true;
};
LinRead Read(const Bytes& p, uint32_t blocks = kDevBlocks) {
  LinRead t;
  std::set<uint32_t> named;
  for (uint32_t j = 0; 4 * j < blocks; ++j) {
    const uint32_t at = j + 16 * (j / 512);
    named.insert(at);
    for (uint32_t k = 0; k < 4; ++k)
      if ((p[at] >> (2 * k) & 3) == 0) t.bad.insert(4 * j + k);
  }
  t.record = Bytes(p.begin() + 512, p.begin() + 519);
  for (uint32_t i = 512; i < 519; ++i) named.insert(i);
  for (uint32_t u = 0; u < 4; ++u) {
    const auto want = rsref::NfcSectorCode(&p[528 * u]);
    t.coded = t.coded && Bytes(p.begin() + 528 * u + 519, p.begin() + 528 * u + 528) == Bytes(want.begin(), want.end());
    for (uint32_t i = 0; i < 9; ++i) named.insert(528 * u + 519 + i);
  }
  for (uint32_t i = 0; i < p.size(); ++i)
    if (!named.count(i) && p[i] != 0xFF) t.otherBytesErased = false;
  return t;
}
const Bytes kRecord8 = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF};

class LinBbt : public SchemeJob {
 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    qmptest::PartitionsSet(Host(), {{0, 9, 8}, {10, 19, 4}});
  }
  BadBlockMgr* Make(uint32_t blocks = kDevBlocks, uint8_t bits = 8) {
    return Build(kId, bits == 16 ? SixteenBitParams(&Host(), blocks) : SchemeParams(&Host(), blocks));
  }
  std::vector<Bytes> Pages(BadBlockMgr& s, uint32_t block, uint32_t page = 0) {
    ImageWindow w(block, 1, 0x3C);
    PageAnswer a = PageGet(s, block, page, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    std::vector<Bytes> out;
    for (int k = 0; k < 4; ++k)
      out.push_back(a.data[k] == w.Page(block, page) ? Bytes() : Bytes(a.data[k], a.data[k] + kPageBytes));
    return out;
  }
};

TEST_F(LinBbt, RegistersWithItsMarkTableAndFillsBadBlocksWithZeros) {
  for (uint8_t bits : {8, 16}) {
    SCOPED_TRACE(int(bits));
    BadBlockMgr* s = Make(kDevBlocks, bits);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_TRUE(EventLogHas("Bad blocking scheme = Multi-Partition w NFC an BBT"));
    EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_DEFAULT);
    EXPECT_EQ(s->GetNumBlocksPreProg(), 0);
    EXPECT_EQ(s->FillBadBlocksWithZeros(), 1);
    EXPECT_EQ(s->HasSpecialBBmark(), 1);
    const uint16_t* t = s->GetSpecialBBmark();
    std::vector<uint16_t> want = bits == 8 ? std::vector<uint16_t>(55, 0) : std::vector<uint16_t>(7, 0);
    if (bits == 8) {
      want[0] = want[53] = 3;
    } else {
      want[0] = want[5] = 1;
    }
    want.back() = 15;
    EXPECT_EQ(std::vector<uint16_t>(t, t + want.size()), want);
    EXPECT_EQ(Released(s), "BBMgr_NFC_GMPF_LinBBT: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  }
  EXPECT_EQ(Host().MemLiveCount(), 0u);
}

TEST_F(LinBbt, RefusesPartitionsItCannotPlace) {
  PartitionRefusalsExpect([&] { return Make(); }, {
      {{{0, kDevBlocks, 1}}, "Partition End Address exceeds device size."},
      {{{0x80000000u, 10, 1}}, "Partition Start Address is invalid value."},
      {{{4000, 4095, 97}}, "Partition Length is invalid value."},  // Start + Length one past the device
      {{{10, 20, 0x80000000u}}, "Partition Length is invalid value."},
      // Partitions the lookup cannot serve: out of order, overlapping,
      // ending before they start, longer than their blocks.
      {{{20, 10, 1}}, "Partition Start address exceeds end address."},
      {{{0, 9, 11}}, "Partition length exceeds partition size."},
      {{{0, 50, 10}, {5, 60, 1}}, "Partition Start Address is invalid value."},
      {{{kNone, kNone, 0}, {10, 20, 1}}, "Partition Start Address is invalid value."},
  });
  // Start + Length reaching the device's end exactly is accepted.
  qmptest::PartitionsSet(Host(), {{4000, 4095, 96}});
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(qmptest::ProgramRange(Host(), kDevBlocks), Runs({{4000, 4095}}));
}

TEST_F(LinBbt, MapsInsidePartitionsAndLeavesTheRestWithoutAPlace) {
  Host().Ranges().SelectRange(1, 0, kDevBlocks, true);
  Host().Ranges().Commit();
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(qmptest::ProgramRange(Host(), kDevBlocks), Runs({{0, 7}, {10, 13}}));
  ASSERT_EQ(PowerUp(*s, {{}, {3, 12}, {}, {}}), 0) << LastText();
  EXPECT_EQ(Translate(*s, 3), (std::vector<uint32_t>{3, 4, 3, 3}));
  EXPECT_EQ(Translate(*s, 12), (std::vector<uint32_t>{12, 13, 12, 12}));
  uint32_t phys[4];
  EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(25, phys); }), 40u) << "outside every partition";
  EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(kDevBlocks, phys); }), 40u);
  ImageWindow w(0, 1);
  EXPECT_EQ(RunCode([&] {
              BadBlockMgr::DATA_MODE_E m;
              uint8_t* d[4];
              s->PageDataGet(0, kPagesPerBlk, m, d, w.Info());
            }),
            40u);
}

TEST_F(LinBbt, PutsTheTablePageIntoEveryBlockOfTheLastPartition) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  // Blocks 1, 5 and 9; the top of unit 0's map; blocks from 2048 up, which
  // continue the map in unit 1 behind the record.
  const std::vector<std::vector<uint32_t>> bad = {{}, {1, 5, 9}, {2044, 2047, 2048, 2049, 2050, 2051}, {3000, 4095}};
  ASSERT_EQ(PowerUp(*s, bad), 0) << LastText();
  for (uint32_t block : {10u, 13u}) {
    SCOPED_TRACE(block);
    const std::vector<Bytes> pages = Pages(*s, block);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      ASSERT_EQ(pages[k].size(), kPageBytes);
      const LinRead t = Read(pages[k]);
      EXPECT_EQ(t.bad, std::set<uint32_t>(bad[k].begin(), bad[k].end()));
      EXPECT_EQ(t.record, kRecord8) << "the record and its code stay whole";
      EXPECT_TRUE(t.coded);
      EXPECT_TRUE(t.otherBytesErased);
    }
    EXPECT_EQ(Bytes(pages[1].begin(), pages[1].begin() + 3), (Bytes{0xF3, 0xF3, 0xF3}));
    EXPECT_EQ(Bytes(pages[0].begin() + 519, pages[0].begin() + 528),
              (Bytes{0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}));
    EXPECT_EQ(pages[2][528], 0x00) << "blocks 2048..2051: unit 1's first data byte";
  }
  // The image's pages everywhere else.
  for (auto b : {std::make_pair(9u, 0u), std::make_pair(10u, 1u)}) {
    const std::vector<Bytes> pages = Pages(*s, b.first, b.second);
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(pages[k].empty()) << b.first;
  }

  // Partition 1 alone: no table page.
  qmptest::PartitionsSet(Host(), {{0, 19, 8}});
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); })) << LastText();
  ASSERT_EQ(PowerUp(*s, bad), 0) << LastText();
  for (const Bytes& p : Pages(*s, 7)) EXPECT_TRUE(p.empty());
}

TEST_F(LinBbt, CarriesTheRecordInSwappedPairsOnASixteenBitBus) {
  BadBlockMgr* s = Make(kDevBlocks, 16);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{9}, {}, {}, {}}), 0) << LastText();
  const Bytes p = Pages(*s, 10)[0];
  const LinRead t = Read(p);
  EXPECT_EQ(t.record, (Bytes{0x62, 0x42, 0x30, 0x74, 0xFF, 0x01, 0xFF}));
  EXPECT_EQ(t.bad, std::set<uint32_t>{9});
  EXPECT_TRUE(t.coded);
}

TEST_F(LinBbt, CodesOnlyTheUnitsTheMapReachesOnASmallDevice) {
  BadBlockMgr* s = Make(2048);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{2047}, {}, {}, {}}), 0) << LastText();
  const Bytes p = Pages(*s, 10)[0];
  const LinRead t = Read(p, 2048);
  EXPECT_EQ(t.bad, std::set<uint32_t>{2047});
  EXPECT_TRUE(t.coded);
  EXPECT_TRUE(t.otherBytesErased);
  EXPECT_EQ(Bytes(p.begin() + 1047, p.begin() + 1056), Bytes(9, 0xFF));
}

TEST(LinBbtJob, WritesTheTablePagesAndFillsBadBlocksWithZeros) {
  const std::vector<std::vector<uint32_t>> bad = {{12}, {3}, {2048, 3000}, {}};
  sim::SimWorldConfig cfg = schemejob::World(kId, bad, schemejob::PatternedImage(14, 0));
  qmptest::PartitionParamsEach({{0, 9, 8}, {10, 19, 4}}, [&](const char* n, uint32_t v) { cfg.Param(n, v); });
  testjob::StdNandJob job(cfg);
  ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
  EXPECT_TRUE(job.Host().LeftOutGet().empty());
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    // Logical blocks 10..13 on the socket's good blocks of partition 2.
    std::vector<uint32_t> phys;
    for (uint32_t b = 10; phys.size() < 4; ++b)
      if (std::find(bad[s].begin(), bad[s].end(), b) == bad[s].end()) phys.push_back(b);
    for (uint32_t i = 0; i < phys.size(); ++i) {
      const uint32_t b = phys[i];
      const LinRead t = Read(job.Dev(s).PageGet(b, 0));
      EXPECT_EQ(t.bad, std::set<uint32_t>(bad[s].begin(), bad[s].end())) << b;
      EXPECT_EQ(t.record, kRecord8);
      EXPECT_TRUE(t.coded);
      // The other pages are the image's of logical block 10 + i.
      EXPECT_EQ(job.Dev(s).PageGet(b, 1)[0], static_cast<uint8_t>((10 + i) * 64 + 1)) << b;
    }
  }
  // The bad block filled with zeros.
  EXPECT_EQ(job.Dev(0).PageGet(12, 0)[0], 0x00);
}

}  // namespace
