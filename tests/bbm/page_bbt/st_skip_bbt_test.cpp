// "ST Skip Bad Blocks": the skip layout with the main table in the highest
// good block (programmed ahead of the image) and the mirror below it, the
// long-BCH coded table page and the fixed signature pages read back from
// their layout (codes checked against the code's definition, pad bits as
// the target wrote them), the read-back of the main table from
// reprogrammed devices, and what the scheme refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/NumberedImage.h"
#include "tests/bbm/shared/PageBbtReader.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using pagebbt::Bytes;
using pagebbt::Slice;
constexpr uint32_t kId = 0x11D;
constexpr uint32_t D = kDevBlocks;
constexpr uint32_t M = kBadMax;

// The signature page's 2048 data bytes.
Bytes SignatureData(bool main) {
  Bytes d(2048, 0xFF);
  std::memcpy(d.data(), main ? "Bbt0" : "1tbB", 4);
  d[4] = 0x01;
  std::memset(&d[8], 0x10, 8);
  std::memset(&d[16], 0x20, 4);
  std::memcpy(&d[20], "STMicroelectronics U-Boot (stm24_0120)", 38);
  d[58] = 0x00;
  return d;
}

class StSkipBbt : public SchemeJob {
 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    Host().Ranges().SelectRange(1, 0, 20, true);
    Host().Ranges().Commit();
  }
  Bytes Page(BadBlockMgr& s, uint32_t logical, uint32_t page, int k, BadBlockMgr::DATA_MODE_E* mode = nullptr) {
    ImageWindow w(logical, 1);
    PageAnswer a = PageGet(s, logical, page, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    if (mode) *mode = a.mode;
    return a.data[k] ? Bytes(a.data[k], a.data[k] + kPageBytes) : Bytes();
  }
};

TEST_F(StSkipBbt, SignaturePagesCarryTheTargetsCodes) {
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  for (bool main : {true, false}) {
    const Bytes sig = Page(*s, main ? D - M + 1 : D - M, 63, 0);
    const pagebbt::Coded c = pagebbt::LongBchRead(sig);
    EXPECT_EQ(c.data, SignatureData(main));
    // The codes of both sectors, with the target's pad bits above the 252
    // parity bits: 0101 in the main page's first code, 0011 in the second
    // code of both.
    Bytes code0 = pagebbt::LongBchParity(Slice(c.data, 0, 1024));
    Bytes code1 = pagebbt::LongBchParity(Slice(c.data, 1024, 1024));
    if (main) code0[31] = static_cast<uint8_t>(code0[31] | 0x50);
    code1[31] = static_cast<uint8_t>(code1[31] | 0x30);
    EXPECT_EQ(Slice(sig, 1024, 32), code0);
    EXPECT_EQ(Slice(sig, 2080, 32), code1);
  }
  EXPECT_EQ(Slice(Page(*s, D - M + 1, 63, 0), 1024, 4), (Bytes{0x00, 0x72, 0xDB, 0x19}));
  EXPECT_EQ(Slice(Page(*s, D - M, 63, 0), 1024, 4), (Bytes{0x71, 0xDF, 0x01, 0x22}));
}

TEST_F(StSkipBbt, PlacesMainAndMirrorOnTheTopGoodBlocks) {
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->NumBlocksProgGet(), D - M + 2);
  EXPECT_TRUE(Host().Ranges().Committed(1, D - M));
  EXPECT_TRUE(Host().Ranges().Committed(1, D - M + 1));
  const std::vector<std::vector<uint32_t>> bad = {{}, {D - 1}, {D - 1, D - 3}, {7}};
  ASSERT_EQ(PowerUp(*s, bad), 0) << LastText();
  EXPECT_EQ(Translate(*s, D - M + 1), (std::vector<uint32_t>{D - 1, D - 2, D - 2, D - 1}));
  EXPECT_EQ(Translate(*s, D - M), (std::vector<uint32_t>{D - 2, D - 3, D - 4, D - 2}));
  EXPECT_EQ(Translate(*s, 8), (std::vector<uint32_t>{8, 8, 8, 9}));
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    for (uint32_t logical : {D - M, D - M + 1}) {
      BadBlockMgr::DATA_MODE_E mode;
      const pagebbt::Coded t = pagebbt::LongBchRead(Page(*s, logical, 0, k, &mode));
      EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SCHEME);
      EXPECT_TRUE(t.parityOk);
      std::vector<uint32_t> sorted = bad[k];
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(pagebbt::MapBad(t.data.data(), D), sorted);
      EXPECT_EQ(Slice(t.data, 1024, 1024), Bytes(1024, 0xFF)) << "no pattern, no version";
      EXPECT_TRUE(Page(*s, logical, 5, 0).empty()) << "not programmed";
    }
  }
  uint32_t phys[4] = {};
  EXPECT_EQ(s->GetNumBlocksPreProg(), 1);
  ASSERT_TRUE(Host().Run([&] { EXPECT_EQ(s->GetPreProgBlock(0, phys), D - M + 1); }));
  EXPECT_EQ(std::vector<uint32_t>(phys, phys + 4), (std::vector<uint32_t>{D - 1, D - 2, D - 2, D - 1}));
  EXPECT_TRUE(EventLogHas("PreProgram (BB-table) Block # 4095 "));
  EXPECT_EQ(Released(s), "BBMgr_ST_SKIP_BBT: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

TEST_F(StSkipBbt, RefusesTopBlocksItCannotUseImagesReachingTheTablesAndOtherGeometries) {
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr);
  Host().FailureAnswersSet({1, 0});
  EXPECT_EQ(PowerUp(*s, {{D - 1, D - 2, D - 4}, {}, {}, {}}), 0);
  EXPECT_TRUE(EventLogHas("Can't find the block for bad block table in the last 4 blocks on SKT 4. \n"));
  ActiveMaskSet(0xF);
  EXPECT_EQ(PowerUp(*s, {{}, {D - 1, D - 2, D - 3}, {}, {}}), 1) << "the host stops";
  // M bad blocks below the image's last block carry it onto the mirror.
  ActiveMaskSet(0xF);
  Host().Ranges().SelectRange(1, 0, D - M, true);
  Host().Ranges().Commit();
  EXPECT_EQ(PowerUp(*s, {{}, {}, {}, Blocks(10, M)}), -1);
  EXPECT_EQ(LastText(), "Image blocks reach the bad block table blocks.");
  EXPECT_EQ(PowerUp(*s, {{}, {}, {}, Blocks(10, M - 2)}), 0) << LastText();
  // The signature pages are those of 2112-byte pages on an 8-bit bus.
  for (auto change : {+[](BadBlockMgr::BB_SCHEME_PARAMS& p) { p.dev_word_bits = 16; },
                      +[](BadBlockMgr::BB_SCHEME_PARAMS& p) { p.spare_sz = 128; },
                      +[](BadBlockMgr::BB_SCHEME_PARAMS& p) { p.blk_bad_max = p.dev_blocks; }}) {
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    change(p);
    EXPECT_EQ(Build(kId, p), nullptr);
    EXPECT_EQ(LastText(), "Not supported NAND GEOMETRY ");
  }
  Host().MemFailSet(3);
  EXPECT_EQ(Build(kId), nullptr);
  EXPECT_EQ(LastText(), "Malloc is not successful.");
}

using DevicePages = std::map<std::pair<uint32_t, uint32_t>, Bytes>;

TEST_F(StSkipBbt, ReadsBackTheMainTableOfTheFirstSignedBlock) {
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr);
  const Bytes mainSig = pagebbt::LongBchWrite(SignatureData(true));
  const Bytes mirrorSig = pagebbt::LongBchWrite(SignatureData(false));
  auto table = [](const std::vector<uint32_t>& bad) { return pagebbt::LongBchWrite(pagebbt::MapOf(bad, 2048)); };
  std::vector<DevicePages> dev(4);
  dev[0][{D - 1, 0}] = table({7});
  dev[0][{D - 1, 63}] = mainSig;
  dev[1][{D - 1, 0}] = table({8});  // a mirror there is not taken
  dev[1][{D - 1, 63}] = mirrorSig;
  dev[1][{D - 2, 0}] = table({9, D - 1});
  dev[1][{D - 2, 63}] = mainSig;
  dev[2][{D - 4, 0}] = table({10});
  dev[2][{D - 4, 63}] = mainSig;
  dev[3][{D - 1, 0}] = table({});
  dev[3][{D - 1, 63}] = mainSig;
  auto readBack = [&](std::vector<uint8_t>& info) {
    EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
    s->BB_InitialHandleBBMark();
    for (int i = 0; i < s->BB_TableGetNumPages(); ++i) {
      int block = -1, page = -1;
      EXPECT_EQ(s->BB_TableQueryPage(i, block, page), 1);
      EXPECT_EQ(block, static_cast<int>(D) - 1 - i / 2);
      EXPECT_EQ(page, i % 2 ? 63 : 0);
      std::vector<uint16_t> w[4];
      uint16_t* arrays[4];
      for (int k = 0; k < 4; ++k) {
        auto it = dev[k].find({static_cast<uint32_t>(block), static_cast<uint32_t>(page)});
        w[k] = pagebbt::Words(it == dev[k].end() ? Bytes(kPageBytes, 0xFF) : it->second);
        arrays[k] = w[k].data();
      }
      EXPECT_TRUE(Host().Run([&] { EXPECT_EQ(s->BB_TableAnalyzeResult(i, arrays), 1); }));
    }
    bool got = false;
    EXPECT_TRUE(Host().Run([&] { got = s->BB_GetBadBlockInfo(info.data()); }));
    return got;
  };
  std::vector<uint8_t> info(D, 0);
  ASSERT_TRUE(readBack(info));
  std::vector<uint8_t> expect(D, 0);
  expect[7] = 1;
  expect[9] = expect[D - 1] = 2;
  expect[10] = 4;
  EXPECT_EQ(info, expect);
  // One fresh device among reprogrammed ones: the reprogrammed ones are
  // reported and the core falls back.
  dev[3].clear();
  EXPECT_FALSE(readBack(info));
  EXPECT_TRUE(EventLogHas("BYTE 7 will to disable re-program ones\n"));
  ASSERT_EQ(Host().FailuresGet().size(), 1u);
  EXPECT_EQ(Host().FailuresGet()[0].eOp, AlgorithmTypes::PROGRAM);
  EXPECT_EQ(Host().FailuresGet()[0].ucMask, 7);
}

TEST(StSkipBbtWholeJob, TablesProgrammedAheadAndReadBackOnTheNextPowerUp) {
  sim::SimWorldConfig c;
  c.Param("Bad block handling type", kId).Param("bad block detection", 2);
  c.FactoryBad(0, {3}).FactoryBad(1, {D - 1}).FactoryBad(2, {D - 1, D - 3}).Image(NumberedImage(8));
  testjob::StdNandJob job(c);
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kProgram), 0)
      << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  EXPECT_TRUE(job.Host().LeftOutGet().empty());
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kVerify), 0);
  const uint32_t main[4] = {D - 1, D - 2, D - 2, D - 1}, mirror[4] = {D - 2, D - 3, D - 4, D - 2};
  const std::vector<uint32_t> bad[4] = {{3}, {D - 1}, {D - 3, D - 1}, {}};
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    for (bool m : {true, false}) {
      const uint32_t block = m ? main[s] : mirror[s];
      const pagebbt::Coded t = pagebbt::LongBchRead(job.Dev(s).PageGet(block, 0));
      EXPECT_TRUE(t.parityOk);
      EXPECT_EQ(pagebbt::MapBad(t.data.data(), D), bad[s]);
      EXPECT_EQ(pagebbt::LongBchRead(job.Dev(s).PageGet(block, 63)).data, SignatureData(m));
      EXPECT_EQ(job.Dev(s).ProgramCountGet(block, 5), 0u);
    }
    EXPECT_EQ(job.Dev(s).PageGet(s == 0 ? 4 : 3, 0)[0], 4) << "image block 3";
  }
  job.Host().RecordsClear();
  ASSERT_TRUE(job.Start());
  EXPECT_NE(ose::DebugText().find("BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE"), std::string::npos);
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kVerify), 0);
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
