// "Mixed style Multiple Partition" (0x9c): partition styles from Style,
// maxBB and Attribute, the placement of each style, "NO PADDING" data that
// keep their first blocks, the bad-block map pages read by a reader of
// their unit layout (with the 4-bit Reed-Solomon code from its definition)
// and by the scheme's own read-back, the map block's exchanged turn, the
// per-partition limits, and a whole job that reads its maps back.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/RsReference.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kId = 0x9C;
constexpr uint32_t kNone = 0xFFFFFFFFu;

struct Part {
  uint32_t start, end, length;
  int64_t attribute = -1;  // -1 = not given
  int64_t style = -1;
  int64_t maxBB = -1;
};

template <class Setter>
void PartsEach(const std::vector<Part>& parts, Setter set) {
  for (int n = 1; n <= 16; ++n) {
    const Part p = n <= static_cast<int>(parts.size()) ? parts[n - 1] : Part{kNone, kNone, 0};
    char name[40];
    std::snprintf(name, sizeof name, "QMP Partition %d Start", n);
    set(name, p.start);
    std::snprintf(name, sizeof name, "QMP Partition %d End", n);
    set(name, p.end);
    std::snprintf(name, sizeof name, "QMP Partition %d Length", n);
    set(name, p.length);
    const std::pair<const char*, int64_t> extra[] = {{"Attribute", p.attribute}, {"Style", p.style}, {"maxBB", p.maxBB}};
    for (auto e : extra)
      if (e.second >= 0) {
        std::snprintf(name, sizeof name, "QMP Partition %d %s", n, e.first);
        set(name, static_cast<uint32_t>(e.second));
      }
  }
}

// A reader of a map page: unit u (528 bytes) maps blocks first + 2048u
// onward in its data bytes (any field other than 11 reads as bad, as the
// target reads it), unit 0's spare 2..5 the signature, unit 1's spare 0 the
// version, every unit's spare 6..15 the code of its data.
struct MapRead {
  std::set<uint32_t> bad;
  std::string signature;
  int version = -1;
  bool coded = true;
};
MapRead Read(const Bytes& p, uint32_t first = 0, uint32_t blocks = kDevBlocks) {
  MapRead t;
  for (uint32_t u = 0; u < 4; ++u) {
    const uint8_t* unit = &p[528 * u];
    for (uint32_t i = 0; i < 512; ++i)
      for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t b = first + 2048 * u + 4 * i + k;
        if ((unit[i] >> (2 * k) & 3) != 3 && b < blocks) t.bad.insert(b);
      }
    const auto want = rsref::Rs10Plain(unit, 512);
    t.coded = t.coded && Bytes(unit + 518, unit + 528) == Bytes(want.begin(), want.end());
  }
  t.signature = std::string(p.begin() + 514, p.begin() + 518);
  t.version = p[1040];
  return t;
}

class Mixed : public SchemeJob {
 protected:
  void Set(const std::vector<Part>& parts) {
    PartsEach(parts, [&](const char* n, uint32_t v) { Host().ParamSet(n, v); });
  }
  // The event line of partition j, as Initialize posts it.
  std::string PartitionLine(int j) {
    const std::string head = "Partition#" + std::to_string(j) + ": ";
    for (const std::string& l : Host().EventLog())
      if (l.rfind(head, 0) == 0) return l;
    return "";
  }
};

TEST_F(Mixed, TakesStylesAndLimitsFromTheirParametersOrTheAttribute) {
  struct Case {
    const char* what;
    Part part;
    const char* line;
  } cases[] = {
      {"attribute: style 2, no padding, maxBB 5", {0, 99, 20, 0x00050082},
       "Partition#0: start = 0x0, end = 0x63, length = 0x14, (datafile start = #0) NO PADDING style = 0x2, maxBB = #5 "
       "[IN BLOCK]\n"},
      {"nothing given: style 1, the spare blocks", {0, 99, 20},
       "Partition#0: start = 0x0, end = 0x63, length = 0x14, (datafile start = #0) style = 0x1, maxBB = #80 [IN BLOCK]\n"},
      {"attribute halves of all ones", {0, 99, 20, 0xFFFF00FF},
       "Partition#0: start = 0x0, end = 0x63, length = 0x14, (datafile start = #0) style = 0x1, maxBB = #80 [IN BLOCK]\n"},
      {"style 0", {0, 99, 20, -1, 0},
       "Partition#0: start = 0x0, end = 0x63, length = 0x14, (datafile start = #0) style = 0x0, maxBB = #99 [IN BLOCK]\n"},
      {"style 3", {0, 99, 20, -1, 3},
       "Partition#0: start = 0x0, end = 0x63, length = 0x14, (datafile start = #0) style = 0x3, maxBB = #98 [IN BLOCK]\n"},
      {"style 3 of one block", {0, 0, 1, -1, 3},
       "Partition#0: start = 0x0, end = 0x0, length = 0x1, (datafile start = #0) style = 0x3, maxBB = #0 [IN BLOCK]\n"},
      {"given values over the attribute", {0, 99, 20, 0x00050082, 0, 7},
       "Partition#0: start = 0x0, end = 0x63, length = 0x14, (datafile start = #0) NO PADDING style = 0x0, maxBB = #7 "
       "[IN BLOCK]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host().RecordsClear();
    for (const char* n : {"QMP Partition 1 Attribute", "QMP Partition 1 Style", "QMP Partition 1 maxBB"})
      Host().ParamRemove(n);
    Set({c.part});
    BadBlockMgr* s = Build(kId);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(PartitionLine(0), c.line);
    Released(s);
  }
}

TEST_F(Mixed, RefusesPartitionsTheLookupCannotServe) {
  struct Case {
    std::vector<Part> parts;
    const char* text;
  } cases[] = {
      {{{0, kDevBlocks, 1}}, "Partition End Address exceeds device size."},
      {{{0, kNone, 1}}, "Partition End Address exceeds device size."},
      {{{20, 10, 1}}, "Partition Start address exceeds end address."},
      {{{0, 9, 11}}, "Partition length exceeds partition size."},
      {{{0, 50, 10}, {40, 60, 1}}, "Partition overlap."},
      // Partition 2's data start lowered into partition 1's image blocks.
      {{{0, 99, 10, 0x82}, {100, 199, 95}}, "Partition overlap."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Set(c.parts);
    RefusalExpect([&] { return Build(kId); }, 553, c.text);
  }
}

TEST_F(Mixed, PlacesEachStylesBlocksItsWay) {
  Host().Ranges().SelectRange(1, 0, kDevBlocks, true);
  Host().Ranges().Commit();
  Set({{0, 9, 4, 0x00060081}, {10, 19, 4, 0x00050000}, {20, 29, 4, 0x00050002}, {30, 39, 2, 0x00050003}});
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
  EXPECT_EQ(s->BBMDisturbBlankCheck(), 1);
  EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks);
  // Partition 1 leaves 6 blocks unused: the data of the others start 6
  // blocks lower in the image (10 -> 4, 30 -> 24); style 2's data sit at its
  // end (26..29 -> image 20..23).
  std::vector<uint32_t> range;
  for (uint32_t b = 0; b < 40; ++b)
    if (Host().Ranges().Committed(1, b)) range.push_back(b);
  EXPECT_EQ(range, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 20, 21, 22, 23, 24, 25}));
  EXPECT_FALSE(Host().Ranges().Committed(1, 100)) << "in no partition";
  ASSERT_EQ(PowerUp(*s, {{2}, {12}, {27}, {}}), 0) << LastText();
  struct Row {
    uint32_t image;
    std::vector<uint32_t> phys;
  } rows[] = {
      {1, {1, 1, 1, 1}},  {2, {3, 2, 2, 2}},       // skip from Start
      {4, {10, 10, 10, 10}}, {6, {12, 12, 12, 12}},  // one to one, first blocks of a lowered partition
      {23, {29, 29, 29, 29}}, {21, {27, 27, 26, 27}}, {20, {26, 26, 25, 26}},  // from End down
      {24, {30, 30, 30, 30}}, {25, {31, 31, 31, 31}},
  };
  for (const Row& r : rows) EXPECT_EQ(Translate(*s, r.image), r.phys) << "image block " << r.image;
  uint32_t phys[4];
  EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(8, phys); }), 40u) << "no partition's data";
  // Style 0: socket index 1 does not program its bad block 12.
  ImageWindow w(0, 30);
  PageAnswer a = PageGet(*s, 6, 3, w.Info());
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
  EXPECT_EQ(a.data[1], nullptr);
  EXPECT_EQ(a.data[0], w.Page(6, 3));
}

TEST_F(Mixed, WritesMapPagesThatItsOwnReadBackRecognises) {
  Set({{0, 9, 4}, {4000, 4095, 2, -1, 3}});
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->BB_TableGetNumPages(), 2);
  const std::vector<std::vector<uint32_t>> bad = {{}, {1, 2047, 2048}, {4001, 4095}, {3000}};
  ASSERT_EQ(PowerUp(*s, bad), 0) << LastText();
  // Page 0 of the map partition's blocks, over the image's page.
  std::vector<std::vector<Bytes>> pages(2);
  ImageWindow w(4000, 2, 0x3C);
  for (uint32_t i = 0; i < 2; ++i) {
    PageAnswer a = PageGet(*s, 4000 + i, 0, w.Info());
    ASSERT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    for (int k = 0; k < 4; ++k) {
      if (!a.data[k]) {
        pages[i].push_back(Bytes());
        continue;
      }
      pages[i].push_back(Bytes(a.data[k], a.data[k] + kPageBytes));
      const MapRead t = Read(pages[i][k]);
      EXPECT_EQ(t.bad, std::set<uint32_t>(bad[k].begin(), bad[k].end())) << k;
      EXPECT_EQ(t.signature, "1tbB");
      EXPECT_EQ(t.version, 1);
      EXPECT_TRUE(t.coded);
      // The other spare bytes are the image's.
      EXPECT_EQ(pages[i][k][512], 0x3C);
      EXPECT_EQ(pages[i][k][1041], 0x3C);
      EXPECT_EQ(pages[i][k][1568], 0x3C);
    }
  }
  // Style 3 keeps the block in place: socket index 2 leaves its bad 4001 out.
  EXPECT_TRUE(pages[1][2].empty());
  // Page 1 and up carry no map.
  EXPECT_EQ(PageGet(*s, 4000, 1, w.Info()).mode, BadBlockMgr::DATA_MODE_IMAGE);

  // The read-back takes the pages as written: signed in unit 0 only.
  std::vector<uint8_t> info(kDevBlocks, 0);
  bool filled = false;
  ASSERT_TRUE(Host().Run([&] {
    s->BB_InitialHandleBBMark();
    for (int q = 0; q < s->BB_TableGetNumPages(); ++q) {
      int block = -1, page = -1;
      ASSERT_EQ(s->BB_TableQueryPage(q, block, page), 1);
      EXPECT_EQ(block, 4000 + q);
      EXPECT_EQ(page, 0);
      std::vector<uint16_t> words[4];
      uint16_t* ptr[4];
      for (int k = 0; k < 4; ++k) {
        const Bytes& p = pages[q][k].empty() ? pages[0][k] : pages[q][k];
        words[k].assign(p.begin(), p.end());
        ptr[k] = words[k].data();
      }
      if (q == 1) words[3][100] ^= 0x01;  // a wrong code: this page counts for nothing there
      EXPECT_EQ(s->BB_TableAnalyzeResult(q, ptr), 1);
    }
    filled = s->BB_GetBadBlockInfo(info.data());
  })) << LastText();
  EXPECT_TRUE(filled);
  for (int k = 0; k < 4; ++k)
    for (uint32_t b : bad[k]) EXPECT_TRUE(info[b] >> k & 1) << k << " " << b;
  int marked = 0;
  for (uint8_t v : info) marked += v != 0;
  EXPECT_EQ(marked, 6);
}

TEST_F(Mixed, SignsTheDevicesLastBlockAsTheMainMap) {
  Set({{0, 9, 4}, {4090, 4095, 6, -1, 3}});
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0) << LastText();
  ImageWindow w(4090, 6);
  for (uint32_t b : {4094u, 4095u}) {
    PageAnswer a = PageGet(*s, b, 0, w.Info());
    ASSERT_NE(a.data[0], nullptr);
    EXPECT_EQ(Read(Bytes(a.data[0], a.data[0] + kPageBytes)).signature, b == 4095 ? "Bbt0" : "1tbB");
  }
}

TEST_F(Mixed, GivesTheMapBlockBlockZerosTurnWhenProgramming) {
  Set({{0, 9, 4}, {20, 29, 2, -1, 3}});
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0) << LastText();
  std::vector<uint8_t> image = schemejob::PatternedImage(22, 1);
  Host().ImageSet(image);
  ImageWindow w(0, 22);
  std::copy(image.begin(), image.end(), w.Page(0, 0));
  for (uint32_t op : {0u, 3u, 10u}) {
    SCOPED_TRACE(op);
    Host().CurrentOperationSet(op);
    const bool exchanged = op != 0;
    EXPECT_EQ(Translate(*s, 0)[0], exchanged ? 21u : 0u);
    EXPECT_EQ(Translate(*s, 21)[0], exchanged ? 0u : 21u);
    PageAnswer a = PageGet(*s, 0, 0, w.Info());
    ASSERT_TRUE(a.ran) << LastText();
    // Block 0's turn: the map block's page with its map; and back.
    const Bytes got(a.data[0], a.data[0] + kPageBytes);
    EXPECT_EQ(Read(got).signature == "1tbB", exchanged);
    a = PageGet(*s, 21, 5, w.Info());
    const Bytes want = schemejob::ImagePage(image, exchanged ? 0 : 21, 5);
    EXPECT_EQ(Bytes(a.data[0], a.data[0] + kPageBytes), want);
  }
  Host().CurrentOperationSet(0);

  // Block 0 outside every partition has no turn to give.
  Set({{1, 9, 4}, {20, 29, 2, -1, 3}});
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); })) << LastText();
  Host().CurrentOperationSet(3);
  EXPECT_EQ(Translate(*s, 21)[0], 21u);
  Host().CurrentOperationSet(0);
}

TEST_F(Mixed, FailsSocketsBeyondAPartitionsLimitAndStopsWhenTheHostSaysSo) {
  Set({{0, 9, 4, 0x00010001}, {10, 19, 4}});
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(PowerUp(*s, {{1}, {2, 3}, {}, {}}), 0) << LastText();
  EXPECT_TRUE(EventLogHas("There are too many bad blocks(2) in partition#0 on DUT1, only #1 BB allowed\n"));
  auto f = Host().FailuresGet();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].ucMask, 0x2);
  EXPECT_EQ(f[0].eOp, AlgorithmTypes::BB_READ);
  Host().RecordsClear();
  Host().FailureAnswerSet(0);
  EXPECT_EQ(PowerUp(*s, {{1}, {2, 3}, {}, {}}), 1);
}

TEST(MixedJob, ProgramsEveryStyleAndReadsItsMapsBackAtTheNextPowerUp) {
  const std::vector<std::vector<uint32_t>> bad = {{2}, {12}, {27}, {2048}};
  sim::SimWorldConfig cfg = schemejob::World(kId, bad, schemejob::PatternedImage(26, 0));
  PartsEach({{0, 9, 4, 0x00060081}, {10, 19, 4, 0x00020000}, {20, 29, 4, 0x00050002}, {30, 39, 2, 0x00020003}},
            [&](const char* n, uint32_t v) { cfg.Param(n, v); });
  testjob::StdNandJob job(cfg);
  ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
  EXPECT_TRUE(job.Host().LeftOutGet().empty());
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    // The map pages of both map partitions, on each socket's own blocks.
    const std::vector<uint32_t> mapBlocks = s == 2 ? std::vector<uint32_t>{25, 26, 28, 29, 30, 31}
                                                   : std::vector<uint32_t>{26, 27, 28, 29, 30, 31};
    for (uint32_t b : mapBlocks) {
      const MapRead t = Read(job.Dev(s).PageGet(b, 0));
      EXPECT_EQ(t.bad, std::set<uint32_t>(bad[s].begin(), bad[s].end())) << b;
      EXPECT_TRUE(t.coded) << b;
      EXPECT_EQ(t.signature, "1tbB");
    }
  }
  // Style 0: socket index 1 leaves its bad block 12 unprogrammed.
  EXPECT_EQ(job.Dev(1).ProgramCountGet(12, 0), 0u);
  EXPECT_EQ(job.Dev(0).PageGet(12, 0)[0], static_cast<uint8_t>(6 * 64));

  job.Host().ParamSet("bad block detection", 1);
  ose::DebugClear();
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->Text() : "");
  EXPECT_NE(ose::DebugText().find("BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE"), std::string::npos);
}

}  // namespace
