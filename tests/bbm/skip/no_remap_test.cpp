// The no-remapping schemes: "None" programs every block where it is;
// "None_IgnoreBB" leaves out each socket's bad blocks without moving data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/skip/BBMgr_None.h"
#include "bbm/skip/BBMgr_None_IgnoreBB.h"
#include "tests/bbm/shared/BbmFixture.h"

namespace {

// Checks two schemes that keep each block at its own number, first together through a
// parameterized suite and then one by one. For the scheme that leaves out bad blocks, the question
// is which sockets get page data: BadBlocksReadNotify turns the reported lists into per-socket
// maps, and PageDataGet then returns a null pointer for a socket whose block is dropped. The
// report and the notification therefore have to come before any page request. The page tests
// compare pointers into an image window, so the window has to cover the block asked for.
constexpr uint32_t kNone = 0x0;
constexpr uint32_t kIgnoreBB = 0x111;

// The numbers first to first + count - 1; a count of 0 gives an empty list.
std::vector<uint32_t> Range(uint32_t first, uint32_t count) {
  std::vector<uint32_t> v;
  for (uint32_t i = 0; i < count; ++i) v.push_back(first + i);
  return v;
}

class NoRemap : public BbmFixture, public testing::WithParamInterface<uint32_t> {
 protected:
  // The array goes in holding the logical number for each socket, so a scheme that leaves it
  // untouched passes as well as one that writes the same number.
  std::vector<uint32_t> Translate(BadBlockMgr& s, uint32_t logical) {
    uint32_t phys[4] = {logical, logical, logical, logical};
    EXPECT_TRUE(Host().Run([&] { s.BlockNumTranslate(logical, phys); })) << logical;
    return std::vector<uint32_t>(phys, phys + 4);
  }
};

// Selector 1 asks for offset 48, which is accepted with a page size of 2048 and refused with 1024.
// Selectors 0 and 2 and a missing parameter give offset 0.
TEST_P(NoRemap, TheMarkerOffsetSelectorAsksFor48OnLargePages) {
  struct Row {
    bool given;
    uint32_t value, pageSize;
    uint32_t offset;
    bool refused;
  } rows[] = {{false, 0, 2048, 0, false}, {true, 1, 2048, 48, false}, {true, 2, 2048, 0, false},
              {true, 0, 2048, 0, false},  {true, 1, 1024, 0, true},   {true, 2, 1024, 0, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.given << " " << r.value << " on " << r.pageSize);
    if (r.given)
      Host().ParamSet("Bad Block Marker Offset", r.value);
    else
      Host().ParamRemove("Bad Block Marker Offset");
    // Taken after the parameter is set or removed; the page size is then changed in this copy
    // alone.
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.page_size = r.pageSize;
    BadBlockMgr* s = Build(GetParam(), p);
    if (r.refused) {
      EXPECT_EQ(s, nullptr);
      EXPECT_EQ(LastText(), "Invalid setting for \"BB Marker Offset\"");
      continue;
    }
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(s->GetBadBlockMarkOffset(), r.offset);
  }
}

// An image of 5000 blocks is cut to the device's 4096 for programming, while the read count stays
// at 5000.
TEST_P(NoRemap, BlocksStayWhereTheyAreAndAnySetOfBadBlocksIsAccepted) {
  struct Count {
    uint32_t img, prog, read;
  } counts[] = {{4096, 4096, 4096}, {1000, 1000, 1000}, {5000, 4096, 5000}};
  for (const Count& c : counts) {
    BadBlockMgr* s = Build(GetParam(), SchemeParams(&Host(), kDevBlocks, kBadMax, c.img));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->NumBlocksProgGet(), c.prog) << c.img;
    EXPECT_EQ(s->NumBlocksReadGet(), c.read) << c.img;
  }
  BadBlockMgr* s = Build(GetParam());
  ASSERT_NE(s, nullptr);
  Host().RecordsClear();
  ASSERT_TRUE(Host().Run([&] {
    // Index 0 has 100 bad blocks and index 1 has block 0 bad; neither fails a socket here.
    Report(*s, {Range(1000, 100), {0}, {10, 11}, {}});
    s->PostBadBlockInfo();
    EXPECT_EQ(s->BadBlocksReadNotify(), 0);
  }));
  // The streamed message is evaluated only when the check fails, so indexing the empty list does
  // no harm on success.
  EXPECT_TRUE(Host().Calls().empty()) << "no socket failed: " << Host().Calls()[0];
  const std::vector<std::string> log = Host().EventLog();
  ASSERT_FALSE(log.empty());
  // The log gives the full count of 100 although it lists just 41. Socket index 0 is called Skt4.
  EXPECT_EQ(log[0].rfind("Skt4 bad blocks= <100> found(only 41 listed) 1000, 1001,", 0), 0u) << log[0];
  for (uint32_t logical : {0u, 10u, 1000u, 4095u}) EXPECT_EQ(Translate(*s, logical), std::vector<uint32_t>(4, logical));
}

// Runs each NoRemap test once per scheme. The lambda turns the number into the test name's suffix,
// which has to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Schemes, NoRemap, testing::Values(kNone, kIgnoreBB),
                         [](const testing::TestParamInfo<uint32_t>& i) { return i.param ? "IgnoreBB" : "None"; });

class NoneScheme : public BbmFixture {};

TEST_F(NoneScheme, SaysGoodbyeInItsDestructor) {
  BadBlockMgr* s = Build(kNone);
  ASSERT_NE(s, nullptr);
  ose::DebugClear();
  // Takes the scheme off the fixture's list, because the test deletes it itself.
  m_built.clear();
  s->DeleteObj();
  EXPECT_EQ(ose::DebugText(), "BBMgr_None: dtor\nBadBlockMgr: dtor\n");
}

// Holds an image window of 16 blocks for the page requests. Every byte is 0x5A, so the contents
// cannot tell pages apart and the tests compare addresses instead.
class IgnoreBB : public BbmFixture {
 protected:
  void SetUp() override {
    BbmFixture::SetUp();
    m_image.assign(16 * kPagesPerBlk * kPageBytes, 0x5A);
    m_window = ImagePageInfo{};
    m_window.beg_data_p = m_image.data();
    // The end pointer is inclusive: it names the last byte, not the one after it.
    m_window.end_data_p = m_image.data() + m_image.size() - 1;
    // A sector of the window stands for one block here, matching beg_sector in WindowBlocks.
    m_window.num_sectors = 16;
  }
  // The window holds 16 blocks from `first` on.
  void WindowBlocks(uint32_t first) {
    m_first = first;
    m_window.beg_offset = first * kPagesPerBlk * kPageBytes;
    m_window.beg_sector = first;
  }
  // Page data of a block in the window, as the page paths ask.
  BadBlockMgr::DATA_MODE_E Get(BadBlockMgr& s, uint32_t block, uint32_t page, uint8_t* data[4]) {
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_IMAGE;
    EXPECT_TRUE(Host().Run([&] { s.PageDataGet(block, page, mode, data, m_window); }));
    return mode;
  }
  // With the window at 140, block 141 page 0 lies one block's bytes into the buffer. A block below
  // m_first would wrap the unsigned difference.
  uint8_t* PageAt(uint32_t block, uint32_t page) {
    return m_image.data() + ((block - m_first) * kPagesPerBlk + page) * kPageBytes;
  }

  uint32_t m_first = 0;
  std::vector<uint8_t> m_image;
  ImagePageInfo m_window{};
};

// One socket that drops the block turns the mode to SCHEME for the whole page, yet the other three
// still get image data. The debug line appears for page 0 and not for page 5.
TEST_F(IgnoreBB, ABadBlockIsLeftOutOnItsSocketOnly) {
  BadBlockMgr* s = Build(kIgnoreBB);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(Host().Run([&] {
    Report(*s, {{}, {}, {7}, {}});
    s->BadBlocksReadNotify();
  }));
  struct Row {
    uint32_t block, page;
    BadBlockMgr::DATA_MODE_E mode;
    bool socket2;  // socket index 2 gets data
    const char* debug;
  } rows[] = {{7, 0, BadBlockMgr::DATA_MODE_SCHEME, false, "   Drop Block 7, Skt 2\n"},
              {7, 5, BadBlockMgr::DATA_MODE_SCHEME, false, ""},
              {8, 0, BadBlockMgr::DATA_MODE_IMAGE, true, ""}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "block " << r.block << " page " << r.page);
    ose::DebugClear();
    uint8_t* data[4] = {};
    EXPECT_EQ(Get(*s, r.block, r.page, data), r.mode);
    for (int k : {0, 1, 3}) EXPECT_EQ(data[k], PageAt(r.block, r.page)) << k;
    EXPECT_EQ(data[2], r.socket2 ? PageAt(r.block, r.page) : nullptr);
    EXPECT_EQ(ose::DebugText(), r.debug);
  }
  // The dropped block stays in its own place: a read of it never shows
  // another block's data.
  uint32_t phys[4] = {7, 7, 7, 7};
  ASSERT_TRUE(Host().Run([&] { s->BlockNumTranslate(7, phys); }));
  EXPECT_EQ(std::vector<uint32_t>(phys, phys + 4), std::vector<uint32_t>(4, 7));
  // kDevBlocks is one past the last block number, and translating it raises code 40.
  EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(kDevBlocks, phys); }), 40u);
}

// Index 1 reports 100 to 141, which is 42 blocks, and the list keeps 41 of them, 100 to 140. Block
// 0 gets data even on the two sockets that report it bad.
TEST_F(IgnoreBB, BlockZeroIsProgrammedEverywhereAndOnlyListedBlocksAreDropped) {
  BadBlockMgr* s = Build(kIgnoreBB);
  ASSERT_NE(s, nullptr);
  // Socket index 1 has more bad blocks than its list holds.
  ASSERT_TRUE(Host().Run([&] {
    Report(*s, {{0}, Range(100, 42), {}, {0}});
    s->BadBlocksReadNotify();
  }));
  WindowBlocks(0);
  // Shared by the requests below without clearing: the first one fills data[1], so the null found
  // for block 140 was written by that later call.
  uint8_t* data[4] = {};
  EXPECT_EQ(Get(*s, 0, 0, data), BadBlockMgr::DATA_MODE_IMAGE);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(data[k], PageAt(0, 0)) << k;

  WindowBlocks(140);
  EXPECT_EQ(Get(*s, 140, 0, data), BadBlockMgr::DATA_MODE_SCHEME) << "the 41st, still listed";
  EXPECT_EQ(data[1], nullptr);
  EXPECT_EQ(Get(*s, 141, 0, data), BadBlockMgr::DATA_MODE_IMAGE) << "the 42nd, not listed";
  EXPECT_NE(data[1], nullptr);

  // The next devices' bad blocks replace the maps.
  ASSERT_TRUE(Host().Run([&] {
    Report(*s, {{}, {}, {}, {}});
    s->BadBlocksReadNotify();
  }));
  EXPECT_EQ(Get(*s, 140, 0, data), BadBlockMgr::DATA_MODE_IMAGE);
}

// One map per socket comes from the host's memory, and a second Initialize reuses them.
TEST_F(IgnoreBB, TheMapsComeFromTheHostAndGoBackWithTheScheme) {
  const size_t before = Host().MemLiveCount();
  BadBlockMgr* s = Build(kIgnoreBB);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Host().MemLiveCount(), before + 4);
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); }));
  EXPECT_EQ(Host().MemLiveCount(), before + 4) << "kept across jobs";
  m_built.clear();
  s->DeleteObj();
  EXPECT_EQ(Host().MemLiveCount(), before);

  // Two allocations succeed and the third map is refused, so Build gives no scheme.
  Host().MemFailSet(2);
  EXPECT_EQ(Build(kIgnoreBB), nullptr);
  EXPECT_EQ(LastText(), "No enough memory for the block maps");
}

}  // namespace
