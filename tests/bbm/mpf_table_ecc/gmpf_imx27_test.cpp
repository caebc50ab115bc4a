// "Generic MPF IMX27 BBT" (0x10e): every partition a data partition, the
// partitions kept out of the four top blocks, main and mirror table on the
// first two good blocks from the top, both pages built from scratch (read
// here by a reader of the table page's layout with the Hamming codes from
// their definition), the read-back that takes a mirror only where no table
// was found, and a whole job.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/NfcHammingReference.h"
#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qmptest::Runs;
constexpr uint32_t kId = 0x10E;
constexpr uint32_t kTop = kDevBlocks - 1;

// A reader of the table page: the map in front of the record at 512, the
// record, the two codes behind it, and the rest erased.
struct Imx27Read {
  std::set<uint32_t> bad;
  std::string pattern;
  bool record = false;  // version 1, then 0xFF
  bool coded = false;
  bool otherBytesErased = true;
};
Imx27Read Read(const Bytes& p) {
  Imx27Read t;
  for (uint32_t j = 0; j < 512; ++j)
    for (uint32_t k = 0; k < 4; ++k)
      if ((p[j] >> (2 * k) & 3) == 0) t.bad.insert(4 * j + k);
  t.pattern = std::string(p.begin() + 512, p.begin() + 516);
  t.record = p[516] == 0x01 && p[517] == 0xFF;
  const uint32_t e = nfcref::Sector(p.data()), e3 = nfcref::Spare(p.data() + 512);
  t.coded = p[518] == (e & 0xFF) && p[519] == (e >> 8 & 0xFF) && p[520] == (e >> 16 & 0xFF) && p[521] == (e3 & 0xFF) &&
            p[522] == (e3 >> 8 & 0xFF);
  for (uint32_t i = 523; i < p.size(); ++i)
    if (p[i] != 0xFF) t.otherBytesErased = false;
  return t;
}

Bytes Table(const std::vector<uint32_t>& bad, const char* pattern) {
  Bytes p(kPageBytes, 0xFF);
  for (uint32_t b : bad) p[b / 4] &= static_cast<uint8_t>(~(3u << (2 * (b % 4))));
  for (int i = 0; i < 4; ++i) p[512 + i] = static_cast<uint8_t>(pattern[i]);
  p[516] = 0x01;
  return p;
}

class Imx27 : public SchemeJob {
 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    qmptest::PartitionsSet(Host(), {{0, 99, 90}, {100, kTop - 4, 3000}});
  }
  BadBlockMgr* Make() { return Build(kId); }
};

TEST_F(Imx27, KeepsThePartitionsOutOfTheTopFourBlocks) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = Generic MPF IMX27 BBT"));
  EXPECT_EQ(s->GetNumBlocksPreProg(), 2);
  EXPECT_EQ(s->NumBlocksReadGet(), kDevBlocks);
  // Every partition from its Start, and the two table blocks.
  EXPECT_EQ(qmptest::ProgramRange(Host(), kDevBlocks), Runs({{0, 89}, {100, 3099}, {kTop - 1, kTop}}));
  Released(s);
  qmptest::PartitionsSet(Host(), {{0, 99, 90}, {100, kTop - 3, 3000}});
  EXPECT_EQ(Make(), nullptr);
  EXPECT_EQ(Host().LastError()->Code(), 553u);
  EXPECT_EQ(LastText(), "There are no enough blocks for BBTs.");
}

TEST_F(Imx27, PutsMainAndMirrorOnTheFirstTwoGoodBlocksFromTheTop) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  // Index 0: all good; 1: the top block; 2: the two top ones; 3: three bad.
  ASSERT_EQ(PowerUp(*s, {{}, {kTop}, {kTop - 1, kTop}, {kTop - 3, kTop - 2, kTop}}), 0) << LastText();
  EXPECT_EQ(Translate(*s, kTop), (std::vector<uint32_t>{kTop, kTop - 1, kTop - 2, kTop - 1}));
  EXPECT_EQ(Translate(*s, kTop - 1), (std::vector<uint32_t>{kTop - 1, kTop - 2, kTop - 3, kTop - 1}))
      << "socket index 3 keeps the identity mirror: it has no second table block";
  EXPECT_TRUE(EventLogHas("SKT:3 BBT[0] mapped 4095 --> 4094, BBT[1] mapped 4094 --> 4093\n"));
  EXPECT_TRUE(EventLogHas("Too many bad (3) blocks in BBTs reserved blocks on DUT1"));
  const auto f = Host().FailuresGet();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].ucMask, 0x8);
  EXPECT_EQ(f[0].dwAddress, 3u);
  EXPECT_EQ(f[0].wData, 0x5555u);
  uint32_t phys[4];
  EXPECT_EQ(s->GetPreProgBlock(1, phys), kTop - 1);
  EXPECT_EQ(phys[2], kTop - 3);
  EXPECT_TRUE(EventLogHas("GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # 4094 "));
}

TEST_F(Imx27, BuildsBothTablePagesFromScratch) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  const std::vector<std::vector<uint32_t>> bad = {{}, {1, 5, 6}, {2047, kTop}, {1000, 2048, 3000}};
  ASSERT_EQ(PowerUp(*s, bad), 0) << LastText();
  ImageWindow w(kTop - 1, 2, 0x3C);
  for (uint32_t block : {kTop, kTop - 1}) {
    SCOPED_TRACE(block);
    PageAnswer a = PageGet(*s, block, 0, w.Info());
    ASSERT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    for (int k = 0; k < 4; ++k) {
      ASSERT_NE(a.data[k], nullptr);
      const Imx27Read t = Read(Bytes(a.data[k], a.data[k] + kPageBytes));
      // The map in front of the record holds blocks below 2048 only.
      std::set<uint32_t> want;
      for (uint32_t b : bad[k])
        if (b < 2048) want.insert(b);
      EXPECT_EQ(t.bad, want) << k;
      EXPECT_EQ(t.pattern, block == kTop ? "Bbt0" : "1tbB");
      EXPECT_TRUE(t.record);
      EXPECT_TRUE(t.coded);
      EXPECT_TRUE(t.otherBytesErased);
    }
    // The other pages of the table blocks are not programmed.
    PageAnswer other = PageGet(*s, block, 3, w.Info());
    EXPECT_EQ(other.mode, BadBlockMgr::DATA_MODE_IMAGE);
    EXPECT_EQ(other.data[0], nullptr);
  }
}

TEST_F(Imx27, ReadsTablesBackUntilEverySocketHasOne) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  const Bytes none(kPageBytes, 0xFF);
  std::vector<int> answers;
  std::vector<uint8_t> info;
  // Index 0 and 1 carry mirrors (taken where no table was found) and main
  // copies; later pages are not read once every socket has a table.
  const std::vector<std::vector<Bytes>> pages = {
      {Table({3}, "1tbB"), none, Table({20}, "Bbt0"), none},
      {none, Table({7}, "1tbB"), none, Table({30}, "1tbB")},
      {Table({4}, "1tbB"), none, none, Table({31}, "Bbt0")},
      {none, none, none, none}};
  const bool filled = TableDetect(*s, pages, &info, &answers);
  EXPECT_TRUE(filled);
  // Every socket had a table after index 1: the read-back ends there.
  EXPECT_EQ(answers, (std::vector<int>{1, 0}));
  EXPECT_EQ(info[3], 0x1);
  EXPECT_EQ(info[4], 0x0) << "not read";
  EXPECT_EQ(info[7], 0x2);
  EXPECT_EQ(info[20], 0x4);
  EXPECT_EQ(info[30], 0x8);
  EXPECT_TRUE(Host().FailuresGet().empty());
}

TEST(Imx27Job, ProgramsBothTablesAheadOfTheImage) {
  const std::vector<std::vector<uint32_t>> bad = {{kTop}, {3, 2048}, {kTop - 1, kTop - 2}, {}};
  sim::SimWorldConfig cfg = schemejob::World(kId, bad, schemejob::PatternedImage(8, 0));
  qmptest::PartitionParamsEach({{0, 99, 8}, {100, 199, 4}}, [&](const char* n, uint32_t v) { cfg.Param(n, v); });
  testjob::StdNandJob job(cfg);
  ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
  EXPECT_TRUE(job.Host().LeftOutGet().empty());
  const uint32_t mainAt[4] = {kTop - 1, kTop, kTop, kTop};
  const uint32_t mirrorAt[4] = {kTop - 2, kTop - 1, kTop - 3, kTop - 1};
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    for (uint32_t b : {mainAt[s], mirrorAt[s]}) {
      const Imx27Read t = Read(job.Dev(s).PageGet(b, 0));
      EXPECT_EQ(t.pattern, b == mainAt[s] ? "Bbt0" : "1tbB");
      std::set<uint32_t> want;
      for (uint32_t x : bad[s])
        if (x < 2048) want.insert(x);
      EXPECT_EQ(t.bad, want);
      EXPECT_TRUE(t.coded);
      EXPECT_EQ(job.Dev(s).ProgramCountGet(b, 1), 0u);
    }
  }
}

}  // namespace
