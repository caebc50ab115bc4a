// "YUQ NAND Training": the reserved area and the two table blocks, the
// replacements from the bottom of the area, the next-replacement field,
// the bit-mask table and the bad-block list read back from the table
// block's pages with a reader of their layout (the parity code of each
// chunk from a bit-serial reference), the job range, and the refusals.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "bbm/gbbm_xsr/BBMgr_MTK_YUQ.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

constexpr uint32_t kYuq = 0x94;
using Page = std::vector<uint8_t>;

// The parity code of a 256-byte chunk from its definition: the XOR of the
// positions of its one bits, and the same turned for an odd chunk.
std::array<uint8_t, 4> ChunkCode(const uint8_t* d) {
  uint32_t p = 0, ones = 0;
  for (uint32_t q = 0; q < 2048; ++q)
    if (d[q / 8] >> (q % 8) & 1) {
      p ^= q;
      ++ones;
    }
  const uint32_t r = ones % 2 ? p ^ 0x7FF : p;
  return {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(r), static_cast<uint8_t>(r >> 8)};
}

class YuqTest : public SchemeJob {
 protected:
  BBMgr_MTK_YUQ* Make(uint32_t bbt, uint32_t mask, uint32_t devBlocks = 1024) {
    Host().ParamSet("Bad Block Table Size", bbt);
    Host().ParamSet("Bit Mask Table Size", mask);
    return static_cast<BBMgr_MTK_YUQ*>(Build(kYuq, SchemeParams(&Host(), devBlocks, 40, devBlocks)));
  }
  // Page `page` of logical block `block` for socket `s`, over a window of
  // patterned image pages.
  Page Get(BadBlockMgr& s, uint32_t block, uint32_t page, int socket, Page* image = nullptr, uint8_t fill = 0) {
    ImageWindow w(block, 1);
    for (uint32_t i = 0; i < kPageBytes; ++i) w.Page(block, page)[i] = fill ? fill : static_cast<uint8_t>(i * 3 + 1);
    if (image) *image = Page(w.Page(block, page), w.Page(block, page) + kPageBytes);
    PageAnswer a = PageGet(s, block, page, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    return a.ran && a.data[socket] ? Page(a.data[socket], a.data[socket] + kPageBytes) : Page();
  }
  // The page's spare slots carry each chunk's code in bytes 8..15.
  static void ExpectCoded(const Page& p, const Page& image) {
    for (uint32_t k = 0; k < 4; ++k) {
      const uint8_t* slot = p.data() + 2048 + 16 * k;
      EXPECT_EQ(Page(slot, slot + 8), Page(image.begin() + 2048 + 16 * k, image.begin() + 2048 + 16 * k + 8)) << k;
      for (uint32_t c = 0; c < 2; ++c) {
        const auto code = ChunkCode(p.data() + 256 * (2 * k + c));
        EXPECT_EQ(Page(slot + 8 + 4 * c, slot + 12 + 4 * c), Page(code.begin(), code.end())) << k << " " << c;
      }
    }
  }
};

TEST_F(YuqTest, TheDocumentedLayout) {
  Host().Ranges().SelectRange(RANGE_PROGRAM, 0, 1024, true);
  BBMgr_MTK_YUQ* s = Make(20, 128);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->NumBlocksProgGet(), 1024u);
  EXPECT_EQ(s->NumBlocksReadGet(), 1024u);
  // The reserved blocks leave the program range; the table blocks are in it.
  for (uint32_t b = 1002; b < 1022; ++b) EXPECT_FALSE(Host().Ranges().Committed(RANGE_PROGRAM, b)) << b;
  for (uint32_t b : {1001u, 1022u, 1023u}) EXPECT_TRUE(Host().Ranges().Committed(RANGE_PROGRAM, b)) << b;

  ASSERT_EQ(PowerUp(*s, {{10, 1023}, {}, {3, 4, 1002, 1003}, {}}), 0) << LastText();
  EXPECT_EQ(s->TableBlkGet(0, 0), 1022u);
  EXPECT_EQ(s->TableBlkGet(0, 1), 1021u);
  EXPECT_EQ(s->TableBlkGet(1, 0), 1023u);
  EXPECT_EQ(s->TableBlkGet(1, 1), 1022u);
  EXPECT_EQ(Translate(*s, 10), (std::vector<uint32_t>{1002, 10, 10, 10}));
  EXPECT_EQ(Translate(*s, 1023), (std::vector<uint32_t>{1022, 1023, 1023, 1023}));
  EXPECT_EQ(Translate(*s, 1022), (std::vector<uint32_t>{1021, 1022, 1022, 1022}));
  // Socket 2 passes over the bad reserved blocks.
  EXPECT_EQ(Translate(*s, 3)[2], 1004u);
  EXPECT_EQ(Translate(*s, 4)[2], 1005u);

  for (uint32_t block : {1022u, 1023u}) {
    SCOPED_TRACE(block);
    Page image;
    const Page p0 = Get(*s, block, 0, 0, &image);
    EXPECT_EQ(Page(p0.begin() + 12, p0.begin() + 14), (Page{0xEB, 0x03}));
    EXPECT_EQ(Page(p0.begin(), p0.begin() + 12), Page(image.begin(), image.begin() + 12));
    EXPECT_EQ(Page(p0.begin() + 14, p0.begin() + 2048), Page(image.begin() + 14, image.begin() + 2048));
    ExpectCoded(p0, image);
    const Page p3 = Get(*s, block, 3, 0, &image);
    Page mask(128, 0xFF);
    mask[1] = 0xFB;
    EXPECT_EQ(Page(p3.begin(), p3.begin() + 128), mask);
    EXPECT_EQ(Page(p3.begin() + 128, p3.begin() + 2048), Page(image.begin() + 128, image.begin() + 2048));
    ExpectCoded(p3, image);
    const Page p4 = Get(*s, block, 4, 0, &image);
    Page list(20, 0xFF);
    list[0] = 0x0A;
    list[1] = 0x00;
    EXPECT_EQ(Page(p4.begin(), p4.begin() + 20), list);
    EXPECT_EQ(Page(p4.begin() + 20, p4.begin() + 2048), Page(image.begin() + 20, image.begin() + 2048));
    // Socket 2's tables.
    const Page q0 = Get(*s, block, 0, 2), q3 = Get(*s, block, 3, 2), q4 = Get(*s, block, 4, 2);
    EXPECT_EQ(q0[12] | q0[13] << 8, 1006);
    EXPECT_EQ(q3[0], 0xE7);
    EXPECT_EQ(Page(q4.begin(), q4.begin() + 6), (Page{0x03, 0x00, 0x04, 0x00, 0xFF, 0xFF}));
  }
  // Other pages of the table blocks, and image blocks, are the image's.
  ImageWindow w(1001, 23);
  for (const auto& bp : {std::make_pair(1022u, 1u), std::make_pair(1023u, 5u), std::make_pair(1001u, 0u)}) {
    PageAnswer a = PageGet(*s, bp.first, bp.second, w.Info());
    ASSERT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
    EXPECT_EQ(a.data[0], w.Page(bp.first, bp.second));
  }
  // Reserved blocks get no page data.
  PageAnswer r = PageGet(*s, 1010, 0, w.Info());
  ASSERT_TRUE(r.ran);
  for (uint8_t* d : r.data) EXPECT_EQ(d, nullptr);
}

TEST_F(YuqTest, AnErasedPageGetsZeroCodes) {
  BBMgr_MTK_YUQ* s = Make(20, 128);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0) << LastText();
  // Page 0 of an erased image: only bytes 12..13 differ from 0xFF, so the
  // first chunk codes them and the others are 00 00 00 00.
  const Page p = Get(*s, 1023, 0, 1, nullptr, 0xFF);
  for (uint32_t k = 0; k < 4; ++k) {
    const uint8_t* slot = p.data() + 2048 + 16 * k;
    for (uint32_t c = 0; c < 2; ++c) {
      if (k == 0 && c == 0) continue;
      EXPECT_EQ(Page(slot + 8 + 4 * c, slot + 12 + 4 * c), Page(4, 0x00)) << k << " " << c;
    }
  }
  EXPECT_EQ(Page(p.begin() + 12, p.begin() + 14), (Page{0xEA, 0x03}));
}

TEST_F(YuqTest, SmallPagesGetNoCode) {
  Host().ParamSet("Bad Block Table Size", 20);
  Host().ParamSet("Bit Mask Table Size", 128);
  BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host(), 1024, 40, 1024);
  p.page_size = 512;
  p.spare_sz = 16;
  BadBlockMgr* s = Build(kYuq, p);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0) << LastText();
  ImageWindow w(1023, 1, 0x00, 64, 528);
  PageAnswer a = PageGet(*s, 1023, 0, w.Info());
  ASSERT_TRUE(a.ran) << LastText();
  EXPECT_EQ(Page(a.data[0] + 512, a.data[0] + 528), Page(16, 0x00)) << "the image's spare bytes";
  EXPECT_EQ(a.data[0][12], 0xEA);
  // Half of 512 main bytes a list page: 20 bytes on one page.
  EXPECT_EQ(a.data[0][13], 0x03);
}

// The list holds "Bad Block Table Size" bytes, two a block: more bad blocks
// below the reserved area than that are reported like a used-up area.
TEST_F(YuqTest, OverflowsAreReported) {
  BBMgr_MTK_YUQ* s = Make(6, 128);
  ASSERT_NE(s, nullptr) << LastText();
  Host().FailureAnswersSet({1, 0});
  // Sockets 0 and 2: four and five bad image blocks for a six-byte list.
  EXPECT_EQ(PowerUp(*s, {{1, 2, 3, 4}, {5, 6, 7}, {7, 8, 9, 10, 11, 1023}, {}}), 1);
  EXPECT_TRUE(EventLogHas("Bad block Table overflow : 4 bad blocks on DUT1 \n"));
  EXPECT_TRUE(EventLogHas("Bad block Table overflow : 6 bad blocks on DUT3 \n"));
  EXPECT_EQ(Host().FailuresGet().size(), 2u);
  // Socket 1 fills its list exactly.
  const Page l = Get(*s, 1023, 4, 1);
  EXPECT_EQ(Page(l.begin(), l.begin() + 6), (Page{5, 0, 6, 0, 7, 0}));
}

TEST_F(YuqTest, RefusedSizes) {
  struct Row {
    const char* what;
    uint32_t bbt, mask;
    const char* text;
  };
  const Row rows[] = {
      {"a reserved area past the device", 0xFFFFFFFFu, 128, "RBA area exceeds device size."},
      {"a reserved area one block past the device", 1023, 128, "RBA area exceeds device size."},
      {"a reserved area of the whole device", 1022, 128, "UBA start block is in RBA area."},
      {"a bit mask short of the blocks below the area", 20, 125,
       "Bit Mask Table Size does not fit the blocks below the RBA area"},
      {"a bit mask past the page", 20, 0xFFFFFFFFu, "Bit Mask Table Size does not fit the blocks below the RBA area"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(Make(r.bbt, r.mask), nullptr);
    EXPECT_EQ(LastText(), r.text);
    if (!m_built.empty()) Released(m_built.back());
  }
  // A list of more pages than the block has after page 3: 1100 bytes in
  // halves of 512-byte main areas take five pages of the four there are.
  Host().ParamSet("Bad Block Table Size", 1100);
  Host().ParamSet("Bit Mask Table Size", 400);
  BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host(), 4096, 40, 4096);
  p.pages_per_blk = 8;
  p.page_size = 512;
  p.spare_sz = 16;
  EXPECT_EQ(Build(kYuq, p), nullptr);
  EXPECT_EQ(LastText(), "Bad Block Table Size does not fit the table block");
  for (const char* name : {"Bad Block Table Size", "Bit Mask Table Size"}) {
    Host().ParamSet("Bad Block Table Size", 20);
    Host().ParamSet("Bit Mask Table Size", 128);
    Host().ParamRemove(name);
    EXPECT_EQ(Build(kYuq, SchemeParams(&Host(), 1024, 40, 1024)), nullptr);
    EXPECT_EQ(LastText(), std::string("Missing parameter: ") + name);
    if (!m_built.empty()) Released(m_built.back());
  }
}

}  // namespace
