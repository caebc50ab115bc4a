// "Skip MTK8636": the page check it asks for, how it judges the compare
// results into its own bad-block array, its geometry refusals, and a whole
// detection and program through the algorithm with marks in mid-page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/NumberedImage.h"
#include "tests/bbm/shared/SchemeJob.h"
#include "tests/support/NandPageWrite.h"

namespace {

constexpr uint32_t kId = 0x122;
constexpr uint32_t kWords = kMainWords + kSpareWords;

class Mtk8636 : public SchemeJob {};

TEST_F(Mtk8636, RegistersAsAPageCheckSkipScheme) {
  ose::DebugClear();
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr) << LastText();
  const std::string debug = ose::DebugText();
  EXPECT_NE(debug.find("BBMgr_Skip_MTK8636: Ctor\n"), std::string::npos);
  EXPECT_NE(debug.find("BBMARKPOS1 = 0x1024\nBBMARKPOS2 = 0x1025\n"), std::string::npos);
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = Skip MTK8636"));
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_PAGECHECK);
  EXPECT_EQ(s->BB_MarkGetNumPages(7), 2);
  EXPECT_EQ(s->NumBlocksProgGet(), 4056u);
  EXPECT_EQ(Released(s), "BBMgr_Skip_MTK8636: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

TEST_F(Mtk8636, AsksForBytes1024And1025OfPages0And1) {
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr) << LastText();
  for (int i = 0; i < 2; ++i) {
    std::vector<uint16_t> compare(kWords, 0x1234), mask(kWords, 0x1234);
    int page = -1;
    EXPECT_EQ(s->BB_MarkQueryPage(i, 9, page, compare.data(), mask.data()), 1);
    EXPECT_EQ(page, i);
    for (uint32_t w = 0; w < kWords; ++w) {
      const bool mark = w == 1024 || w == 1025;
      EXPECT_EQ(compare[w], mark ? 0x0000 : 0x1234) << "word " << w << " is left as it was";
      EXPECT_EQ(mask[w], mark ? 0xFF00 : 0xFFFF) << "word " << w;
    }
  }
}

// Result words as the gang compare gives them: bit s set = socket s
// mismatched.
TEST_F(Mtk8636, JudgesTheCompareResultsPerSocket) {
  struct Check {
    int block;
    uint16_t w1024, w1025;
  };
  struct Row {
    const char* what;
    uint16_t active;
    std::vector<Check> checks;
    std::vector<std::pair<int, uint8_t>> expect;  // block, array byte
  } rows[] = {
      {"no marks", 0xF, {{7, 0xF, 0xF}, {7, 0xF, 0xF}}, {{7, 0x00}}},
      {"byte 1025 of page 1 on socket index 2", 0xF, {{7, 0xF, 0xF}, {7, 0xF, 0xB}}, {{7, 0x04}}},
      {"byte 1024 on two sockets", 0xF, {{8, 0x6, 0xF}}, {{8, 0x09}}},
      {"pages accumulate", 0xF, {{3, 0xE, 0xF}, {3, 0xF, 0xD}}, {{3, 0x03}, {4, 0x00}}},
      {"an inactive socket is never bad", 0x7, {{5, 0x0, 0x0}}, {{5, 0x07}}},
      {"high bits are not sockets", 0xF, {{6, 0x00FF, 0xFF0F}}, {{6, 0x00}}},
      {"last block", 0xF, {{4095, 0x7, 0xF}}, {{4095, 0x08}}},
  };
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr) << LastText();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ActiveMaskSet(r.active);
    EXPECT_EQ(s->BB_InitialHandleBBMark(), 1);
    for (size_t i = 0; i < r.checks.size(); ++i) {
      std::vector<uint16_t> result(kWords, 0x0000);  // everything else matched
      result[1024] = r.checks[i].w1024;
      result[1025] = r.checks[i].w1025;
      EXPECT_EQ(s->BB_MarkAnalyzePageResult(static_cast<int>(i % 2), r.checks[i].block, result.data()), 0);
    }
    std::vector<uint8_t> info(kDevBlocks, 0xEE);
    ASSERT_TRUE(s->BB_GetBadBlockInfo(info.data()));
    std::vector<uint8_t> expect(kDevBlocks, 0x00);
    for (auto& e : r.expect) expect[e.first] = e.second;
    EXPECT_EQ(info, expect);
  }
}

TEST_F(Mtk8636, RefusesOtherGeometriesAfterTheFrameworksInitialize) {
  struct Row {
    const char* what;
    uint8_t bits;
    uint32_t mainWords, spareWords;
    const char* text;
    const char* debug;
  } rows[] = {
      {"16-bit", 16, 2048, 64, "Current only support 8 bit device.", "BBMARKPOS1 = 0x2048\nBBMARKPOS2 = 0x2049\n"},
      {"4096 + 128", 8, 4096, 128, "Current only support 2048+64 8bit.", "BBMARKPOS1 = 0x2048\n"},
      {"2048 + 128", 8, 2048, 128, "Current only support 2048+64 8bit.", "BBMARKPOS1 = 0x1024\n"},
      {"512 + 16", 8, 512, 16, "Current only support 2048+64 8bit.", "BBMARKPOS1 = 0x256\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.dev_word_bits = r.bits;
    p.page_size = r.mainWords;
    p.spare_sz = r.spareWords;
    BadBlockMgr* s = Constructed(kId, p);
    ASSERT_NE(s, nullptr);
    ose::DebugClear();
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
    EXPECT_EQ(LastText(), r.text);
    EXPECT_NE(ose::DebugText().find(r.debug), std::string::npos) << ose::DebugText();
    Released(s);
  }
}

TEST_F(Mtk8636, WithoutInitializeThereIsNoArrayToHandOver) {
  BadBlockMgr* s = Constructed(kId);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->BB_InitialHandleBBMark(), 1);
  std::vector<uint16_t> result(kWords, 0);
  EXPECT_EQ(s->BB_MarkAnalyzePageResult(0, 3, result.data()), 0);
  uint8_t info[4] = {};
  EXPECT_FALSE(s->BB_GetBadBlockInfo(info));
}

// The algorithm's detection reads the two mid-page bytes: a 0x00 marks the
// block on that socket only, 0x01 does not, and a factory mark in the spare
// area is not looked at. The job asks for the scheme's detection style, as a
// re-programming job does. The image is then skipped around what was found.
TEST(Mtk8636WholeJob, DetectsMidPageMarksAndSkipsAroundThem) {
  using testjob::StdNandJob;
  std::vector<uint8_t> image = NumberedImage(10);
  StdNandJob job(sim::SimWorldConfig()
                     .Param("Bad block handling type", kId)
                     .Param("bad block detection", 1)
                     .FactoryBad(1, {3})
                     .Image(image));
  NandPageWrite(job.Dev(2), 7, 1, 1025, {0x00});
  NandPageWrite(job.Dev(0), 4, 0, 1024, {0x01, 0xFF});
  NandPageWrite(job.Dev(3), 2, 0, 1024, {0x00});
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  auto logHas = [&](const std::string& line) {
    for (const std::string& l : job.Host().EventLog())
      if (l == line) return true;
    return false;
  };
  EXPECT_TRUE(logHas("Skt2 bad blocks= < 1> 7,"));
  EXPECT_TRUE(logHas("Skt1 bad blocks= < 1> 2,"));
  EXPECT_TRUE(logHas("Skt4 bad blocks= < 0>")) << "0x01 is no mark";
  EXPECT_TRUE(logHas("Skt3 bad blocks= < 0>")) << "the spare-area mark is not read";
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kProgram), 0)
      << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  struct Row {
    int socket;
    uint32_t logical, phys;
  } rows[] = {{2, 6, 6}, {2, 7, 8}, {2, 9, 10}, {3, 1, 1}, {3, 2, 3}, {0, 4, 4}, {1, 7, 7}};
  for (const Row& r : rows)
    EXPECT_EQ(job.Dev(r.socket).PageGet(r.phys, 5)[0], r.logical + 1)
        << "socket index " << r.socket << " logical " << r.logical;
}

}  // namespace
