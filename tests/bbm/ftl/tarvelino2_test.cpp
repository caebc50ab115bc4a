// The two "Tarvelino2" fixed layouts (0x33 and 0x41): the management page
// read back by a reader of its layout with its codes from the code's
// definition, the translation of every region on sockets with bad blocks,
// the address tables rewritten per socket to where the addressed blocks
// really are, the shared blocks out of the program range, refused
// parameters and host memory, and a whole job.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/byteorder.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/SchemeFixture.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/shared/SchemeJob.h"
#include "tests/bbm/shared/ToolsEccReference.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kT2 = 0x33, kT21 = 0x41;
constexpr uint32_t kD = kDevBlocks;
constexpr uint32_t kA = 2048 * kPagesPerBlk;        // main bytes of a block
constexpr uint32_t kP = kPageBytes * kPagesPerBlk;  // a block in the image
constexpr uint32_t kG0 = kD - 1524;                 // first class's group 0

uint32_t Be32(const uint8_t* p) { return LoadBE32(p); }

// The management page as the target reads it: entry k's address.
struct Mgmt {
  std::string name;
  const Bytes* page;
  uint32_t Entry(uint32_t k) const {
    const uint32_t at = k < 100 ? 10 + 4 * k : k < 200 ? 128 + 4 * (k - 100) : 256 + 4 * (k - 200);
    return Be32(page->data() + at);
  }
};
Mgmt MgmtRead(const Bytes& page) { return Mgmt{std::string(page.begin(), page.begin() + 10), &page}; }

// Both codes of the page from the code's definition: bytes 0..127 with
// the code field erased, and 128..255 likewise.
void ExpectPageCodes(const Bytes& page) {
  for (uint32_t half : {0u, 128u}) {
    Bytes d(page.begin() + half, page.begin() + half + 128);
    std::fill(d.end() - 4, d.end(), 0xFF);
    EXPECT_EQ(Be32(page.data() + half + 124), toolsref::Code(d)) << half;
  }
}

// Whole pages of BE32 words at byte offsets, the rest erased.
Bytes WordsPage(const std::vector<std::pair<uint32_t, uint32_t>>& words) {
  size_t pages = 1;
  for (const auto& w : words) pages = std::max<size_t>(pages, (w.first + 4 + kPageBytes - 1) / kPageBytes);
  Bytes p(pages * kPageBytes, 0xFF);
  for (const auto& w : words) StoreBE32(p.data() + w.first, w.second);
  return p;
}

class Tarvelino2 : public SchemeFixture {
 protected:
  BadBlockMgr* Ready(uint32_t id, const std::vector<std::vector<uint32_t>>& bad) {
    Host().WorkSpaceSet((id == kT2 ? 100 : 20 + 30 * 5) * kP);
    Host().Ranges().SelectRange(1, 0, kD, true);
    Host().Ranges().Commit();
    BadBlockMgr* s = Build(id);
    EXPECT_NE(s, nullptr) << LastText();
    if (s) {
      EXPECT_TRUE(Host().Run([&] { s->NewDevicesNotify(); })) << LastText();
      EXPECT_EQ(PowerUp(*s, bad), 0);
    }
    return s;
  }
  std::vector<Bytes> PagesOf(BadBlockMgr& s, uint32_t block, uint32_t page = 0) {
    BadBlockMgr::DATA_MODE_E mode{};
    auto pages = Pages(s, block, page, mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SCHEME);
    return pages;
  }
  bool InRange(uint32_t block) { return Host().RangeUnitSelected(1, block) != 0; }
};

TEST_F(Tarvelino2, CleanSocketsGetTheNominalRegions) {
  BadBlockMgr* s = Ready(kT2, {{}, {}, {}, {}});
  ASSERT_NE(s, nullptr);
  const uint32_t low[26] = {1,  65, 65, 67, 67, 69, 69,  71,  71,  73,  73,  75,   75,
                            77, 77, 79, 79, 82, 82, 193, 193, 449, 449, 513, 3766, 4096};
  const uint32_t group0[6] = {2572, 2574, 2640, 2640, 2641, 2970};
  const auto pages = PagesOf(*s, 0);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(PagesOf(*s, 65)[k], pages[k]);
    const Mgmt m = MgmtRead(pages[k]);
    EXPECT_EQ(m.name, "Tarvelino2");
    for (uint32_t e = 0; e < 26; ++e) EXPECT_EQ(m.Entry(e), low[e] * kA) << e;
    for (uint32_t g = 0; g < 3; ++g)
      for (uint32_t j = 0; j < 6; ++j) EXPECT_EQ(m.Entry(100 + 6 * g + j), (group0[j] + 398 * g) * kA) << g << j;
    ExpectPageCodes(pages[k]);
    // Unnamed bytes erased: behind entry 25, behind the groups, no bad
    // blocks listed, the spare area.
    EXPECT_EQ(Bytes(pages[k].begin() + 114, pages[k].begin() + 124), Bytes(10, 0xFF));
    EXPECT_EQ(Bytes(pages[k].begin() + 200, pages[k].begin() + 252), Bytes(52, 0xFF));
    EXPECT_EQ(Bytes(pages[k].begin() + 256, pages[k].end()), Bytes(kPageBytes - 256, 0xFF));
  }
  for (uint32_t l :
       {0u, 1u, 64u, 65u, 78u, 79u, 81u, 192u, 193u, 448u, 449u, 512u, 513u, kG0 - 1, kG0, kG0 + 397, kD - 330, kD - 1})
    EXPECT_EQ(Translate(*s, l), std::vector<uint32_t>(4, l)) << l;
  for (uint32_t l = 82; l <= 192; ++l) {
    EXPECT_EQ(Translate(*s, l)[0], 192u) << l;
    EXPECT_EQ(InRange(l), l == 192) << l;
  }
  EXPECT_TRUE(InRange(65));
}

TEST_F(Tarvelino2, BadBlocksMoveEachRegionOnItsSocket) {
  // Socket 1: 65 and 66 (the pairs and the triple move up by two).
  // Socket 2: 2573 in group 0's first pair and 2645 behind its R.
  // Socket 3: 200 in the 193 region and 80 in the triple.
  // Socket 4: 2 in the boot area, 1 for entry 0.
  BadBlockMgr* s = Ready(kT2, {{65, 66}, {2573, 2640}, {80, 200}, {1, 2}});
  ASSERT_NE(s, nullptr);
  const struct {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {
      {0, {0, 0, 0, 0}},
      {1, {1, 1, 1, 3}},
      {62, {62, 62, 62, 64}},
      {64, {64, 64, 64, 64}},  // at most 64
      {65, {67, 65, 65, 65}},
      {66, {68, 66, 66, 66}},
      {79, {81, 79, 81, 79}},
      {81, {83, 81, 83, 81}},
      {199, {199, 199, 199, 199}},
      {200, {200, 200, 201, 200}},
      {448, {448, 448, 448, 448}},
      {kG0, {kG0, kG0 + 2, kG0, kG0}},
      {kG0 + 3, {kG0 + 3, kG0 + 5, kG0 + 3, kG0 + 3}},
      {kG0 + 4, {kG0 + 4, kG0 + 6, kG0 + 4, kG0 + 4}},
      {kG0 + 66, {kG0 + 66, kG0 + 67, kG0 + 66, kG0 + 66}},  // at most G + 67
      {kG0 + 67, {kG0 + 67, kG0 + 67, kG0 + 67, kG0 + 67}},
      {kG0 + 68, {kG0 + 68, kG0 + 69, kG0 + 68, kG0 + 68}},
      {kG0 + 397, {kG0 + 397, kG0 + 397, kG0 + 397, kG0 + 397}},
  };
  for (const auto& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << r.logical;
  const auto pages = PagesOf(*s, 0);
  const Mgmt m0 = MgmtRead(pages[0]), m1 = MgmtRead(pages[1]), m2 = MgmtRead(pages[2]), m3 = MgmtRead(pages[3]);
  EXPECT_EQ(m0.Entry(2), 67 * kA);
  EXPECT_EQ(m0.Entry(16), 81 * kA);
  EXPECT_EQ(m0.Entry(18), 84 * kA);
  EXPECT_EQ(m0.Entry(200), 65 * kA);
  EXPECT_EQ(m0.Entry(201), 66 * kA);
  EXPECT_EQ(m0.Entry(202), 0xFFFFFFFFu);
  EXPECT_EQ(m1.Entry(100), (kG0 + 2) * kA);
  EXPECT_EQ(m1.Entry(101), (kG0 + 4) * kA);
  EXPECT_EQ(m1.Entry(103), (kG0 + 69) * kA);
  EXPECT_EQ(m1.Entry(104), (kG0 + 70) * kA);
  EXPECT_EQ(m2.Entry(16), 81 * kA);
  EXPECT_EQ(m2.Entry(20), 193 * kA);
  EXPECT_EQ(m3.Entry(0), 3 * kA);
  for (const Bytes& p : pages) ExpectPageCodes(p);
}

TEST_F(Tarvelino2, ASkipRunPastTheDeviceRaises40) {
  BadBlockMgr* s = Ready(kT2, {{}, {}, {4095}, {}});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(RunCode([&] {
              uint32_t phys[4];
              s->BlockNumTranslate(kD - 1, phys);
            }),
            40u);
  EXPECT_EQ(Translate(*s, kD - 2)[2], kD - 2);
}

TEST_F(Tarvelino2, AddressTablesPointWhereTheBlocksAreOnEachSocket) {
  // Block 79: addresses into 81 (H + 2 when nothing is bad), an erased
  // word and a word past the device. Group 0's first table: addresses into
  // its skip area, into the 193 region and into the shared block; its
  // R table an address into group 1.
  const uint32_t past = 5000 * kA + 8;
  Host().ImagePartAdd(79, WordsPage({{0, 81 * kA + 0x100}, {12, past}, {kPageBytes + 4, 81 * kA}}));
  Host().ImagePartAdd(kG0, WordsPage({{0, (kG0 + 10) * kA + 0x40}, {4, 300 * kA}, {8, 150 * kA + 4}}));
  Host().ImagePartAdd(kG0 + 68, WordsPage({{16, (kG0 + 398 + 70) * kA}}));
  BadBlockMgr* s = Ready(kT2, {{66}, {2573}, {200}, {kG0 + 398 + 69}});
  ASSERT_NE(s, nullptr);
  auto moved = [&](uint32_t w, int sock) {
    const uint32_t b = w / kA;
    return Translate(*s, b)[sock] * kA + w % kA;
  };
  auto code = [](uint32_t w) {
    Bytes b(4);
    StoreBE32(b.data(), w);
    return toolsref::Code(b);
  };
  const auto t79 = PagesOf(*s, 79), t79b = PagesOf(*s, 79, 1), c80 = PagesOf(*s, 80), c80b = PagesOf(*s, 80, 1);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const uint32_t h2 = MgmtRead(PagesOf(*s, 0)[k]).Entry(16) / kA + 2;
    const uint32_t w = h2 * kA + 0x100;
    EXPECT_EQ(Be32(t79[k].data()), w);
    EXPECT_EQ(Be32(t79[k].data() + 12), past);
    EXPECT_EQ(Be32(t79[k].data() + 4), 0xFFFFFFFFu);
    EXPECT_EQ(Be32(t79b[k].data() + 4), h2 * kA);
    if (h2 != 81) {
      EXPECT_EQ(Be32(c80[k].data()), code(w));
      EXPECT_EQ(Be32(c80b[k].data() + 4), code(h2 * kA));
    } else {
      EXPECT_EQ(Be32(c80[k].data()), 0xFFFFFFFFu);
    }
    EXPECT_EQ(Be32(c80[k].data() + 12), 0xFFFFFFFFu);
  }
  EXPECT_NE(MgmtRead(PagesOf(*s, 0)[0]).Entry(16),
            79 * kA);  // socket 1's triple moved

  const auto g = PagesOf(*s, kG0), gc = PagesOf(*s, kG0 + 2), r = PagesOf(*s, kG0 + 68), rc = PagesOf(*s, kG0 + 69);
  const uint32_t words[3] = {(kG0 + 10) * kA + 0x40, 300 * kA, 150 * kA + 4};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    for (uint32_t i = 0; i < 3; ++i) {
      const uint32_t want = moved(words[i], k);
      EXPECT_EQ(Be32(g[k].data() + 4 * i), want) << i;
      EXPECT_EQ(Be32(gc[k].data() + 4 * i), want == words[i] ? 0xFFFFFFFFu : code(want)) << i;
    }
    const uint32_t want = moved((kG0 + 398 + 70) * kA, k);
    EXPECT_EQ(Be32(r[k].data() + 16), want);
    EXPECT_EQ(Be32(rc[k].data() + 16), want == (kG0 + 398 + 70) * kA ? 0xFFFFFFFFu : code(want));
  }
  // What moved where: group 0's skip area on socket 2, the 193 region on
  // socket 3, the shared block everywhere, group 1's R area on socket 4.
  EXPECT_EQ(Be32(g[1].data()), (kG0 + 12) * kA + 0x40);
  EXPECT_EQ(Be32(g[2].data() + 4), 301 * kA);
  EXPECT_EQ(Be32(g[0].data() + 8), 192 * kA + 4);
  EXPECT_EQ(Be32(r[3].data() + 16), (kG0 + 398 + 71) * kA);
  // Other pages of the work-space blocks are the image's.
  EXPECT_EQ(PagesOf(*s, kG0, 5)[2], Bytes(kPageBytes, 0xFF));
}

TEST_F(Tarvelino2, HostMemoryAndWorkSpaceAreChecked) {
  const struct {
    const char* what;
    uint32_t id;
    uint32_t bytes;
    uint32_t allocFail;  // MemAlloc that fails, 0: none
    uint32_t code;       // 0: accepted
  } rows[] = {
      {"first class, exact", kT2, 100 * kP, 0, 0},
      {"first class, a byte short", kT2, 100 * kP - 1, 0, 545},
      {"no work space", kT2, 0, 0, 545},
      {"second class, five groups", kT21, 170 * kP, 0, 0},
      {"second class, a byte short", kT21, 170 * kP - 1, 0, 545},
      {"a management page refused", kT2, 100 * kP, 3, 545},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    Host().RecordsClear();
    Host().ParamSet("Tarvelino2 - language cnt", 5);
    Host().WorkSpaceSet(r.bytes);
    if (r.allocFail) Host().MemFailSet(r.allocFail - 1);
    BadBlockMgr* s = Build(r.id);
    if (r.code) {
      EXPECT_EQ(s, nullptr);
      ASSERT_TRUE(Host().LastError().has_value());
      EXPECT_EQ(Host().LastError()->Code(), r.code);
    } else {
      EXPECT_NE(s, nullptr) << LastText();
    }
    Host().MemFailSet(UINT32_MAX);
    Drop(m_built.back());
  }
  EXPECT_EQ(Host().MemLiveCount(), 0u);
}

TEST_F(Tarvelino2, TheSecondClassTakesFourOrFiveLanguageGroups) {
  for (uint32_t bad : {3u, 0u, 6u, 0xFFFFFFFFu}) {
    Host().ParamSet("Tarvelino2 - language cnt", bad);
    Host().WorkSpaceSet(170 * kP);
    EXPECT_EQ(Build(kT21), nullptr) << bad;
    EXPECT_EQ(Host().LastError()->Code(), 553u);
    EXPECT_EQ(LastText(), "Parameter out of range: Tarvelino2 - language cnt ");
    Drop(m_built.back());
  }
  Host().ParamRemove("Tarvelino2 - language cnt");
  EXPECT_EQ(Build(kT21), nullptr);
  EXPECT_EQ(LastText(), "Missing parameter: Tarvelino2 - language cnt");
  Drop(m_built.back());

  for (uint32_t groups : {4u, 5u}) {
    SCOPED_TRACE(groups);
    Host().ParamSet("Tarvelino2 - language cnt", groups);
    BadBlockMgr* s = Ready(kT21, {{}, {65}, {83}, {129}});
    ASSERT_NE(s, nullptr);
    const uint32_t g0 = kD - 398 * groups;
    const uint32_t low[27] = {1,  65, 65, 66, 68, 68, 70, 70, 72,  72,  74,  74,  76, 76,
                              78, 78, 80, 80, 84, 84, 88, 88, 129, 129, 385, 385, 449};
    const auto pages = PagesOf(*s, 0);
    const Mgmt m = MgmtRead(pages[0]);
    for (uint32_t e = 0; e < 27; ++e) EXPECT_EQ(m.Entry(e), low[e] * kA) << e;
    EXPECT_EQ(Be32(pages[0].data() + 10 + 4 * 27), 0xFFFFFFFFu);
    for (uint32_t g = 0; g < groups; ++g) {
      EXPECT_EQ(m.Entry(100 + 6 * g), (g0 + 398 * g) * kA);
      EXPECT_EQ(m.Entry(105 + 6 * g), (g0 + 398 * (g + 1)) * kA);
    }
    EXPECT_EQ(m.Entry(100 + 6 * groups), 0xFFFFFFFFu);
    for (const Bytes& p : pages) ExpectPageCodes(p);
    // Socket 2's 65: s_0 = 66 and the pairs from 67; socket 3's 83 pushes
    // H to 84 and J to 88; socket 4's 129 moves the 129 region.
    EXPECT_EQ(MgmtRead(pages[1]).Entry(2), 66 * kA);
    EXPECT_EQ(MgmtRead(pages[1]).Entry(3), 67 * kA);
    EXPECT_EQ(MgmtRead(pages[2]).Entry(17), 84 * kA);
    EXPECT_EQ(MgmtRead(pages[2]).Entry(19), 88 * kA);
    EXPECT_EQ(MgmtRead(pages[3]).Entry(23), 130 * kA);
    EXPECT_EQ(Translate(*s, 65), (std::vector<uint32_t>{65, 66, 65, 65}));
    EXPECT_EQ(Translate(*s, 66), (std::vector<uint32_t>{66, 67, 66, 66}));
    EXPECT_EQ(Translate(*s, 80), (std::vector<uint32_t>{80, 81, 84, 80}));
    EXPECT_EQ(Translate(*s, 87), (std::vector<uint32_t>{87, 88, 91, 87}));
    EXPECT_EQ(Translate(*s, 129), (std::vector<uint32_t>{129, 129, 129, 130}));
    EXPECT_EQ(Translate(*s, g0 - 1), std::vector<uint32_t>(4, g0 - 1));
    EXPECT_EQ(Translate(*s, kD - 1), std::vector<uint32_t>(4, kD - 1));
    for (uint32_t l = 88; l <= 128; ++l) {
      EXPECT_EQ(Translate(*s, l)[0], 128u) << l;
      EXPECT_EQ(InRange(l), l == 128) << l;
    }
    Drop(s);
  }
}

TEST_F(Tarvelino2, TheSecondClassMovesBothSpecialTables) {
  Host().ParamSet("Tarvelino2 - language cnt", 4);
  Host().ImagePartAdd(80, WordsPage({{0, 82 * kA + 8}}));
  Host().ImagePartAdd(84, WordsPage({{0, 86 * kA + 8}}));
  BadBlockMgr* s = Ready(kT21, {{}, {81}, {}, {}});
  ASSERT_NE(s, nullptr);
  // Socket 2's 81: H = 82, J = 86: both tables' words move two blocks.
  const auto t80 = PagesOf(*s, 80), t84 = PagesOf(*s, 84), c81 = PagesOf(*s, 81), c85 = PagesOf(*s, 85);
  EXPECT_EQ(Be32(t80[0].data()), 82 * kA + 8);
  EXPECT_EQ(Be32(t80[1].data()), 84 * kA + 8);
  EXPECT_EQ(Be32(t84[1].data()), 88 * kA + 8);
  EXPECT_EQ(Be32(c81[0].data()), 0xFFFFFFFFu);
  Bytes w(4);
  StoreBE32(w.data(), 84 * kA + 8);
  EXPECT_EQ(Be32(c81[1].data()), toolsref::Code(w));
  StoreBE32(w.data(), 88 * kA + 8);
  EXPECT_EQ(Be32(c85[1].data()), toolsref::Code(w));
}

// ---- A whole job ----

TEST(Tarvelino2Job, ManagementPagesAndMovedTablesLandOnEachSocket) {
  std::vector<uint8_t> image = schemejob::PatternedImage(64, 5);
  const std::vector<std::vector<uint32_t>> bad = {{66}, {kG0 + 1}, {}, {30}};
  sim::SimWorldConfig c = schemejob::World(kT2, bad, image);
  c.ImagePart(79, WordsPage({{0, 81 * kA + 0x100}}));
  c.ImagePart(kG0, WordsPage({{0, 20 * kA}}));
  testjob::StdNandJob job(c);
  job.Host().WorkSpaceSet(100 * kP);
  ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
  const uint32_t h[4] = {81, 79, 79, 79};
  const uint32_t e0[4] = {67, 65, 65, 65};
  const uint32_t l0[4] = {kG0, kG0 + 2, kG0, kG0};
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const Bytes mgmt = job.Dev(s).PageGet(0, 0);
    EXPECT_EQ(job.Dev(s).PageGet(e0[s], 0), mgmt);
    const Mgmt m = MgmtRead(mgmt);
    EXPECT_EQ(m.name, "Tarvelino2");
    EXPECT_EQ(m.Entry(16), h[s] * kA);
    ExpectPageCodes(mgmt);
    EXPECT_EQ(Be32(job.Dev(s).PageGet(h[s], 0).data()), (h[s] + 2) * kA + 0x100);
    // Socket 4's 30: logical 20 stays, as the table says.
    EXPECT_EQ(Be32(job.Dev(s).PageGet(l0[s], 0).data()), 20 * kA);
  }
  EXPECT_EQ(job.Dev(3).PageGet(31, 0), schemejob::ImagePage(image, 30, 0));
  EXPECT_EQ(job.Dev(3).PageGet(64, 7), schemejob::ImagePage(image, 63, 7));
}

}  // namespace
