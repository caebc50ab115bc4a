// "File System style": the reserved area at the end of the device, the
// replacement of every listed bad block (bad reserved blocks passed over,
// the area's end respected), the map of pairs behind the image's first
// eight bytes in page 0 of block 0, and the errors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/bbm/shared/SchemeJob.h"

namespace {

constexpr uint32_t kFs = 0xB;
using Page = std::vector<uint8_t>;
using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

class FsStyleTest : public SchemeJob {
 protected:
  BadBlockMgr* Make(uint32_t devBlocks, uint32_t badMax, uint32_t imgBlocks = 0) {
    return Build(kFs, SchemeParams(&Host(), devBlocks, badMax, imgBlocks ? imgBlocks : devBlocks));
  }
  // Page 0 of block 0 as socket `s` gets it, over a window whose page 0 is
  // patterned.
  Page Page0(BadBlockMgr& s, int socket, Page* image = nullptr) {
    ImageWindow w(0, 2);
    for (uint32_t i = 0; i < kPageBytes; ++i) w.Page(0, 0)[i] = static_cast<uint8_t>(i * 5 + 3);
    if (image) *image = Page(w.Page(0, 0), w.Page(0, 0) + kPageBytes);
    PageAnswer a = PageGet(s, 0, 0, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    return a.ran && a.data[socket] ? Page(a.data[socket], a.data[socket] + kPageBytes) : Page();
  }
  // The reader of the map: pairs from byte 8 until 0xFFFF, the rest all 0xFF.
  static Pairs MapRead(const Page& p, bool highFirst = false, bool* erasedAfter = nullptr) {
    Pairs pairs;
    size_t at = 8;
    auto word = [&](size_t i) { return highFirst ? p[i] << 8 | p[i + 1] : p[i] | p[i + 1] << 8; };
    for (; at + 4 <= p.size() && word(at) != 0xFFFF; at += 4)
      pairs.push_back({static_cast<uint32_t>(word(at)), static_cast<uint32_t>(word(at + 2))});
    if (erasedAfter) {
      *erasedAfter = true;
      for (size_t i = at; i < p.size(); ++i) *erasedAfter = *erasedAfter && p[i] == 0xFF;
    }
    return pairs;
  }
};

TEST_F(FsStyleTest, ReplacesFromTheReservedAreaAndWritesTheMapBehindTheImagesFirstBytes) {
  BadBlockMgr* s = Make(1024, 20);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("No image page get.\n"));
  EXPECT_TRUE(EventLogHas("m_usRBAStartNo=1004, m_usRBABlkAmount=20"));
  EXPECT_TRUE(EventLogHas("m_usUBAStartNo=0"));
  EXPECT_TRUE(EventLogHas("Max user data size = " + std::to_string(2112u * 1004 * 64) + " bytes"));
  EXPECT_EQ(s->NumBlocksProgGet(), 1004u);
  EXPECT_EQ(s->NumBlocksReadGet(), 1004u);
  ASSERT_EQ(PowerUp(*s, {{5, 60, 1005, 1006}, {}, {1004, 1005, 1007}, {1023}}), 0) << LastText();
  // Socket 0: the documented page.
  Page image;
  const Page p0 = Page0(*s, 0, &image);
  EXPECT_EQ(Page(p0.begin(), p0.begin() + 8), Page(image.begin(), image.begin() + 8));
  const uint8_t pairs[] = {0x05, 0x00, 0xEC, 0x03, 0x3C, 0x00, 0xEF, 0x03,
                           0xED, 0x03, 0xF0, 0x03, 0xEE, 0x03, 0xF1, 0x03};
  EXPECT_EQ(Page(p0.begin() + 8, p0.begin() + 24), Page(pairs, pairs + 16));
  EXPECT_EQ(Page(p0.begin() + 24, p0.end()), Page(kPageBytes - 24, 0xFF)) << "spare area included";
  // Socket 2: three bad reserved blocks; socket 3 the last block; socket 1 none.
  EXPECT_EQ(MapRead(Page0(*s, 2)), (Pairs{{1004, 1006}, {1005, 1008}, {1007, 1009}}));
  EXPECT_EQ(MapRead(Page0(*s, 3)), (Pairs{{1023, 1004}}));
  bool erased = false;
  const Page p1 = Page0(*s, 1);
  EXPECT_TRUE(MapRead(p1, false, &erased).empty());
  EXPECT_TRUE(erased);
  EXPECT_EQ(Page(p1.begin(), p1.begin() + 8), Page(image.begin(), image.begin() + 8));
  // Translation: the replacement, else the block itself.
  EXPECT_EQ(Translate(*s, 5), (std::vector<uint32_t>{1004, 5, 5, 5}));
  EXPECT_EQ(Translate(*s, 60), (std::vector<uint32_t>{1007, 60, 60, 60}));
  EXPECT_EQ(Translate(*s, 61), (std::vector<uint32_t>{61, 61, 61, 61}));
  // Every other page is the image's, in place.
  ImageWindow w(0, 8);
  for (const auto& bp : {std::make_pair(0u, 1u), std::make_pair(7u, 0u), std::make_pair(5u, 63u)}) {
    PageAnswer a = PageGet(*s, bp.first, bp.second, w.Info());
    ASSERT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
    EXPECT_EQ(a.data[0], w.Page(bp.first, bp.second));
  }
}

TEST_F(FsStyleTest, TheReservedAreaEndsWithTheDevice) {
  BadBlockMgr* s = Make(100, 4);
  ASSERT_NE(s, nullptr) << LastText();
  // The last candidates would lie past block 99: the entries keep their own
  // block, stay out of the map, and the socket is reported.
  Host().FailureAnswersSet({1, 0});
  EXPECT_EQ(PowerUp(*s, {{10, 98, 99}, {}, {96, 97, 98, 99}, {}}), 1);
  EXPECT_TRUE(EventLogHas("Reserved area is used up by 3 bad blocks on DUT1."));
  EXPECT_TRUE(EventLogHas("Reserved area is used up by 4 bad blocks on DUT3."));
  const auto f = Host().FailuresGet();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].ucMask, 0x1);
  EXPECT_EQ(f[1].ucMask, 0x4);
  EXPECT_EQ(MapRead(Page0(*s, 0)), (Pairs{{10, 96}, {98, 97}}));
  EXPECT_TRUE(MapRead(Page0(*s, 2)).empty());
  EXPECT_EQ(Translate(*s, 10)[0], 96u);
  EXPECT_EQ(Translate(*s, 99)[0], 99u);
}

TEST_F(FsStyleTest, ABadBlock0IsReportedTwice) {
  BadBlockMgr* s = Make(1024, 20);
  ASSERT_NE(s, nullptr) << LastText();
  // The required good area is block 0 whatever the job says.
  EXPECT_EQ(PowerUp(*s, {{}, {0, 7}, {}, {}}), 0);
  EXPECT_TRUE(EventLogHas("Block 0 is bad on Skt3"));
  EXPECT_TRUE(EventLogHas("Block 0 for map table is bad on DUT2."));
  const auto f = Host().FailuresGet();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[1].ucMask, 0x2);
  EXPECT_EQ(f[1].wData, 0u);
  EXPECT_EQ(MapRead(Page0(*s, 1)), (Pairs{{0, 1004}, {7, 1005}})) << "built all the same";
  Host().FailureAnswerSet(0);
  EXPECT_EQ(PowerUp(*s, {{}, {0}, {}, {}}), 1);
}

TEST_F(FsStyleTest, SixteenBitBusOnTheOtherLaneStoresThePairsHighByteFirst) {
  Host().ByteLaneSet(0);
  BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host(), 1024, 20, 1024);
  p.page_size = 1024;
  p.spare_sz = 32;
  p.dev_word_bits = 16;
  BadBlockMgr* s = Build(kFs, p);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{5}, {}, {}, {}}), 0) << LastText();
  EXPECT_EQ(MapRead(Page0(*s, 0), true), (Pairs{{5, 1004}}));
}

TEST_F(FsStyleTest, RefusedSettings) {
  struct Row {
    const char* what;
    uint32_t dev, badMax, img;
    uint32_t code;
    const char* text;
  };
  const Row rows[] = {
      {"image beyond the device", 1024, 20, 1025, 553, "Image blks exceed device blks"},
      {"reserve as large as the device", 1024, 1024, 1024, 553, "UBA start block is in RBA area."},
      {"reserve larger than the device", 1024, 2000, 1024, 553, "UBA start block is in RBA area."},
      {"more pairs than the map page holds", 1024, 527, 1024, 553, "Bad blocks maximum exceeds the FS map"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(Make(r.dev, r.badMax, r.img), nullptr);
    ASSERT_TRUE(Host().LastError());
    EXPECT_EQ(Host().LastError()->Code(), r.code);
    EXPECT_EQ(LastText(), r.text);
    if (!m_built.empty()) Released(m_built.back());
  }
  // 526 pairs fill the 2112-byte page.
  EXPECT_NE(Make(1024, 526), nullptr) << LastText();
}

TEST_F(FsStyleTest, MemoryAndImageSize) {
  for (uint32_t after : {0u, 1u, 7u}) {
    Host().MemFailSet(after);
    EXPECT_EQ(Make(1024, 20), nullptr) << after;
    EXPECT_EQ(LastText(), after % 2 ? "Allocation of FS map page 0 Failed." : "Allocation of FS map Failed.");
    if (!m_built.empty()) Released(m_built.back());
  }
  EXPECT_EQ(Host().MemLiveCount(), 0u);
  Host().JobInfoSet(JOB_INFO_IMAGE_SIZE, std::to_string(2112u * 1004 * 64 + 1));
  EXPECT_EQ(Make(1024, 20), nullptr);
  EXPECT_EQ(Host().LastError()->Code(), 41u);
}

}  // namespace
