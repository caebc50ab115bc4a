// "BCM Rererved Style": the reserved area of 32 blocks per 1024, the
// replacements and block map on devices whose bad blocks leave the area
// untouched, nearly use it up and use it up, the information page read back
// from its layout with its BCH spare codes, the table copies, and the
// layout errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/bbm/rba/RbaPageReader.h"
#include "tests/bbm/rba/RelocationJob.h"
#include "tests/bbm/shared/GaloisFieldReference.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

constexpr uint32_t kBcmId = 0xC1;
constexpr uint32_t kRbaStart = 3968;
constexpr uint32_t kTable1 = 3936;
constexpr uint32_t kTable2 = 3967;
using Bytes = std::vector<uint8_t>;
using Lists = std::vector<std::vector<uint32_t>>;

// The sector code from its definition: BCH over GF(2^13), the sector with
// nine 0xFF bytes and four zero bits.
Bytes SectorCode(const uint8_t* sector) {
  static const uint64_t g = gfref::BchGenerator(gfref::Field(13, 0x201B), {1, 3, 5, 7});
  Bytes m(sector, sector + 512);
  m.insert(m.end(), 9, 0xFF);
  return gfref::BigEndian(gfref::SerialRemainder(m, g, 52, 4), 7);
}

class Rba4Bcm : public SchemeJob {
 protected:
  BadBlockMgr* Make(uint32_t badMax = kBadMax) { return Build(kBcmId, SchemeParams(&Host(), kDevBlocks, badMax)); }
  // The information page a socket gets in page 0 of a table block.
  Bytes InfoPage(BadBlockMgr& s, uint32_t table, int socket) {
    ImageWindow w(table, 1);
    PageAnswer a = PageGet(s, table, 0, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    if (!a.ran || !a.data[socket]) return {};
    return Bytes(a.data[socket], a.data[socket] + kPageBytes);
  }
};

TEST_F(Rba4Bcm, LayoutRangeAndListSize) {
  Host().Ranges().SelectRange(RANGE_PROGRAM, 0, kDevBlocks, false);
  BadBlockMgr* s = Make(200);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Device Total Blocks=4096, Reserved Area Blocks = 128"));
  EXPECT_TRUE(EventLogHas("User Block Start=0"));
  EXPECT_EQ(s->NumBlocksProgGet(), 3970u);
  EXPECT_EQ(s->NumBlocksReadGet(), 3970u);
  for (uint32_t b : {kTable1, kTable2}) EXPECT_TRUE(Host().RangeUnitSelected(RANGE_PROGRAM, b)) << b;
  for (uint32_t b : {kRbaStart, 4095u}) EXPECT_FALSE(Host().RangeUnitSelected(RANGE_PROGRAM, b)) << b;
  // The lists hold at most the area's 128 blocks: a 129th is too many.
  ASSERT_EQ(PowerUp(*s, {Blocks(1, 129), {}, {}, {}}), 0);
  EXPECT_TRUE(EventLogHas("To many bad blocks on Skt4, need:130 blocks"));
}

struct MapRow {
  const char* what;
  std::vector<uint32_t> bad;
  std::vector<rbapage::Pair> pairs;
  uint32_t count;
  uint32_t redirect;
};

TEST_F(Rba4Bcm, ReplacementsMapAndPage) {
  std::vector<rbapage::Pair> nearly;
  for (uint32_t b = 1; b <= 127; ++b) nearly.push_back({b, 4096 - b});
  const std::vector<MapRow> rows = {
      {"no bad blocks", {}, {}, 0, 4095},
      {"two user blocks", {5, 9}, {{5, 4095}, {9, 4094}}, 2, 4093},
      {"a bad area block is passed over and gets no pair", {5, 9, 4095}, {{5, 4094}, {9, 4093}}, 3, 4092},
      {"the first table block itself is replaced but not paired", {7, kTable1}, {{7, 4095}}, 2, 4093},
      {"the area nearly used up", Blocks(1, 127), nearly, 127, kRbaStart},
  };
  for (const MapRow& r : rows) {
    SCOPED_TRACE(r.what);
    Host().RecordsClear();
    BadBlockMgr* s = Make(200);
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, {r.bad, {}, {}, {}}), 0);
    EXPECT_TRUE(Host().FailuresGet().empty());
    const Bytes page = InfoPage(*s, kTable1, 0);
    ASSERT_EQ(page.size(), kPageBytes);
    const rbapage::Read got = rbapage::FormA(page);
    EXPECT_EQ(got.signature, 0x8192A5A7u);
    EXPECT_EQ(got.count, r.count);
    EXPECT_EQ(got.redirect, r.redirect);
    EXPECT_EQ(got.pairs, r.pairs);
    rbapage::PairsSound(got.pairs, r.bad, kRbaStart + 1, 4095);
    // The slots of unpaired blocks and the rest of the main area are 0.
    for (size_t i = 12 + 8 * got.pairs.size(); i < 2048; ++i) ASSERT_EQ(page[i], 0) << i;
    // Both table blocks carry the same page; the other sockets the empty one.
    EXPECT_EQ(InfoPage(*s, kTable2, 0), page);
    EXPECT_EQ(rbapage::FormA(InfoPage(*s, kTable1, 1)).pairs.size(), 0u);
    // Every paired block goes to its replacement, every other to itself.
    for (const rbapage::Pair& p : r.pairs) EXPECT_EQ(Translate(*s, p.bad)[0], p.replace) << p.bad;
    for (uint32_t b : {0u, 200u, 3000u}) EXPECT_EQ(Translate(*s, b)[0], b);
    Released(s);
  }
}

TEST_F(Rba4Bcm, AUsedUpAreaRefusesTheSocketAndMapsNoBlockToBlock0) {
  struct Row {
    const char* what;
    std::vector<uint32_t> bad;
    uint32_t unplaced;
  };
  std::vector<uint32_t> withAreaBad = Blocks(1, 100);
  for (uint32_t b = 4000; b < 4028; ++b) withAreaBad.push_back(b);
  const std::vector<Row> rows = {
      {"one user block more than the area holds", Blocks(1, 128), 128},
      {"bad area blocks use it up", withAreaBad, 100},
  };
  for (const Row& r : rows)
    for (uint8_t answer : {1, 0}) {
      SCOPED_TRACE(std::string(r.what) + (answer ? ", go on" : ", stop"));
      Host().RecordsClear();
      Host().FailureAnswerSet(answer);
      BadBlockMgr* s = Make(200);
      ASSERT_NE(s, nullptr) << LastText();
      const size_t before = Host().FailuresGet().size();
      EXPECT_EQ(PowerUp(*s, {{}, r.bad, {}, {}}), answer ? 0 : 1);
      EXPECT_TRUE(EventLogHas("Reserved block area used up on DUT3, 1 bad blocks without replacement \n"));
      auto failures = Host().FailuresGet();
      failures.erase(failures.begin(), failures.begin() + static_cast<long>(before));
      ASSERT_EQ(failures.size(), 1u);
      EXPECT_EQ(failures[0].ucMask, 0x2);
      EXPECT_EQ(failures[0].eOp, AlgorithmTypes::READ);
      EXPECT_EQ(Translate(*s, r.unplaced)[1], r.unplaced) << "kept, never block 0";
      EXPECT_EQ(Translate(*s, 1)[1], 4095u);
      Released(s);
    }
}

TEST_F(Rba4Bcm, TableCopiesMoveAroundBadBlocks) {
  struct Row {
    const char* what;
    std::vector<uint32_t> bad;
    uint32_t first, second;
    bool refused;
  };
  const std::vector<Row> rows = {
      {"both good", {}, kTable1, kTable2, false},
      {"first bad: the next good block up", {kTable1, kTable1 + 1}, kTable1 + 2, kTable2, false},
      {"second bad: the next good block down", {kTable2 - 1, kTable2}, kTable1, kTable2 - 2, false},
      {"no good block left above the first copy", Blocks(kTable1 + 1, 31), kTable1, kTable1, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Host().RecordsClear();
    BadBlockMgr* s = Make(200);
    ASSERT_NE(s, nullptr) << LastText();
    const size_t before = Host().FailuresGet().size();
    EXPECT_EQ(PowerUp(*s, {{}, {}, r.bad, {}}), 0);
    EXPECT_EQ(Translate(*s, kTable1)[2], r.first);
    EXPECT_EQ(Translate(*s, kTable2)[2], r.second);
    EXPECT_EQ(Translate(*s, kTable1)[0], kTable1);
    EXPECT_EQ(EventLogHas("Not enough blocks for bad block table area 3967 on DUT2 \n"), r.refused);
    EXPECT_EQ(Host().FailuresGet().size() - before, r.refused ? 1u : 0u);
    Released(s);
  }
  // The host asking to stop is honoured.
  Host().FailureAnswerSet(0);
  BadBlockMgr* s = Make(200);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(PowerUp(*s, {{}, {}, Blocks(kTable1 + 1, 31), {}}), 1);
}

TEST_F(Rba4Bcm, InfoPageSpareCodesAndTheOtherPages) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{3, 700}, {}, {}, {}}), 0);
  const Bytes page = InfoPage(*s, kTable2, 0);
  ASSERT_EQ(page.size(), kPageBytes);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const uint8_t* spare = page.data() + 2048 + 16 * i;
    EXPECT_EQ(Bytes(spare, spare + 9), Bytes(9, 0xFF));
    EXPECT_EQ(Bytes(spare + 9, spare + 16), SectorCode(page.data() + 512 * i));
  }
  // An empty sector's code: the given value.
  EXPECT_EQ(Bytes(page.begin() + 2048 + 57, page.end()), (Bytes{0x09, 0x2F, 0x23, 0xD9, 0x17, 0xCE, 0xF6}));
  // Pages 1 up of a table block, and other blocks, are the image's.
  ImageWindow w(kTable2, 1);
  PageAnswer a = PageGet(*s, kTable2, 1, w.Info());
  ASSERT_TRUE(a.ran);
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(a.data[k], w.Page(kTable2, 1));
  ImageWindow w0(0, 1);
  a = PageGet(*s, 0, 0, w0.Info());
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(a.data[0], w0.Page(0, 0));
}

TEST_F(Rba4Bcm, LargerMainAreasMoveTheFirstTableBlock) {
  BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
  p.page_size = 4224;
  BadBlockMgr* s = Build(kBcmId, p);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(Host().RangeUnitSelected(RANGE_PROGRAM, kRbaStart - 16));
}

TEST_F(Rba4Bcm, InitializeErrors) {
  struct Row {
    const char* what;
    uint32_t devBlocks, imgBlocks;
    uint32_t memFailAfter;  // 0 = none
    const char* text;
    uint16_t line;
  };
  const std::vector<Row> rows = {
      {"image beyond the device", kDevBlocks, kDevBlocks + 1, 0, "Image blks exceed device blks", 283},
      {"no room for the table area", 16, 16, 0, "RBA area exceeds device size.", 289},
      {"a map refused", kDevBlocks, kDevBlocks, 1, "No Enough memory allocated\n", 0},
      {"the last page refused", kDevBlocks, kDevBlocks, 8, "No Enough memory allocated\n", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Host().RecordsClear();
    BadBlockMgr* s = Constructed(kBcmId, SchemeParams(&Host(), r.devBlocks, kBadMax, r.imgBlocks));
    ASSERT_NE(s, nullptr);
    if (r.memFailAfter) Host().MemFailSet(r.memFailAfter - 1);
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), static_cast<uint32_t>(ERR_ALG));
    EXPECT_EQ(LastText(), r.text);
    if (r.line) {
      EXPECT_EQ(Host().LastError()->Line(), r.line);
    }
    Host().MemFailSet(UINT32_MAX, 1);
    EXPECT_EQ(Released(s), "BBMgrRBA4BCM: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(Host().MemLiveCount(), 0u);
  }
}

// ---- A whole job ----

namespace wholejob {

TEST(Rba4BcmJob, RelocatedBlocksHoldTheirImageBlocks) {
  const Bytes image = schemejob::PatternedImage(8, 13);
  const Lists bad = {{3}, {}, {2, 5, 4095}, {1, 2, 3, 4}};
  relocationjob::ExpectImageAtHomes(schemejob::World(kBcmId, bad, image), image,
                                    {{0, 1, 2, 4095, 4, 5, 6, 7},
                                     {0, 1, 2, 3, 4, 5, 6, 7},
                                     {0, 1, 4094, 3, 4, 4093, 6, 7},
                                     {0, 4095, 4094, 4093, 4092, 5, 6, 7}},
                                    {0, 63}, [&](testjob::StdNandJob& job) {
                                      // Both table blocks hold each socket's page and its codes.
                                      for (int s = 0; s < 4; ++s)
                                        for (uint32_t b : {kTable1, kTable2}) {
                                          const Bytes page = job.Dev(s).PageGet(b, 0);
                                          const rbapage::Read r = rbapage::FormA(page);
                                          EXPECT_EQ(r.signature, 0x8192A5A7u) << s << " " << b;
                                          EXPECT_EQ(r.pairs.size(), bad[s].size() - (s == 2 ? 1 : 0)) << s;
                                          for (int i = 0; i < 4; ++i)
                                            EXPECT_EQ(Bytes(page.begin() + 2057 + 16 * i, page.begin() + 2064 + 16 * i),
                                                      SectorCode(page.data() + 512 * i));
                                        }
                                    });
}

}  // namespace wholejob

}  // namespace
