// "BBM_ReadBack": the operator note and settings report, the read window
// from its parameters, left-out bad blocks in translation and page data,
// and the bad-block mark table the job may name.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bbm/skip/BBMgr_ReadBack.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

// The tests write job parameters into the host, build the scheme and then compare the event log,
// the console text and the answers for blocks and pages. Make sets the parameters before it
// builds, since the window, the report and the mark table are settled while the scheme
// initialises. Log gives the report for comparison by position, and Reads tells whether an image
// block is served or left out. Two numberings are in use: the calls take image blocks, while the
// report's window and the bad-block lists name device blocks; they differ once blocks are moved.
constexpr uint32_t kReadBackId = 0x8C;

const std::string kBangs(58, '!');

// Seven log entries, each compared whole, so wording, spelling and line breaks have to match the
// scheme exactly. The count fixes the positions used further down: entry 7 is the first one after
// the note.
std::vector<std::string> Note() {
  return {"BBMgr_ReadBack::Initialize()\n",
          "\n" + kBangs + "\n",
          "This BBM can only be used for 'Load Master' or 'Read Job'\n",
          "If you machine get dead while read or verify, Please ask Tevrolan Algo Engineer\n",
          "wether the algo had handled the NULL return of data_p of PageDataGet() and PageDataGetRead() properly\n",
          "\nAnd, it's prefered to close the 'partial download' feature\n",
          kBangs + "\n\n"};
}

std::string Only(uint32_t first, uint32_t last) {
  return "Only blocks #" + std::to_string(first) + "th ~ #" + std::to_string(last) +
         "th of the chip will be read and other location of the image file is meaningless\n";
}
std::string Same(uint32_t first, uint32_t last) {
  return "#" + std::to_string(first) + "th ~ #" + std::to_string(last) +
         "th blocks of the chip will located at the same location of the image file.\n";
}
std::string Moved(uint32_t first, uint32_t last, uint32_t imageLast) {
  return "#" + std::to_string(first) + "th ~ #" + std::to_string(last) + "th blocks of the chip will located from 0th ~ #" +
         std::to_string(imageLast) + "th blocks of the image file.\n";
}
const char kReportHead1[] = "\nAccording the default settings and/or the special feature settings, \n";
const char kReportHead2[] = "This BBM will work as below information: \n";
const char kReportTail[] =
    "\nPlease Note that this BBM may automatically adjust some parameters if you settings had been over range!\n";
const std::vector<std::string> kReadBadLines = {
    "As enabled to read the bad block, Please pay attention to the below settings:\n",
    "___1st, If it's a OneNand device, please disable the 'Spare Area' and 'Hardware ECC';\n",
    "___2nd, Verify may have errors because of the error-bits;\n\n"};

class ReadBack : public SchemeJob {
 protected:
  // An empty optional means the parameter is absent from the job, which is a different case from a
  // stored 0. The tests fill the members by position, so a new order would change the meaning of
  // the braced lists below.
  struct Params {
    std::optional<uint32_t> readBad, move, from, total, style, location;
  };
  void ParamsSet(const Params& p) {
    const std::pair<const char*, std::optional<uint32_t>> all[] = {
        {"BBM RB: Read Bad Blocks", p.readBad},      {"BBM RB: Move Read Blocks", p.move},
        {"BBM RB: Read Chip Blocks From", p.from},   {"BBM RB: Total Read Blocks", p.total},
        {"BBM RB: BB Mark Style", p.style},          {"BBM RB: BB Mark Location", p.location}};
    // Absent values have to be removed, not just passed over: several tests build more than once
    // on the same host, and a value left by one row would otherwise steer the next.
    for (const auto& [name, value] : all)
      if (value)
        Host().ParamSet(name, *value);
      else
        Host().ParamRemove(name);
  }
  BadBlockMgr* Make(const Params& p, uint32_t imgBlocks = kDevBlocks) {
    ParamsSet(p);
    Host().RecordsClear();
    return Build(kReadBackId, SchemeParams(&Host(), kDevBlocks, kBadMax, imgBlocks));
  }
  // The event log after the scheme's name line.
  std::vector<std::string> Log() {
    std::vector<std::string> log = Host().EventLog();
    if (!log.empty() && log[0].rfind("Bad blocking scheme = ", 0) == 0) log.erase(log.begin());
    return log;
  }
  // Whether image block `block` gives data to the read.
  bool Reads(BadBlockMgr& s, uint32_t block, ImageWindow& w, uint32_t page = 1) {
    bool ran = false;
    // Three outcomes are told apart: the call is refused (ran is false), it runs and gives null
    // for a block left out, or it gives a page. The default page is 1 because a null answer for
    // page 0 also writes a console line.
    uint8_t* p = PageRead(s, block, page, w.Info(), &ran);
    EXPECT_TRUE(ran) << block;
    // The pointer itself is compared, not the bytes: a served page has to be the host window's own
    // memory for the same image block, even when the device block has another number.
    if (p) {
      EXPECT_EQ(p, w.Page(block, page)) << block;
    }
    return p != nullptr;
  }
  // The same through a window of that block alone.
  bool Reads(BadBlockMgr& s, uint32_t block) {
    ImageWindow w(block, 1);
    return Reads(s, block, w);
  }
};

TEST_F(ReadBack, WithoutParametersEveryBlockIsReadAtItsOwnNumberAndTheReportSaysSo) {
  BadBlockMgr* s = Make({});
  ASSERT_NE(s, nullptr);
  EXPECT_NE(dynamic_cast<BBMgr_ReadBack*>(s), nullptr);
  std::vector<std::string> expect = Note();
  for (const std::string& l :
       {std::string(kReportHead1), std::string(kReportHead2), Only(0, 4095), Same(0, 4095), std::string(kReportTail)})
    expect.push_back(l);
  EXPECT_EQ(Log(), expect);
  EXPECT_NE(ose::DebugText().find("BadBlockMgr: _BB_DEBUG defined"), std::string::npos)
      << "the framework initialisation ran";
  EXPECT_EQ(s->NumBlocksProgGet(), 4096u);
  EXPECT_EQ(s->NumBlocksReadGet(), 4096u);
  EXPECT_EQ(s->HasSpecialBBmark(), 0);
  EXPECT_EQ(s->GetSpecialBBmark(), nullptr);
  EXPECT_TRUE(Reads(*s, 4095));
  EXPECT_EQ(Translate(*s, 4095), (std::vector<uint32_t>{4095, 4095, 4095, 4095}));
}

TEST_F(ReadBack, EverySetOfBadBlocksIsAccepted) {
  BadBlockMgr* s = Make({});
  ASSERT_NE(s, nullptr);
  std::vector<uint32_t> many;
  for (uint32_t b = 0; b < 100; ++b) many.push_back(b * 7);
  // With answer 0 the host asks for a stop on a reported failure, so a refusal would show both in
  // the result of PowerUp and in the failure list.
  Host().FailureAnswerSet(0);
  Host().RecordsClear();
  EXPECT_EQ(PowerUp(*s, {many, {0}, {}, {}}), 0);
  EXPECT_TRUE(Host().FailuresGet().empty());
  EXPECT_TRUE(EventLogHas("Skt4 bad blocks= <100> found(only 41 listed) 0, 7, 14, 21, 28, 35, 42, 49, 56, 63,"))
      << "the framework's summary";
}

// The window as the parameters make it: the report's ranges, the block
// count, and which image blocks give data.
TEST_F(ReadBack, TheReadWindowFollowsItsParameters) {
  // Values out of range are replaced. Unmoved, a start of 1000 in a 1000-block image falls back to
  // 0. Moved from 100 with a total of 0 or none, the window takes the rest of the device, 4096 -
  // 100 = 3996 blocks. A total of 2000 against a 1000-block image is cut to 1000, giving device
  // blocks 100 to 1099. A start of 5000 falls back to 0 but keeps its total of 300.
  struct Row {
    const char* what;
    Params p;
    uint32_t img;
    uint32_t first, last;  // device blocks of the report
    bool moved;
    // Moved, the count is the window's length. Unmoved, it is the image size, 4096 or 1000 here,
    // because blocks keep their numbers and those outside the window just give no data.
    uint32_t count;                  // NumBlocksProgGet
    std::vector<uint32_t> reads, empty;  // image blocks
  } rows[] = {
      {"from 100 alone", {{}, {}, 100, {}, {}, {}}, 4096, 100, 4195, false, 4096, {100, 4095}, {0, 99}},
      {"from 100, 200 blocks", {{}, {}, 100, 200, {}, {}}, 4096, 100, 299, false, 4096, {100, 299}, {99, 300}},
      {"from 100, too many blocks", {{}, {}, 100, 4000, {}, {}}, 4096, 100, 4095, false, 4096, {4095}, {99}},
      {"total 0", {{}, {}, {}, 0, {}, {}}, 4096, 0, 4095, false, 4096, {0, 4095}, {}},
      {"from past the device", {{}, {}, 4096, {}, {}, {}}, 4096, 0, 4095, false, 4096, {0}, {}},
      {"small image, from past it", {{}, {}, 1000, {}, {}, {}}, 1000, 0, 999, false, 1000, {0, 999}, {}},
      {"moved, from 100, 200 blocks", {{}, 1, 100, 200, {}, {}}, 4096, 100, 299, true, 200, {0, 199}, {}},
      {"moved, from 100, total 0", {{}, 1, 100, 0, {}, {}}, 4096, 100, 4095, true, 3996, {0, 3995}, {}},
      {"moved, from 100, total absent", {{}, 1, 100, {}, {}, {}}, 4096, 100, 4095, true, 3996, {3995}, {}},
      {"moved, total past the image", {{}, 1, 100, 2000, {}, {}}, 1000, 100, 1099, true, 1000, {999}, {}},
      {"moved, from past the device", {{}, 1, 5000, 300, {}, {}}, 4096, 0, 299, true, 300, {299}, {}},
      {"moved, from the last block", {{}, 1, 4095, {}, {}, {}}, 4096, 4095, 4095, true, 1, {0}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    BadBlockMgr* s = Make(r.p, r.img);
    ASSERT_NE(s, nullptr);
    const std::vector<std::string> log = Log();
    // Seven note entries, two head lines, the range, the placement and the closing line. It has to
    // be an assertion, since entries 9 and 10 are read next.
    ASSERT_EQ(log.size(), 12u);
    EXPECT_EQ(log[9], Only(r.first, r.last));
    EXPECT_EQ(log[10], r.moved ? Moved(r.first, r.last, r.last - r.first) : Same(r.first, r.last));
    EXPECT_EQ(s->NumBlocksProgGet(), r.count);
    EXPECT_EQ(s->NumBlocksReadGet(), r.count);
    for (uint32_t b : r.reads) EXPECT_TRUE(Reads(*s, b)) << "block " << b;
    for (uint32_t b : r.empty) EXPECT_FALSE(Reads(*s, b)) << "block " << b;
    // Translation adds the window's start when blocks are moved: with a start of 100, image block
    // 199 is device block 299.
    const uint32_t shift = r.moved ? r.first : 0;
    for (uint32_t b : r.reads) EXPECT_EQ(Translate(*s, b)[0], b + shift) << "block " << b;
  }
}

TEST_F(ReadBack, BlocksOutsideTheWindowTellWhichSideOnTheirFirstPage) {
  BadBlockMgr* s = Make({{}, {}, 100, 200, {}, {}});
  ASSERT_NE(s, nullptr);
  // The window holds blocks 0 to 300, so the blocks tried lie inside it; a block outside it would
  // raise an error instead of giving null.
  ImageWindow w(0, 301);
  ose::DebugClear();
  EXPECT_FALSE(Reads(*s, 99, w, 0));
  EXPECT_FALSE(Reads(*s, 300, w, 1));
  EXPECT_EQ(ose::DebugText(), "PageDataGetRead Block #99 over range A\n");

  BadBlockMgr* moved = Make({{}, 1, 100, 200, {}, {}});
  ASSERT_NE(moved, nullptr);
  ose::DebugClear();
  EXPECT_FALSE(Reads(*moved, 200, w, 0));
  EXPECT_EQ(ose::DebugText(), "PageDataGetRead Block #200 over range B\n");
}

// Bad blocks at the window's start, in its middle and at its end, each on
// its own socket: translation per socket and the read page.
TEST_F(ReadBack, LeftOutBadBlocksTranslateToBlock0AndGiveNoData) {
  BadBlockMgr* s = Make({{}, 1, 100, 200, {}, {}});
  ASSERT_NE(s, nullptr);
  // The lists hold device blocks, one list per socket index. With a start of 100 they are image
  // blocks 0, 50 and 199.
  ASSERT_EQ(PowerUp(*s, {{100}, {150}, {299}, {}}), 0);
  struct Row {
    uint32_t image;
    // Just the socket with the bad block gets 0 here; the others keep the real number. The page
    // data differs: one bad socket is enough to make it null for all four.
    std::vector<uint32_t> phys;
    bool reads;
    const char* debug;  // of the translation, then of page 0
  } rows[] = {
      {0, {0, 100, 100, 100}, false,
       "BlockNumTranslate Bad block at dut #0, block #0\nPageDataGetRead Bad block at dut #0, block #0\n"},
      {1, {101, 101, 101, 101}, true, ""},
      {50, {150, 0, 150, 150}, false,
       "BlockNumTranslate Bad block at dut #1, block #50\nPageDataGetRead Bad block at dut #1, block #50\n"},
      {199, {299, 299, 0, 299}, false,
       "BlockNumTranslate Bad block at dut #2, block #199\nPageDataGetRead Bad block at dut #2, block #199\n"},
  };
  ImageWindow w(0, 200);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.image);
    ose::DebugClear();
    EXPECT_EQ(Translate(*s, r.image), r.phys);
    EXPECT_EQ(Reads(*s, r.image, w, 0), r.reads);
    EXPECT_EQ(Reads(*s, r.image, w, 5), r.reads);
    EXPECT_EQ(ose::DebugText(), r.debug) << "page 0 only";
    // Program and verify see the read placement on every socket.
    PageAnswer a = PageGet(*s, r.image, 5, w.Info());
    ASSERT_TRUE(a.ran);
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
    for (uint8_t* p : a.data) EXPECT_EQ(p, r.reads ? w.Page(r.image, 5) : nullptr);
  }
  // A block bad on two sockets names the first only.
  ASSERT_EQ(PowerUp(*s, {{}, {120}, {120}, {}}), 0);
  ose::DebugClear();
  EXPECT_FALSE(Reads(*s, 20, w, 0));
  EXPECT_EQ(ose::DebugText(), "PageDataGetRead Bad block at dut #1, block #20\n");
}

TEST_F(ReadBack, ReadingBadBlocksKeepsThemInPlaceAndWarnsInTheReport) {
  BadBlockMgr* s = Make({1, {}, {}, {}, {}, {}});
  ASSERT_NE(s, nullptr);
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 15u);
  EXPECT_EQ(std::vector<std::string>(log.begin() + 9, log.begin() + 12), kReadBadLines);
  EXPECT_EQ(log[12], Only(0, 4095));
  ASSERT_EQ(PowerUp(*s, {{7}, {7}, {}, {}}), 0);
  ImageWindow w(0, 8);
  ose::DebugClear();
  // Without the setting, block 7 would translate to 0 on the two bad sockets and give null. With
  // it the number stays, the page is served and the console is silent.
  EXPECT_EQ(Translate(*s, 7), (std::vector<uint32_t>{7, 7, 7, 7}));
  EXPECT_TRUE(Reads(*s, 7, w, 0));
  EXPECT_EQ(ose::DebugText(), "");
}

TEST_F(ReadBack, AMarkStyleBuildsTheDetectionTableAtItsLocation) {
  struct Row {
    uint32_t style, location;
    const char* line;
  } rows[] = {
      {3, 0, "BB mark located at #0th of spare area, style is 0x3\n"},
      {4, 5, "BB mark located at #5th of spare area, style is 0x4\n"},
      {0x10001, 63, "BB mark located at #63th of spare area, style is 0x10001\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    BadBlockMgr* s = Make({{}, {}, {}, {}, r.style, r.location});
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(EventLogHas(r.line));
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 13u);
    EXPECT_EQ(log[7], r.line) << "after the note, before the report";
    EXPECT_EQ(s->HasSpecialBBmark(), 1);
    const uint16_t* t = s->GetSpecialBBmark();
    ASSERT_NE(t, nullptr);
    // The table has 65 entries: 0 before the location, the style at the location and 15 in the
    // rest. For style 4 at 5, entries 0 to 4 are 0, entry 5 is 4 and entries 6 to 64 are 15.
    std::vector<uint16_t> expect(65, 15);
    for (uint32_t i = 0; i < r.location; ++i) expect[i] = 0;
    // Entries are 16 bits wide, so style 0x10001 is stored as 1 although the log line prints it in
    // full.
    expect[r.location] = static_cast<uint16_t>(r.style);
    EXPECT_EQ(std::vector<uint16_t>(t, t + 65), expect);
  }
  // Style 0 keeps the algorithm's own mark.
  BadBlockMgr* s = Make({{}, {}, {}, {}, 0, 3});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->HasSpecialBBmark(), 0);
  EXPECT_EQ(s->GetSpecialBBmark(), nullptr);
}

TEST_F(ReadBack, AMarkStyleWithoutAValidLocationIsRefusedAfterTheNote) {
  struct Row {
    std::optional<uint32_t> location;
    const char* text;
  } rows[] = {{{}, "'BBM RB: BB Mark Location' missed"},
              {64, "'BBM RB: BB Mark Location' has bad value"},
              {0xFFFFFFFF, "'BBM RB: BB Mark Location' has bad value"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    // Construction and Initialize run separately here in place of Make, so that the error code can
    // be caught and the log cleared between the two.
    ParamsSet({{}, {}, {}, {}, 3, r.location});
    BadBlockMgr* s = Constructed(kReadBackId);
    ASSERT_NE(s, nullptr);
    Host().RecordsClear();
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
    EXPECT_EQ(LastText(), r.text);
    EXPECT_EQ(Log(), Note());
  }
}

TEST_F(ReadBack, TheTableIsHostMemoryReturnedOnceAndNotLostToALaterInitialisation) {
  const size_t before = Host().MemLiveCount();
  BadBlockMgr* s = Make({{}, {}, {}, {}, 3, 0});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Host().MemLiveCount(), before + 1);
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); }));
  // A repeated initialisation must not add a table: taking a second one without returning the
  // first would make this before + 2.
  EXPECT_EQ(Host().MemLiveCount(), before + 1);
  EXPECT_EQ(Released(s), "BBMgr_ReadBack: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), before);
  EXPECT_EQ(Host().MemBadFreeCount(), 0u);

  Host().MemFailSet(0);
  ParamsSet({{}, {}, {}, {}, 3, 0});
  BadBlockMgr* t = Constructed(kReadBackId);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(RunCode([&] { t->Initialize(); }), 553u);
  EXPECT_EQ(LastText(), "No enough memory for the special bad block mark table");
}

TEST_F(ReadBack, APageOutsideTheHostsWindowRaises40) {
  BadBlockMgr* s = Make({});
  ASSERT_NE(s, nullptr);
  ImageWindow w(10, 2);
  // Starts as true, so that the false expected below has to come from the call.
  bool ran = true;
  PageRead(*s, 12, 0, w.Info(), &ran);
  EXPECT_FALSE(ran);
  EXPECT_EQ(Host().LastError()->Code(), 40u);
  PageRead(*s, 9, 63, w.Info(), &ran);
  EXPECT_FALSE(ran) << "a page before the window";
  EXPECT_FALSE(PageGet(*s, 12, 0, w.Info()).ran);
  EXPECT_TRUE(Reads(*s, 11, w, 63));
}

}  // namespace
