// "RBAZKT25" and "RBAZKT22": the fixed layouts with the reserved area from
// block 1984 or 3968 up, replacements on devices whose bad blocks leave the
// area alone, nearly fill it and overfill it, the information page read
// back from its layout with the BCH-4 spare code, the blank page of the
// table blocks, the table copies, block 0 bad and the layout errors; and a
// whole job.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/bbm/rba/RbaPageReader.h"
#include "tests/bbm/rba/RelocationJob.h"
#include "tests/bbm/shared/GaloisFieldReference.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

constexpr uint32_t kZkt25Id = 0x113;
constexpr uint32_t kZkt22Id = 0x118;
using Bytes = std::vector<uint8_t>;
using Lists = std::vector<std::vector<uint32_t>>;

// The BCH-4 parity from its definition: GF(2^14), generator from the
// minimal polynomials, the sector and its nine spare bytes.
Bytes SectorParity(const uint8_t* sector, const uint8_t* spare9) {
  // The roots 1, 3, 5 and 7 bring in four minimal polynomials of degree 14, so the generator has
  // degree 56 and the parity is 56 bits, or 7 bytes. Being static, it is built once and not for
  // each sector.
  static const uint64_t g = gfref::BchGenerator(gfref::Field(14, 0x5803), {1, 3, 5, 7});
  Bytes m(sector, sector + 512);
  m.insert(m.end(), spare9, spare9 + 9);
  return gfref::BigEndian(gfref::SerialRemainder(m, g, 56), 7);
}
// Here the spare area is in one piece after the 2048 data bytes, 16 bytes per sector: nine of
// 0xFF, then seven parity bytes over the sector and those nine. Sector 1's parity is at bytes 2073
// to 2079.
void ExpectSpareCodes(const Bytes& page) {
  for (int i = 0; i < 4; ++i) {
    const uint8_t* spare = page.data() + 2048 + 16 * i;
    EXPECT_EQ(Bytes(spare, spare + 9), Bytes(9, 0xFF)) << "sector " << i;
    EXPECT_EQ(Bytes(spare + 9, spare + 16), SectorParity(page.data() + 512 * i, spare)) << "sector " << i;
  }
}

// Blocks table1 to rbaStart - 1 form the table area, 8 blocks for 1976 to 1983 and 16 for 3952 to
// 3967; the reserved area runs from rbaStart to the device's end. The two line fields are the line
// numbers the layout errors must report.
struct Layout {
  uint32_t id;
  const char* cls;
  uint32_t table1, rbaStart;
  uint16_t imageLine, rbaLine;
};
const Layout kZkt25 = {kZkt25Id, "BBMgrRBAZKT25", 1976, 1984, 306, 312};
const Layout kZkt22 = {kZkt22Id, "BBMgrRBAZKT22", 3952, 3968, 261, 267};

// SchemeJob is already a gtest fixture, so the parameter interface alone is added; TestWithParam
// would bring in a second testing::Test base.
class RbaZkt : public SchemeJob, public testing::WithParamInterface<Layout> {
 protected:
  BadBlockMgr* Make(uint32_t devBlocks, uint32_t badMax = kBadMax) {
    return Build(GetParam().id, SchemeParams(&Host(), devBlocks, badMax, devBlocks));
  }
  PageAnswer TablePage(BadBlockMgr& s, uint32_t block, uint32_t page) {
    ImageWindow w(block, 1);
    PageAnswer a = PageGet(s, block, page, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    return a;
  }
  Bytes InfoPage(BadBlockMgr& s, uint32_t table, int socket) {
    PageAnswer a = TablePage(s, table, 0);
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    if (!a.ran || !a.data[socket]) return {};
    return Bytes(a.data[socket], a.data[socket] + kPageBytes);
  }
  size_t FailuresNow() { return Host().FailuresGet().size(); }
};

TEST_P(RbaZkt, LayoutAndRangeOnThisDevice) {
  const Layout& l = GetParam();
  Host().Ranges().SelectRange(RANGE_PROGRAM, 0, kDevBlocks, true);
  // The limit of 4000 is far above what the lists can hold, so the cap checked below is the
  // scheme's own.
  BadBlockMgr* s = Make(kDevBlocks, 4000);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Device Total Blocks=4096, Reserved Area Blocks = " + std::to_string(4096 - l.rbaStart)));
  EXPECT_TRUE(EventLogHas("User Block Start=0"));
  // The logical blocks are the user blocks 0 to table1 - 1 and two more for the table copies, 1978
  // in the first layout. The range follows logical numbers, so table1 + 1 stays selected though
  // its copy lies at another physical block.
  EXPECT_EQ(s->NumBlocksProgGet(), l.table1 + 2);
  EXPECT_EQ(s->NumBlocksReadGet(), l.table1 + 2);
  EXPECT_TRUE(Host().RangeUnitSelected(RANGE_PROGRAM, l.table1 - 1));
  EXPECT_TRUE(Host().RangeUnitSelected(RANGE_PROGRAM, l.table1));
  EXPECT_TRUE(Host().RangeUnitSelected(RANGE_PROGRAM, l.table1 + 1));
  for (uint32_t b : {l.table1 + 2, l.rbaStart, 4095u}) EXPECT_FALSE(Host().RangeUnitSelected(RANGE_PROGRAM, b)) << b;
  // The lists hold what the area replaces and the page carries (254 pairs).
  const uint32_t cap = std::min(4096 - l.rbaStart, 254u);
  // This is one bad block more than the cap: the report asks for cap + 2, and the page keeps cap
  // pairs. Block b goes to 4096 - b, so the last pair is 254 to 3842 or 128 to 3968.
  ASSERT_EQ(PowerUp(*s, {Blocks(1, cap + 1), {}, {}, {}}), 0);
  EXPECT_TRUE(EventLogHas("To many bad blocks on Skt4, need:" + std::to_string(cap + 2) + " blocks"));
  const rbapage::Read got = rbapage::FormA(InfoPage(*s, l.table1, 0));
  EXPECT_EQ(got.pairs.size(), cap);
  EXPECT_EQ(got.pairs.back(), (rbapage::Pair{cap, 4096 - cap}));
  // Both layouts log this same text, so it cannot be built from l.cls.
  EXPECT_EQ(Released(s), std::string("BBMgrRBAZKT25: dtor\nBadBlockMgr: dtor\n"));
}

// count and pairs can differ both ways: a bad block in the reserved area is counted but has no
// pair, while one in the table area has a pair but is not counted.
struct MapRow {
  const char* what;
  std::vector<uint32_t> bad;
  std::vector<rbapage::Pair> pairs;
  uint32_t count;
  uint32_t redirect;
};

TEST_P(RbaZkt, ReplacementsMapAndPage) {
  // A device that ends 64 blocks above the reserved area's start.
  const Layout& l = GetParam();
  const uint32_t dev = l.rbaStart + 64;
  // Block 64 gets dev - 64, which is rbaStart itself, so after a full area the redirect falls one
  // block below it.
  std::vector<rbapage::Pair> nearly;
  for (uint32_t b = 1; b <= 64; ++b) nearly.push_back({b, dev - b});
  const std::vector<MapRow> rows = {
      {"no bad blocks", {}, {}, 0, dev - 1},
      {"two user blocks", {5, 9}, {{5, dev - 1}, {9, dev - 2}}, 2, dev - 3},
      {"a bad area block passed over counts", {5, dev - 1}, {{5, dev - 2}}, 2, dev - 3},
      {"a bad table-area block is replaced but not counted",
       {5, l.table1 + 3},
       {{5, dev - 1}, {l.table1 + 3, dev - 2}},
       1,
       dev - 3},
      {"the area filled", Blocks(1, 64), nearly, 64, l.rbaStart - 1},
  };
  for (const MapRow& r : rows) {
    SCOPED_TRACE(r.what);
    Host().RecordsClear();
    BadBlockMgr* s = Make(dev, 200);
    ASSERT_NE(s, nullptr) << LastText();
    const size_t before = FailuresNow();
    ASSERT_EQ(PowerUp(*s, {{}, {}, r.bad, {}}), 0);
    EXPECT_EQ(FailuresNow(), before);
    const Bytes page = InfoPage(*s, l.table1 + 1, 2);
    ASSERT_EQ(page.size(), kPageBytes);
    const rbapage::Read got = rbapage::FormA(page);
    EXPECT_EQ(got.signature, 0x8192A5A7u);
    EXPECT_EQ(got.count, r.count);
    EXPECT_EQ(got.redirect, r.redirect);
    EXPECT_EQ(got.pairs, r.pairs);
    rbapage::PairsSound(got.pairs, r.bad, l.rbaStart, dev - 1);
    // The used length comes from the pairs and not from count: the table-area row has count 1 but
    // two pairs, which fill the page up to byte 27.
    for (size_t i = 12 + 8 * got.pairs.size(); i < 2048; ++i) ASSERT_EQ(page[i], 0) << i;
    ExpectSpareCodes(page);
    for (const rbapage::Pair& p : r.pairs) {
      // Logical numbers from table1 up stand for the table copies, so the replacement of a
      // table-area block cannot be checked through Translate.
      if (p.bad >= l.table1) continue;
      EXPECT_EQ(Translate(*s, p.bad)[2], p.replace) << p.bad;
    }
    EXPECT_EQ(Translate(*s, 100)[2], 100u);
    Released(s);
  }
  // One more than the area holds is more than the lists take.
  BadBlockMgr* s = Make(dev, 200);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(PowerUp(*s, {{}, {}, Blocks(1, 65), {}}), 0);
  EXPECT_TRUE(EventLogHas("To many bad blocks on Skt2, need:66 blocks"));
}

TEST_P(RbaZkt, TableCopiesAndTheBlankPage) {
  const Layout& l = GetParam();
  const uint32_t last = l.rbaStart - 1;
  struct Row {
    const char* what;
    std::vector<uint32_t> bad;
    uint32_t first, second;
  };
  // The first copy takes the lowest good block of the table area and the second the highest, each
  // socket for itself. In the first layout six bad blocks from 1976 up leave 1982 and 1983, and
  // both are used.
  const std::vector<Row> rows = {
      {"all good", {}, l.table1, last},
      {"first bad", {l.table1}, l.table1 + 1, last},
      {"last bad", {last}, l.table1, last - 1},
      {"two good blocks left", Blocks(l.table1, last - l.table1 - 1), last - 1, last},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    BadBlockMgr* s = Make(kDevBlocks, 200);
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, {r.bad, {}, {}, {}}), 0);
    EXPECT_EQ(Translate(*s, l.table1)[0], r.first);
    EXPECT_EQ(Translate(*s, l.table1 + 1)[0], r.second);
    EXPECT_EQ(Translate(*s, l.table1)[1], l.table1);
    EXPECT_EQ(Translate(*s, l.table1 + 1)[1], last);
    // Pages 1 up are the blank page on every socket: zeros, each sector's
    // spare nine 0xFF and the parity of that.
    PageAnswer a = TablePage(*s, l.table1, 5);
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
    ASSERT_NE(a.data[0], nullptr);
    for (int k = 1; k < 4; ++k) EXPECT_EQ(a.data[k], a.data[0]);
    const Bytes blank(a.data[0], a.data[0] + kPageBytes);
    EXPECT_EQ(Bytes(blank.begin(), blank.begin() + 2048), Bytes(2048, 0x00));
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(Bytes(blank.begin() + 2048 + 16 * i + 9, blank.begin() + 2048 + 16 * i + 16),
                (Bytes{0xEE, 0x94, 0x23, 0x4B, 0xA3, 0x78, 0x19}));
    ExpectSpareCodes(blank);
    Released(s);
  }
  // One good block in the table area: no room for two copies.
  BadBlockMgr* s = Make(kDevBlocks, 200);
  ASSERT_NE(s, nullptr);
  // Only the highest table-area block, 1983 or 3967, is left good. Run turns the raised error into
  // false and keeps it for LastError, where the code, text and line are then checked.
  EXPECT_FALSE(Host().Run([&] {
    Report(*s, {Blocks(l.table1, last - l.table1), {}, {}, {}});
    s->BadBlocksReadNotify();
  }));
  EXPECT_EQ(Host().LastError()->Code(), static_cast<uint32_t>(ERR_ALG));
  EXPECT_EQ(LastText(), ".");
  EXPECT_EQ(Host().LastError()->Line(), 615);
}

TEST_P(RbaZkt, Block0BadIsReportedAndAStopIsKept) {
  BadBlockMgr* s = Make(kDevBlocks);
  ASSERT_NE(s, nullptr) << LastText();
  // The framework's report goes on, the scheme's own is told to stop.
  Host().FailureAnswersSet({1, 0});
  const size_t before = FailuresNow();
  EXPECT_EQ(PowerUp(*s, {{}, {0, 7}, {}, {}}), 1);
  EXPECT_TRUE(EventLogHas("Block 0 is bad on Skt3"));
  EXPECT_TRUE(EventLogHas("0 block is bad block on DUT3 \n"));
  EXPECT_EQ(FailuresNow(), before + 2);
}

TEST_P(RbaZkt, InitializeErrors) {
  const Layout& l = GetParam();
  struct Row {
    const char* what;
    uint32_t devBlocks, imgBlocks;
    const char* text;
    uint16_t line;
  };
  const std::vector<Row> rows = {
      {"image beyond the device", kDevBlocks, kDevBlocks + 1, "Image blks exceed device blks", l.imageLine},
      {"a device below the reserved area", 1024, 1024, "RBA area exceeds device size.", l.rbaLine},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    BadBlockMgr* s = Constructed(l.id, SchemeParams(&Host(), r.devBlocks, kBadMax, r.imgBlocks));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), static_cast<uint32_t>(ERR_ALG));
    EXPECT_EQ(LastText(), r.text);
    EXPECT_EQ(Host().LastError()->Line(), r.line);
    Released(s);
    EXPECT_EQ(Host().MemLiveCount(), 0u);
  }
}

// gtest needs parameter names that are unique and made of letters, digits or underscores, which
// the cls strings are.
INSTANTIATE_TEST_SUITE_P(Layouts, RbaZkt, testing::Values(kZkt25, kZkt22),
                         [](const testing::TestParamInfo<Layout>& i) { return std::string(i.param.cls); });

// ---- A whole job ----

TEST(RbaZktJob, RelocatedBlocksHoldTheirImageBlocks) {
  for (uint32_t id : {kZkt25Id, kZkt22Id}) {
    SCOPED_TRACE(id);
    const Bytes image = schemejob::PatternedImage(5, 19);
    const Lists bad = {{2}, {}, {1, 4095}, {3, 4}};
    const Layout& l = id == kZkt25Id ? kZkt25 : kZkt22;
    // One set of homes serves both layouts because logical v sits at block v and replacements come
    // from the top of the same device: on index 2, 4095 is bad, so block 1 goes to 4094.
    relocationjob::ExpectImageAtHomes(schemejob::World(id, bad, image), image,
                                      {{0, 1, 4095, 3, 4}, {0, 1, 2, 3, 4}, {0, 4094, 2, 3, 4}, {0, 1, 2, 4095, 4094}},
                                      {0, 33}, [&](testjob::StdNandJob& job) {
                                        // The copies in the lowest and highest blocks of the table area,
                                        // their other pages blank.
                                        for (int s = 0; s < 4; ++s)
                                          for (uint32_t b : {l.table1, l.rbaStart - 1}) {
                                            // b is a physical block here. With no bad block in the
                                            // table area the second copy is at rbaStart - 1,
                                            // although its logical number is table1 + 1.
                                            const Bytes page = job.Dev(s).PageGet(b, 0);
                                            EXPECT_EQ(rbapage::FormA(page).signature, 0x8192A5A7u) << s << " " << b;
                                            ExpectSpareCodes(page);
                                            const Bytes blank = job.Dev(s).PageGet(b, 40);
                                            EXPECT_EQ(Bytes(blank.begin(), blank.begin() + 2048), Bytes(2048, 0x00));
                                            ExpectSpareCodes(blank);
                                          }
                                      });
  }
}

}  // namespace
