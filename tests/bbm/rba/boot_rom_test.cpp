// "Boot Rom": the reserved area from its two parameters anywhere on the
// device, replacements from its top down or from its start up, the
// relocation table page with the boot-ROM BCH code on either bus, no
// forced-erased pages, the parameters and their errors; and a whole job.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bbm/ecc/Bch16Gf15BootRom.h"
#include "tests/bbm/rba/RelocationJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

constexpr uint32_t kBootRomId = 0xE1;
constexpr uint32_t kTablePage = kPagesPerBlk - 1;
using Bytes = std::vector<uint8_t>;

class BootRom : public SchemeJob {
 protected:
  // Number of blocks, and the direction and start when given.
  BadBlockMgr* Make(uint32_t reserved, int direction = -1, int64_t start = -1, int bits = 8) {
    Host().ParamSet("RBA area: Number of blocks", reserved);
    if (direction >= 0)
      Host().ParamSet("Reserved block direction", static_cast<uint32_t>(direction));
    else
      Host().ParamRemove("Reserved block direction");
    if (start >= 0)
      Host().ParamSet("RBA area: Start block", static_cast<uint32_t>(start));
    else
      Host().ParamRemove("RBA area: Start block");
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    if (bits == 16) {
      p.dev_word_bits = 16;
      p.page_size = kMainWords / 2;
      p.spare_sz = kSpareWords / 2;
    }
    return Build(kBootRomId, p);
  }
  Bytes TablePage(BadBlockMgr& s, int socket, Bytes* image = nullptr) {
    ImageWindow w(0, 1);
    uint8_t* img = w.Page(0, kTablePage);
    for (uint32_t i = 0; i < kPageBytes; ++i) img[i] = static_cast<uint8_t>(i * 11 + 1);
    if (image) *image = Bytes(img, img + kPageBytes);
    PageAnswer a = PageGet(s, 0, kTablePage, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    if (!a.ran || !a.data[socket]) return {};
    return Bytes(a.data[socket], a.data[socket] + kPageBytes);
  }
  // The (bad, replacement) words of the table as the device holds them.
  static std::vector<std::pair<uint32_t, uint32_t>> Entries(const Bytes& page, int bits) {
    auto word = [&](size_t at) {
      return bits == 16 ? uint32_t{page[at]} << 8 | page[at + 1] : page[at] | uint32_t{page[at + 1]} << 8;
    };
    std::vector<std::pair<uint32_t, uint32_t>> e;
    EXPECT_EQ(word(0), 0x524Eu);
    for (uint32_t j = 0; j < word(2); ++j) e.push_back({word(4 + 4 * j), word(6 + 4 * j)});
    return e;
  }
};

struct AllocRow {
  const char* what;
  uint32_t reserved;
  int direction;
  int64_t start;
  std::vector<uint32_t> bad;
  std::vector<std::pair<uint32_t, uint32_t>> entries;
};

TEST_F(BootRom, AreasAndDirections) {
  const std::vector<AllocRow> rows = {
      {"top down by default", 16, -1, -1, {5, 300, 4090}, {{5, 4095}, {300, 4094}, {4090, 0xFFFF}}},
      {"direction 1", 16, 1, -1, {5}, {{5, 4095}}},
      {"bottom up from the top 16 blocks", 16, 0, -1, {5, 300}, {{5, 4080}, {300, 4081}}},
      {"bottom up passes over a bad area block", 16, 2, -1, {5, 300, 4081}, {{5, 4080}, {300, 4082}, {4081, 0xFFFF}}},
      {"start 3000 of 100: the end at 3100", 100, 1, 3000, {7, 3099}, {{7, 3098}, {3099, 0xFFFF}}},
      {"start 3000 bottom up", 100, 0, 3000, {7, 3000}, {{7, 3001}, {3000, 0xFFFF}}},
      {"start 4000 of 100: the end stays at the device's", 100, 0, 4000, {7, 3997}, {{7, 4000}, {3997, 0xFFFF}}},
  };
  for (const AllocRow& r : rows) {
    SCOPED_TRACE(r.what);
    BadBlockMgr* s = Make(r.reserved, r.direction, r.start);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks - r.reserved);
    ose::DebugClear();
    ASSERT_EQ(PowerUp(*s, {{}, r.bad, {}, {}}), 0);
    EXPECT_NE(ose::DebugText().find("m_usBadBlkFound[skt] " + std::to_string(r.bad.size())), std::string::npos);
    EXPECT_EQ(Entries(TablePage(*s, 1), 8), r.entries);
    for (const auto& e : r.entries) {
      if (e.second == 0xFFFF) continue;
      EXPECT_EQ(Translate(*s, e.first)[1], e.second) << e.first;
    }
    // The top R blocks leave the range whatever the start.
    EXPECT_FALSE(Host().RangeUnitSelected(RANGE_PROGRAM, kDevBlocks - 1));
    Released(s);
  }
}

TEST_F(BootRom, TablePageCodeOnEitherBus) {
  for (int bits : {8, 16}) {
    SCOPED_TRACE(bits);
    Host().ParamSet("MON: Force filling FF to reserved bad block tables", 1);
    Host().ParamSet("Spare area", 0);
    BadBlockMgr* s = Make(16, 1, -1, bits);
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, {{12}, {}, {}, {}}), 0);
    Bytes image;
    const Bytes page = TablePage(*s, 0, &image);
    ASSERT_EQ(page.size(), kPageBytes);
    EXPECT_EQ(Entries(page, bits), (std::vector<std::pair<uint32_t, uint32_t>>{{12, 4095}}));
    // The code of the buffer as handed over, its bytes then in pairs on a
    // 16-bit bus; spare bytes 0..31, 62 and 63 the image's.
    Bytes p(30);
    CalBootRomEcc(page.data(), p.data());
    Bytes want(30);
    for (int i = 0; i < 30; ++i) want[i] = p[29 - i];
    if (bits == 16)
      for (int i = 0; i < 30; i += 2) std::swap(want[i], want[i + 1]);
    EXPECT_EQ(Bytes(page.begin() + 2080, page.begin() + 2110), want);
    EXPECT_EQ(Bytes(page.begin() + 2048, page.begin() + 2080), Bytes(image.begin() + 2048, image.begin() + 2080));
    EXPECT_EQ(Bytes(page.begin() + 2110, page.end()), Bytes(image.begin() + 2110, image.end()));
    // No page of block 0 is left erased, whatever the forced-fill setting.
    ImageWindow w(0, 1);
    for (uint32_t pg : {kPagesPerBlk - 24, kPagesPerBlk - 2})
      EXPECT_EQ(PageGet(*s, 0, pg, w.Info()).data[0], w.Page(0, pg));
    EXPECT_EQ(Released(s), "BBMgr_BootRom: dtor\nBadBlockMgr: dtor\n");
  }
}

TEST_F(BootRom, TooManyBadBlocks) {
  BadBlockMgr* s = Make(4);
  ASSERT_NE(s, nullptr) << LastText();
  Host().FailureAnswerSet(0);
  EXPECT_EQ(PowerUp(*s, {{}, {}, {}, Blocks(1, 5)}), 1);
  EXPECT_TRUE(EventLogHas("Found too many bad blocks: 5, on DUT1, max allowed is 4 \n"));
}

TEST_F(BootRom, InitializeErrors) {
  struct Row {
    const char* what;
    bool defineCount;
    uint32_t count;
    int64_t start;
    uint32_t mainWords;
    const char* text;
  };
  const std::vector<Row> rows = {
      {"no count: the 2 % preset is never used", false, 0, -1, 2048,
       "Missed Special Feature 'RBA area: Number of blocks'"},
      {"more than the device", true, kDevBlocks + 1, -1, 2048,
       "the value of 'RBA area: Number of blocks' is over range!"},
      {"all ones", true, 0xFFFFFFFF, -1, 2048, "the value of 'RBA area: Number of blocks' is over range!"},
      {"a table that fills the main area", true, 511, -1, 2048, "No Enough space for the BB table\n"},
      {"a start past the device", true, 16, kDevBlocks, 2048, "the value of 'RBA area: Start block' is over range!"},
      {"a start of all ones", true, 16, 0xFFFFFFFF, 2048, "the value of 'RBA area: Start block' is over range!"},
      {"a 1024-byte main area", true, 16, -1, 1024, "Only Large page devices supportted by this BBM now"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.defineCount)
      Host().ParamSet("RBA area: Number of blocks", r.count);
    else
      Host().ParamRemove("RBA area: Number of blocks");
    if (r.start >= 0)
      Host().ParamSet("RBA area: Start block", static_cast<uint32_t>(r.start));
    else
      Host().ParamRemove("RBA area: Start block");
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.page_size = r.mainWords;
    BadBlockMgr* s = Constructed(kBootRomId, p);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), static_cast<uint32_t>(ERR_ALG));
    EXPECT_EQ(LastText(), r.text);
    Released(s);
    EXPECT_EQ(Host().MemLiveCount(), 0u);
  }
}

// ---- A whole job ----

TEST(BootRomJob, BottomUpReplacementsAndTheTable) {
  const Bytes image = schemejob::PatternedImage(4, 47);
  sim::SimWorldConfig c = schemejob::World(kBootRomId, {{2}, {}, {1, 4081}, {3}}, image);
  c.Param("RBA area: Number of blocks", 16).Param("Reserved block direction", 0);
  relocationjob::ExpectImageAtHomes(c, image, {{0, 1, 4080, 3}, {0, 1, 2, 3}, {0, 4080, 2, 3}, {0, 1, 2, 4080}},
                                    {0, 62});
}

}  // namespace
