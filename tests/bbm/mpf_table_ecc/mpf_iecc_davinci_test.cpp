// "MPF IECC" (0x101) and "MPF - Davinci" (0x11c): the partition frame
// without a table, the on-chip ECC area, the skip cursor stopped at each
// partition's End, the DaVinci boot partitions kept in place with their bad
// blocks left unprogrammed per socket, the boot-loader signature checked on
// the image's page (never on the blank check's scratch page), and whole
// jobs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qmptest::Partition;
using qmptest::Runs;
constexpr uint32_t kIecc = 0x101;
constexpr uint32_t kDaVinci = 0x11C;
constexpr uint32_t kTop = kDevBlocks - 1;
constexpr uint32_t kNone = qmptest::kNone;

class Iecc : public SchemeJob {
 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    qmptest::PartitionsSet(Host(), {{0, 9, 8}, {10, 99, 60}, {4090, kTop, 5}});
  }
};

TEST_F(Iecc, AnswersOnChipEccFromItsStartBlock) {
  struct Case {
    bool given;
    uint32_t start;
    std::vector<std::pair<int, int>> answers;  // block, state
  } cases[] = {
      {false, 0, {{0, 15}, {4095, 15}}},
      {true, 0, {{0, 15}, {1, 15}}},
      {true, 100, {{0, 0}, {99, 0}, {100, 15}, {4095, 15}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    if (c.given)
      Host().ParamSet("Internal ECC Starting Block #", c.start);
    else
      Host().ParamRemove("Internal ECC Starting Block #");
    BadBlockMgr* s = Build(kIecc);
    ASSERT_NE(s, nullptr) << LastText();
    for (auto a : c.answers) EXPECT_EQ(s->QueryExpOnChipECCState(a.first), a.second) << a.first;
    bool line = false;
    for (const std::string& l : Host().EventLog())
      line = line || (l.rfind("BBMgr_MPF_IECC was built on ", 0) == 0 &&
                      l.find("  Int. ECC Block# :" + std::to_string(c.start) + " dbg:1") != std::string::npos);
    EXPECT_TRUE(line);
    Released(s);
  }
}

TEST_F(Iecc, HasNoTableAndServesTheImagesPages) {
  BadBlockMgr* s = Build(kIecc);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = MPF IECC"));
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
  EXPECT_EQ(s->BB_TableGetNumPages(), 0);
  EXPECT_EQ(s->GetNumBlocksPreProg(), 0);
  EXPECT_EQ(s->BBMDisturbBlankCheck(), 0);
  std::vector<uint8_t> info(kDevBlocks);
  EXPECT_FALSE(s->BB_GetBadBlockInfo(info.data()));
  // Every partition from its Start, the last one too.
  EXPECT_EQ(qmptest::ProgramRange(Host(), kDevBlocks), Runs({{0, 7}, {10, 69}, {4090, 4094}}));
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  ImageWindow w(kTop, 1);
  PageAnswer a = PageGet(*s, kTop, 0, w.Info());
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(a.data[0], w.Page(kTop, 0));
  EXPECT_EQ(Released(s), "BBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), 0u);
}

TEST_F(Iecc, RefusesPartitionsLongerThanTheirBlocks) {
  PartitionRefusalsExpect([&] { return Build(kIecc); }, {
      {{{0, 9, 11}}, "Partition length exceeds partition size."},
      {{{kNone, 20, 1}}, "Partition Start address exceeds end address."},
      {{{0, 50, 10}, {50, 60, 1}}, "Partition overlap."},
  });
}

TEST_F(Iecc, StopsEachPartitionsCursorAtItsEnd) {
  Host().ParamSet("Debug Messages in Eventlog", 0);
  BadBlockMgr* s = Build(kIecc);
  ASSERT_NE(s, nullptr) << LastText();
  // Index 1: two bad blocks in partition 1 (one more than its reserve);
  // index 2: one in the last partition, at the device's top.
  ASSERT_EQ(PowerUp(*s, {{}, {3, 5, 7}, {4092}, {}}), 0) << LastText();
  EXPECT_EQ(Translate(*s, 2), (std::vector<uint32_t>{2, 2, 2, 2}));
  EXPECT_EQ(Translate(*s, 3), (std::vector<uint32_t>{3, 4, 3, 3}));
  EXPECT_EQ(Translate(*s, 6), (std::vector<uint32_t>{6, 9, 6, 6}));
  // Past End: no block, rather than one of the next partition's (10 ..) or
  // past the device (4096).
  for (uint32_t l : {7u, 8u, 9u}) EXPECT_EQ(Translate(*s, l)[1], 0xFFFFFFFFu) << l;
  EXPECT_EQ(Translate(*s, 10)[1], 10u);
  EXPECT_EQ(Translate(*s, 4094), (std::vector<uint32_t>{4094, 4094, 4095, 4094}));
  EXPECT_EQ(Translate(*s, kTop)[2], 0xFFFFFFFFu);
  EXPECT_TRUE(EventLogHas("Not enough blocks in partition 0 on DUT3 \n"));
  ASSERT_EQ(Host().FailuresGet().size(), 1u);
  // The listing whatever the debug level.
  EXPECT_TRUE(EventLogHas("Skt P StartB EndB Size BB"));
  EXPECT_TRUE(EventLogHas("SKT:3, Blocks mapped 5 --> 8"));
  EXPECT_TRUE(EventLogHas("SKT:2, Blocks mapped 4092 --> 4093"));
}

// ---- DaVinci ----

// Page 0 of block 1: the boot-loader descriptor with its magic word.
Bytes BootPage(uint8_t b1 = 0xED, uint8_t b2 = 0xAC, uint8_t b3 = 0xA1) {
  Bytes p(kPageBytes, 0xFF);  // the spare area without a bad-block mark
  std::fill(p.begin(), p.begin() + 2048, 0x11);
  p[0] = 0x66;
  p[1] = b1;
  p[2] = b2;
  p[3] = b3;
  return p;
}

class DaVinci : public SchemeJob {
 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    qmptest::PartitionsSet(Host(), {{0, 3, 4}, {4, 7, 4}, {8, 99, 8}});
  }
  PageAnswer BootPageGet(BadBlockMgr& s, ImageWindow& w, uint32_t op) {
    Host().CurrentOperationSet(op);
    PageAnswer a = PageGet(s, 1, 0, w.Info());
    Host().CurrentOperationSet(0);
    return a;
  }
};

TEST_F(DaVinci, KeepsTheBootPartitionsInPlaceAndLeavesBadBlocksUnprogrammedPerSocket) {
  Host().ParamSet("Debug Messages in Eventlog", 2);
  BadBlockMgr* s = Build(kDaVinci);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->BBMDisturbBlankCheck(), 1);
  EXPECT_EQ(s->QueryExpOnChipECCState(500), 0);
  EXPECT_EQ(s->GetNumBlocksPreProg(), 0);
  // Index 1: bad blocks in both boot partitions (three of four in the
  // first); 2: one in partition 3, below "Kernel Block #" (50).
  ASSERT_EQ(PowerUp(*s, {{}, {1, 2, 3, 6}, {9}, {}}), 0) << LastText();
  EXPECT_TRUE(Host().FailuresGet().empty()) << "a boot partition fails only when all its blocks are bad";
  EXPECT_EQ(Translate(*s, 2), (std::vector<uint32_t>{2, 2, 2, 2}));
  EXPECT_EQ(Translate(*s, 6), (std::vector<uint32_t>{6, 6, 6, 6}));
  EXPECT_EQ(Translate(*s, 9), (std::vector<uint32_t>{9, 9, 10, 9}));
  EXPECT_TRUE(EventLogHas("BB found & ignored for Skt: 3 P: 0 i:2 LogB:    2 Map2:    2 EndP:    3"));
  EXPECT_TRUE(EventLogHas("SKT:3, Blocks mapped 6 --> Not used"));
  EXPECT_TRUE(EventLogHas("SKT:2, Blocks mapped 9 --> 10"));

  ImageWindow w(0, 12);
  for (uint32_t block : {2u, 6u}) {
    PageAnswer a = PageGet(*s, block, 5, w.Info());
    ASSERT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    EXPECT_EQ(a.data[1], nullptr) << block;
    for (int k : {0, 2, 3}) EXPECT_EQ(a.data[k], w.Page(block, 5)) << block;
  }
  // Below "Kernel Block #" a skip-mapped partition keeps its data: socket
  // index 2's logical block 9 lies on its good block 10.
  for (uint32_t block : {9u, 10u}) {
    PageAnswer a = PageGet(*s, block, 0, w.Info());
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE) << block;
    EXPECT_EQ(a.data[2], w.Page(block, 0)) << block;
  }
  EXPECT_EQ(PageGet(*s, 2, 0, w.Info()).data[1], nullptr);
  EXPECT_TRUE(EventLogHas("Device bad block igored DUT 3 block#: 2"));

  // Every block of a boot partition bad fails the socket.
  Host().RecordsClear();
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {4, 5, 6, 7}}), 0) << LastText();
  EXPECT_TRUE(EventLogHas("Not enough good blocks in partition 1 on DUT1 \n"));
  ASSERT_EQ(Host().FailuresGet().size(), 1u);
  EXPECT_EQ(Host().FailuresGet()[0].ucMask, 0x8);
}

TEST_F(DaVinci, ListsOnlyMovedBadBlocksAtTheNormalLevel) {
  BadBlockMgr* s = Build(kDaVinci);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{2, 9}, {}, {}, {}}), 0) << LastText();
  EXPECT_TRUE(EventLogHas("SKT:4, Blocks mapped 9 --> 10"));
  EXPECT_FALSE(EventLogHas("SKT:4, Blocks mapped 2 --> Not used"));
  for (const std::string& l : Host().EventLog()) EXPECT_EQ(l.find("BB found & ignored"), std::string::npos);
}

TEST_F(DaVinci, ChecksTheBootLoaderSignatureOfTheImagesPage) {
  BadBlockMgr* s = Build(kDaVinci);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0) << LastText();
  ImageWindow w(0, 2);
  struct Case {
    const char* what;
    Bytes page;
    bool refused;
  } cases[] = {
      {"the magic word, any byte 0", BootPage(), false},
      {"three wrong bytes", BootPage(0x11, 0x22, 0x33), true},
      {"one wrong byte", BootPage(0xED, 0xAC, 0xA0), true},
      {"an erased page", Bytes(kPageBytes, 0xFF), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::copy(c.page.begin(), c.page.end(), w.Page(1, 0));
    for (uint32_t op : {3u, 10u}) {  // program, verify
      Host().RecordsClear();
      PageAnswer a = BootPageGet(*s, w, op);
      EXPECT_EQ(a.ran, !c.refused) << op;
      if (c.refused) {
        EXPECT_EQ(Host().LastError()->Code(), 552u);
        EXPECT_EQ(LastText(), "Signature missing in image.");
        char line[80];
        std::snprintf(line, sizeof line, "Image does not have proper Signature- %2X %2X %2X %2X!", c.page[1],
                      c.page[2], c.page[3], c.page[4]);
        EXPECT_TRUE(EventLogHas(line));
      }
    }
  }
  // The blank check's request carries scratch memory, not the image: the
  // signature is not looked at there.
  std::fill(w.Page(1, 0), w.Page(1, 0) + kPageBytes, 0xFF);
  EXPECT_TRUE(BootPageGet(*s, w, 0).ran) << LastText();
}

TEST_F(DaVinci, LooksAtNoSignatureFromTheKernelBlockOn) {
  Host().ParamSet("Kernel Block #", 1);
  BadBlockMgr* s = Build(kDaVinci);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{1}, {}, {}, {}}), 0) << LastText();
  ImageWindow w(0, 2, 0xFF);
  PageAnswer a = BootPageGet(*s, w, 3);
  ASSERT_TRUE(a.ran) << LastText();
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(a.data[0], w.Page(1, 0)) << "no socket left out either";
  bool line = false;
  for (const std::string& l : Host().EventLog())
    line = line || (l.rfind("BBMgr_MPF_DaVinci was built on ", 0) == 0 &&
                    l.find("    Bbt-P?:1 dbg:1") != std::string::npos);
  EXPECT_TRUE(line);
}

// ---- Whole jobs ----

TEST(IeccJob, VerifiesTheOnChipEccAreaWithoutItsSpareArea) {
  const std::vector<std::vector<uint32_t>> bad = {{5}, {}, {102}, {}};
  sim::SimWorldConfig cfg = schemejob::World(kIecc, bad, schemejob::PatternedImage(104, 0));
  cfg.Param("Internal ECC Starting Block #", 100);
  qmptest::PartitionParamsEach({{0, 99, 8}, {100, 199, 4}}, [&](const char* n, uint32_t v) { cfg.Param(n, v); });
  testjob::StdNandJob job(cfg);
  ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
  EXPECT_TRUE(job.Host().LeftOutGet().empty());
  const auto& log = job.Host().EventLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "Disable SB as On-Chip ECC enabled.\n"), log.end());
  EXPECT_EQ(job.Dev(0).PageGet(6, 0)[0], static_cast<uint8_t>(5 * 64));
  EXPECT_EQ(job.Dev(2).PageGet(103, 0)[0], static_cast<uint8_t>(102 * 64));
}

TEST(DaVinciJob, ProgramsTheBootAreaInPlaceAroundEachSocketsBadBlocks) {
  std::vector<uint8_t> image = schemejob::PatternedImage(12, 0);
  const Bytes boot = BootPage();
  std::copy(boot.begin(), boot.end(), image.begin() + 1 * kPagesPerBlk * kPageBytes);
  const std::vector<std::vector<uint32_t>> bad = {{}, {1}, {9}, {2}};
  sim::SimWorldConfig cfg = schemejob::World(kDaVinci, bad, image);
  qmptest::PartitionParamsEach({{0, 3, 4}, {4, 7, 4}, {8, 99, 4}}, [&](const char* n, uint32_t v) { cfg.Param(n, v); });
  testjob::StdNandJob job(cfg);
  ASSERT_TRUE(job.Start());
  // The blank check after the erase asks for page 0 of every block over
  // scratch memory.
  ASSERT_EQ(job.Op([&] { return job.Nand().Erase(); }), 0);
  ASSERT_EQ(job.Op([&] { return job.Nand().BlankCheck(); }), 0)
      << (job.Host().LastError() ? job.Host().LastError()->Text() : "");
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kProgram), 0)
      << (job.Host().LastError() ? job.Host().LastError()->Text() : "");
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kVerify), 0);
  EXPECT_TRUE(job.Failures().empty());
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(job.Dev(s).ProgramCountGet(1, 0), s == 1 ? 0u : 1u);
    EXPECT_EQ(job.Dev(s).ProgramCountGet(2, 0), s == 3 ? 0u : 1u);
    if (s != 1) {
      EXPECT_EQ(job.Dev(s).PageGet(1, 0), boot);
    }
    // Partition 3 skips socket index 2's bad block 9.
    EXPECT_EQ(job.Dev(s).PageGet(s == 2 ? 10 : 9, 3)[0], static_cast<uint8_t>(9 * 64 + 3));
  }
}

}  // namespace
