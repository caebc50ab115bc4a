// The "Brenzholt" Mode4 and Mode5 skip schemes: the bad-block table page
// each socket gets in its first good block, the translation around it, the
// offset that moves the image up instead, Mode5's ranges, and whole jobs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bbm/skip_ecc/BBMgr_MODE4.h"
#include "bbm/skip_ecc/BBMgr_MODE5.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

// Runs the same tests on two schemes that write each socket's bad-block list into a table block.
// The table is the last logical program block but lies in the first good physical block, and the
// image follows it; with a device offset there is no table and the image moves up. PowerUp
// supplies the bad blocks, after which PageGet returns table pages from the scheme and other pages
// from the image window. ExpectedTable builds the reference page, and the jobs at the end check
// what reaches four simulated devices.
constexpr uint32_t kMode4Id = 0x35;
constexpr uint32_t kMode5Id = 0x48;

// Holds what sets the two schemes apart in these tests. The text must have 13 characters, since
// ExpectedTable copies that many, and cls serves both as the test name suffix and as the first
// destructor line.
struct Mode {
  uint32_t id;
  const char* name;
  const char* cls;
  const char* text;
  bool wideCount;  // Mode5: 16-bit count, list from byte 20
};
const Mode kModes[] = {
    {kMode4Id, "Brenzholt Mode4 style", "BBMgr_MODE4", "NAND128MMODE4", false},
    {kMode5Id, "Brenzholt Mode5 style", "BBMgr_MODE5", "NAND002GMODE5", true},
};

// The table page as the target reads it, from its description.
std::vector<uint8_t> ExpectedTable(const Mode& m, const std::vector<uint32_t>& bad) {
  // Starts from 0xFF, so bytes 14 and 15 and the space behind the list keep that value. The list
  // is written without a bounds check and must fit the page.
  std::vector<uint8_t> page(kPageBytes, 0xFF);
  std::memcpy(page.data(), m.text, 13);
  page[13] = 0x00;
  // The stored count is one more than the number of bad blocks: 1 for an empty list, 4 for three
  // entries.
  const uint32_t count = static_cast<uint32_t>(bad.size()) + 1;
  size_t at;
  if (m.wideCount) {
    page[16] = static_cast<uint8_t>(count);
    page[17] = static_cast<uint8_t>(count >> 8);
    page[18] = page[19] = 0x00;
    at = 20;
  } else {
    // One byte holds the count here, so 300 bad blocks give 301 % 256 = 45. The wide form above
    // stores 0x2D, 0x01.
    page[16] = static_cast<uint8_t>(count % 256);
    page[17] = page[18] = 0x00;
    at = 19;
  }
  // Entries are 16 bits, low byte first: 300 = 0x012C becomes 2C 01.
  for (uint32_t b : bad) {
    page[at++] = static_cast<uint8_t>(b);
    page[at++] = static_cast<uint8_t>(b >> 8);
  }
  return page;
}

class ModeTable : public SchemeJob, public testing::WithParamInterface<Mode> {
 public:
  // Test name suffixes must not contain spaces, so the class name is used and not the scheme's
  // display name.
  static std::string ParamName(const testing::TestParamInfo<Mode>& i) { return i.param.cls; }

 protected:
  BadBlockMgr* Make(uint32_t imgBlocks = kDevBlocks, uint32_t badMax = kBadMax) {
    return Build(GetParam().id, SchemeParams(&Host(), kDevBlocks, badMax, imgBlocks));
  }
  // Returns a copy, so two sockets' pages can be compared whatever the scheme does later. A failed
  // call or a null page gives an empty vector, which is why callers check the size before they
  // index into it.
  std::vector<uint8_t> TablePage(BadBlockMgr& s, int socket, uint32_t block, uint32_t page) {
    ImageWindow w(0, 1);
    PageAnswer a = PageGet(s, block, page, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    if (!a.ran || !a.data[socket]) return {};
    return std::vector<uint8_t>(a.data[socket], a.data[socket] + kPageBytes);
  }
};

TEST_P(ModeTable, RegistersUnderItsNameAndReleasesWithItsOwnLine) {
  const size_t heapBefore = ose::HeapLiveCount();
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(EventLogHas(std::string("Bad blocking scheme = ") + GetParam().name));
  const size_t heapBuilt = ose::HeapLiveCount();
  EXPECT_GT(heapBuilt, heapBefore);
  // A later initialisation keeps the pages.
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); }));
  EXPECT_EQ(ose::HeapLiveCount(), heapBuilt);
  EXPECT_EQ(Released(s), std::string(GetParam().cls) + ": dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(ose::HeapLiveCount(), heapBefore);
}

// Each socket's table page against its bad blocks: none, at the start, in
// the middle and at the end of the device.
TEST_P(ModeTable, EachSocketsTablePageHoldsItsBadBlocksByteForByte) {
  const std::vector<std::vector<uint32_t>> bad = {{}, {1, 2}, {7, 300, 4001}, {2047, 4094, 4095}};
  BadBlockMgr* s = Make(100);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, bad), 0);
  // The table block is the last logical program block: number 100 for an image of 100 blocks.
  // Pages 0, 17 and 63 are expected to be equal, as the table is repeated through the block.
  const uint32_t tableBlock = s->NumBlocksProgGet() - 1;
  for (int k = 0; k < 4; ++k)
    for (uint32_t page : {0u, 17u, 63u})
      EXPECT_EQ(TablePage(*s, k, tableBlock, page), ExpectedTable(GetParam(), bad[k])) << "socket " << k << " page "
                                                                                        << page;
  // The described bytes themselves, for the socket with 7, 300 and 4001.
  const std::vector<uint8_t> p = TablePage(*s, 2, tableBlock, 0);
  ASSERT_EQ(p.size(), kPageBytes);
  const std::vector<uint8_t> head(p.begin(), p.begin() + 16);
  std::vector<uint8_t> expectHead(GetParam().text, GetParam().text + 13);
  expectHead.insert(expectHead.end(), {0x00, 0xFF, 0xFF});
  EXPECT_EQ(head, expectHead);
  if (GetParam().wideCount)
    EXPECT_EQ(std::vector<uint8_t>(p.begin() + 16, p.begin() + 27),
              (std::vector<uint8_t>{0x04, 0x00, 0x00, 0x00, 0x07, 0x00, 0x2C, 0x01, 0xA1, 0x0F, 0xFF}));
  else
    EXPECT_EQ(std::vector<uint8_t>(p.begin() + 16, p.begin() + 26),
              (std::vector<uint8_t>{0x04, 0x00, 0x00, 0x07, 0x00, 0x2C, 0x01, 0xA1, 0x0F, 0xFF}));
  // No bad blocks: the count says one and the list is empty.
  const std::vector<uint8_t> none = TablePage(*s, 0, tableBlock, 0);
  EXPECT_EQ(none[16], 0x01);
  EXPECT_EQ(none[GetParam().wideCount ? 20 : 19], 0xFF);
}

// The allowed maximum of 400 leaves room for the 300 bad blocks; the entries themselves stay
// complete in both modes, even where the count wraps.
TEST_P(ModeTable, ACountAbove255WrapsInMode4AndNotInMode5) {
  BadBlockMgr* s = Make(100, 400);
  ASSERT_NE(s, nullptr);
  const std::vector<uint32_t> bad = Blocks(1000, 300);
  ASSERT_EQ(PowerUp(*s, {bad, {}, {}, {}}), 0);
  const std::vector<uint8_t> p = TablePage(*s, 0, s->NumBlocksProgGet() - 1, 5);
  EXPECT_EQ(p, ExpectedTable(GetParam(), bad));
  if (GetParam().wideCount)
    EXPECT_EQ(std::vector<uint8_t>(p.begin() + 16, p.begin() + 20), (std::vector<uint8_t>{0x2D, 0x01, 0x00, 0x00}));
  else
    EXPECT_EQ(std::vector<uint8_t>(p.begin() + 16, p.begin() + 19), (std::vector<uint8_t>{45, 0x00, 0x00}));
}

// ExpectedTable cannot be used here, because it would write 1100 entries past the end of its page.
TEST_P(ModeTable, ListsLongerThanThePageKeepTheEntriesThatFit) {
  // 1100 bad blocks allowed and listed: the list runs to the page's last byte.
  BadBlockMgr* s = Make(100, 1100);
  ASSERT_NE(s, nullptr);
  const std::vector<uint32_t> bad = Blocks(1, 1100);
  ASSERT_EQ(PowerUp(*s, {bad, {}, {}, {}}), 0);
  const std::vector<uint8_t> p = TablePage(*s, 0, s->NumBlocksProgGet() - 1, 0);
  ASSERT_EQ(p.size(), kPageBytes);
  const size_t first = GetParam().wideCount ? 20 : 19;
  // Rounds down, so a final byte with room for just half an entry is not checked.
  const size_t fit = (kPageBytes - first) / 2;
  for (size_t i = 0; i < fit; ++i) {
    ASSERT_EQ(p[first + 2 * i] | p[first + 2 * i + 1] << 8, static_cast<int>(bad[i])) << i;
  }
}

// Translation with the table in the first good block: bad blocks at the
// start, in the middle and at the end of the image's blocks.
TEST_P(ModeTable, TheImageFollowsTheTableBlockAndSkipsBadBlocks) {
  BadBlockMgr* s = Make(100);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->NumBlocksProgGet(), 101u);
  EXPECT_EQ(s->NumBlocksReadGet(), 100u);
  ASSERT_EQ(PowerUp(*s, {{}, {1, 2}, {50}, {99, 100, 101}}), 0);
  struct Row {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {
      {100, {0, 0, 0, 0}},  // the table block: the first good block
      {0, {1, 3, 1, 1}},    {1, {2, 4, 2, 2}},         {48, {49, 51, 49, 49}},
      {49, {50, 52, 51, 50}}, {97, {98, 100, 99, 98}}, {98, {99, 101, 100, 102}},
      {99, {100, 102, 101, 103}},
  };
  for (const Row& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << "logical " << r.logical;
  // Reads and other blocks keep the image.
  ImageWindow w(0, 2);
  PageAnswer a = PageGet(*s, 1, 3, w.Info());
  ASSERT_TRUE(a.ran);
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  for (uint8_t* p : a.data) EXPECT_EQ(p, w.Page(1, 3));
  EXPECT_EQ(PageRead(*s, 0, 0, w.Info()), w.Page(0, 0));
}

// 4096 - 1 - 40 = 4055 blocks are left for the image. With blocks 1 to 40 bad, the last image
// block, logical 4054, lands on 4055 + 40 = 4095, the device's very last block; with the bad
// blocks at the end it stays at 4055.
TEST_P(ModeTable, ASocketWithTheMostBadBlocksStillHoldsAFullImage) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  // Room for the table block, the image and forty bad blocks.
  EXPECT_EQ(s->NumBlocksReadGet(), 4055u);
  EXPECT_EQ(s->NumBlocksProgGet(), 4056u);
  ASSERT_EQ(PowerUp(*s, {Blocks(4056, 40), Blocks(1, 40), {}, {}}), 0);
  EXPECT_EQ(Translate(*s, 4054), (std::vector<uint32_t>{4055, 4095, 4055, 4055}));
  EXPECT_EQ(Translate(*s, 4055), (std::vector<uint32_t>{0, 0, 0, 0}));
}

// With an offset, logical l takes the good block l + 1 + offset, counting from 0, so offset 5 puts
// logical 0 at 6, or at 8 where 2 and 3 are bad. The room shrinks to 4055 - 5 = 4050 blocks and
// stops at 0, even for an offset of 0xFFFFFFFF, without wrapping round.
TEST_P(ModeTable, AnOffsetMovesTheImageUpAndWritesNoTable) {
  struct Row {
    uint32_t offset;
    uint32_t img;
    uint32_t prog, read;
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> translations;
  } rows[] = {
      {5, 100, 100, 100, {{0, {6, 6, 8, 6}}, {99, {105, 105, 107, 106}}}},
      {5, kDevBlocks, 4050, 4050, {{4049, {4055, 4055, 4057, 4056}}}},
      {4055, kDevBlocks, 0, 0, {}},
      {0xFFFFFFFF, kDevBlocks, 0, 0, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.offset);
    Host().ParamSet("device blocks offset", r.offset);
    Host().RecordsClear();
    BadBlockMgr* s = Make(r.img);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->NumBlocksProgGet(), r.prog);
    EXPECT_EQ(s->NumBlocksReadGet(), r.read);
    ASSERT_EQ(PowerUp(*s, {{}, {}, {2, 3}, {105}}), 0);
    for (const auto& t : r.translations) EXPECT_EQ(Translate(*s, t.first), t.second) << "logical " << t.first;
    // Without blocks, r.prog - 1 would wrap to the largest 32-bit number.
    if (r.prog > 0) {
      // The last logical block is image like any other.
      ImageWindow w(r.prog - 1, 1);
      PageAnswer a = PageGet(*s, r.prog - 1, 0, w.Info());
      ASSERT_TRUE(a.ran) << LastText();
      EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
    }
    Released(s);
  }
}

TEST_P(ModeTable, PagesOutsideTheBlocksOrTheBlockAreRangeErrors) {
  BadBlockMgr* s = Make(100);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  ImageWindow w(0, 1);
  // Block 100 is the table block and the last valid one, so 101 is the first outside; page 64 is
  // one past the end of a block, in the table block as in the image.
  for (auto bp : {std::pair<uint32_t, uint32_t>{101, 0}, {102, 0}, {100, 64}, {5, 64}}) {
    EXPECT_FALSE(PageGet(*s, bp.first, bp.second, w.Info()).ran) << bp.first << "/" << bp.second;
    EXPECT_EQ(Host().LastError()->Code(), 40u);
  }
  ImageWindow late(1, 1);  // image block 0 lies before this window
  EXPECT_FALSE(PageGet(*s, 0, 0, late.Info()).ran);
  EXPECT_EQ(Host().LastError()->Code(), 40u);
  EXPECT_TRUE(PageGet(*s, 100, 63, late.Info()).ran) << "the table block needs no window";
}

TEST_P(ModeTable, ARefusedSetKeepsThePreviousTables) {
  BadBlockMgr* s = Make(100);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, {{}, {9}, {}, {}}), 0);
  // Answer 0 makes PowerUp stop on the bad block 0 and return 1. The table must still list block 9
  // from the set before, not a mixture of the two.
  Host().FailureAnswerSet(0);
  ASSERT_EQ(PowerUp(*s, {{}, {0}, {}, {}}), 1);
  EXPECT_TRUE(EventLogHas("Block 0 is bad on Skt3"));
  EXPECT_EQ(TablePage(*s, 1, 100, 0), ExpectedTable(GetParam(), {9}));
  // Let through, the set gets its tables.
  Host().FailureAnswerSet(1);
  ASSERT_EQ(PowerUp(*s, {{}, {0, 4}, {}, {}}), 0);
  EXPECT_EQ(TablePage(*s, 1, 100, 0), ExpectedTable(GetParam(), {0, 4}));
}

// Mode5 selects its last program block in both ranges and commits once: logical 100 with a table,
// 99 when an offset leaves the table out. Mode4 is expected to make no range call at all, so its
// list stays empty. The records are cleared before Make because the calls happen while the scheme
// is built.
TEST_P(ModeTable, OnlyMode5AddsTheTableBlockToTheProgramAndEraseRanges) {
  struct Row {
    bool offset;
    uint32_t last;
  } rows[] = {{false, 100}, {true, 99}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.last);
    if (r.offset)
      Host().ParamSet("device blocks offset", 5);
    else
      Host().ParamRemove("device blocks offset");
    Host().RecordsClear();
    BadBlockMgr* s = Make(100);
    ASSERT_NE(s, nullptr);
    std::vector<std::string> expect;
    if (GetParam().wideCount) {
      const std::string b = std::to_string(r.last);
      expect = {"RangeUnitSelect(1," + b + ",1)", "RangeUnitSelect(0," + b + ",1)", "RangeUnitCommit()"};
    }
    EXPECT_EQ(Host().Calls(), expect);
    Released(s);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeTable, testing::ValuesIn(kModes), ModeTable::ParamName);

// ---- Whole jobs through the algorithm and four devices ----

using testjob::StdNandJob;
using Op = sim::SimHost::ImageOperation;
constexpr uint32_t kBlockBytes = kPagesPerBlk * kPageBytes;

// Gives an empty string when the host has recorded no error, so it can be streamed into any
// assertion.
std::string JobError(sim::SimHost& host) { return host.LastError() ? host.LastError()->what() : ""; }

// "BB: max allowed" = 4000 leaves 95 image blocks and puts the table block
// at logical 95; the host's range leaves out blocks 2 to 95, and only
// Mode5 brings the table block back into it.
TEST(ModeTableJob, TheTableGoesToBlock0AndTheImageAfterIt) {
  struct Row {
    const Mode& mode;
    bool table;
  } rows[] = {{kModes[0], false}, {kModes[1], true}};
  constexpr uint32_t kImageBlocks = 96;
  std::vector<uint8_t> image(kImageBlocks * kBlockBytes, 0xFF);
  // Fills the first two blocks with 0xA0 and 0xA1 in the first 2048 bytes of each page; everything
  // else stays 0xFF.
  for (uint32_t b = 0; b < 2; ++b)
    for (uint32_t p = 0; p < kPagesPerBlk; ++p)
      std::memset(image.data() + (b * kPagesPerBlk + p) * kPageBytes, static_cast<int>(0xA0 + b), 2048);
  const std::vector<std::vector<uint32_t>> bad = {{}, {1}, {2, 3000}, {}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mode.cls);
    StdNandJob job(sim::SimWorldConfig()
                       .Param("Bad block handling type", r.mode.id)
                       .Param("BB: max allowed", 4000)
                       .FactoryBad(1, bad[1])
                       .FactoryBad(2, bad[2])
                       .Image(image));
    // Must come before Start, where the scheme is built: deselecting blocks 2 to 95 later would
    // also remove the table block that Mode5 puts back.
    job.Host().Ranges().SelectRange(RANGE_PROGRAM, 2, kImageBlocks - 2, false);
    job.Host().Ranges().Commit();
    ASSERT_TRUE(job.Start()) << JobError(job.Host());
    ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0) << JobError(job.Host());
    for (int s = 0; s < 4; ++s) {
      SCOPED_TRACE(s);
      // In Mode4 the table block stays outside the range, so physical block 0 is expected to
      // remain erased; in Mode5 it holds the socket's table.
      for (uint32_t page : {0u, 31u, 63u})
        EXPECT_EQ(job.Dev(s).PageGet(0, page),
                  r.table ? ExpectedTable(r.mode, bad[s]) : std::vector<uint8_t>(kPageBytes, 0xFF));
      // Block 0 is kept for the table in both modes, so the image starts at block 1. Socket 1 has
      // block 1 bad and uses 2 and 3; socket 2 has block 2 bad and uses 1 and 3. Its bad block
      // 3000 lies beyond the image and shows up in the table alone.
      const uint32_t phys0 = s == 1 ? 2 : 1;
      const uint32_t phys1 = s == 1 || s == 2 ? 3 : 2;
      EXPECT_EQ(job.Dev(s).PageGet(phys0, 7)[0], 0xA0);
      EXPECT_EQ(job.Dev(s).PageGet(phys1, 7)[2047], 0xA1);
    }
    // Verify must pass in both modes, also in Mode4, where block 0 was left without its table.
    EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0) << JobError(job.Host());
    EXPECT_TRUE(job.Failures().empty());
  }
}

}  // namespace
