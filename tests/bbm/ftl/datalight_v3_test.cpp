// "Datalight FlashFX Pro 3.0": the reserve at the top of the device, the
// block-map pair and replacements per socket, the block-map pages, the
// special-mark table of a 16-bit bus, the errors, and a whole job.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bbm/ftl/BBMgr_Datalight_v3.h"
#include "platform/byteorder.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/SchemeFixture.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

constexpr uint32_t kId = 0x4C;
constexpr uint32_t kReserve = 96;         // (4096 x 24) / 1024
constexpr uint32_t kE = kDevBlocks - 96;  // the first map block's logical number
constexpr uint32_t kT = kDevBlocks - 1;
constexpr uint32_t FREE = 0xFFFFFFFF;
constexpr uint32_t BAD = 0x7FFFFFFE;
constexpr uint32_t MAP = 0x7FFFFFFF;
constexpr uint32_t kEntries = 504;

// Header of this build's device, copy 0, as the target reads the stream.
const uint8_t kHeader[32] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C, 0xA0, 0x0F, 0x00,
                             0x80, 0x11, 0x80, 0x00, 0x00, 0xA0, 0x0F, 0x00, 0x80, 0x11, 0x80,
                             0x00, 0x08, 0xFF, 0xFF, 0x60, 0x80, 0x60, 0x80, 0xFF, 0xFF};

// The page a socket's map should give: header, entries (index -> value,
// every other entry free), spare area erased.
std::vector<uint8_t> ExpectedPage(uint32_t copy, const std::vector<std::pair<uint32_t, uint32_t>>& entries) {
  std::vector<uint8_t> page(kPageBytes, 0xFF);
  for (int i = 0; i < 32; ++i) page[i] = kHeader[i];
  if (copy == 1) page[14] = page[15] = 0xFF;
  for (const auto& e : entries) StoreLE32(page.data() + 32 + 4 * e.first, e.second);
  return page;
}

class DatalightV3 : public SchemeFixture {
 protected:
  // Page `page` of logical block `block` per socket, with the mode.
  std::vector<std::vector<uint8_t>> Pages(BadBlockMgr& s, uint32_t block, uint32_t page,
                                          BadBlockMgr::DATA_MODE_E& mode, uint32_t bytes = kPageBytes) {
    uint8_t* data[4] = {};
    ImagePageInfo w{};
    EXPECT_TRUE(Host().Run([&] { s.PageDataGet(block, page, mode, data, w); })) << LastText();
    std::vector<std::vector<uint8_t>> out;
    for (uint8_t* p : data) out.push_back(p ? std::vector<uint8_t>(p, p + bytes) : std::vector<uint8_t>());
    return out;
  }
};

TEST_F(DatalightV3, InitialisationSizesTheReserveAndAddsTheMapBlocks) {
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->NumBlocksProgGet(), kE + 2);
  EXPECT_EQ(s->NumBlocksReadGet(), kE);
  EXPECT_TRUE(Host().RangeUnitSelected(1, kE));
  EXPECT_TRUE(Host().RangeUnitSelected(1, kE + 1));
  EXPECT_TRUE(InEventLog("Max user data size = 540672000 bytes"));  // 2112 x 4000 x 64
  EXPECT_EQ(s->HasSpecialBBmark(), 0);
  EXPECT_EQ(s->GetSpecialBBmark(), nullptr);
  // The reserve is the scheme's limit whatever the job allows: 96 bad blocks
  // pass the framework's check, 97 do not.
  Host().FailureAnswerSet(1);
  std::vector<uint32_t> many = Blocks(3900, 97);
  PowerUp(*s, {{}, {}, {}, many});
  EXPECT_TRUE(InEventLog("To many bad blocks on Skt1, need:98 blocks"));
}

TEST_F(DatalightV3, MapPairAndReplacementsPerSocket) {
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr) << LastText();
  // Socket 0 clean; 1 one user-area block; 2 blocks at the start, middle and
  // end of the user area and the last block; 3 the last and third-last
  // blocks bad with the second-last good.
  ASSERT_EQ(PowerUp(*s, {{}, {100}, {1, 2000, kE - 1, kT}, {100, kT - 2, kT}}), 0);
  struct Row {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {
      {0, {0, 0, 0, 0}},
      {1, {1, 1, kT - 3, 1}},
      {100, {100, kT - 2, 100, kT - 1}},
      {2000, {2000, 2000, kT - 4, 2000}},
      {kE - 1, {kE - 1, kE - 1, kT - 5, kE - 1}},
      {kE, {kT - 1, kT - 1, kT - 2, kT - 4}},
      {kE + 1, {kT, kT, kT - 1, kT - 3}},
  };
  for (const Row& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << "logical " << r.logical;
  EXPECT_TRUE(InEventLog("RBA area bad blocks - Skt:2 Index:0"));
  EXPECT_TRUE(InEventLog("RBA area bad blocks - Skt:3 Index:0"));
  EXPECT_TRUE(InEventLog("RBA area bad blocks - Skt:3 Index:2"));
  EXPECT_TRUE(Host().FailuresGet().empty());

  const std::vector<std::vector<std::pair<uint32_t, uint32_t>>> maps = {
      {{0, MAP}, {1, MAP}},
      {{0, MAP}, {1, MAP}, {2, 0x80000000u | 100}},
      {{0, BAD}, {1, MAP}, {2, MAP}, {3, 0x80000001u}, {4, 0x80000000u | 2000}, {5, 0x80000000u | (kE - 1)}},
      {{0, BAD}, {1, 0x80000000u | 100}, {2, BAD}, {3, MAP}, {4, MAP}},
  };
  for (uint32_t copy = 0; copy < 2; ++copy) {
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_IMAGE;
    const auto pages = Pages(*s, kE + copy, 0, mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SCHEME);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(pages[k], ExpectedPage(copy, maps[k])) << "copy " << copy << " socket " << k;
    EXPECT_EQ(s->NumWordsProgPerPageGet(kE + copy, 0), kMainWords + kSpareWords);
  }
  // Every free entry really is free: the map ends with the reserve.
  BadBlockMgr::DATA_MODE_E mode{};
  const auto clean = Pages(*s, kE, 0, mode)[0];
  for (uint32_t k = 2; k < kEntries; ++k) ASSERT_EQ(LoadLE32(clean.data() + 32 + 4 * k), FREE) << k;

  // Further pages of the map blocks are erased bytes, main and spare.
  const auto blank = Pages(*s, kE + 1, 5, mode);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_IMAGE);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(blank[k], std::vector<uint8_t>(kPageBytes, 0xFF)) << k;
  ExpectImagePages(*s, 7, 3);

  // A new power-up rebuilds the maps.
  ASSERT_EQ(PowerUp(*s, {{kT}, {}, {}, {}}), 0);
  EXPECT_EQ(Translate(*s, kE), (std::vector<uint32_t>{kT - 2, kT - 1, kT - 1, kT - 1}));
  EXPECT_EQ(Translate(*s, 100), (std::vector<uint32_t>{100, 100, 100, 100}));
}

TEST_F(DatalightV3, ACopyPastTheMapPairIsAnAssertion) {
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  uint8_t* data[4] = {};
  ImagePageInfo w{};
  BadBlockMgr::DATA_MODE_E mode{};
  EXPECT_EQ(RunCode([&] { s->PageDataGet(kE + 2, 0, mode, data, w); }), 32u);
  EXPECT_EQ(LastText(), "assert failed: bmp_copy<2 && bmp_copy>=0");
}

TEST_F(DatalightV3, ASocketShortOfReserveIsReportedAndTheOthersAreMapped) {
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr);
  // 95 listed blocks leave no room for the map pair and the replacements.
  const std::vector<uint32_t> tooMany = Blocks(10, 95);
  struct Row {
    uint8_t answer;
    int result;
  } rows[] = {{1, 0}, {0, 1}};
  for (const Row& r : rows) {
    Host().RecordsClear();
    Host().FailureAnswerSet(r.answer);
    const size_t before = Host().FailuresGet().size();
    EXPECT_EQ(PowerUp(*s, {{}, tooMany, {}, {50}}), r.result);
    EXPECT_TRUE(InEventLog("Reserved block array too small, need:95 blocks on DUT2 \n"));
    ASSERT_EQ(Host().FailuresGet().size(), before + 1);
    EXPECT_EQ(Host().FailuresGet().back(), (sim::SimHost::FailureRecord{AlgorithmTypes::READ, 0x2, 0, 1, r.answer}));
    EXPECT_EQ(Translate(*s, 50)[3], kT - 2);
  }
  // 94 still fit: two map blocks and 94 replacements fill the reserve.
  const size_t before = Host().FailuresGet().size();
  ASSERT_EQ(PowerUp(*s, {{}, Blocks(10, 94), {}, {}}), 0);
  EXPECT_EQ(Host().FailuresGet().size(), before);
  EXPECT_EQ(Translate(*s, 10)[1], kT - 2);
  EXPECT_EQ(Translate(*s, 103)[1], kDevBlocks - kReserve);
}

TEST_F(DatalightV3, ReserveWithoutAFreePairRefusesTheSocket) {
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr);
  // Every other reserve block bad: no two neighbours are free for the map.
  std::vector<uint32_t> alternate;
  for (uint32_t b = kDevBlocks - kReserve + 1; b < kDevBlocks; b += 2) alternate.push_back(b);
  Host().FailureAnswerSet(0);
  EXPECT_EQ(PowerUp(*s, {{}, {}, alternate, {}}), 1);
  EXPECT_TRUE(InEventLog("No free block pair for the block map on DUT3 \n"));
  ASSERT_EQ(Host().FailuresGet().size(), 1u);
  EXPECT_EQ(Host().FailuresGet()[0].ucMask, 0x4);
}

TEST_F(DatalightV3, LayoutAndMemoryErrors) {
  struct Row {
    const char* what;
    uint32_t devBlocks;
    uint32_t imgBlocks;
    uint32_t mainWords;
    const char* text;
  } rows[] = {
      {"image past the device", kDevBlocks, kDevBlocks + 1, kMainWords, "Image blks exceed device blks"},
      {"no blocks", 0, 0, kMainWords, "UBA area exceeds device size."},
      {"image inside the reserve", kDevBlocks, 95, kMainWords, "Image blks smaller than RBA area."},
      {"reserve larger than the map", 8192, 8192, 512, "RBA area exceeds block map size."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host(), r.devBlocks, kBadMax, r.imgBlocks);
    p.page_size = r.mainWords;
    BadBlockMgr* s = Build(kId, p);
    EXPECT_EQ(s, nullptr);
    ASSERT_TRUE(Host().LastError().has_value());
    EXPECT_EQ(Host().LastError()->Code(), 553u);
    EXPECT_EQ(LastText(), r.text);
    Drop(m_built.back());
  }
  // No host memory for the map while the devices are read.
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr);
  Host().MemFailSet(0);
  EXPECT_EQ(RunCode([&] {
              Report(*s, {{}, {}, {}, {}});
              s->BadBlocksReadNotify();
            }),
            553u);
  EXPECT_EQ(LastText(), "Malloc is not successful.");
}

TEST_F(DatalightV3, SixteenBitBusExchangesThePageAndHasTheSpecialMarkTable) {
  BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
  p.page_size = kMainWords / 2;
  p.spare_sz = kSpareWords / 2;
  p.dev_word_bits = 16;
  BadBlockMgr* s = Build(kId, p);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->HasSpecialBBmark(), 1);
  const uint16_t* table = s->GetSpecialBBmark();
  ASSERT_NE(table, nullptr);
  const uint16_t codes[] = {3, 0, 3, 0, 0, 0, 15};
  EXPECT_EQ(std::vector<uint16_t>(table, table + 7), std::vector<uint16_t>(codes, codes + 7));
  ASSERT_EQ(PowerUp(*s, {{}, {100}, {}, {}}), 0);
  BadBlockMgr::DATA_MODE_E mode{};
  const auto pages = Pages(*s, kE, 0, mode);
  for (int k = 0; k < 2; ++k) {
    std::vector<uint8_t> expect = ExpectedPage(0, k == 1 ? std::vector<std::pair<uint32_t, uint32_t>>{{0, MAP}, {1, MAP}, {2, 0x80000064}}
                                                         : std::vector<std::pair<uint32_t, uint32_t>>{{0, MAP}, {1, MAP}});
    for (size_t i = 0; i + 1 < 2048; i += 2) std::swap(expect[i], expect[i + 1]);
    EXPECT_EQ(pages[k], expect) << k;
  }
  EXPECT_EQ(pages[0][0], 0xC0);
  EXPECT_EQ(pages[0][1], 0xDB);
  Drop(s);
  EXPECT_EQ(Host().MemLiveCount(), 0u);
  EXPECT_NE(ose::DebugText().find("BBMgrDatalight_v3: dtor\n"), std::string::npos);

  // Without host memory there is no table, and no error.
  Host().MemFailSet(0);
  s = Build(kId, p);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->HasSpecialBBmark(), 1);
  EXPECT_EQ(s->GetSpecialBBmark(), nullptr);
}

// ---- A whole job through the algorithm and four devices ----

TEST(DatalightV3Job, ImageInPlaceOrInEachSocketsReplacementBlocks) {
  using Op = sim::SimHost::ImageOperation;
  const std::vector<uint8_t> image = schemejob::PatternedImage(3, 13);
  const std::vector<std::vector<uint32_t>> bad = {{}, {1}, {kT}, {2, kT - 1}};
  testjob::StdNandJob job(schemejob::World(kId, bad, image));
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0);
  // Socket 1's block 1 goes to the first free reserve block from the top
  // below the map pair; socket 3's block 2 to the last block, above its bad
  // second-last block and the map pair below it.
  const std::vector<std::vector<uint32_t>> phys = {{0, 1, 2}, {0, kT - 2, 2}, {0, 1, 2}, {0, 1, kT}};
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    for (uint32_t b = 0; b < 3; ++b)
      for (uint32_t page : {0u, 63u}) EXPECT_EQ(job.Dev(s).PageGet(phys[s][b], page), schemejob::ImagePage(image, b, page));
  }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0);
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
