// "NewWRD MP With BBT": parameters and the program range around the
// partitions' data areas, bottom-up and top-down maps, the two table copies
// on each socket's highest good blocks holding no data, the table page read
// back by a reader of its layout, the tables read back from reprogrammed
// devices, and a whole job.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "bbm/mpf_table_ecc/BBMgr_NewWRD.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/HammingReference.h"
#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qmptest::Runs;
constexpr uint32_t kId = 0x139;
constexpr uint32_t kTop = kDevBlocks - 1;
constexpr uint32_t kNone = qmptest::kNone;
constexpr uint32_t kBottom = 0xFFFFFFFF;  // attribute: data from Start up

struct Part {
  uint32_t start, end, length, attribute;
};

template <class Setter>
void PartsEach(const std::vector<Part>& parts, Setter set) {
  for (int p = 0; p < 16; ++p) {
    const Part q = p < static_cast<int>(parts.size()) ? parts[p] : Part{kNone, kNone, 0, kBottom};
    const std::pair<const char*, uint32_t> f[] = {
        {"Start", q.start}, {"End", q.end}, {"Length", q.length}, {"Attribute", q.attribute}};
    for (auto x : f) {
      char name[40];
      std::snprintf(name, sizeof name, "QMP Partition %d %s", p + 1, x.first);
      set(name, x.second);
    }
  }
}

// A table page as its reader sees it: the blocks coded 10, the record, the
// version, whether every sector's code is right and nothing else written.
struct TableRead {
  std::set<uint32_t> bad;
  std::string pattern;
  int version;
  bool coded = true, rest = true;
};
TableRead Read(const Bytes& p) {
  TableRead t;
  for (uint32_t j = 0; j < 1024; ++j)
    for (uint32_t k = 0; k < 4; ++k) {
      const int field = p[j] >> (2 * k) & 3;
      EXPECT_TRUE(field == 3 || field == 2) << "byte " << j;
      if (field == 2) t.bad.insert(4 * j + k);
    }
  t.pattern = std::string(p.begin() + 2056, p.begin() + 2060);
  t.version = p[2060];
  std::set<uint32_t> named = {2056, 2057, 2058, 2059, 2060};
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t at = 2048 + 16 * k + 2;
    t.coded = t.coded && Bytes(p.begin() + at, p.begin() + at + 3) == hamref::SmartMediaInverted(&p[512 * k]);
    named.insert({at, at + 1, at + 2});
  }
  for (uint32_t i = 1024; i < p.size(); ++i)
    if (!named.count(i) && p[i] != 0xFF) t.rest = false;
  return t;
}

class NewWrd : public SchemeJob {
 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    Parts({{0, 99, 50, kBottom}, {100, 3999, 3000, 5}});
    Host().ParamSet("Version Number", 2);
  }
  void Parts(const std::vector<Part>& parts) {
    PartsEach(parts, [&](const char* n, uint32_t v) { Host().ParamSet(n, v); });
  }
  BadBlockMgr* Make(uint8_t bits = 8, uint32_t mainWords = kMainWords) {
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.dev_word_bits = bits;
    p.page_size = mainWords;
    if (bits == 16) p.spare_sz = 32;
    Host().Ranges().SelectRange(1, 0, kDevBlocks, true);
    Host().Ranges().Commit();
    return Build(kId, p);
  }
};

TEST_F(NewWrd, RegistersWithItsTableSearchAndTwoPreProgramBlocks) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = NewWRD MP With BBT"));
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
  EXPECT_EQ(s->BB_TableGetNumPages(), 40) << "the maximum of bad blocks";
  int block = -1, page = -1;
  EXPECT_EQ(s->BB_TableQueryPage(39, block, page), 1);
  EXPECT_EQ(block, static_cast<int>(kTop - 39));
  EXPECT_EQ(s->BB_TableQueryPage(40, block, page), 0);
  EXPECT_EQ(s->GetNumBlocksPreProg(), 2);
  EXPECT_EQ(s->HasSpecialBBmark(), 0);
  EXPECT_EQ(Released(s), "BBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), 0u);
}

TEST_F(NewWrd, RefusesMissingParametersEndsPastTheDeviceAndOtherGeometries) {
  Host().ParamRemove("Version Number");
  EXPECT_EQ(Make(), nullptr);
  EXPECT_EQ(LastText(), "Missing parameter: Version Number");
  Host().ParamSet("Version Number", 1);
  Host().ParamRemove("QMP Partition 3 Attribute");
  EXPECT_EQ(Make(), nullptr);
  EXPECT_EQ(LastText(), "Missing parameter: QMP Partition 3 Attribute");
  Parts({{0, kDevBlocks, 10, kBottom}});
  EXPECT_EQ(Make(), nullptr);
  EXPECT_EQ(LastText(), "Partition End Address exceeds device size.");
  Parts({{0, 99, 50, kBottom}});
  EXPECT_EQ(Make(8, 1024), nullptr);
  EXPECT_EQ(LastText(), "Page Size is not supported");
  // A 16-bit device is refused at its first bad block.
  BadBlockMgr* s = Make(16, 1024);
  ASSERT_NE(s, nullptr) << LastText();
  ose::DebugClear();
  EXPECT_EQ(PowerUp(*s, {{5}, {}, {}, {}}), -1);
  EXPECT_EQ(LastText(), "16 bit width is not supported!");
  EXPECT_NE(ose::DebugText().find("16 bit width is not supported in BBMgr_NewWRD at this version!!!"),
            std::string::npos);
}

TEST_F(NewWrd, TakesTheBlocksBetweenTheDataAreasOutOfTheProgramRange) {
  const struct {
    std::vector<Part> parts;
    std::vector<uint32_t> range;
  } cases[] = {
      {{{0, 99, 50, kBottom}, {100, kTop, 3000, 5}}, Runs({{0, 49}, {1096, kTop}})},
      {{{10, 99, 50, kBottom}}, Runs({{10, 59}})},
      {{{0, 99, 10, 1}, {200, 299, 10, kBottom}}, Runs({{90, 99}, {200, 209}})},
  };
  for (const auto& c : cases) {
    Parts(c.parts);
    BadBlockMgr* s = Make();
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(qmptest::ProgramRange(Host(), kDevBlocks), c.range);
    EXPECT_EQ(PowerUp(*s, {{5}, {}, {}, {}}), 0) << "maps in bounded time";
    Released(s);
  }
  // Lengths a partition cannot hold: a data area from before block 0 or past
  // its end.
  for (Part bad : {Part{0, 9, 0xFFFFFFF0u, 1}, Part{20, 29, 11, kBottom}, Part{30, 20, 1, kBottom}}) {
    Parts({bad});
    EXPECT_EQ(Make(), nullptr);
    EXPECT_EQ(Host().LastError()->Code(), 553u);
    for (BadBlockMgr* b : m_built) b->DeleteObj();
    m_built.clear();
  }
  // Data areas out of order or overlapping, or a partition after an unused one.
  for (std::vector<Part> bad : {std::vector<Part>{{200, 299, 10, kBottom}, {0, 99, 10, kBottom}},
                                std::vector<Part>{{0, 99, 10, 1}, {95, 199, 10, kBottom}},
                                std::vector<Part>{{kNone, kNone, 0, kBottom}, {0, 99, 10, kBottom}}}) {
    Parts(bad);
    EXPECT_EQ(Make(), nullptr);
    EXPECT_EQ(LastText(), "Partition Start Address is invalid value.");
    for (BadBlockMgr* b : m_built) b->DeleteObj();
    m_built.clear();
  }
  // Partition 16 used: the blocks above its data go.
  std::vector<Part> all;
  for (uint32_t p = 0; p < 16; ++p) all.push_back({10 * p, 10 * p + 9, 10, kBottom});
  Parts(all);
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(qmptest::ProgramRange(Host(), kDevBlocks), Runs({{0, 159}}));
}

TEST_F(NewWrd, MapsEachPartitionFromItsDataEndAndTheTablesOntoTheTopGoodBlocks) {
  Parts({{0, 99, 50, kBottom}, {100, 199, 10, 7}, {3000, kTop, 10, 7}});
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {5, 199}, {198, kTop}, {kTop - 1, kTop - 2}}), 0) << LastText();
  const struct {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {
      {5, {5, 6, 5, 5}},
      {199, {199, 198, 199, 199}},  // top-down: the last block first
      {190, {190, 189, 189, 190}},
      {200, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},  // in no partition
      {kTop - 2, {kTop - 2, kTop - 2, kTop - 3, kTop - 4}},
      // The table copies: the two highest good blocks no other data holds.
      {kTop, {kTop, kTop, kTop - 1, kTop}},
      {kTop - 1, {kTop - 1, kTop - 1, kTop - 2, kTop - 3}},
  };
  for (const auto& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << r.logical;
  uint32_t phys[4];
  EXPECT_EQ(s->GetPreProgBlock(1, phys), kTop - 1);
  EXPECT_EQ(phys[3], kTop - 3);
  EXPECT_TRUE(EventLogHas("PreProgram (BB-table) Block # 4094 "));
}

TEST_F(NewWrd, KeepsTheTablesOffTheBlocksOfABottomUpPartitionReachingTheTop) {
  Parts({{4000, kTop, 94, kBottom}});  // data 4000 .. 4093
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {4010}, {}, {}}), 0) << LastText();
  EXPECT_EQ(Translate(*s, 4093)[1], 4094u);
  EXPECT_EQ(Translate(*s, kTop), (std::vector<uint32_t>{kTop, kTop, kTop, kTop}));
  EXPECT_EQ(Translate(*s, kTop - 1), (std::vector<uint32_t>{kTop - 1, 3999, kTop - 1, kTop - 1}))
      << "below every block its data holds";
}

TEST_F(NewWrd, BuildsEachSocketsTablePageInTheLayout) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  const std::vector<std::vector<uint32_t>> bad = {{}, {1, 4, 2100}, {3, kTop, kTop - 1}, {4000}};
  ASSERT_EQ(PowerUp(*s, bad), 0) << LastText();
  ImageWindow w(kTop - 1, 2, 0x5A);
  for (uint32_t block : {kTop, kTop - 1}) {
    PageAnswer a = PageGet(*s, block, 0, w.Info());
    ASSERT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(testing::Message() << block << " " << k);
      const TableRead t = Read(Bytes(a.data[k], a.data[k] + kPageBytes));
      EXPECT_EQ(t.bad, std::set<uint32_t>(bad[k].begin(), bad[k].end()));
      EXPECT_EQ(t.pattern, block == kTop ? "Bbt0" : "1tbB");
      EXPECT_EQ(t.version, 2);
      EXPECT_TRUE(t.coded);
      EXPECT_TRUE(t.rest);
    }
    EXPECT_EQ(a.data[1][0], 0xFB) << "block 1: only the low bit of its pair";
    EXPECT_EQ(a.data[1][1], 0xFE) << "block 4";
    // The table blocks' other pages are not programmed.
    a = PageGet(*s, block, 3, w.Info());
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
    EXPECT_EQ(a.data[0], nullptr);
    // Reading hands back the image's page.
    bool ran = false;
    EXPECT_EQ(PageRead(*s, block, 0, w.Info(), &ran), w.Page(block, 0));
  }
  EXPECT_EQ(RunCode([&] {
              ImageWindow x(0, 1);
              uint8_t* d[4];
              BadBlockMgr::DATA_MODE_E m;
              s->PageDataGet(kDevBlocks, 0, m, d, x.Info());
            }),
            40u);
}

TEST_F(NewWrd, ReadsBackTheTablesOfEverySocketAndBlock) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  auto table = [](const std::vector<std::pair<uint32_t, uint8_t>>& bytes, const char* pattern) {
    std::vector<uint16_t> w(kPageBytes, 0xFF);
    for (auto b : bytes) w[b.first] = b.second;
    for (int i = 0; i < 4; ++i) w[2056 + i] = static_cast<uint8_t>(pattern[i]);
    return w;
  };
  const std::vector<uint16_t> erased(kPageBytes, 0xFF);
  // Index 0: 0xFE (block 0), 0xFC (field 00: nothing); index 1, a mirror:
  // 0xBF (block 43); both in two blocks merged.
  const std::vector<uint16_t> t0 = table({{0, 0xFE}, {1, 0xFC}}, "Bbt0");
  const std::vector<uint16_t> t1 = table({{10, 0xBF}}, "1tbB");
  const std::vector<uint16_t> t1b = table({{100, 0xEF}}, "Bbt0");
  std::vector<uint8_t> info(kDevBlocks);
  bool filled = false;
  ASSERT_TRUE(Host().Run([&] {
    s->BB_InitialHandleBBMark();
    for (int i = 0; i < s->BB_TableGetNumPages(); ++i) {
      const uint16_t* p[4] = {erased.data(), erased.data(), erased.data(), erased.data()};
      if (i == 0) p[0] = t0.data(), p[1] = t1.data();
      if (i == 7) p[1] = t1b.data();
      EXPECT_EQ(s->BB_TableAnalyzeResult(i, const_cast<uint16_t**>(p)), 1);
    }
    filled = s->BB_GetBadBlockInfo(info.data());
  }));
  ASSERT_TRUE(filled);
  EXPECT_EQ(info[0], 0x1);
  EXPECT_EQ(info[4], 0x0);
  EXPECT_EQ(info[43], 0x2);
  EXPECT_EQ(info[402], 0x2);
  int marked = 0;
  for (uint8_t v : info) marked += v != 0;
  EXPECT_EQ(marked, 3);
  // No table anywhere: the factory marks.
  ASSERT_TRUE(Host().Run([&] {
    s->BB_InitialHandleBBMark();
    const uint16_t* p[4] = {erased.data(), erased.data(), erased.data(), erased.data()};
    s->BB_TableAnalyzeResult(0, const_cast<uint16_t**>(p));
    filled = s->BB_GetBadBlockInfo(info.data());
  }));
  EXPECT_FALSE(filled);
}

TEST(NewWrdJob, ProgramsBothTablesAheadOfTheImageOnEverySocket) {
  const std::vector<std::vector<uint32_t>> bad = {{kTop}, {3, 150}, {kTop - 1, 2100}, {}};
  sim::SimWorldConfig cfg = schemejob::World(kId, bad, schemejob::PatternedImage(8, 0));
  PartsEach({{0, 99, 8, kBottom}}, [&](const char* n, uint32_t v) { cfg.Param(n, v); });
  cfg.Param("Version Number", 7);
  testjob::StdNandJob job(cfg);
  ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const uint32_t main = s == 0 ? kTop - 1 : kTop;
    const uint32_t mirror = s == 0 || s == 2 ? kTop - 2 : kTop - 1;
    for (uint32_t b : {main, mirror}) {
      const TableRead t = Read(job.Dev(s).PageGet(b, 0));
      EXPECT_EQ(t.pattern, b == main ? "Bbt0" : "1tbB");
      EXPECT_EQ(t.version, 7);
      EXPECT_EQ(t.bad, std::set<uint32_t>(bad[s].begin(), bad[s].end()));
      EXPECT_TRUE(t.coded);
      EXPECT_EQ(job.Dev(s).ProgramCountGet(b, 1), 0u);
    }
    EXPECT_EQ(job.Dev(s).PageGet(s == 1 ? 5 : 4, 2)[0], static_cast<uint8_t>(4 * 64 + 2));
  }
}

}  // namespace
