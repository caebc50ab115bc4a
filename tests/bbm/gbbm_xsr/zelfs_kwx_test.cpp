// "MTK_MTD_MP" (0xD6), the Zelfs scheme: the reserved area and its two map
// blocks, the replacements from the top down, the Zelfs map pages byte for
// byte and through a reader of their layout, the largest reserved area
// whose last entries the page keeps, and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bbm/gbbm_xsr/BBMgr_KWX_Zelfs.h"
#include "tests/bbm/gbbm_xsr/ZelfsPageReader.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

constexpr uint32_t kZelfs = 0xD6;
using Page = std::vector<uint8_t>;
constexpr uint32_t kFree = 0x00FFFFFF, kMap = 0x00FFFFFC, kBad = 0x00FFFFF9;

class ZelfsKwxTest : public SchemeJob {
 protected:
  BBMgr_KWX_Zelfs* Make(uint32_t devBlocks, uint32_t badMax, uint32_t img = 0) {
    return static_cast<BBMgr_KWX_Zelfs*>(
        Build(kZelfs, SchemeParams(&Host(), devBlocks, badMax, img ? img : devBlocks)));
  }
};

TEST_F(ZelfsKwxTest, TheDocumentedMapPages) {
  Host().Ranges().Clear(RANGE_PROGRAM);
  BBMgr_KWX_Zelfs* s = Make(1024, 20);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->MapLogBlkGet(1), 1003u);
  EXPECT_EQ(s->MapLogBlkGet(2), 1002u);
  EXPECT_TRUE(EventLogHas("The two sectors(#1003, #1002) of sector table are reserved as 'BBM map blocks' and there "
                          "should be empty in your data file\n"));
  EXPECT_TRUE(Host().Ranges().Committed(RANGE_PROGRAM, 1002));
  EXPECT_TRUE(Host().Ranges().Committed(RANGE_PROGRAM, 1003));
  ASSERT_EQ(PowerUp(*s, {{5, 60, 1002, 1023}, {}, {1003, 1004, 1005}, {}}), 0) << LastText();
  EXPECT_EQ(s->MapPhyBlkGet(2, 0), 1003u);
  EXPECT_EQ(s->MapPhyBlkGet(1, 0), 1004u);
  EXPECT_EQ(Translate(*s, 5), (std::vector<uint32_t>{1022, 5, 5, 5}));
  EXPECT_EQ(Translate(*s, 60), (std::vector<uint32_t>{1021, 60, 60, 60}));
  EXPECT_EQ(Translate(*s, 1002), (std::vector<uint32_t>{1003, 1002, 1002, 1002}));
  EXPECT_EQ(Translate(*s, 1003), (std::vector<uint32_t>{1004, 1003, 1006, 1003}));
  EXPECT_EQ(Translate(*s, 1010), (std::vector<uint32_t>{1010, 1010, 1010, 1010}));

  // The documented bytes of socket 0's second map page.
  Page want(512, 0xFF);
  const uint8_t head[] = {0x0E, 0xC7, 0xB3, 0x5D, 0x01, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(want.data(), head, 12);
  auto put = [&](uint32_t j, uint32_t v) {
    for (int k = 0; k < 4; ++k) want[12 + 4 * j + k] = static_cast<uint8_t>(v >> (8 * k));
  };
  for (uint32_t j = 0; j < 22; ++j) put(j, kFree);
  put(0, kBad);
  put(1, kMap);
  put(2, kMap);
  put(19, 60);
  put(20, 5);
  put(21, kBad);
  std::memset(want.data() + 492, 0, 16);
  const uint8_t sum2[] = {0xC8, 0xC6, 0xB3, 0x71};
  std::memcpy(want.data() + 508, sum2, 4);
  const Page map2 = SchemePageGetAt(*s, 1002, 0);
  EXPECT_EQ(Page(map2.begin(), map2.begin() + 512), want);
  EXPECT_EQ(Page(map2.begin() + 512, map2.end()), Page(kPageBytes - 512, 0xFF));
  want[4] = 0x00;
  const uint8_t sum1[] = {0xC7, 0xC6, 0xB3, 0x71};
  std::memcpy(want.data() + 508, sum1, 4);
  const Page map1 = SchemePageGetAt(*s, 1003, 0);
  EXPECT_EQ(Page(map1.begin(), map1.begin() + 512), want);

  // Socket 2: the second map block passes over three bad blocks; through
  // the reader.
  const zelfsread::MapPage m = zelfsread::MapPageRead(SchemePageGetAt(*s, 1002, 0, 2).data(), 22);
  EXPECT_TRUE(m.magic && m.noneAfter && m.zeros && m.checksumOk);
  EXPECT_EQ(m.header[0], 1u);
  std::vector<uint32_t> entries(22, kFree);
  entries[1] = entries[2] = entries[3] = kBad;
  entries[0] = entries[4] = kMap;
  EXPECT_EQ(m.entries, entries);
  // The other pages of the map blocks are the image's.
  ImageWindow w(1002, 2);
  PageAnswer a = PageGet(*s, 1002, 1, w.Info());
  ASSERT_TRUE(a.ran);
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(a.data[0], w.Page(1002, 1));
}

// A reserved area of 122 entries: entries 120 and 121 stay in the bytes
// after the first 120, and the zero field shrinks behind them.
TEST_F(ZelfsKwxTest, TheLargestReservedAreaKeepsItsLastEntries) {
  BBMgr_KWX_Zelfs* s = Make(1024, 120);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{5, 1023}, {}, {}, {}}), 0) << LastText();
  const Page p = SchemePageGetAt(*s, 1024 - 122, 0);
  EXPECT_EQ(Page(p.begin() + 492, p.begin() + 508),
            (Page{0x05, 0x00, 0x00, 0x00, 0xF9, 0xFF, 0xFF, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}));
  const zelfsread::MapPage m = zelfsread::MapPageRead(p.data(), 122);
  EXPECT_TRUE(m.magic && m.zeros && m.checksumOk);
  EXPECT_EQ(m.entries[120], 5u);
  EXPECT_EQ(m.entries[121], kBad);
  EXPECT_EQ(m.entries[0], kMap);
  EXPECT_EQ(Translate(*s, 5)[0], 1022u);
}

TEST_F(ZelfsKwxTest, Refusals) {
  EXPECT_EQ(Make(1024, 121), nullptr);
  EXPECT_EQ(LastText(), "Too many bad block allowed");
  EXPECT_TRUE(EventLogHas("ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #121\n"));
  Released(m_built.back());
  // The reserved area and the map blocks past the image's start.
  EXPECT_EQ(Make(1024, 20, 22), nullptr);
  EXPECT_EQ(LastText(), "Reserved area does not fit the device");
  Released(m_built.back());
  Host().MemFailSet(3);
  EXPECT_EQ(Make(1024, 20), nullptr);
  EXPECT_EQ(LastText(), "No enough memory for the map pages");
}

}  // namespace
