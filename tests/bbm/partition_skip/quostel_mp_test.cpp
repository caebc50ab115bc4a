// "Quostel MultiPartition": the three partitions with their reserves, each
// socket's layout against the partition rules computed here, the reserve
// blocks, the per-partition reports, refused layouts, and a whole job.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using BadLists = std::vector<std::vector<uint32_t>>;
constexpr uint32_t kId = 0x5D;

struct Layout {
  uint32_t bootMax, tokensMax, tokens, os;
  bool InReserve(uint32_t b) const {
    return (tokens - bootMax <= b && b < tokens) || (os - tokensMax <= b && b < os);
  }
  uint32_t Start(uint32_t l) const { return l < tokens ? 0 : l < os ? tokens : os; }
};

void LayoutSet(sim::SimHost& host, const Layout& L) {
  host.ParamSet("KMP: BootCode Parition MaxBB", L.bootMax);
  host.ParamSet("KMP: Tokens Parition MaxBB", L.tokensMax);
  host.ParamSet("KMP: Tokens Parition Physical Block starts", L.tokens);
  host.ParamSet("KMP: OS Image Parition Physical Block starts", L.os);
}

// Logical block l of socket s: the (l - P)-th good block from its
// partition's start P.
uint32_t Expected(const Layout& L, const std::set<uint32_t>& bad, uint32_t l) {
  uint32_t n = l - L.Start(l);
  for (uint32_t b = L.Start(l);; ++b)
    if (!bad.count(b) && n-- == 0) return b;
}

class QuostelMp : public SchemeJob {
 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    Host().Ranges().SelectRange(1, 0, kDevBlocks, true);
    Host().Ranges().Commit();
  }
  BadBlockMgr* Make(const Layout& L) {
    LayoutSet(Host(), L);
    return Build(kId);
  }
};

const Layout kDefault = {4, 8, 16, 64};

TEST_F(QuostelMp, RemovesTheReservesAndCountsThemIn) {
  BadBlockMgr* s = Make(kDefault);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = Quostel MultiPartition"));
  for (uint32_t b = 0; b < 100; ++b) EXPECT_EQ(Host().Ranges().Selected(1, b), !kDefault.InReserve(b)) << b;
  EXPECT_EQ(s->NumBlocksProgGet(), 4068u);
  EXPECT_EQ(s->NumBlocksReadGet(), 4068u);
  EXPECT_NE(ose::DebugText().find("BCPMAXBB=#4, TPMAXBB=#8,TPBS=#16,OPBS=#64\n"), std::string::npos);
  EXPECT_EQ(Released(s), "BBMgr_QuostelMP: dtor\nBadBlockMgr: dtor\n");
}

TEST_F(QuostelMp, EachSocketSkipsInsideTheBlocksOwnPartition) {
  const BadLists bad = {{5, 11, 15}, {16, 17}, {1, 2, 3, 4, 55, 63, 64, 4095}, {12, 56, 100}};
  BadBlockMgr* s = Make(kDefault);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, bad), 0) << testing::PrintToString(Host().EventLog());
  std::vector<std::set<uint32_t>> sets;
  for (const auto& b : bad) sets.emplace_back(b.begin(), b.end());
  std::vector<uint32_t> got;
  ASSERT_TRUE(Host().Run([&] {
    for (uint32_t l = 0; l < s->NumBlocksProgGet(); ++l) {
      if (kDefault.InReserve(l)) continue;
      uint32_t phys[4] = {l, l, l, l};
      s->BlockNumTranslate(l, phys);
      got.insert(got.end(), phys, phys + 4);
    }
  })) << LastText();
  // Each partition's blocks walked once per socket, as the rules place them.
  std::vector<std::vector<uint32_t>> want(4, std::vector<uint32_t>(4068));
  for (int k = 0; k < 4; ++k)
    for (auto [from, end] : {std::pair<uint32_t, uint32_t>{0, 16}, {16, 64}, {64, 4068}}) {
      uint32_t p = from;
      for (uint32_t l = from; l < end; ++l, ++p) {
        while (sets[k].count(p)) ++p;
        want[k][l] = p;
      }
    }
  size_t i = 0;
  for (uint32_t l = 0; l < 4068; ++l) {
    if (kDefault.InReserve(l)) continue;
    for (int k = 0; k < 4; ++k, ++i) ASSERT_EQ(got[i], want[k][l]) << "logical " << l << " socket index " << k;
  }
  // A bad block at the start of tokens moves only that partition.
  EXPECT_EQ(Translate(*s, 16)[1], 18u);
  EXPECT_EQ(Translate(*s, 5)[0], 6u);
  EXPECT_EQ(Translate(*s, 64)[2], 65u);
}

TEST_F(QuostelMp, AReserveBlockGoesToTheHighestBlockGoodOnEverySocket) {
  BadBlockMgr* s = Make(kDefault);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  EXPECT_EQ(Translate(*s, 13), (std::vector<uint32_t>(4, 4095)));
  ASSERT_EQ(PowerUp(*s, {{4095}, {}, {4094, 4092}, {4093}}), 0);
  EXPECT_EQ(Translate(*s, 60), (std::vector<uint32_t>(4, 4091)));
  // Nothing good left above the blocks the scheme goes through.
  ASSERT_EQ(PowerUp(*s, {Blocks(4068, 28), {}, {}, {}}), 0);
  uint32_t phys[4] = {13, 13, 13, 13};
  EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(13, phys); }), 553u);
  EXPECT_EQ(LastText(), "Too many BadBlocks ERROR: Please use another chip to load!");
  // Past the device: error 40.
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, Blocks(4060, 36)}), 0);
  phys[3] = 4067;
  EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(4067, phys); }), 40u);
}

TEST_F(QuostelMp, ReportsAPartitionWithMoreBadBlocksThanItsReserve) {
  struct Case {
    BadLists bad;
    std::vector<std::string> lines;
  } cases[] = {
      // Boot code first: the tokens of that socket are not looked at.
      {{{}, {}, {1, 2, 3, 5, 9, 20, 21, 22, 23, 24, 25, 26, 27, 28}, {}},
       {"There are too many bad blocks#5 in bootcode partition on DUT2 \n"}},
      {{{16, 17, 18, 19, 20, 21, 22, 23, 24}, {}, {}, {1, 2, 3, 4}},
       {"There are too many bad blocks#9 in tokens partition on DUT4 \n"}},
      {{{}, {1, 2, 3, 4, 5}, {}, {}}, {"There are too many bad blocks#5 in bootcode partition on DUT3 \n"}},
  };
  for (const Case& c : cases) {
    for (uint8_t answer : {1, 0}) {
      BadBlockMgr* s = Make(kDefault);
      ASSERT_NE(s, nullptr);
      Host().RecordsClear();
      Host().FailureAnswerSet(answer);
      const size_t reports = Host().FailuresGet().size();
      EXPECT_EQ(PowerUp(*s, c.bad), answer ? 0 : 1);
      std::vector<std::string> lines;
      for (const std::string& l : Host().EventLog())
        if (l.find("There are too many") == 0) lines.push_back(l);
      EXPECT_EQ(lines, c.lines);
      EXPECT_EQ(Host().FailuresGet().size(), reports + 1);
      Released(s);
    }
  }
  Host().FailureAnswerSet(1);
  // As many as the reserves hold pass.
  BadBlockMgr* s = Make(kDefault);
  const size_t reports = Host().FailuresGet().size();
  EXPECT_EQ(PowerUp(*s, {{1, 2, 3, 4}, Blocks(16, 8), {}, {}}), 0);
  EXPECT_EQ(Host().FailuresGet().size(), reports);
}

TEST_F(QuostelMp, RefusesLayoutsWithoutThreePartitionsInOrder) {
  struct Case {
    Layout L;
    const char* text;
  } cases[] = {
      {{17, 8, 16, 64}, "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock"},
      {{4, 48, 16, 64}, "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock"},
      {{4, 0, 16, 16}, "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock"},
      // Start blocks out of order would pass the reserve test by
      // wrap-around and overlap the partitions.
      {{4, 8, 64, 16}, "ERROR: m_dwTokensPhyStartBlock>m_dwOSImagePhyStartBlock"},
      {{4, 0xFFFFFFF0u, 5, 0xFFFFFFFFu}, "ERROR: m_dwOSImagePhyStartBlock>=m_dev_blocks"},
      {{4, 8, 16, kDevBlocks}, "ERROR: m_dwOSImagePhyStartBlock>=m_dev_blocks"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Make(c.L), nullptr) << c.text;
    EXPECT_EQ(Host().LastError()->Code(), 553u);
    EXPECT_EQ(LastText(), c.text);
    Released(m_built.back());
  }
  // A 17-block boot partition may keep all 17 as reserve and nothing else.
  BadBlockMgr* s = Make({17, 8, 17, 64});
  ASSERT_NE(s, nullptr) << LastText();
  Released(s);
  const char* names[4] = {"KMP: BootCode Parition MaxBB", "KMP: Tokens Parition MaxBB",
                          "KMP: Tokens Parition Physical Block starts", "KMP: OS Image Parition Physical Block starts"};
  const char* missing[4] = {"Missed Special Feature 'KMP: BootCode Parition MaxBB'",
                            "Missed Special Feature 'KMP: Tokens Parition MaxBB'",
                            "Missed KMP: Tokens Parition Physical Block starts'",
                            "Missed KMP: OS Image Parition Physical Block starts'"};
  for (int i = 0; i < 4; ++i) {
    LayoutSet(Host(), kDefault);
    Host().ParamRemove(names[i]);
    EXPECT_EQ(Build(kId), nullptr);
    EXPECT_EQ(LastText(), missing[i]);
    Released(m_built.back());
  }
}

TEST(QuostelMpJob, ProgramsEachPartitionAroundItsOwnBadBlocks) {
  const Layout L = {2, 3, 8, 20};
  const std::vector<uint8_t> image = schemejob::PatternedImage(28, 23);
  const BadLists bad = {{1}, {8, 9}, {5, 17}, {19, 20, 27}};
  sim::SimWorldConfig c = schemejob::World(kId, bad, image);
  c.Param("KMP: BootCode Parition MaxBB", L.bootMax).Param("KMP: Tokens Parition MaxBB", L.tokensMax);
  c.Param("KMP: Tokens Parition Physical Block starts", L.tokens);
  c.Param("KMP: OS Image Parition Physical Block starts", L.os);
  testjob::StdNandJob job(c);
  ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
  for (int k = 0; k < 4; ++k) {
    const std::set<uint32_t> b(bad[k].begin(), bad[k].end());
    for (uint32_t l = 0; l < 28; ++l) {
      if (L.InReserve(l)) continue;
      EXPECT_EQ(job.Dev(k).PageGet(Expected(L, b, l), 3), schemejob::ImagePage(image, l, 3))
          << "socket index " << k << " logical " << l;
    }
  }
}

}  // namespace
