// "Samsung GBBM2": the area parameters and their checks, the PCB blocks and
// replacements per socket, the PCB and map-table pages byte for byte (the
// spare-area code from a bit-serial reference), the pages each extra block
// carries for 512- and 1024-word pages, the byte-lane swap, and the errors.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "bbm/gbbm_xsr/BBMgr_GBBM2.h"
#include "tests/bbm/gbbm_xsr/Hamming512Reference.h"
#include "tests/bbm/shared/SchemeFixture.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

// Scheme number handed to Build. The downcast in Make is valid because this number selects
// BBMgr_GBBM2.
constexpr uint32_t kGbbm2 = 0x21;
using Page = std::vector<uint8_t>;

// Sizes are in words, as the scheme takes them, and the two methods turn them into bytes. On a
// 16-bit bus each word is two bytes, so (1024 + 32) * 16 / 8 gives 2112.
struct Geometry {
  uint32_t blocks, pages, mainWords, spareWords;
  uint8_t bits;
  uint32_t PageBytes() const { return (mainWords + spareWords) * bits / 8; }
  uint32_t MainBytes() const { return mainWords * bits / 8; }
};
constexpr Geometry kSmall{100, 32, 512, 16, 8};     // 528-byte pages
constexpr Geometry kLarge16{100, 64, 1024, 32, 16}; // 2112-byte pages on a 16-bit bus
constexpr Geometry kSmall16{100, 32, 512, 16, 16};  // 1056-byte pages on a 16-bit bus

// Block numbers here are physical. The scheme accepts a set only if the RBA ends exactly at the
// device's end and uba <= unlocked < rbaStart.
struct Areas {
  uint32_t unlocked, rbaStart, rbaCount, uba;
};
// On a 100-block device this gives a locked area of 2 to 49, an unlocked area of 50 to 89 and an
// RBA of 90 to 99. Logical block n is physical block n + 2 unless it is replaced, so logical 3 is
// block 5.
constexpr Areas kAreas100{50, 90, 10, 2};

// Tests call Make, then PowerUp with one bad block list per socket, then WindowFor, then Get. Make
// records the geometry in m_geo, which WindowFor, Get and the expected-page builders use for their
// sizes, so none of them gives a usable result before it.
class Gbbm2Test : public SchemeFixture {
 protected:
  // Sets every parameter the scheme reads, so that calling it again also restores one that a test
  // has removed. The two OS values must exist, but no expectation in these tests depends on 7 or
  // 9.
  void AreasSet(const Areas& a) {
    Host().ParamSet("Unlocked area: Start block", a.unlocked);
    Host().ParamSet("RBA area: Start block", a.rbaStart);
    Host().ParamSet("RBA area: Number of blocks", a.rbaCount);
    Host().ParamSet("UBA area: Start block", a.uba);
    Host().ParamSet("OS: Start block", 7);
    Host().ParamSet("OS: Number of blocks", 9);
    Host().ParamSet("Required good block area: Start block", 0);
    Host().ParamSet("Required good block area: Number of blocks", 0);
  }
  // An imgBlocks of 0 stands for an image as large as the device. The 40 is the bad block maximum
  // of the general parameters; the list limit the tests meet comes from the RBA size instead.
  BadBlockMgr::BB_SCHEME_PARAMS Params(const Geometry& g, uint32_t imgBlocks = 0) {
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host(), g.blocks, 40, imgBlocks ? imgBlocks : g.blocks);
    p.pages_per_blk = g.pages;
    p.page_size = g.mainWords;
    p.spare_sz = g.spareWords;
    p.dev_word_bits = g.bits;
    return p;
  }
  // Returns null when the scheme refuses its settings, since the cast keeps a null pointer null.
  // Callers check for that before using the result.
  BBMgr_GBBM2* Make(const Geometry& g, const Areas& a, uint32_t imgBlocks = 0) {
    AreasSet(a);
    m_geo = g;
    return static_cast<BBMgr_GBBM2*>(Build(kGbbm2, Params(g, imgBlocks)));
  }
  // Page `page` of logical block `block` for socket index `s`, as the
  // scheme hands it out.
  Page Get(BadBlockMgr& s, uint32_t block, uint32_t page, int socket, BadBlockMgr::DATA_MODE_E* modeOut = nullptr) {
    // Mode and pointers start with known values, so a socket that gets no data yields an empty
    // page, which can't equal a full-sized expected one. The bytes are copied out, so a page stays
    // comparable after later calls even if they reuse the same buffer.
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_IMAGE;
    uint8_t* data[4] = {};
    EXPECT_TRUE(Host().Run([&] { s.PageDataGet(block, page, mode, data, m_window->Info()); })) << LastText();
    if (modeOut) *modeOut = mode;
    if (!data[socket]) return {};
    return Page(data[socket], data[socket] + m_geo.PageBytes());
  }
  // Must run before Get, which passes this window on. A new call replaces the old window, so
  // pointers taken from the previous one become invalid.
  void WindowFor(uint32_t firstBlock, uint32_t blocks) {
    // The pattern step of 13 is odd, so any 256 bytes in a row hold every value once and an image
    // page can't be taken for an erased one. Neighbouring 528-byte pages start 208 apart (528 * 13
    // modulo 256), so a wrong page number shows as well.
    m_window.reset(new ImageWindow(firstBlock, blocks, 0x5A, m_geo.pages, m_geo.PageBytes()));
    for (uint32_t i = 0; i < m_window->Info().num_sectors * m_geo.pages * m_geo.PageBytes(); ++i)
      m_window->Info().beg_data_p[i] = static_cast<uint8_t>(i * 13 + 1);
  }
  // Bytes 0 to 7 are the signature, 8 and 9 are 01 00, 10 and 11 the block number with the low
  // byte first, and 12 to 19 zero; the rest stays FF. Block 93 is stored as 5D 00. The spare area
  // is left to the caller because it depends on the page size.
  Page PcbExpected(const char* sig, uint32_t block) {
    Page p(m_geo.PageBytes(), 0xFF);
    std::memcpy(p.data(), sig, 8);
    const uint8_t rest[] = {0x01, 0x00, static_cast<uint8_t>(block), static_cast<uint8_t>(block >> 8)};
    std::memcpy(p.data() + 8, rest, 4);
    std::memset(p.data() + 12, 0, 8);
    return p;
  }
  // Each pair is the bad block's physical number and its replacement's offset from the RBA start,
  // both low byte first. Block 60 replaced by block 94 is {60, 4}, as 94 - 90 is 4. An empty list
  // leaves FF from byte 4 on.
  Page MapExpected(const std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
    Page p(m_geo.PageBytes(), 0xFF);
    const uint8_t head[] = {0xFE, 0xFC, 0x01, 0x00};
    std::memcpy(p.data(), head, 4);
    size_t at = 4;
    for (auto& e : pairs) {
      p[at] = static_cast<uint8_t>(e.first);
      p[at + 1] = static_cast<uint8_t>(e.first >> 8);
      p[at + 2] = static_cast<uint8_t>(e.second);
      p[at + 3] = static_cast<uint8_t>(e.second >> 8);
      at += 4;
    }
    return p;
  }
  // The small-page spare group: v (when given), FE FF FF, code, 00 00, FF.
  void SparePut(Page& p, int32_t v) {
    uint8_t* sp = p.data() + m_geo.MainBytes();
    size_t at = 0;
    // A negative v leaves the value out, and the group then moves to the start of the spare area
    // instead of leaving a gap of three bytes.
    if (v >= 0) {
      sp[0] = static_cast<uint8_t>(v);
      sp[1] = static_cast<uint8_t>(v >> 8);
      sp[2] = static_cast<uint8_t>(v >> 16);
      at = 3;
    }
    // The code is computed from the page's main bytes, so these must be final before SparePut is
    // called.
    const auto code = Hamming512Reference(p.data());
    const uint8_t group[] = {0xFE, 0xFF, 0xFF, code[0], code[1], code[2], 0x00, 0x00};
    std::memcpy(sp + at, group, sizeof group);
  }

  Geometry m_geo{};
  std::unique_ptr<ImageWindow> m_window;
};

TEST_F(Gbbm2Test, ReplacesPerSocketAndBuildsThePagesByteForByte) {
  BBMgr_GBBM2* s = Make(kSmall, kAreas100);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(InEventLog("m_usRBAStartNo=90, m_usRBABlkAmount=10"));
  EXPECT_TRUE(InEventLog("m_usUBAStartNo=2"));
  EXPECT_TRUE(InEventLog("m_UnlockedAreaStartBlk=50"));
  // L = 100 - 2 - 10.
  EXPECT_EQ(s->NumBlocksReadGet(), 88u);
  EXPECT_EQ(s->NumBlocksProgGet(), 91u);
  // Socket 0: the documented layout; socket 1 none; socket 2 bad blocks at
  // the start, in the locked area near its end and at the top of the RBA;
  // socket 3 the last image block.
  ASSERT_EQ(PowerUp(*s, {{5, 60, 91, 92, 98, 99}, {}, {1, 2, 49, 99}, {89}}), 0);
  struct Pcb {
    uint32_t u1, u2, l;
  };
  // Bad RBA blocks are passed over from both ends. On socket 0 the first good blocks from the
  // bottom are 90 and 93, as 91 and 92 are bad, and the first from the top is 97, as 98 and 99 are
  // bad.
  const Pcb pcb[4] = {{90, 93, 97}, {90, 91, 99}, {90, 91, 98}, {90, 91, 99}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(s->FirstUpcbBlkGet(k), pcb[k].u1) << k;
    EXPECT_EQ(s->SecondUpcbBlkGet(k), pcb[k].u2) << k;
    EXPECT_EQ(s->FirstLpcbBlkGet(k), pcb[k].l) << k;
  }
  struct Row {
    uint32_t logical;
    std::vector<uint32_t> phys;
  };
  // Locked blocks are replaced downwards from below the locked PCB block, unlocked ones upwards
  // from above the second unlocked one. On socket 2, blocks 1, 2 and 49 take 97, 96 and 95 in list
  // order; block 1 uses up a replacement although it lies below the UBA start and has no logical
  // number.
  const Row rows[] = {
      {0, {2, 2, 96, 2}},       // block 2 bad on socket 2: from the top, below its PCB and block 1's
      {3, {96, 5, 5, 5}},       // block 5 on socket 0
      {47, {49, 49, 95, 49}},   // locked end
      {58, {94, 60, 60, 60}},   // unlocked area: from the bottom above the PCB blocks
      {87, {89, 89, 89, 92}},   // last image block
      {88, {90, 90, 90, 90}},   // first unlocked PCB block
      {89, {93, 91, 91, 91}},   // second
      {90, {97, 99, 98, 99}},   // locked PCB block
  };
  for (const Row& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << "logical " << r.logical;

  WindowFor(88, 3);
  // The first unlocked PCB page names the second unlocked PCB block, 93 on this socket, not its
  // own block 90.
  Page upcb = PcbExpected("ULOCKPCH", 93);
  SparePut(upcb, 90 * 32);
  Page lpcb = PcbExpected("LOCKPCHD", 97);
  // The spare value is built from the device's last block, 99, even though this socket's locked
  // PCB block is 97. Likewise the unlocked pages use the RBA start: 90 * 32 = 2880 = 0x0B40,
  // stored as 40 0B 00.
  SparePut(lpcb, (100 - 1) * 32);
  Page umap = MapExpected({{60, 4}});
  SparePut(umap, 90 * 32 + 2);
  Page lmap = MapExpected({{5, 6}});
  // The locked map page carries no value in its spare area, unlike the unlocked one.
  SparePut(lmap, -1);
  EXPECT_EQ(Get(*s, 88, 0, 0), upcb);
  EXPECT_EQ(Get(*s, 88, 1, 0), upcb);
  EXPECT_EQ(Get(*s, 90, 0, 0), lpcb);
  EXPECT_EQ(Get(*s, 88, 4, 0), umap);
  EXPECT_EQ(Get(*s, 90, 31, 0), lmap);
  // Documented bytes of the small-page spare values.
  const Page u = Get(*s, 88, 0, 0), l = Get(*s, 90, 0, 0), m = Get(*s, 88, 5, 0);
  EXPECT_EQ(Page(u.begin() + 512, u.begin() + 515), (Page{0x40, 0x0B, 0x00}));
  EXPECT_EQ(Page(l.begin() + 512, l.begin() + 515), (Page{0x60, 0x0C, 0x00}));
  EXPECT_EQ(Page(m.begin() + 512, m.begin() + 515), (Page{0x42, 0x0B, 0x00}));
  // Socket 2: blocks below the UBA area and in the locked area in the
  // locked map page, in list order; the RBA block in neither.
  m_geo = kSmall;
  // The offsets fall in list order: 97, 96 and 95 less the RBA start of 90 give 7, 6 and 5. Bad
  // block 99 lies in the RBA and so gets no pair.
  Page lmap2 = MapExpected({{1, 7}, {2, 6}, {49, 5}});
  SparePut(lmap2, -1);
  EXPECT_EQ(Get(*s, 90, 4, 2), lmap2);
  Page umap1 = MapExpected({});
  SparePut(umap1, 90 * 32 + 2);
  EXPECT_EQ(Get(*s, 88, 4, 1), umap1);
}

TEST_F(Gbbm2Test, ExtraBlocksCarryTheirPagesForSmallPages) {
  BBMgr_GBBM2* s = Make(kSmall, kAreas100);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{5}, {}, {}, {}}), 0);
  WindowFor(88, 3);
  const Page blank(kSmall.PageBytes(), 0xFF);
  const Page upcb = Get(*s, 88, 0, 0), umap = Get(*s, 88, 4, 0), lpcb = Get(*s, 90, 0, 0), lmap = Get(*s, 90, 4, 0);
  // In the first extra block, pages 0 and 1 hold the PCB, 2 and 3 are blank and all from 4 on
  // repeat the map. The second extra block is blank throughout.
  for (uint32_t page = 0; page < kSmall.pages; ++page) {
    BadBlockMgr::DATA_MODE_E mode;
    EXPECT_EQ(Get(*s, 88, page, 0, &mode), page < 2 ? upcb : page < 4 ? blank : umap) << page;
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SCHEME);
    EXPECT_EQ(Get(*s, 89, page, 3), blank) << page;
    // In the locked PCB block pages 2 and 3 come from the image, not from a blank buffer, and the
    // mode changes with them.
    if (page == 2 || page == 3) {
      EXPECT_EQ(Get(*s, 90, page, 0, &mode), Page(m_window->Page(90, page), m_window->Page(90, page) + kSmall.PageBytes()));
      EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_IMAGE);
    } else {
      EXPECT_EQ(Get(*s, 90, page, 0), page < 2 ? lpcb : lmap) << page;
    }
  }
  // Image blocks pass through as the image gives them.
  WindowFor(10, 2);
  BadBlockMgr::DATA_MODE_E mode;
  EXPECT_EQ(Get(*s, 10, 3, 1, &mode), Page(m_window->Page(10, 3), m_window->Page(10, 3) + kSmall.PageBytes()));
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_IMAGE);
  // Counted in words with the spare area included: 512 + 16.
  EXPECT_EQ(s->NumWordsProgPerPageGet(90, 0), 528u);
  EXPECT_EQ(s->NumWordsReadPerPageGet(3, 0), 528u);
}

TEST_F(Gbbm2Test, LargePagesAreComposedAndLaneSwapped) {
  // With this lane setting, a 16-bit device gets each pair of bytes exchanged; the 16-bit test
  // that leaves the lane alone sees no swap.
  Host().ByteLaneSet(0);
  BBMgr_GBBM2* s = Make(kLarge16, kAreas100);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{5, 60}, {}, {}, {}}), 0);
  WindowFor(88, 3);
  // The swap moves the FE at spare byte 5 to byte 4. It has to come before the sectors are
  // composed, as the forms below copy bytes that are already swapped.
  auto swapped = [](Page p) {
    for (size_t i = 0; i + 1 < p.size(); i += 2) std::swap(p[i], p[i + 1]);
    return p;
  };
  // The page buffers as generated, swapped, then spread over the sectors.
  Page upcb = PcbExpected("ULOCKPCH", 91);
  upcb[2048 + 5] = 0xFE;
  upcb = swapped(upcb);
  Page umap = MapExpected({{60, 2}});
  umap[2048 + 5] = 0xFE;
  umap = swapped(umap);
  Page lpcb = PcbExpected("LOCKPCHD", 99);
  lpcb[2048 + 5] = 0xFE;
  lpcb = swapped(lpcb);
  // Every 16-bit word exchanged, the signature's included.
  EXPECT_EQ(Page(upcb.begin(), upcb.begin() + 8), (Page{'L', 'U', 'C', 'O', 'P', 'K', 'H', 'C'}));
  EXPECT_EQ(Page(umap.begin(), umap.begin() + 4), (Page{0xFC, 0xFE, 0x00, 0x01}));

  // The PCB fills the first two 512-byte sectors and their 16-byte spare slots. Sectors 2 and 3
  // stay erased in the unlocked block.
  Page blankForm(kLarge16.PageBytes(), 0xFF);
  for (int k = 0; k < 2; ++k) {
    std::memcpy(blankForm.data() + 512 * k, upcb.data(), 512);
    std::memcpy(blankForm.data() + 2048 + 16 * k, upcb.data() + 2048, 16);
  }
  // Sectors 0 and 1 repeat the map with its pairs, while 2 and 3 hold the four header bytes alone,
  // which reads as an empty map. All four spare slots are filled. Four bytes are two whole words,
  // so the swap doesn't split the header.
  Page mapForm(kLarge16.PageBytes(), 0xFF);
  for (int k = 0; k < 4; ++k) {
    std::memcpy(mapForm.data() + 512 * k, umap.data(), k < 2 ? 512 : 4);
    std::memcpy(mapForm.data() + 2048 + 16 * k, umap.data() + 2048, 16);
  }
  // The locked PCB is laid over the image's page 0 rather than over an erased page, so sectors 2
  // and 3 and their spare slots must come through from the image.
  const uint8_t* img = m_window->Page(90, 0);
  Page imageForm(img, img + kLarge16.PageBytes());
  for (int k = 0; k < 2; ++k) {
    std::memcpy(imageForm.data() + 512 * k, lpcb.data(), 512);
    std::memcpy(imageForm.data() + 2048 + 16 * k, lpcb.data() + 2048, 16);
  }
  const Page blank(kLarge16.PageBytes(), 0xFF);
  EXPECT_EQ(Get(*s, 88, 0, 0), blankForm);
  EXPECT_EQ(Get(*s, 88, 1, 0), mapForm);
  EXPECT_EQ(Get(*s, 88, 2, 0), blank);
  EXPECT_EQ(Get(*s, 88, 63, 0), blank);
  EXPECT_EQ(Get(*s, 89, 0, 0), blank);
  EXPECT_EQ(Get(*s, 90, 0, 0), imageForm);
  EXPECT_EQ(Get(*s, 90, 2, 0), blank);
  Page lmapForm(kLarge16.PageBytes(), 0xFF);
  // Block 99 is the locked PCB block here, so block 5 takes 98, which is offset 8 in the RBA.
  Page lmap = MapExpected({{5, 8}});
  lmap[2048 + 5] = 0xFE;
  lmap = swapped(lmap);
  for (int k = 0; k < 4; ++k) {
    std::memcpy(lmapForm.data() + 512 * k, lmap.data(), k < 2 ? 512 : 4);
    std::memcpy(lmapForm.data() + 2048 + 16 * k, lmap.data() + 2048, 16);
  }
  EXPECT_EQ(Get(*s, 90, 1, 0), lmapForm);
}

TEST_F(Gbbm2Test, SmallPagesOnASixteenBitBusKeepAnErasedSpareArea) {
  BBMgr_GBBM2* s = Make(kSmall16, kAreas100);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  WindowFor(88, 3);
  const Page u = Get(*s, 88, 0, 0);
  // The 32 spare bytes stay FF: on this bus a 512-word page has 1024 main bytes, and neither the
  // value nor the code of the 8-bit form is written.
  EXPECT_EQ(Page(u.begin() + 1024, u.end()), Page(32, 0xFF));
  // Lane 1: no swap.
  EXPECT_EQ(Page(u.begin(), u.begin() + 8), (Page{'U', 'L', 'O', 'C', 'K', 'P', 'C', 'H'}));
  const Page m = Get(*s, 90, 4, 0);
  EXPECT_EQ(Page(m.begin(), m.begin() + 6), (Page{0xFE, 0xFC, 0x01, 0x00, 0xFF, 0xFF}));
  EXPECT_EQ(Page(m.begin() + 1024, m.end()), Page(32, 0xFF));
}

TEST_F(Gbbm2Test, LargeDeviceNumbering) {
  const Geometry g{4096, 64, 1024, 32, 16};
  BBMgr_GBBM2* s = Make(g, {2000, 4000, 96, 10});
  ASSERT_NE(s, nullptr) << LastText();
  // 4096 - 10 - 96 = 3990 image blocks, and the three PCB blocks follow them as logical 3990 to
  // 3992.
  EXPECT_EQ(s->NumBlocksReadGet(), 3990u);
  EXPECT_EQ(s->NumBlocksProgGet(), 3993u);
  // 93 bad blocks are accepted, a 94th is refused by the framework.
  std::vector<uint32_t> many = Blocks(100, 93);
  // The limit is what the RBA can replace after its three PCB blocks: 96 - 3 = 93.
  ASSERT_EQ(PowerUp(*s, {many, {}, {}, {}}), 0);
  EXPECT_TRUE(Host().FailuresGet().empty());
  many.push_back(3000);
  Host().FailureAnswerSet(0);
  EXPECT_EQ(PowerUp(*s, {many, {}, {}, {}}), 1);
  Host().FailureAnswerSet(1);
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  EXPECT_EQ(Translate(*s, 0), (std::vector<uint32_t>(4, 10)));
  EXPECT_EQ(Translate(*s, 3989), (std::vector<uint32_t>(4, 3999)));
  EXPECT_EQ(Translate(*s, 3990), (std::vector<uint32_t>(4, 4000)));
  EXPECT_EQ(Translate(*s, 3991), (std::vector<uint32_t>(4, 4001)));
  EXPECT_EQ(Translate(*s, 3992), (std::vector<uint32_t>(4, 4095)));
  // The three PCB blocks are always in the program and erase ranges.
  for (uint32_t n : {3990u, 3991u, 3992u}) {
    EXPECT_TRUE(Host().Ranges().Committed(RANGE_PROGRAM, n)) << n;
    EXPECT_TRUE(Host().Ranges().Committed(RANGE_ERASE, n)) << n;
  }
  uint32_t phys[4];
  // 3993 is the first number past the PCB blocks. The page check below works the same way, with 64
  // the first page past the block's end.
  EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(3993, phys); }), 40u);
  m_geo = g;
  WindowFor(3990, 3);
  BadBlockMgr::DATA_MODE_E mode;
  uint8_t* data[4];
  EXPECT_EQ(RunCode([&] { s->PageDataGet(3993, 0, mode, data, m_window->Info()); }), 40u);
  EXPECT_EQ(RunCode([&] { s->PageDataGet(3990, 64, mode, data, m_window->Info()); }), 40u);
}

// One refused setting and the exact message expected for it; the name becomes the test's suffix.
// An imgBlocks of 0 means the device size, as in Params.
struct AreaCase {
  const char* name;
  Areas areas;
  uint32_t imgBlocks;
  const char* text;
};
class Gbbm2AreaTest : public Gbbm2Test, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(Gbbm2AreaTest, InconsistentAreasAreRefused) {
  const AreaCase& c = GetParam();
  AreasSet(c.areas);
  ASSERT_EQ(Build(kGbbm2, Params(kSmall, c.imgBlocks)), nullptr);
  EXPECT_EQ(Host().LastError()->Code(), 553u);
  EXPECT_EQ(LastText(), c.text);
}

// Each row breaks one rule at its edge, and some would break a later one too, so the messages also
// fix the order of the checks. A UBA start of 100 is past the device as well as past the RBA
// start, and the device check must win. In the wrapping row, 90 + 0xFFFFFFF0 is 74 in 32 bits,
// which would pass as a valid end if the sum were trusted.
INSTANTIATE_TEST_SUITE_P(
    Checks, Gbbm2AreaTest,
    ::testing::Values(AreaCase{"ImageBeyondDevice", kAreas100, 101, "Image blks exceed device blks"},
                      AreaCase{"UbaAtDeviceEnd", {50, 90, 10, 100}, 0, "UBA area exceeds device size."},
                      AreaCase{"RbaBeyondDevice", {50, 90, 11, 2}, 0, "RBA area exceeds device size."},
                      AreaCase{"RbaWrapsAround", {50, 90, 0xFFFFFFF0u, 2}, 0, "RBA area exceeds device size."},
                      AreaCase{"RbaNotAtEnd", {50, 80, 10, 2}, 0, "RBA area is not at the end of the device"},
                      AreaCase{"UbaAtRbaStart", {50, 90, 10, 90}, 0, "UBA start block is in RBA area."},
                      AreaCase{"UnlockedBelowUba", {1, 90, 10, 2}, 0, "Start of second partition is below UBA start"},
                      AreaCase{"UnlockedInRba", {90, 90, 10, 2}, 0, "Start of second partition overlaps with RBA area"}),
    [](const testing::TestParamInfo<AreaCase>& i) { return std::string(i.param.name); });

TEST_F(Gbbm2Test, EveryAreaParameterIsRequired) {
  for (const char* name : {"Unlocked area: Start block", "RBA area: Start block", "RBA area: Number of blocks",
                           "UBA area: Start block", "OS: Start block", "OS: Number of blocks"}) {
    // Puts back the parameter removed in the round before, so that exactly one is absent each
    // time.
    AreasSet(kAreas100);
    Host().ParamRemove(name);
    EXPECT_EQ(Build(kGbbm2, Params(kSmall)), nullptr) << name;
    EXPECT_EQ(Host().LastError()->Code(), 553u) << name;
    EXPECT_EQ(LastText(), std::string("Missing parameter: ") + name);
    // A refused Build can still leave an entry in m_built, which is dropped before the next round
    // builds again.
    if (!m_built.empty()) Drop(m_built.back());
  }
}

TEST_F(Gbbm2Test, AFullListUsesEveryRbaBlock) {
  BBMgr_GBBM2* s = Make(kSmall, kAreas100);
  ASSERT_NE(s, nullptr);
  // Seven entries, the lists' limit: two bad RBA blocks, three PCB blocks
  // and five replacements take the ten RBA blocks.
  ASSERT_EQ(PowerUp(*s, {{5, 6, 7, 60, 61, 90, 91}, {}, {}, {}}), 0);
  EXPECT_EQ(s->FirstUpcbBlkGet(0), 92u);
  EXPECT_EQ(s->SecondUpcbBlkGet(0), 93u);
  EXPECT_EQ(s->FirstLpcbBlkGet(0), 99u);
  // Logical numbers are the bad blocks less 2. The locked replacements run down from 98 to 96 and
  // the unlocked ones up from 94 to 95, so the two runs meet with no block left over.
  const uint32_t expect[][2] = {{3, 98}, {4, 97}, {5, 96}, {58, 94}, {59, 95}};
  for (const auto& e : expect) EXPECT_EQ(Translate(*s, e[0])[0], e[1]) << e[0];
}

// An RBA smaller than its three PCB blocks, and an image that ends inside
// the areas the scheme keeps to itself.
TEST_F(Gbbm2Test, DegenerateAreasAreRefusedOrEmpty) {
  // Blocks 98 and 99 form a consistent area, so construction succeeds. The shortage shows once the
  // bad block lists are processed and a third PCB block is needed.
  BBMgr_GBBM2* s = Make(kSmall, {50, 98, 2, 2});
  ASSERT_NE(s, nullptr) << LastText();
  Report(*s, {{}, {}, {}, {}});
  EXPECT_EQ(RunCode([&] { s->BadBlocksReadNotify(); }), 552u);
  EXPECT_EQ(LastText(), "RBA table overflow");
  Drop(s);
  // 10 - 2 - 10 would be negative; the count stops at 0 instead of wrapping to a huge unsigned
  // number, and the three PCB blocks are still added.
  s = Make(kSmall, kAreas100, 10);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->NumBlocksReadGet(), 0u);
  EXPECT_EQ(s->NumBlocksProgGet(), 3u);
}

TEST_F(Gbbm2Test, TooManyBadBlocksForTheMapTable) {
  const Geometry g{400, 32, 512, 16, 8};
  m_geo = g;
  BBMgr_GBBM2* s = Make(g, {100, 200, 200, 2});
  ASSERT_NE(s, nullptr) << LastText();
  // Two sockets fail, so two answers are needed. Both failures are recorded, and the final answer
  // of 0 goes with a result of 1 from PowerUp.
  Host().FailureAnswersSet({1, 0});
  // A 512-byte map has room for (512 - 4) / 4 = 127 pairs. The whole list is counted against it,
  // not each map's share: blocks 10 to 137 would split into 90 locked and 38 unlocked pairs, yet
  // 128 is refused.
  ASSERT_EQ(PowerUp(*s, {Blocks(10, 128), {}, Blocks(120, 130), {5}}), 1);
  EXPECT_TRUE(InEventLog("Map table is too small for 128 blocks on DUT1 \n"));
  EXPECT_TRUE(InEventLog("Map table is too small for 130 blocks on DUT3 \n"));
  const auto f = Host().FailuresGet();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].ucMask, 0x1);
  EXPECT_EQ(f[1].ucMask, 0x4);
  // The refused socket's map pages stay erased; the others are built.
  const uint32_t L = s->NumBlocksReadGet();
  WindowFor(L, 3);
  EXPECT_EQ(Get(*s, L, 4, 0), Page(g.PageBytes(), 0xFF));
  const Page m = Get(*s, L + 2, 4, 3);
  // Block 399 is the locked PCB block, so block 5 takes 398, which is 198 blocks into the RBA that
  // starts at 200.
  EXPECT_EQ(Page(m.begin(), m.begin() + 8), (Page{0xFE, 0xFC, 0x01, 0x00, 0x05, 0x00, 198, 0x00}));
}

// 256 words and unknown sizes fail when the pages are generated; 2048
// words, and 1024 words on an 8-bit bus, when their pages are asked for.
TEST_F(Gbbm2Test, UnservedPageSizes) {
  struct Row {
    Geometry g;
    // Tells which call must fail: true for BadBlocksReadNotify, false for the first PageDataGet
    // after it has succeeded.
    bool atGeneration;
    const char* text;
  };
  const Row rows[] = {{{100, 64, 2048, 64, 8}, false, "Under development."},
                      {{100, 64, 1024, 32, 8}, false, "Under development."},
                      {{100, 64, 256, 8, 8}, true, "Under development."},
                      {{100, 64, 4096, 128, 8}, true, "Not defined spare area."}};
  for (const Row& r : rows) {
    BBMgr_GBBM2* s = Make(r.g, kAreas100);
    ASSERT_NE(s, nullptr) << LastText();
    Report(*s, {{}, {}, {}, {}});
    const uint32_t code = RunCode([&] { s->BadBlocksReadNotify(); });
    if (r.atGeneration) {
      EXPECT_EQ(code, 552u) << r.g.mainWords;
    } else {
      EXPECT_EQ(code, 0u) << r.g.mainWords;
      WindowFor(88, 3);
      BadBlockMgr::DATA_MODE_E mode;
      uint8_t* data[4];
      EXPECT_EQ(RunCode([&] { s->PageDataGet(88, 0, mode, data, m_window->Info()); }), 552u);
    }
    EXPECT_EQ(LastText(), r.text) << r.g.mainWords;
    Drop(s);
  }
}

}  // namespace
