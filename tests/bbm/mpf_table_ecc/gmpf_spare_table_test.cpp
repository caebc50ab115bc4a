// The spare-record table schemes registered as "Generic MPF NFC BBT ECC":
// the Xilinx controller's (0x121), the MPC8313's (0x123) and the one
// without a code (0x130). Partition checks and program range, the table
// partition mapped top-down with main and mirror copy on its two highest
// good blocks, and both table pages read back by readers of each layout.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "bbm/mpf_table_ecc/BBMgr_GMPF_Xilinx_ECC_BBT.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/HammingReference.h"
#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qmptest::Partition;
using qmptest::Runs;
constexpr uint32_t kTop = kDevBlocks - 1;
constexpr uint32_t kNone = qmptest::kNone;

const SchemeEntry kSchemes[] = {
    {0x121, "Generic MPF NFC BBT ECC", "BBMgr_GMPF_Xilinx_ECC_BBT"},
    {0x123, "Generic MPF NFC BBT ECC", "BBMgr_GMPF_MPC8313_ECC_BBT"},
    {0x130, "Generic MPF NFC BBT ECC", "BBMgr_GMPF_BCH24_45_ECC_BBT"},
};

// What a reader of a layout takes from a table page: the blocks its map
// calls bad, the copy it announces, and whether its codes are right.
struct TableRead {
  std::set<uint32_t> bad;
  std::string pattern;
  int version = -1;
  bool coded = true;
  bool otherBytesErased = true;
};

// Bytes of the map in front of the record, and where record, version and
// codes stand, by layout.
struct Layout {
  uint32_t mapBytes, recordAt, versionAt;
  std::vector<uint32_t> codeAt;  // one per sector, empty = no code
  enum { kNoCode, kXilinx, kSmartMedia } code;
};
Layout LayoutOf(uint32_t id) {
  if (id == 0x121) return {1024, 2056, 2060, {2100, 2103, 2106, 2109}, Layout::kXilinx};
  if (id == 0x123) return {1024, 2059, 2063, {2054, 2070, 2086, 2102}, Layout::kSmartMedia};
  return {1024, 2059, 2063, {}, Layout::kNoCode};
}

TableRead Read(uint32_t id, const Bytes& p) {
  const Layout l = LayoutOf(id);
  TableRead t;
  for (uint32_t j = 0; j < l.mapBytes; ++j)
    for (uint32_t k = 0; k < 4; ++k)
      if ((p[j] >> (2 * k) & 3) == 0) t.bad.insert(4 * j + k);
  t.pattern = std::string(p.begin() + l.recordAt, p.begin() + l.recordAt + 4);
  t.version = p[l.versionAt];
  std::set<uint32_t> named;
  for (uint32_t i = l.recordAt; i < l.recordAt + 4; ++i) named.insert(i);
  named.insert(l.versionAt);
  for (size_t k = 0; k < l.codeAt.size(); ++k) {
    const Bytes want = l.code == Layout::kXilinx ? hamref::Xilinx(&p[512 * k]) : hamref::SmartMediaInverted(&p[512 * k]);
    t.coded = t.coded && Bytes(p.begin() + l.codeAt[k], p.begin() + l.codeAt[k] + 3) == want;
    for (uint32_t i = 0; i < 3; ++i) named.insert(l.codeAt[k] + i);
  }
  for (uint32_t i = l.mapBytes; i < p.size(); ++i)
    if (!named.count(i) && p[i] != 0xFF) t.otherBytesErased = false;
  return t;
}

class SpareTable : public SchemeJob, public testing::WithParamInterface<SchemeEntry> {
 public:
  static std::string Name(const testing::TestParamInfo<SchemeEntry>& i) { return i.param.cls; }

 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    qmptest::PartitionsSet(Host(), {{0, 99, 90}, {100, 3999, 3000}, {4090, kTop, 2}});
  }
  BadBlockMgr* Make(uint8_t bits = 8) {
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    if (bits == 16) {
      p.dev_word_bits = 16;
      p.page_size = 1024;
      p.spare_sz = 32;
    }
    return Build(GetParam().id, p);
  }
  // Page 0 of a table block for every socket.
  PageAnswer Tables(BadBlockMgr& s, uint32_t block, ImageWindow& w) {
    PageAnswer a = PageGet(s, block, 0, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    return a;
  }
};

TEST_P(SpareTable, RegistersAndNeverFindsATableOnTheDevices) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas(std::string("Bad blocking scheme = ") + GetParam().name));
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
  EXPECT_EQ(s->BB_TableGetNumPages(), 4);
  EXPECT_EQ(s->GetNumBlocksPreProg(), 0);
  EXPECT_EQ(s->HasSpecialBBmark(), 1);
  std::vector<uint16_t> words(kPageBytes, 0x00);  // a page full of anything
  uint16_t* pages[4] = {words.data(), words.data(), words.data(), words.data()};
  EXPECT_EQ(s->BB_TableAnalyzeResult(0, pages), 0);
  std::vector<uint8_t> info(kDevBlocks);
  EXPECT_FALSE(s->BB_GetBadBlockInfo(info.data()));
  EXPECT_EQ(Released(s), "BBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), 0u);
}

TEST_P(SpareTable, ChecksPartitionsWhoseEndIsGiven) {
  PartitionRefusalsExpect([&] { return Make(); }, {
      {{{0, kDevBlocks, 1}}, "Partition End Address exceeds device size."},
      {{{20, 10, 1}}, "Partition Start address exceeds end address."},
      {{{0, 9, 11}}, "Partition length exceeds partition size."},
      {{{0, 50, 10}, {50, 60, 1}}, "Partition overlap."},
      {{{kNone, kNone, 0}, {10, 20, 1}}, "Partition overlap."},
  });
  // An End of all ones is not checked; its Length stops at the device's end.
  qmptest::PartitionsSet(Host(), {{4000, kNone, 0xFFFFFFFF}, {kNone, kNone, 0}});
  Host().ParamSet("BBT Enabled", 1);
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(qmptest::ProgramRange(Host(), kDevBlocks), Runs({{4000, kTop}}));
  EXPECT_EQ(PowerUp(*s, {{}, {}, {}, {}}), -1);
  EXPECT_EQ(LastText(), "assert failed: endPart<m_dev_blocks");
}

TEST_P(SpareTable, ProgramsTheTablePartitionFromItsTopOrEveryPartitionFromItsStart) {
  struct Case {
    uint32_t enabled;
    std::vector<Partition> parts;
    std::vector<uint32_t> range;
  } cases[] = {
      {0, {{0, 99, 90}, {100, 3999, 3000}, {4090, kTop, 2}}, Runs({{0, 89}, {100, 3099}, {4094, kTop}})},
      {1, {{0, 99, 90}, {100, 3999, 3000}, {4090, kTop, 2}}, Runs({{0, 89}, {100, 3099}, {4090, 4091}})},
      {7, {{0, 99, 90}}, Runs({{0, 89}})},  // any nonzero value switches the tables off
      {0, {{kTop - 1, kTop, 2}}, Runs({{kTop - 1, kTop}})},
      {0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enabled);
    Host().ParamSet("BBT Enabled", c.enabled);
    qmptest::PartitionsSet(Host(), c.parts);
    BadBlockMgr* s = Make();
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(qmptest::ProgramRange(Host(), kDevBlocks), c.range);
    bool line = false;
    for (const std::string& l : Host().EventLog())
      line = line || (l.rfind(std::string(GetParam().cls) + " was built on ", 0) == 0 &&
                      l.find("    Bbt-P?:" + std::to_string(c.enabled ? 1 : 0) + " dbg:1") != std::string::npos);
    EXPECT_TRUE(line);
    Released(s);
  }
}

TEST_P(SpareTable, KeepsMainAndMirrorOnTheTwoHighestGoodBlocksOfTheTablePartition) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  // Index 0: none; 1: the top block; 2: the top two and one below; 3: a
  // data partition's bad block and the mirror's block.
  ASSERT_EQ(PowerUp(*s, {{4050}, {kTop}, {kTop - 2, kTop - 1, kTop}, {50, kTop - 1}}), 0) << LastText();
  EXPECT_EQ(Translate(*s, kTop), (std::vector<uint32_t>{kTop, kTop - 1, kTop - 3, kTop}));
  EXPECT_EQ(Translate(*s, kTop - 1), (std::vector<uint32_t>{kTop - 1, kTop - 2, kTop - 4, kTop - 2}));
  EXPECT_EQ(Translate(*s, 60)[3], 61u);
  EXPECT_TRUE(EventLogHas("Mapped socket: 3  BB/PP-table blocks to: 4094 "));
  EXPECT_TRUE(EventLogHas("Mapped socket: 2  BB/PP-table blocks to: 4092 "));
  EXPECT_FALSE(EventLogHas("Mapped socket: 1  BB/PP-table blocks to: 4095 "));
  // The listing, whatever the debug level.
  EXPECT_TRUE(EventLogHas("SKT:1, Blocks mapped 50 --> 51"));
  EXPECT_TRUE(EventLogHas("SKT:3, Blocks mapped 4095 --> 4094"));
  EXPECT_TRUE(EventLogHas("SKT:4, Blocks mapped 4050 --> Not used")) << "in no partition";
  EXPECT_EQ(Translate(*s, 4092)[2], 0xFFFFFFFFu) << "no good block left in the table partition";
  EXPECT_TRUE(EventLogHas("  4 2 4090 4095    2    0"));

  // A table partition of two blocks with one bad has no room for both.
  qmptest::PartitionsSet(Host(), {{0, 99, 90}, {kTop - 1, kTop, 2}});
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); })) << LastText();
  Host().RecordsClear();
  ASSERT_EQ(PowerUp(*s, {{}, {kTop - 1}, {}, {}}), 0) << LastText();
  EXPECT_TRUE(EventLogHas("Too many bad (1) blocks in partition 1 on DUT3"));
  const auto f = Host().FailuresGet();
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(f.back().ucMask, 0x2);
  EXPECT_EQ(f.back().wData, 0x4444u);
}

TEST_P(SpareTable, BuildsEachSocketsMainAndMirrorPageInItsLayout) {
  Host().ParamSet("Debug Messages in Eventlog", 2);
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  // Bad blocks where the layouts care: blocks 1, 5 and 6 (the first two bytes),
  // the blocks around the small page's record byte, the last ones.
  const std::vector<std::vector<uint32_t>> bad = {
      {}, {1, 5, 6}, {2092, 2093, 2094, 2095, 2108}, {1000, kTop - 2, kTop}};
  ASSERT_EQ(PowerUp(*s, bad), 0) << LastText();
  ImageWindow w(kTop - 1, 2, 0x3C);
  for (uint32_t block : {kTop, kTop - 1}) {
    SCOPED_TRACE(block);
    PageAnswer a = Tables(*s, block, w);
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    for (int k = 0; k < 4; ++k) {
      ASSERT_NE(a.data[k], nullptr);
      const TableRead t = Read(GetParam().id, Bytes(a.data[k], a.data[k] + kPageBytes));
      EXPECT_EQ(t.bad, std::set<uint32_t>(bad[k].begin(), bad[k].end())) << k;
      EXPECT_EQ(t.pattern, block == kTop ? "Bbt0" : "1tbB");
      EXPECT_EQ(t.version, 1);
      EXPECT_TRUE(t.coded);
      EXPECT_TRUE(t.otherBytesErased);
    }
    EXPECT_EQ(a.data[1][1], 0xC3) << "blocks 5 and 6";
    EXPECT_TRUE(EventLogHas("PageDataGet Blk:" + std::to_string(block) + " P:0 S:2112 BBT-enabled? 0"));
  }
  EXPECT_TRUE(EventLogHas("Dut: 3 Tbl:1: Adding B.Blk#    6 loc:   1 dat:c3  2"));
  EXPECT_TRUE(EventLogHas("Dut: 3 Tbl:2: Adding B.Blk#    1 loc:   0 dat:f3  1"));
  EXPECT_EQ(EventLogHas("ecc-tbl0Check FF FF FF FF   FF FF FF"), GetParam().id != 0x130);
  EXPECT_TRUE(EventLogHas("Added BB-TABLE in image.bin 4095 0 ff ff"));
  // Other pages of the table blocks, and blocks below them, are the image's.
  PageAnswer a = PageGet(*s, kTop, 1, w.Info());
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(a.data[0], w.Page(kTop, 1));
}

TEST_P(SpareTable, LeavesTheTableBlocksToTheImageWhenTheTablesAreOff) {
  Host().ParamSet("BBT Enabled", 1);
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {kTop}, {}, {}}), 0) << LastText();
  // Every partition a data partition: the last one from its start.
  EXPECT_EQ(Translate(*s, 4090)[1], 4090u);
  EXPECT_FALSE(Host().Ranges().Committed(1, kTop)) << "outside the last partition's data";
  ImageWindow w(kTop - 1, 2);
  PageAnswer a = PageGet(*s, kTop, 0, w.Info());
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(a.data[0], w.Page(kTop, 0));
  EXPECT_TRUE(EventLogHas("PageDataGet Blk:4095 P:0 S:2112 BBT-enabled? 1"));
}

TEST_P(SpareTable, SwapsTheBytePairsOfTheTablePageOnASixteenBitBus) {
  for (int lane : {0, 1}) {
    SCOPED_TRACE(lane);
    Host().ByteLaneSet(lane);
    BadBlockMgr* s = Make(16);
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, {{9}, {}, {}, {}}), 0) << LastText();
    ImageWindow w(kTop - 1, 2);
    PageAnswer a = Tables(*s, kTop, w);
    Bytes p(a.data[0], a.data[0] + kPageBytes);
    // The code-free layout swaps only when 8-bit data ride in lane 0.
    const bool swapped = GetParam().id != 0x130 || lane == 0;
    const Layout l = LayoutOf(GetParam().id);
    if (swapped) {
      Bytes codes;
      for (uint32_t at : l.codeAt) codes.insert(codes.end(), p.begin() + at, p.begin() + at + 3);
      for (size_t i = 0; i + 1 < p.size(); i += 2) std::swap(p[i], p[i + 1]);
      // The codes, written after the swap, are of the swapped page.
      for (size_t k = 0; k < l.codeAt.size(); ++k)
        for (uint32_t i = 0; i < 3; ++i) p[l.codeAt[k] + i] = codes[3 * k + i];
      Bytes unswapped = p;
      for (size_t i = 0; i + 1 < p.size(); i += 2) std::swap(unswapped[i], unswapped[i + 1]);
      for (size_t k = 0; k < l.codeAt.size(); ++k) {
        const Bytes want = l.code == Layout::kXilinx ? hamref::Xilinx(&unswapped[512 * k])
                                                     : hamref::SmartMediaInverted(&unswapped[512 * k]);
        EXPECT_EQ(Bytes(codes.begin() + 3 * k, codes.begin() + 3 * k + 3), want) << k;
      }
    }
    EXPECT_EQ(Read(GetParam().id, p).bad, std::set<uint32_t>{9});
    EXPECT_EQ(Read(GetParam().id, p).pattern, "Bbt0");
    Released(s);
  }
}

INSTANTIATE_TEST_SUITE_P(Each, SpareTable, testing::ValuesIn(kSchemes), SpareTable::Name);

}  // namespace

namespace {

class SpareTableJob : public testing::TestWithParam<SchemeEntry> {};

TEST_P(SpareTableJob, ProgramsBothTablesOnEachSocketsGoodTopBlocksFromAShortImage) {
  const std::vector<std::vector<uint32_t>> bad = {{kTop}, {3, 5, 6}, {kTop - 1, 2100}, {}};
  // Main areas byte = page number: step 0.
  sim::SimWorldConfig cfg = schemejob::World(GetParam().id, bad, schemejob::PatternedImage(8, 0));
  qmptest::PartitionParamsEach({{0, 99, 8}, {4090, kTop, 2}}, [&](const char* n, uint32_t v) { cfg.Param(n, v); });
  testjob::StdNandJob job(cfg);
  ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const uint32_t main = s == 0 ? kTop - 1 : kTop;
    const uint32_t mirror = s == 0 || s == 2 ? kTop - 2 : kTop - 1;
    for (uint32_t b : {main, mirror}) {
      const TableRead t = Read(GetParam().id, job.Dev(s).PageGet(b, 0));
      EXPECT_EQ(t.pattern, b == main ? "Bbt0" : "1tbB") << b;
      EXPECT_EQ(t.bad, std::set<uint32_t>(bad[s].begin(), bad[s].end()));
      EXPECT_TRUE(t.coded);
      EXPECT_TRUE(t.otherBytesErased);
    }
    EXPECT_EQ(job.Dev(s).PageGet(s == 1 ? 7 : 4, 2)[0], static_cast<uint8_t>(4 * 64 + 2));
  }
}

INSTANTIATE_TEST_SUITE_P(Each, SpareTableJob, testing::ValuesIn(kSchemes), SpareTable::Name);

}  // namespace
