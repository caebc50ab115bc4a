// "Samsung Windows CE style": the table block, the replacements from the
// top down, the BBFI table read back by a reader of its unit layout on
// either bus width (finished pages with the image's first spare area and
// make_ecc_512 from a bit-serial reference), the image one page early, the
// refusals and the errors.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "bbm/gbbm_xsr/BBMgr_SamMS.h"
#include "tests/bbm/gbbm_xsr/Hamming512Reference.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

constexpr uint32_t kWinCe = 0x10;
using Page = std::vector<uint8_t>;

struct Geometry {
  uint32_t blocks, pages, mainWords, spareWords;
  uint8_t bits;
  uint32_t MainBytes() const { return mainWords * bits / 8; }
  uint32_t SpareBytes() const { return spareWords * bits / 8; }
  uint32_t PageBytes() const { return MainBytes() + SpareBytes(); }
};
constexpr Geometry kSmall16{1024, 64, 256, 8, 16};  // 512 + 16-byte pages, 16-bit bus
constexpr Geometry kDevice{4096, 64, 2048, 64, 8};

// The table as a target reads it: units of 16 bits, little-endian, main
// bytes / 2 to a page, each page's spare area stepped over.
class TableReader {
 public:
  TableReader(const Geometry& g, const std::vector<Page>& pages) : m_g(g), m_pages(pages) {}
  uint32_t Unit(uint32_t u) const {
    const uint32_t perPage = m_g.MainBytes() / 2;
    const Page& p = m_pages[u / perPage];
    const uint32_t at = 2 * (u % perPage);
    return p[at] | p[at + 1] << 8;
  }
  uint32_t Count() const { return Unit(0); }
  uint32_t Entry(uint32_t block) const { return Unit(1 + block); }

 private:
  Geometry m_g;
  std::vector<Page> m_pages;
};

// make_ecc_512: the code, never inverted, the two lowest pairs of byte 0 swapped.
std::array<uint8_t, 3> MakeEcc512(const uint8_t* d) {
  std::array<uint8_t, 3> c = Hamming512Reference(d);
  const uint8_t b = c[0];
  c[0] = static_cast<uint8_t>((b & 0xF0) | (b >> 1 & 0x05) | (b << 1 & 0x0A));
  return c;
}

class WindowsCeTest : public SchemeJob {
 protected:
  BadBlockMgr::BB_SCHEME_PARAMS Params(const Geometry& g, uint32_t badMax, uint32_t img = 0) {
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host(), g.blocks, badMax, img ? img : g.blocks);
    p.pages_per_blk = g.pages;
    p.page_size = g.mainWords;
    p.spare_sz = g.spareWords;
    p.dev_word_bits = g.bits;
    return p;
  }
  // The host's image: its first page patterned, spare area included.
  void ImageSet(const Geometry& g) {
    std::vector<uint8_t> image(2 * 64 * 2112, 0x00);
    for (uint32_t i = 0; i < g.PageBytes(); ++i) image[i] = static_cast<uint8_t>(i * 11 + 7);
    m_page0.assign(image.begin(), image.begin() + g.PageBytes());
    Host().ImageSet(image);
  }
  BBMgr_SamMS* Make(const Geometry& g, uint32_t badMax, uint32_t img = 0) {
    m_geo = g;
    ImageSet(g);
    return static_cast<BBMgr_SamMS*>(Build(kWinCe, Params(g, badMax, img)));
  }
  // The table block's pages 1 .. ppb - 1 as socket `s` gets them.
  std::vector<Page> TablePages(BBMgr_SamMS& s, int socket) {
    std::vector<Page> pages;
    ImageWindow w(0, 1, 0, m_geo.pages, m_geo.PageBytes());
    for (uint32_t p = 1; p < m_geo.pages; ++p) {
      PageAnswer a = PageGet(s, s.TableLogicalBlkGet(), p, w.Info());
      EXPECT_TRUE(a.ran) << LastText();
      EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
      pages.push_back(a.ran ? Page(a.data[socket], a.data[socket] + m_geo.PageBytes()) : Page(m_geo.PageBytes()));
    }
    return pages;
  }
  // A finished page's spare area: the image's first one, the code at 8..10.
  Page FinishedSpare(const Page& p) {
    Page spare(m_page0.begin() + m_geo.MainBytes(), m_page0.end());
    const auto code = MakeEcc512(p.data());
    std::memcpy(spare.data() + 8, code.data(), 3);
    return spare;
  }
  Page SpareOf(const Page& p) { return Page(p.begin() + m_geo.MainBytes(), p.end()); }

  Geometry m_geo{};
  Page m_page0;
};

TEST_F(WindowsCeTest, TheDocumentedTableOnASixteenBitBus) {
  BBMgr_SamMS* s = Make(kSmall16, 20);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->GetBadBlockMarkOffset(), 2u);
  EXPECT_EQ(s->TableLogicalBlkGet(), 1003u);
  EXPECT_EQ(s->NumBlocksProgGet(), 1004u);
  EXPECT_EQ(s->NumBlocksReadGet(), 1004u);
  ASSERT_EQ(PowerUp(*s, {{3, 254, 700, 1022, 1023}, {}, {}, {}}), 0) << LastText();
  EXPECT_EQ(s->BBFIInfoGet(0).dwTableBlk, 1021u);
  EXPECT_EQ(s->BBFIInfoGet(0).dwFirstRepl, 1020u);
  const std::vector<Page> pages = TablePages(*s, 0);
  const TableReader t(kSmall16, pages);
  EXPECT_EQ(t.Count(), 7u);
  const uint32_t repl[][2] = {{3, 1020}, {254, 1019}, {700, 1018}, {1022, 1017}, {1023, 1016}};
  for (const auto& r : repl) EXPECT_EQ(t.Entry(r[0]), r[1]) << r[0];
  for (uint32_t b : {0u, 4u, 253u, 255u, 1021u}) EXPECT_EQ(t.Entry(b), 0xFFFFu) << b;
  // Block 254's entry is the last unit of page 0 (bytes 510..511); pages 0
  // to 3 are finished, page 4 (block 1023's entry opens it) is not.
  EXPECT_EQ(pages[0][510] | pages[0][511] << 8, 1019);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(SpareOf(pages[k]), FinishedSpare(pages[k])) << k;
  EXPECT_EQ(SpareOf(pages[4]), Page(16, 0xFF));
  EXPECT_EQ(pages[5], Page(kSmall16.PageBytes(), 0xFF));
  // Translation: the table block, the table's entries.
  EXPECT_EQ(Translate(*s, 1003), (std::vector<uint32_t>{1021, 1023, 1023, 1023}));
  EXPECT_EQ(Translate(*s, 3), (std::vector<uint32_t>{1020, 3, 3, 3}));
  EXPECT_EQ(Translate(*s, 700), (std::vector<uint32_t>{1018, 700, 700, 700}));
  EXPECT_EQ(Translate(*s, 5), (std::vector<uint32_t>{5, 5, 5, 5}));
  // Sockets without bad blocks: the count 0, every entry 0xFFFF.
  const TableReader t1(kSmall16, TablePages(*s, 1));
  EXPECT_EQ(t1.Count(), 0u);
  EXPECT_EQ(t1.Entry(1023), 0xFFFFu);
}

// This device: 2048 main bytes hold 1024 units, so the 4097 units take
// five pages and block 1022's entry closes page 0.
TEST_F(WindowsCeTest, TheEightBitDeviceKeepsEveryUnitInsideItsPage) {
  BBMgr_SamMS* s = Make(kDevice, 40);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->TableLogicalBlkGet(), 4055u);
  ASSERT_EQ(PowerUp(*s, {{}, {1022, 1023, 4095}, {}, {}}), 0) << LastText();
  const std::vector<Page> pages = TablePages(*s, 1);
  const TableReader t(kDevice, pages);
  EXPECT_EQ(s->BBFIInfoGet(1).dwTableBlk, 4094u);
  EXPECT_EQ(t.Count(), 4u);  // the top block counted twice
  EXPECT_EQ(t.Entry(1022), 4093u);
  EXPECT_EQ(t.Entry(1023), 4092u);
  EXPECT_EQ(t.Entry(4095), 4091u);
  EXPECT_EQ(pages[0][2046] | pages[0][2047] << 8, 4093) << "block 1022 is page 0's last unit";
  EXPECT_EQ(pages[1][0] | pages[1][1] << 8, 4092) << "block 1023 opens page 1";
  for (int k = 0; k < 4; ++k) EXPECT_EQ(SpareOf(pages[k]), FinishedSpare(pages[k])) << k;
  EXPECT_EQ(SpareOf(pages[4]), Page(64, 0xFF)) << "block 4095's entry is not page 4's last unit";
  // Page 0 of the table block is the image's first page on every socket.
  ImageWindow w(0, 1);
  PageAnswer a = PageGet(*s, 4055, 0, w.Info());
  ASSERT_TRUE(a.ran);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Page(a.data[k], a.data[k] + kPageBytes), m_page0);
}

TEST_F(WindowsCeTest, ImagePagesComeOnePageEarly) {
  BBMgr_SamMS* s = Make(kDevice, 40);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0) << LastText();
  ImageWindow w(10, 2);
  for (uint32_t b = 10; b < 12; ++b)
    for (uint32_t p = 0; p < 64; ++p) std::memset(w.Page(b, p), static_cast<int>(b * 64 + p), kPageBytes);
  for (uint32_t p : {0u, 5u, 62u}) {
    PageAnswer a = PageGet(*s, 10, p, w.Info());
    ASSERT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
    EXPECT_EQ(a.data[0], w.Page(10, p + 1)) << p;
  }
  PageAnswer last = PageGet(*s, 10, 63, w.Info());
  ASSERT_TRUE(last.ran) << LastText();
  EXPECT_EQ(last.data[0], w.Page(11, 0));
  // The window's last block takes the next block's first page from the host.
  std::vector<uint8_t> image(13 * 64 * 2112, 0x00);
  std::memset(&image[12 * 64 * 2112], 0x3C, 2112);
  Host().ImageSet(image);
  PageAnswer edge = PageGet(*s, 11, 63, w.Info());
  ASSERT_TRUE(edge.ran) << LastText();
  EXPECT_EQ(Page(edge.data[3], edge.data[3] + kPageBytes), Page(kPageBytes, 0x3C));
}

TEST_F(WindowsCeTest, TooManyBadBlocksLeaveTheSocketsTableErased) {
  BBMgr_SamMS* s = Make({100, 8, 256, 8, 16}, 4);
  ASSERT_NE(s, nullptr) << LastText();
  // Socket 0: the top four blocks bad, the table block search stops at
  // 95; socket 2: four bad, counted with the candidates passed over.
  Host().FailureAnswersSet({1, 0});
  EXPECT_EQ(PowerUp(*s, {{96, 97, 98, 99}, {}, {10, 96, 97, 98}, {}}), 1);
  EXPECT_TRUE(EventLogHas("Number of bad blocks exceeds maximum on dut4"));
  EXPECT_TRUE(EventLogHas("Number of bad blocks exceeds maximum on dut2"));
  const auto f = Host().FailuresGet();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].ucMask, 0x1);
  EXPECT_EQ(f[1].ucMask, 0x4);
  for (const Page& p : TablePages(*s, 0)) EXPECT_EQ(p, Page(m_geo.PageBytes(), 0xFF));
  // Socket 2's table is written all the same.
  EXPECT_EQ(TableReader(m_geo, TablePages(*s, 2)).Entry(10), 95u);
}

TEST_F(WindowsCeTest, RefusedGeometriesAndMemory) {
  struct Row {
    const char* what;
    Geometry g;
    uint32_t badMax;
    const char* text;
  };
  const Row rows[] = {
      {"no block left for the table", {100, 64, 256, 8, 16}, 99, "Bad blocks maximum leaves no table block"},
      {"the table needs more pages than the block has", {4096, 4, 256, 8, 16}, 40,
       "BBFI table does not fit its block"},
      {"one page a block", {100, 1, 256, 8, 16}, 4, "BBFI table does not fit its block"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(Make(r.g, r.badMax), nullptr);
    EXPECT_EQ(LastText(), r.text);
    if (!m_built.empty()) Released(m_built.back());
  }
  for (uint32_t after : {0u, 2u, 4u, 6u}) {
    Host().MemFailSet(after);
    EXPECT_EQ(Make(kDevice, 40), nullptr) << after;
    EXPECT_EQ(LastText(), "No enough memory for the BBFI table");
    if (!m_built.empty()) Released(m_built.back());
  }
  EXPECT_EQ(Host().MemLiveCount(), 0u);
}

TEST_F(WindowsCeTest, TheImageStreamCannotServeIt) {
  BBMgr_SamMS* s = Make(kDevice, 40);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_NE(s->SuperBoostRefusalGet(), nullptr);
  EXPECT_EQ(std::string(s->SuperBoostRefusalGet()).rfind("Disable SB as ", 0), 0u);
}

}  // namespace
