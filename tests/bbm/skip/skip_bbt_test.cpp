// "Skip BBT": the skip translation, the per-socket translation table it
// programs into logical block 0, the narrowed program range and the life of
// its host memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/skip/BBMgr_Skip_BBT.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

// TablePage works out the expected page bytes from a few runs of consecutive numbers, and
// Block0Page fetches the page the scheme would program, so many tests compare the two. A detection
// has to come first: until PowerUp has run, the pages are all 0xFF. At the default sizes the table
// has 4096 - 40 = 4056 entries of two bytes, and with L bad blocks on a socket its last L entries
// stay 0xFFFF. Other tests check that the program range keeps block 0 and that the memory is
// returned.
constexpr uint32_t kSkipBbtId = 0xF7;

// Entries first..last of a table name the physical blocks phys, phys + 1, ...
struct Span {
  // Both ends are inclusive: {1, 4053, 3} puts 3 in entry 1 and 4055 in entry 4053.
  uint32_t first, last, phys;
};

// The expected block-0 page: 0xFF, with the runs' entries of the page, most
// significant byte first, in the main area.
std::vector<uint8_t> TablePage(const std::vector<Span>& runs, uint32_t page, uint32_t mainBytes = 2048,
                               uint32_t pageBytes = kPageBytes) {
  std::vector<uint8_t> out(pageBytes, 0xFF);
  const uint32_t perPage = mainBytes / 2;
  for (const Span& r : runs)
    for (uint32_t e = r.first; e <= r.last; ++e) {
      // An entry takes two bytes, so a 2048-byte main area holds 1024 of them. Entry 4055 falls on
      // page 3 at offset 2 * (4055 - 3072) = 1966. Bytes past the main area, and pages the runs do
      // not reach, keep their 0xFF.
      if (e / perPage != page) continue;
      const uint32_t v = r.phys + (e - r.first);
      out[2 * (e % perPage)] = static_cast<uint8_t>(v >> 8);
      out[2 * (e % perPage) + 1] = static_cast<uint8_t>(v);
    }
  return out;
}

class SkipBbt : public SchemeJob {
 protected:
  BadBlockMgr* Make(uint32_t devBlocks = kDevBlocks, uint32_t badMax = kBadMax) {
    return Build(kSkipBbtId, SchemeParams(&Host(), devBlocks, badMax, devBlocks));
  }
  std::vector<uint8_t> Block0Page(BadBlockMgr& s, int socket, uint32_t page, ImageWindow& w) {
    PageAnswer a = PageGet(s, 0, page, w.Info());
    EXPECT_TRUE(a.ran);
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    // An empty vector makes the caller's comparison fail, where copying through a null pointer
    // would crash.
    if (!a.ran || !a.data[socket]) return {};
    return std::vector<uint8_t>(a.data[socket], a.data[socket] + kPageBytes);
  }
};

TEST_F(SkipBbt, RegistersUnderItsNameAndCountsAsTheSkipScheme) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  EXPECT_NE(dynamic_cast<BBMgr_Skip_BBT*>(s), nullptr);
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = Skip BBT"));
  EXPECT_EQ(s->NumBlocksProgGet(), 4056u);
  EXPECT_EQ(s->NumBlocksReadGet(), 4056u);
  BadBlockMgr* small = Build(kSkipBbtId, SchemeParams(&Host(), kDevBlocks, kBadMax, 1000));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->NumBlocksProgGet(), 1000u);
}

// Each socket's table page of block 0 against the bad blocks it has: at
// the start of the device, in the middle, at its end, and none.
TEST_F(SkipBbt, Block0CarriesEachSocketsTranslationTableByteForByte) {
  struct Row {
    const char* what;
    // With 1 and 2 bad, entries 1 to 4053 name blocks 3 to 4055 and the last two entries stay
    // erased. Bad blocks 4094 and 4095 shift nothing, yet they too shorten the table by two, to
    // entry 4053.
    std::vector<uint32_t> bad;  // on socket index 1; the others have none
    uint32_t page;
    std::vector<Span> runs;
  } rows[] = {
      {"no bad blocks, first page", {}, 0, {{0, 4055, 0}}},
      {"no bad blocks, last page with entries", {}, 3, {{0, 4055, 0}}},
      {"no bad blocks, past the table", {}, 4, {{0, 4055, 0}}},
      {"no bad blocks, last page of the block", {}, 63, {{0, 4055, 0}}},
      {"bad at the start", {1, 2}, 0, {{0, 0, 0}, {1, 4053, 3}}},
      {"bad in the middle, page 0", {500}, 0, {{0, 499, 0}, {500, 4054, 501}}},
      {"bad in the middle, last page", {500}, 3, {{0, 499, 0}, {500, 4054, 501}}},
      {"bad across a page boundary", {1023, 1024, 1025}, 1, {{0, 1022, 0}, {1023, 4052, 1026}}},
      {"bad at the end", {4094, 4095}, 3, {{0, 4053, 0}}},
      {"forty bad, spread", Blocks(100, 40), 3, {{0, 99, 0}, {100, 4015, 140}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Host().RecordsClear();
    BadBlockMgr* s = Make();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(PowerUp(*s, {{}, r.bad, {}, {}}), 0);
    ImageWindow w(0, 1);
    EXPECT_EQ(Block0Page(*s, 1, r.page, w), TablePage(r.runs, r.page));
    // The other sockets keep the plain table.
    for (int k : {0, 2, 3}) EXPECT_EQ(Block0Page(*s, k, r.page, w), TablePage({{0, 4055, 0}}, r.page)) << k;
  }
}

TEST_F(SkipBbt, TheTableAgreesWithTheTranslationOnEverySocket) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  const std::vector<std::vector<uint32_t>> bad = {{1, 2, 3}, {500, 501, 2000}, {4050, 4090}, {}};
  ASSERT_EQ(PowerUp(*s, bad), 0);
  ImageWindow w(0, 1);
  std::vector<std::vector<uint8_t>> pages[4];
  for (uint32_t p = 0; p < 4; ++p) {
    PageAnswer a = PageGet(*s, 0, p, w.Info());
    ASSERT_TRUE(a.ran);
    for (int k = 0; k < 4; ++k) pages[k].emplace_back(a.data[k], a.data[k] + kPageBytes);
  }
  // The picks lie next to bad blocks, at the page change 3071/3072 and at the table's end. Three
  // bad blocks leave 4053 entries, so on sockets 0 and 1 entry 4052 is the last in use and 4053
  // the first erased; on socket 2, with two bad blocks, 4053 is still in use.
  for (uint32_t e : {0u, 1u, 2u, 499u, 500u, 1999u, 2000u, 3071u, 3072u, 4049u, 4050u, 4052u, 4053u, 4055u}) {
    const std::vector<uint32_t> phys = Translate(*s, e);
    for (int k = 0; k < 4; ++k) {
      const uint8_t* b = &pages[k][e / 1024][2 * (e % 1024)];
      const uint32_t entry = static_cast<uint32_t>(b[0]) << 8 | b[1];
      // The translation gives a number even for the last L entries, so those cannot be compared
      // with it and have to be erased instead.
      if (e < 4056 - bad[k].size())
        EXPECT_EQ(entry, phys[k]) << "socket " << k << " entry " << e;
      else
        EXPECT_EQ(entry, 0xFFFFu) << "socket " << k << " entry " << e << " lies among the last L";
    }
  }
}

TEST_F(SkipBbt, TheTableEndsOnPage3AtByte1968AndTheImagesBlock0IsNeverUsed) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  ImageWindow w(0, 2, 0x00);
  const std::vector<uint8_t> p0 = Block0Page(*s, 0, 0, w);
  ASSERT_EQ(p0.size(), kPageBytes);
  EXPECT_EQ(std::vector<uint8_t>(p0.begin(), p0.begin() + 6), (std::vector<uint8_t>{0, 0, 0, 1, 0, 2}));
  const std::vector<uint8_t> p3 = Block0Page(*s, 0, 3, w);
  EXPECT_EQ(p3[1966], 0x0F);
  EXPECT_EQ(p3[1967], 0xD7);  // entry 4055
  // 4056 entries less 3 * 1024 leave 984 on page 3, which end at byte 1968; the loop covers the
  // rest of the page.
  for (size_t i = 1968; i < kPageBytes; ++i) ASSERT_EQ(p3[i], 0xFF) << i;
  // Reads and other blocks keep the image.
  EXPECT_EQ(PageRead(*s, 0, 0, w.Info()), w.Page(0, 0));
  PageAnswer a = PageGet(*s, 1, 5, w.Info());
  ASSERT_TRUE(a.ran);
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  for (uint8_t* p : a.data) EXPECT_EQ(p, w.Page(1, 5));
}

TEST_F(SkipBbt, ATableThatFillsWholePagesLeavesTheNextPageErased) {
  // 1064 blocks, 40 allowed: 1024 entries, one whole page.
  BadBlockMgr* s = Make(1064, 40);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, {{7, 8}, {}, {}, {}}), 0);
  ImageWindow w(0, 1);
  // Two bad blocks leave 1022 entries, 0 to 1021, so the last four bytes of the main area stay
  // 0xFF.
  EXPECT_EQ(Block0Page(*s, 0, 0, w), TablePage({{0, 6, 0}, {7, 1021, 9}}, 0));
  EXPECT_EQ(Block0Page(*s, 0, 1, w), TablePage({}, 1));
  EXPECT_EQ(Block0Page(*s, 1, 0, w), TablePage({{0, 1023, 0}}, 0));
}

TEST_F(SkipBbt, TheTablesAreRebuiltAtEveryDetectionAlsoForARefusedSet) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  ImageWindow w(0, 1);
  // Before any detection the fresh table is all 0xFF.
  EXPECT_EQ(Block0Page(*s, 2, 0, w), TablePage({}, 0));
  ASSERT_EQ(PowerUp(*s, {{}, {}, {10}, {}}), 0);
  EXPECT_EQ(Block0Page(*s, 2, 0, w), TablePage({{0, 9, 0}, {10, 4054, 11}}, 0));
  // Forty-one bad blocks: the socket is refused (the host stops), its list
  // cut to forty; the table follows the cut list.
  Host().FailureAnswerSet(0);
  // Answer 0 stays set for the next detection too, so both refusals give result 1. Of blocks 10 to
  // 50 the list keeps 10 to 49, so entry 10 names 50 and entry 4015 names 4055.
  ASSERT_EQ(PowerUp(*s, {{}, {}, Blocks(10, 41), {}}), 1);
  EXPECT_TRUE(EventLogHas("To many bad blocks on Skt2, need:42 blocks"));
  EXPECT_EQ(Block0Page(*s, 2, 0, w), TablePage({{0, 9, 0}, {10, 4015, 50}}, 0));
  // A set with block 0 bad on socket index 3.
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {0}}), 1);
  EXPECT_TRUE(EventLogHas("Block 0 is bad on Skt1"));
  EXPECT_EQ(Block0Page(*s, 3, 0, w), TablePage({{0, 4054, 1}}, 0));
  EXPECT_EQ(Block0Page(*s, 2, 0, w), TablePage({{0, 4055, 0}}, 0));
}

TEST_F(SkipBbt, TheSpecialPartitionEndTakesTheTailOutOfTheProgramRangeButKeepsBlock0) {
  // Blocks from the end value up are deselected one at a time, then block 0 is selected, then the
  // range is committed. With an end of 0, block 0 is itself deselected first, so its selection has
  // to come after the loop. Just the low 16 bits count: 0x10006 acts as 6.
  struct Row {
    const char* what;
    bool set;
    uint32_t end;
    std::vector<std::string> calls;
  } rows[] = {
      {"absent", false, 0, {"RangeUnitSelect(1,0,1)", "RangeUnitCommit()"}},
      {"at 6", true, 6, {"RangeUnitSelect(1,6,0)", "RangeUnitSelect(1,7,0)", "RangeUnitSelect(1,0,1)",
                         "RangeUnitCommit()"}},
      {"at 0", true, 0, {"RangeUnitSelect(1,0,0)", "RangeUnitSelect(1,1,0)", "RangeUnitSelect(1,2,0)",
                         "RangeUnitSelect(1,3,0)", "RangeUnitSelect(1,4,0)", "RangeUnitSelect(1,5,0)",
                         "RangeUnitSelect(1,6,0)", "RangeUnitSelect(1,7,0)", "RangeUnitSelect(1,0,1)",
                         "RangeUnitCommit()"}},
      {"past the device", true, 100, {"RangeUnitSelect(1,0,1)", "RangeUnitCommit()"}},
      {"low 16 bits only", true, 0x10006, {"RangeUnitSelect(1,6,0)", "RangeUnitSelect(1,7,0)",
                                           "RangeUnitSelect(1,0,1)", "RangeUnitCommit()"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.set)
      Host().ParamSet("Special partition end block", r.end);
    else
      Host().ParamRemove("Special partition end block");
    Host().RecordsClear();
    ASSERT_NE(Make(8, 2), nullptr);
    EXPECT_EQ(Host().Calls(), r.calls);
  }
}

TEST_F(SkipBbt, ARangeWithoutBlock0StillProgramsIt) {
  // The job starts with blocks 10 to 4095 selected. With an end of 2000 the scheme adds block 0
  // and drops 2000 and up, but block 1 stays out: below the end, the job's own choice is kept.
  Host().Ranges().SelectRange(RANGE_PROGRAM, 10, kDevBlocks - 10, true);
  Host().Ranges().SelectRange(RANGE_PROGRAM, 0, 10, false);
  Host().Ranges().Commit();
  Host().ParamSet("Special partition end block", 2000);
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(Host().Ranges().Committed(RANGE_PROGRAM, 0));
  EXPECT_FALSE(Host().Ranges().Committed(RANGE_PROGRAM, 1));
  EXPECT_TRUE(Host().Ranges().Committed(RANGE_PROGRAM, 1999));
  EXPECT_FALSE(Host().Ranges().Committed(RANGE_PROGRAM, 2000));
  EXPECT_FALSE(Host().Ranges().Committed(RANGE_PROGRAM, 4095));
  // The table still lists all entries.
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  ImageWindow w(0, 1);
  EXPECT_EQ(Block0Page(*s, 0, 3, w), TablePage({{0, 4055, 0}}, 3));
}

TEST_F(SkipBbt, MemoryIsTakenOnceKeptAcrossInitialisationsAndReturned) {
  const size_t before = Host().MemLiveCount();
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  // One scheme object holds eight host allocations, and a second initialisation must not add to
  // them.
  EXPECT_EQ(Host().MemLiveCount(), before + 8);
  ASSERT_EQ(PowerUp(*s, {{}, {5}, {}, {}}), 0);
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); }));
  EXPECT_EQ(Host().MemLiveCount(), before + 8);
  // The tables survive a later initialisation until the next detection.
  ImageWindow w(0, 1);
  // Tables set up afresh would read all 0xFF here; entry 5 naming block 6 shows that the old
  // content is still in place.
  EXPECT_EQ(Block0Page(*s, 1, 0, w), TablePage({{0, 4, 0}, {5, 4054, 6}}, 0));

  EXPECT_EQ(Released(s), "BBMgr_Skip: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), before);
  EXPECT_EQ(Host().MemBadFreeCount(), 0u);
}

TEST_F(SkipBbt, AHostWithoutMemoryEndsTheInitialisation) {
  // 0 fails the first request; 5 fails partway through the eight, when some memory is already
  // held.
  for (uint32_t after : {0u, 5u}) {
    SCOPED_TRACE(after);
    Host().MemFailSet(after);
    BadBlockMgr* s = Constructed(kSkipBbtId);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
    EXPECT_EQ(LastText(), "No enough memory for the block translation tables");
    // What was taken is returned at the end; a power-up and block 0 do not crash.
    Host().MemFailSet(UINT32_MAX);
    // Detection and the block-0 page run here without a full set of tables. The page call has to
    // finish, while the data it answers with is left unchecked.
    EXPECT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
    ImageWindow w(0, 1);
    PageAnswer a = PageGet(*s, 0, 0, w.Info());
    EXPECT_TRUE(a.ran);
  }
}

TEST_F(SkipBbt, PageRangeErrorsComeFromTheFramework) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  ImageWindow w(1, 1);  // block 0 lies before the window
  // Block 0's content comes from the scheme, yet the host's window still applies to it, so a
  // window of block 1 alone raises 40.
  EXPECT_FALSE(PageGet(*s, 0, 0, w.Info()).ran);
  EXPECT_EQ(Host().LastError()->Code(), 40u);
  ImageWindow w0(0, 1);
  // Pages of a block run from 0 to 63, so 64 is the first one refused.
  EXPECT_FALSE(PageGet(*s, 0, 64, w0.Info()).ran);
  EXPECT_EQ(Host().LastError()->Code(), 40u);
}

}  // namespace
