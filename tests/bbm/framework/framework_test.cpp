// The framework's own operations: geometry, initialisation and its job
// parameters, the bad-block bookkeeping and its refusals, the summary, the
// default page data, the skip walk, and the helpers offered to schemes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bbm/framework/BBSchemeRegistry.h"
#include "tests/bbm/shared/BbmFixture.h"

namespace {

// The base class with identity translation and settable block counts; the
// probe exposes what the tests look at.
class ProbeScheme : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  // Leaves the caller's array untouched, so whatever block numbers it holds on entry remain the
  // translation.
  int BlockNumTranslate(uint32_t, uint32_t*) override { return 0; }
  uint32_t NumBlocksProgGet() override { return m_prog; }
  uint32_t NumBlocksReadGet() override { return m_read; }

  // Public and writable so that a test can move the two block counts apart and see which of them
  // bounds a page request.
  uint32_t m_prog = kDevBlocks;
  uint32_t m_read = kDevBlocks;

  // The accessors from here on only pass out protected members of the base class, which the tests
  // could not read otherwise.
  uint32_t PageSzBytes() const { return m_page_sz_bytes; }
  uint32_t PageSizeBytes() const { return m_page_size_bytes; }
  uint32_t MainBytes() const { return m_mainarea_sz_bytes; }
  uint32_t SpareBytes() const { return m_spare_sz_bytes; }
  uint32_t WordSize() const { return m_dev_word_size; }
  uint32_t PageSz() const { return m_page_sz; }
  uint32_t Listed(int s) const { return m_num_bad_listed[s]; }
  uint32_t Found(int s) const { return m_num_bad_found[s]; }
  uint32_t PostCount() const { return m_post_count; }
  uint32_t GoodStart() const { return m_needed_good_blk_start; }
  uint32_t GoodSize() const { return m_needed_good_blk_size; }
  bool Initialized() const { return m_initialized; }
};

// Overrides only the per-page budget.
class PageBudgetScheme : public ProbeScheme {
 public:
  using ProbeScheme::ProbeScheme;
  // The result depends on the block, so a per-sector budget of 105 for block 5 can only have come
  // through this override.
  uint32_t ErrorBitsAllowedPerPage(int block) override { return 100 + static_cast<uint32_t>(block); }
};

// Page data of its own, to show that the read placement ignores it.
class OwnPageScheme : public ProbeScheme {
 public:
  using ProbeScheme::ProbeScheme;
  // Hands out null pointers, so a read placement that went through this override would be noticed
  // at once.
  void PageDataGet(uint32_t, uint32_t, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo&) override {
    mode = DATA_MODE_SCHEME;
    for (int s = 0; s < 4; ++s) data[s] = nullptr;
  }
};

// A constructor that raises, as a scheme's failed job-parameter read does.
class RaisingScheme : public ProbeScheme {
 public:
  // The base part is built first and the parameter read in the body then fails, because no test
  // here sets that key. The file name given is a fixed literal so that the test can look for it in
  // the error.
  RaisingScheme(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f, FlashProgAPI* api, uint8_t g,
                uint32_t h, uint32_t i, uint32_t j, uint32_t k, uint32_t l, uint32_t m)
      : ProbeScheme(a, b, c, d, e, f, api, g, h, i, j, k, l, m) {
    SFValueGetPrivate("Never set", &m_prog, __LINE__, "RaisingScheme.cpp");
  }
};

// Builds schemes for the tests. Make hands each object to the fixture and, unless told otherwise,
// initialises it, so a test that wants to see Initialize itself passes false and runs it through
// the host.
class Framework : public BbmFixture {
 protected:
  template <class T = ProbeScheme>
  T* Make(BadBlockMgr::BB_SCHEME_PARAMS p, bool init = true) {
    // The build takes a pointer to the parameters. Copying them into the fixture gives that
    // pointer a target that lasts beyond this call, which the argument p would not.
    m_params = p;
    T* s = static_cast<T*>(BBSchemeBuild<T>(&m_params));
    // Comes before Initialize so that the fixture already holds the object if initialisation
    // raises.
    Keep(s);
    if (init) {
      // An unexpected raise is reported here with its text, not left to show up as a puzzling
      // failure later in the test.
      EXPECT_TRUE(Host().Run([&] { s->Initialize(); })) << LastText();
    }
    return s;
  }
  template <class T = ProbeScheme>
  T* Make(bool init = true) {
    return Make<T>(SchemeParams(&Host()), init);
  }
};

// ---- Geometry ----

TEST_F(Framework, TheConstructorDerivesThePageGeometryFromTheBusWidth) {
  // page_size and spare_sz count device words, and the byte sizes follow from the bus width. At 16
  // bits, 2048 + 64 = 2112 words make 4224 bytes; 1024 + 32 words at 16 bits make the same 2112
  // bytes as 2048 + 64 words at 8 bits.
  struct Row {
    uint8_t bits;
    uint32_t main, spare;
    uint32_t pageBytes, mainBytes, spareBytes, wordSize;
  } rows[] = {
      {8, 2048, 64, 2112, 2048, 64, 1},
      {16, 2048, 64, 4224, 4096, 128, 2},
      {16, 1024, 32, 2112, 2048, 64, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.bits));
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.dev_word_bits = r.bits;
    p.page_size = r.main;
    p.spare_sz = r.spare;
    ProbeScheme* s = Make(p, false);
    EXPECT_EQ(s->PageSzBytes(), r.pageBytes);
    EXPECT_EQ(s->PageSizeBytes(), r.pageBytes);
    EXPECT_EQ(s->MainBytes(), r.mainBytes);
    EXPECT_EQ(s->SpareBytes(), r.spareBytes);
    EXPECT_EQ(s->WordSize(), r.wordSize);
    // The one page size that stays in words; the other sizes compared here are in bytes.
    EXPECT_EQ(s->PageSz(), r.main + r.spare);
    EXPECT_EQ(s->NumWordsProgPerPageGet(0, 0), r.main) << "spare area only once initialised";
    EXPECT_FALSE(s->Initialized());
    // Initialize is what widens the words per page from the main area to main plus spare, so the
    // count is read on both sides of it.
    ASSERT_TRUE(Host().Run([&] { s->Initialize(); }));
    EXPECT_EQ(s->NumWordsProgPerPageGet(0, 0), r.main + r.spare);
    EXPECT_EQ(s->NumWordsReadPerPageGet(3, 5), r.main + r.spare);
  }
}

// ---- Pool placement ----

TEST_F(Framework, SchemesLiveInThePoolAndDeleteObjReturnsTheBuffer) {
  // Taken before the build, so that the difference is what this one scheme allocates.
  const size_t heapBefore = ose::HeapLiveCount();
  m_params = SchemeParams(&Host());
  // Built directly and not through Make, because this test deletes the object itself.
  BadBlockMgr* s = BBSchemeBuild<ProbeScheme>(&m_params);
  EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 1u);
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); }));
  EXPECT_EQ(ose::HeapLiveCount(), heapBefore + 5) << "four lists and the flat copies";
  // Empties the debug text so that only what the deletion prints is compared.
  ose::DebugClear();
  s->DeleteObj();
  EXPECT_EQ(ose::DebugText(), "BadBlockMgr: dtor\n");
  EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 0u);
  // The lists have gone as well as the pool buffer, so deleting a scheme leaves neither kind of
  // memory behind.
  EXPECT_EQ(ose::HeapLiveCount(), heapBefore);
}

TEST_F(Framework, AConstructorThatRaisesGivesItsPoolBufferBack) {
  m_params = SchemeParams(&Host());
  // The caller never receives a pointer and so could not call DeleteObj. The buffer must go back
  // as part of the failing build itself.
  EXPECT_EQ(RunCode([&] { BBSchemeBuild<RaisingScheme>(&m_params); }), 553u);
  EXPECT_EQ(LastText(), "Missing parameter: Never set");
  EXPECT_EQ(Host().LastError()->File(), "RaisingScheme.cpp");
  EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 0u);
}

TEST_F(Framework, AFullPoolRaisesItsErrorThroughTheHost) {
  // Fill the pool with buffers smaller than a scheme until it refuses.
  uint32_t taken = 0;
  while (taken < 1000 && Host().Run([&] { theLM_Phapi.AlignedBufGet(sizeof(ProbeScheme) / 2); })) ++taken;
  // The loop stops at the first refusal or at 1000 buffers. This check makes sure that it was the
  // pool that ended it, since otherwise the build below would prove nothing.
  ASSERT_EQ(Host().LastError()->Code(), ERR_POOL);
  m_params = SchemeParams(&Host());
  EXPECT_EQ(RunCode([&] { BBSchemeBuild<ProbeScheme>(&m_params); }), ERR_POOL);
  // The refused build must not change the count: the pool still holds just the buffers taken
  // above, which are then returned one by one.
  EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), taken);
  while (taken--) theLM_Phapi.AlignedBufFree(nullptr);
}

// ---- Initialize and its job parameters ----

TEST_F(Framework, InitializeReadsTheRequiredGoodAreaAndRefusesOneBeyondTheDevice) {
  // The area may end exactly at the device's 4096 blocks: 4090 + 6 passes and 4090 + 7 does not. A
  // start of 4097 is refused even with no size set. In the last row a 32-bit sum of 0xFFFFFFFF and
  // 2 would be 1 and look valid.
  struct Row {
    bool setStart, setSize;
    uint32_t start, size;
    uint32_t code;
  } rows[] = {
      {false, false, 0, 0, 0},
      {true, true, 10, 5, 0},
      {true, true, 4090, 6, 0},
      {true, true, 4090, 7, 553},
      {true, false, 4097, 0, 553},
      {true, true, 0xFFFFFFFFu, 2, 553},  // must not wrap past the check
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.start << "+" << r.size);
    // The host outlives the loop, so values left by the previous row have to go before this row
    // sets its own.
    Host().ParamRemove("Required good block area: Start block");
    Host().ParamRemove("Required good block area: Number of blocks");
    if (r.setStart) Host().ParamSet("Required good block area: Start block", r.start);
    if (r.setSize) Host().ParamSet("Required good block area: Number of blocks", r.size);
    ProbeScheme* s = Make(false);
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), r.code);
    if (r.code) {
      EXPECT_EQ(LastText(), "NeededGoodBlock area exceeds device size.");
      // A refused area leaves the scheme uninitialised, so the later reporting calls would still
      // assert.
      EXPECT_FALSE(s->Initialized());
    } else {
      // A parameter that is not set counts as 0, so with neither set the required area is empty.
      EXPECT_EQ(s->GoodStart(), r.setStart ? r.start : 0);
      EXPECT_EQ(s->GoodSize(), r.setSize ? r.size : 0);
      EXPECT_TRUE(s->Initialized());
    }
  }
}

TEST_F(Framework, InitializeLogsTheSpareAreaSetting) {
  // A setting of 0 is logged as "unused", while an absent parameter logs nothing. The two cases
  // must stay distinct, although both might be read as no spare area.
  struct Row {
    bool set;
    uint32_t value;
    const char* word;
  } rows[] = {{true, 0, "unused"}, {true, 1, "enabled"}, {true, 2, "ecc"},
              {true, 3, "ecc linux"}, {true, 4, "update ecc field"}, {true, 5, "ecc imx31"},
              {true, 7, "unkonw option"}, {false, 0, nullptr}};
  const std::string note =
      "Please note spare area will normally programmed even set as DISABLED unless BBM has other handling\n";
  const std::string always = "BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n";
  for (const Row& r : rows) {
    SCOPED_TRACE(r.value);
    Host().ParamRemove("Spare area");
    if (r.set) Host().ParamSet("Spare area", r.value);
    // Both records are cleared just before the build, so that the exact comparisons below see this
    // row's output only.
    Host().RecordsClear();
    ose::DebugClear();
    Make();
    if (r.set) {
      EXPECT_EQ(Host().EventLog(), std::vector<std::string>{std::string("Spare Area settings = ") + r.word});
      // The note belongs to a present setting and comes before the line that is printed on each
      // initialisation.
      EXPECT_EQ(ose::DebugText(), note + always);
    } else {
      EXPECT_TRUE(Host().EventLog().empty());
      EXPECT_EQ(ose::DebugText(), always);
    }
  }
}

TEST_F(Framework, ReportsBeforeInitializeAreAnAssertion) {
  ProbeScheme* s = Make(false);
  // Each operation runs on its own through the host, so the raise of the first does not keep the
  // second from being tried.
  const std::function<void()> ops[] = {[&] { s->ReportBadBlock(1, 5); }, [&] { s->NewDevicesNotify(); }};
  for (const auto& op : ops) {
    EXPECT_EQ(RunCode(op), 32u);
    EXPECT_EQ(LastText(), "not intialized");
  }
}

// ---- Bad-block bookkeeping, refusals and the summary ----

TEST_F(Framework, ReportsFillEachSocketsListUpToOneEntryPastTheMaximum) {
  // The maximum is 40 bad blocks. Of 45 reported blocks the list keeps 41 while the found count
  // goes on to 45, so a socket with too many is recognisable both by its list and by its count.
  ProbeScheme* s = Make();
  std::vector<uint32_t> many;
  for (uint32_t b = 1; b <= 45; ++b) many.push_back(b * 3);
  Report(*s, {{7, 9}, many, {}, {9}});
  EXPECT_EQ(s->Listed(0), 2u);
  EXPECT_EQ(s->Listed(1), kBadMax + 1);
  EXPECT_EQ(s->Found(1), 45u);
  EXPECT_EQ(s->Listed(2), 0u);
  EXPECT_EQ(s->Listed(3), 1u);
  uint32_t* list = nullptr;
  ASSERT_EQ(s->GetBadBlockTable(1, &list), kBadMax + 1);
  for (uint32_t i = 0; i <= kBadMax; ++i) EXPECT_EQ(list[i], (i + 1) * 3);

  // New devices start from nothing: both the listed and the found counts go back to zero on all
  // four sockets.
  s->NewDevicesNotify();
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(s->Listed(k), 0u);
    EXPECT_EQ(s->Found(k), 0u);
  }
}

TEST_F(Framework, GetBadBlockTableGivesEachSocketItsOwnCopy) {
  ProbeScheme* s = Make();
  Report(*s, {{5, 6}, {8}, {}, {1, 2, 3}});
  uint32_t* l0 = nullptr;
  uint32_t* l3 = nullptr;
  EXPECT_EQ(s->GetBadBlockTable(0, &l0), 2u);
  EXPECT_EQ(s->GetBadBlockTable(3, &l3), 3u);
  // Read only after socket 3 has been asked for. One buffer shared by the sockets would hold 1, 2,
  // 3 by now.
  EXPECT_EQ(l0[0], 5u) << "a later call for another socket keeps the first list";
  EXPECT_EQ(l0[1], 6u);
  EXPECT_EQ((std::vector<uint32_t>{l3[0], l3[1], l3[2]}), (std::vector<uint32_t>{1, 2, 3}));
  uint32_t* l2 = nullptr;
  // A socket without bad blocks returns a count of 0 but still sets a readable pointer, whose
  // first entry is 0.
  EXPECT_EQ(s->GetBadBlockTable(2, &l2), 0u);
  EXPECT_EQ(l2[0], 0u);

  // The output pointer and the socket index are both checked, and either failing raises the
  // assertion code 32 with the condition as its text.
  EXPECT_EQ(RunCode([&] { s->GetBadBlockTable(0, nullptr); }), 32u);
  EXPECT_EQ(LastText(), "assert failed: pBBTable != NULL");
  EXPECT_EQ(RunCode([&] { s->GetBadBlockTable(4, &l0); }), 32u);
  EXPECT_EQ(LastText(), "assert failed: nDUT < MAX_SOCKET_NUM");
}

// One row of the refusal table. The outer index of bad is the socket index, while the texts count
// sockets down, so index 0 is Skt4 and index 3 is Skt1. The second argument in a FailureReport
// line is the socket's bit: index 2 gives 0x4.
struct RefusalCase {
  const char* what;
  std::vector<std::vector<uint32_t>> bad;
  uint32_t goodStart, goodSize;
  std::vector<std::string> log;
  std::vector<std::string> reports;
};

class Refusals : public Framework, public testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, BadBlocksReadNotifyFailsTheSocketsItRefuses) {
  const RefusalCase& c = GetParam();
  // Set before Make, since the required area is read during initialisation.
  Host().ParamSet("Required good block area: Start block", c.goodStart);
  Host().ParamSet("Required good block area: Number of blocks", c.goodSize);
  ProbeScheme* s = Make();
  // Each case runs with both host answers. The log lines and failure reports must be the same
  // either way; only the return value may depend on the answer.
  for (uint8_t answer : {1, 0}) {
    SCOPED_TRACE(answer ? "host goes on" : "host stops");
    Report(*s, c.bad);  // a refusal may have cut the list
    Host().FailureAnswerSet(answer);
    Host().RecordsClear();
    // Starts at a value the call is not expected to return, so a result that was never assigned
    // cannot pass.
    int result = -1;
    ASSERT_TRUE(Host().Run([&] { result = s->BadBlocksReadNotify(); }));
    EXPECT_EQ(Host().EventLog(), c.log);
    EXPECT_EQ(Host().Calls(), c.reports);
    // The result is 1 only when something was refused and the host answered 0. An accepted list
    // returns 0 whatever the host would have said.
    EXPECT_EQ(result, (answer == 0 && !c.reports.empty()) ? 1 : 0);
  }
}

std::vector<uint32_t> Range(uint32_t from, uint32_t n) {
  std::vector<uint32_t> v;
  for (uint32_t i = 0; i < n; ++i) v.push_back(from + i);
  return v;
}

// The rows sit on the limits. Forty bad blocks pass and 41 do not; the area 10 + 5 covers blocks
// 10 to 14, so 10 and 14 are refused while 9 and 15 pass. In the last row a refused socket does
// not end the check, and each socket gives one reason: index 2 has both block 0 and block 12 in
// the required area, but only block 0 is named.
INSTANTIATE_TEST_SUITE_P(
    Framework, Refusals,
    testing::Values(
        RefusalCase{"accepted", {{3, 4}, {100}, {}, Range(1000, 40)}, 0, 0, {}, {}},
        RefusalCase{"41 bad on index 1", {{}, Range(100, 41)}, 0, 0,
                    {"To many bad blocks on Skt3, need:42 blocks"}, {"FailureReport(6,0x2,0x00000000,1)"}},
        RefusalCase{"block 0 bad on index 0", {{0, 17}}, 0, 0, {"Block 0 is bad on Skt4"},
                    {"FailureReport(6,0x1,0x00000000,1)"}},
        RefusalCase{"required area 10+5, bad 14", {{}, {}, {14}}, 10, 5,
                    {"Bad block in Required good block area on Skt2"}, {"FailureReport(6,0x4,0x00000000,1)"}},
        RefusalCase{"required area 10+5, bad 15 and 9", {{}, {}, {9, 15}}, 10, 5, {}, {}},
        RefusalCase{"required area 10+5, bad 10", {{}, {}, {}, {10}}, 10, 5,
                    {"Bad block in Required good block area on Skt1"}, {"FailureReport(6,0x8,0x00000000,1)"}},
        RefusalCase{"every socket examined", {{0}, {}, {0, 12}, Range(200, 45)}, 12, 1,
                    {"Block 0 is bad on Skt4", "Block 0 is bad on Skt2", "To many bad blocks on Skt1, need:42 blocks"},
                    {"FailureReport(6,0x1,0x00000000,1)", "FailureReport(6,0x4,0x00000000,1)",
                     "FailureReport(6,0x8,0x00000000,1)"}}),
    [](const testing::TestParamInfo<RefusalCase>& i) { return "case" + std::to_string(i.index); });

TEST_F(Framework, ATooLongListIsCutToTheMaximumAndTheSummaryTellsHowManyWereFound) {
  ProbeScheme* s = Make();
  // Blocks 100 to 141 are two more than the maximum, so 42 are found, 41 are listed at first, and
  // 40 remain once the scheme has judged the list.
  Report(*s, {{}, Range(100, 42)});
  // Before the scheme judges the list it holds one entry past the maximum.
  Host().RecordsClear();
  s->PostBadBlockInfo();
  ASSERT_GE(Host().EventLog().size(), 2u);
  // rfind with position 0 tests only the start of the line, because the long list wraps and its
  // end depends on the line width.
  EXPECT_EQ(Host().EventLog()[1].rfind("Skt3 bad blocks= <42> found(only 41 listed) 100, 101,", 0), 0u)
      << Host().EventLog()[1];
  // Cuts the list to the maximum but leaves the found count at 42, so that the true number stays
  // available.
  ASSERT_TRUE(Host().Run([&] { s->BadBlocksReadNotify(); }));
  EXPECT_EQ(s->Listed(1), kBadMax);
  EXPECT_EQ(s->Found(1), 42u);
  Host().RecordsClear();
  s->PostBadBlockInfo();
  const std::vector<std::string> log = Host().EventLog();
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(log[0], "Skt4 bad blocks= < 0>");
  // The refusal's failure report switched socket 3 off for the job.
  EXPECT_EQ(log[1].rfind("Skt3 bad blocks= <disabled>  100, 101,", 0), 0u) << log[1];
  // Counts summaries, not sockets or lines: PostBadBlockInfo ran twice here.
  EXPECT_EQ(s->PostCount(), 2u);
}

TEST_F(Framework, TheSummaryShowsEachSocketAndWrapsItsLinesAt85Characters) {
  ProbeScheme* s = Make();
  std::vector<uint32_t> many;
  // The numbers run from 1000 to 2443, so each item, with its space and comma, is exactly six
  // characters long. The wrap check below relies on that.
  for (uint32_t i = 0; i < 40; ++i) many.push_back(1000 + 37 * i);
  Report(*s, {{17, 2001}, {}, many, {5}});
  // 0xD is binary 1101, which leaves out bit 1 only.
  ActiveMaskSet(0xD);  // socket index 1 switched off
  Host().RecordsClear();
  s->PostBadBlockInfo();
  s->PostBadBlockInfo();
  EXPECT_EQ(s->PostCount(), 2u);
  std::vector<std::string> log = Host().EventLog();
  log.resize(log.size() / 2);  // the second summary repeats the first
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(log[0], "Skt4 bad blocks= < 2> 17, 2001,");
  EXPECT_EQ(log[1], "Skt3 bad blocks= <disabled> ");
  EXPECT_EQ(log.back(), "Skt1 bad blocks= < 1> 5,");
  // Socket index 2: wrapped lines that join to the whole list.
  std::string joined;
  // The first two lines belong to socket indexes 0 and 1 and the last to index 3, so everything
  // between them is the wrapped list of index 2.
  for (size_t i = 2; i + 1 < log.size(); ++i) {
    EXPECT_LE(log[i].size(), 85u) << log[i];
    // Each item brings its own leading space, so a continuation line starts with one and the lines
    // can be joined without a separator.
    if (i > 2) {
      EXPECT_EQ(log[i][0], ' ') << log[i];
    }
    // The last line of the list may be short. Each line before it must be so full that another
    // six-character item would pass 85.
    if (i + 2 < log.size()) {
      EXPECT_GT(log[i].size() + 6, 85u) << "wrapped only when the next item did not fit";
    }
    joined += log[i];
  }
  std::string expect = "Skt2 bad blocks= <40>";
  for (uint32_t b : many) expect += " " + std::to_string(b) + ",";
  EXPECT_EQ(joined, expect);
  EXPECT_GT(log.size(), 5u) << "forty blocks do not fit on one line";
}

// ---- The default page data ----

class PageData : public Framework {
 protected:
  // A window over image blocks [first, first + blocks), filled with a byte
  // per page so that a wrong page is seen.
  void WindowSet(uint32_t first, uint32_t blocks, int64_t trim = 0) {
    // Each byte holds its page's index in the window, modulo 256. The windows used here have at
    // most 128 pages, so no two pages look alike.
    m_image.assign(static_cast<size_t>(blocks) * kPagesPerBlk * kPageBytes, 0);
    for (size_t i = 0; i < m_image.size(); ++i) m_image[i] = static_cast<uint8_t>(i / kPageBytes);
    m_window = ImagePageInfo{};
    m_window.beg_data_p = m_image.data();
    // The end pointer addresses the last byte, not one past it, hence the - 1. A trim of -1 makes
    // the window one byte too short for its last page.
    m_window.end_data_p = m_image.data() + m_image.size() - 1 + trim;
    // A byte offset in the image, not in the window, so a page's place in the buffer is its image
    // offset minus this value.
    m_window.beg_offset = first * kPagesPerBlk * kPageBytes;
    m_window.beg_sector = first;
    m_window.num_sectors = blocks;
  }
  // Returns the code that was raised, or 0 when the page was granted.
  uint32_t Get(BadBlockMgr& s, uint32_t block, uint32_t page, uint8_t** data, BadBlockMgr::DATA_MODE_E* mode) {
    return RunCode([&] { s.PageDataGet(block, page, *mode, data, m_window); });
  }

  std::vector<uint8_t> m_image;
  ImagePageInfo m_window{};
};

TEST_F(PageData, EverySocketGetsThePageInTheWindowAndPagesOutsideAreRefused) {
  ProbeScheme* s = Make();
  s->m_prog = 100;
  s->m_read = 50;
  // The window starts at block 1, so offsets must be taken relative to it: block 2, page 5 lies (2
  // - 1) * 64 + 5 = 69 pages into the buffer.
  WindowSet(1, 2);  // blocks 1 and 2
  struct Row {
    const char* what;
    uint32_t block, page;
    uint32_t code;
    size_t at;  // offset in the window
  } rows[] = {
      {"first page of the window", 1, 0, 0, 0},
      {"a middle page", 2, 5, 0, (64 + 5) * kPageBytes},
      {"the last page of the window", 2, 63, 0, (2 * 64 - 1) * kPageBytes},
      {"a page before the window", 0, 63, 40, 0},
      {"a page after the window", 3, 0, 40, 0},
      {"a page past the block", 1, 64, 40, 0},
      {"a block past both counts", 100, 0, 40, 0},
      {"past the image", kDevBlocks, 0, 40, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
    // Starts as the other mode, so finding DATA_MODE_IMAGE afterwards proves that the call set it.
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SCHEME;
    EXPECT_EQ(Get(*s, r.block, r.page, data, &mode), r.code);
    if (r.code == 0) {
      EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_IMAGE);
      // The four sockets share one pointer into the window; no copy of the page is made.
      for (int k = 0; k < 4; ++k) EXPECT_EQ(data[k], m_image.data() + r.at) << k;
    } else {
      // This refusal carries its code alone, without any text.
      EXPECT_FALSE(Host().LastError()->HasText());
    }
  }
}

TEST_F(PageData, APageRunningOneBytePastTheWindowIsRefused) {
  ProbeScheme* s = Make();
  // The window ends one byte early. Page 63 starts inside it but its last byte does not, so a
  // check of the start address alone would let it through; page 62 still fits.
  WindowSet(0, 1, -1);
  uint8_t* data[4] = {};
  BadBlockMgr::DATA_MODE_E mode;
  EXPECT_EQ(Get(*s, 0, 62, data, &mode), 0u);
  EXPECT_EQ(Get(*s, 0, 63, data, &mode), 40u);
}

TEST_F(PageData, TheBlockLimitIsTheLargerOfTheTwoCounts) {
  ProbeScheme* s = Make();
  // The window holds block 10 and nothing else, so the block counts alone decide each of the three
  // requests.
  WindowSet(10, 1);
  uint8_t* data[4] = {};
  BadBlockMgr::DATA_MODE_E mode;
  s->m_prog = 5;
  s->m_read = 11;
  EXPECT_EQ(Get(*s, 10, 0, data, &mode), 0u) << "below the read count";
  s->m_prog = 11;
  s->m_read = 5;
  EXPECT_EQ(Get(*s, 10, 0, data, &mode), 0u) << "below the program count";
  // The limit is exclusive: a count of 11 admits block 10, and a count of 10 refuses it although
  // the window holds its data.
  s->m_prog = 10;
  s->m_read = 10;
  EXPECT_EQ(Get(*s, 10, 0, data, &mode), 40u);
}

TEST_F(PageData, TheReadPlacementIsTheBaseClasssEvenWhenASchemeHasItsOwnPageData) {
  OwnPageScheme* s = Make<OwnPageScheme>();
  WindowSet(0, 1);
  uint8_t* data = nullptr;
  // Must reach the base class's placement directly. Through the scheme's own PageDataGet the
  // pointer would come back null.
  ASSERT_TRUE(Host().Run([&] { s->PageDataGetRead(0, 3, data, m_window); }));
  EXPECT_EQ(data, m_image.data() + 3 * kPageBytes);
}

// ---- The skip walk ----

TEST_F(Framework, TheSkipWalkStepsOverEachSocketsBadBlocksFromTheStartBlock) {
  ProbeScheme* s = Make();
  // Socket 0's list is out of order on purpose: the walk must not depend on sorted entries.
  Report(*s, {{7, 3, 4}, {}, {0}, {4095}});
  struct Row {
    uint32_t logical, start;
    uint32_t socket0;  // sockets 1 and 3 keep the logical block, 2 skips block 0
  } rows[] = {{2, 0, 2}, {3, 0, 5}, {4, 0, 6}, {5, 0, 8}, {3, 5, 3}, {7, 5, 8}, {0, 0, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.logical << " from " << r.start);
    uint32_t phys[4] = {r.logical, r.logical, r.logical, r.logical};
    ASSERT_TRUE(Host().Run([&] { s->BlockNumTranslate_Skip(r.logical, phys, r.start); }));
    EXPECT_EQ(phys[0], r.socket0);
    EXPECT_EQ(phys[1], r.logical);
    // Bad block 0 shifts each logical block by one, but only if the walk begins at 0. From start 5
    // it is never met.
    EXPECT_EQ(phys[2], r.start == 0 ? r.logical + 1 : r.logical);
    EXPECT_EQ(phys[3], r.logical);
  }
}

TEST_F(Framework, TheSkipWalkPastTheDeviceRaisesOnlyForAnActiveSocket) {
  ProbeScheme* s = Make();
  // One bad block below 4095 pushes the last logical block of socket 3 to 4096, the first number
  // beyond the device.
  Report(*s, {{}, {}, {}, {4000}});
  uint32_t phys[4] = {};
  EXPECT_EQ(RunCode([&] { s->BlockNumTranslate_Skip(4095, phys, 0); }), 40u);
  EXPECT_FALSE(Host().LastError()->HasText());
  // The same walk with socket 3 switched off: its result of 4096 is still stored, but it no longer
  // raises.
  ActiveMaskSet(0x7);  // socket index 3 off
  ASSERT_TRUE(Host().Run([&] { s->BlockNumTranslate_Skip(4095, phys, 0); }));
  EXPECT_EQ(phys[3], 4096u);
  EXPECT_EQ(phys[0], 4095u);
  // A walk from the top of the word range does not wrap back into the device.
  ActiveMaskSet(0x1);
  // Stepping over block 0xFFFFFFFF gives 0 in 32 bits, which would pass for a valid block. The
  // walk has to raise instead.
  Report(*s, {{0xFFFFFFFFu}});
  EXPECT_EQ(RunCode([&] { s->BlockNumTranslate_Skip(0xFFFFFFFFu, phys, 0); }), 40u);
}

// ---- Byte order and table copies ----

TEST_F(Framework, SwapEndianCopiesSwapsOrReversesByWidth) {
  ProbeScheme* s = Make();
  const std::vector<uint8_t> src = {1, 2, 3, 4, 5, 6, 7, 8};
  // Widths 8 and 0 copy the bytes as they are, 16 swaps each pair and 32 reverses each group of
  // four.
  struct Row {
    uint8_t width;
    std::vector<uint8_t> out;
  } rows[] = {{8, {1, 2, 3, 4, 5, 6, 7, 8}}, {0, {1, 2, 3, 4, 5, 6, 7, 8}}, {16, {2, 1, 4, 3, 6, 5, 8, 7}},
              {32, {4, 3, 2, 1, 8, 7, 6, 5}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.width));
    // A fresh input for each row, because the second call below changes it.
    std::vector<uint8_t> in = src, dst(8, 0);
    ASSERT_TRUE(Host().Run([&] { s->BBMgr_SwapEndian(in.data(), 8, dst.data(), r.width); }));
    EXPECT_EQ(dst, r.out);
    EXPECT_EQ(in, src);
    // A null destination means that the source buffer is converted in place.
    ASSERT_TRUE(Host().Run([&] { s->BBMgr_SwapEndian(in.data(), 8, nullptr, r.width); }));
    EXPECT_EQ(in, r.out) << "in place";
  }
  // Length 0 is a whole page: 2112 bytes, 1056 pairs.
  std::vector<uint8_t> page(kPageBytes);
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i);
  ASSERT_TRUE(Host().Run([&] { s->BBMgr_SwapEndian(page.data(), 0, nullptr, 16); }));
  EXPECT_EQ(page[0], 1);
  // The last pair is bytes 2110 and 2111. After the swap the final byte holds the old value of
  // byte 2110, which is 62.
  EXPECT_EQ(page[kPageBytes - 1], static_cast<uint8_t>(kPageBytes - 2));
}

TEST_F(Framework, SwapEndianRefusesBadArguments) {
  ProbeScheme* s = Make();
  uint8_t buf[8] = {};
  // Three kinds of refusal, told apart by their texts: a null source, a length that is no multiple
  // of the unit (3 for pairs, 6 for groups of four), and an unsupported width. The null
  // destination is not the cause, since it is accepted as in-place use.
  struct Row {
    uint8_t* src;
    uint32_t len;
    uint8_t* dst;
    uint8_t width;
    const char* text;
  } rows[] = {{nullptr, 8, nullptr, 8, "wrong parameters 1\n"},
              {buf, 3, nullptr, 16, "wrong parameters A\n"},
              {buf, 6, nullptr, 32, "wrong parameters A\n"},
              {buf, 8, nullptr, 24, "wrong parameters 2\n"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(RunCode([&] { s->BBMgr_SwapEndian(r.src, r.len, r.dst, r.width); }), 553u);
    EXPECT_EQ(LastText(), r.text);
  }
}

TEST_F(Framework, FlexmemcpyLaysTableEntriesOutForTheBus) {
  ProbeScheme* s = Make();
  // The core keeps its read-back words as 16-bit values in this machine's
  // byte order; each entry's bytes must come out by value, high byte first,
  // whatever that order is.
  uint16_t words[3] = {0x0012, 0x0345, 0xA55A};
  auto* src = reinterpret_cast<uint8_t*>(words);
  // An 8-bit bus takes the low byte of each word, so 0x0345 becomes 0x45. A 16-bit bus takes both
  // bytes, high one first.
  struct Row {
    uint8_t width;  // 0: the 8-bit device's own width
    std::vector<uint8_t> bytes;
  } const rows[] = {{0, {0x12, 0x45, 0x5A}}, {8, {0x12, 0x45, 0x5A}}, {16, {0x00, 0x12, 0x03, 0x45, 0xA5, 0x5A}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.width));
    std::vector<uint8_t> dst(8, 0xEE);
    ASSERT_TRUE(Host().Run([&] { s->BBTable_Flexmemcpy(dst.data(), src, 3, r.width); }));
    std::vector<uint8_t> expect = r.bytes;
    // Three entries make three or six bytes. The rest must keep 0xEE, which shows a write past the
    // last entry.
    expect.resize(8, 0xEE);
    EXPECT_EQ(dst, expect);
  }
  uint8_t dst[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(RunCode([&] { s->BBTable_Flexmemcpy(dst, src, 2, 32); }), 553u);
  EXPECT_EQ(LastText(), "BBTable_Flexmemcpy Error\n");
  // Count 0 is the words of a page.
  std::vector<uint16_t> table(kMainWords + kSpareWords, 0xEE77);
  // One byte longer than a page has words, so that an entry too many would show in the last
  // position.
  std::vector<uint8_t> out(kMainWords + kSpareWords + 1, 0);
  ASSERT_TRUE(Host().Run([&] { s->BBTable_Flexmemcpy(out.data(), reinterpret_cast<uint8_t*>(table.data()), 0, 8); }));
  EXPECT_EQ(out[0], 0x77);
  EXPECT_EQ(out[kMainWords + kSpareWords - 1], 0x77);
  EXPECT_EQ(out[kMainWords + kSpareWords], 0x00);
}

// ---- Helpers offered to schemes ----

TEST_F(Framework, UserDataSizeCheckComparesTheImageWithTheLimits) {
  // In the first two rows devMax is 0 and the device check does not apply, or 1000 bytes would be
  // refused. A die's sizes are end minus start: an image from 100 to 250 is 150 bytes against an
  // area of 100. The row with limit 90 is refused although its die image has only 50 bytes.
  struct Row {
    const char* what;
    const char* size;
    uint32_t limit, devMax, availStart, imgStart, availEnd, imgEnd;
    const char* text;  // NULL = accepted
  } rows[] = {
      {"fits", "1000", 1000, 0, 0, 0, 0, 0, nullptr},
      {"too large", "1001", 1000, 0, 0, 0, 0, 0,
       "User data image size exceeds maximum available size (1001 bytes provided, 1000 bytes max)"},
      {"beyond the device", "5001", 9000, 5000, 0, 0, 0, 0,
       "Whole user data image size exceeds whole maximum available size on the devic (5001 bytes provided, 5000 "
       "bytes max)"},
      {"die image larger than its area", "100", 9000, 5000, 100, 100, 200, 250,
       "User data image size for the Die exceeds maximum available size on the Die (150 bytes provided, 100 bytes "
       "max)"},
      {"die area beyond the scheme's limit", "100", 90, 5000, 100, 100, 200, 150,
       "User data image size exceeds maximum available size on the Die for the requirement of the BadBlockScheme "
       "(100 bytes provided, 90 bytes max)"},
      {"die settings that fit", "100", 100, 5000, 100, 100, 200, 150, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.dev_avail_max = r.devMax;
    p.die_avail_start = r.availStart;
    p.die_img_start = r.imgStart;
    p.die_avail_end = r.availEnd;
    p.die_img_end = r.imgEnd;
    ProbeScheme* s = Make(p);
    // The image size reaches the check as job text and is parsed there, not passed as a number.
    Host().JobInfoSet(JOB_INFO_IMAGE_SIZE, r.size);
    uint32_t got = 0;
    const uint32_t code = RunCode([&] { got = s->UserDataSizeCheck(r.limit); });
    if (r.text) {
      EXPECT_EQ(code, 41u);
      EXPECT_EQ(LastText(), r.text);
    } else {
      EXPECT_EQ(code, 0u);
      // An accepted check returns the whole image size even when die settings are given: 100 in
      // the last row, not the die image's 50.
      EXPECT_EQ(got, static_cast<uint32_t>(std::stoul(r.size)));
    }
  }
}

TEST_F(Framework, SFValueGetPrivateRaisesAtTheCallersPosition) {
  ProbeScheme* s = Make();
  Host().ParamSet("Present", 42);
  uint32_t v = 7;
  ASSERT_TRUE(Host().Run([&] { s->SFValueGetPrivate("Present", &v, 10, "a.cpp"); }));
  EXPECT_EQ(v, 42u);
  // Set again so that the comparison at the end shows that a failed read leaves the target
  // untouched.
  v = 7;
  EXPECT_EQ(RunCode([&] { s->SFValueGetPrivate("Absent", &v, 123, "Caller.cpp"); }), 553u);
  EXPECT_EQ(LastText(), "Missing parameter: Absent");
  // The error carries the position passed in by the caller, so a missing parameter points to the
  // place that asked for it.
  EXPECT_EQ(Host().LastError()->Line(), 123);
  EXPECT_EQ(Host().LastError()->File(), "Caller.cpp");
  EXPECT_EQ(v, 7u);
}

TEST_F(Framework, SocketNumbersInTextsCountDownFromFour) {
  // The argument counts from 1, so 1 becomes 4 and 4 becomes 1. This is why index 0 appears as
  // Skt4 in the messages.
  for (uint32_t s = 0; s < 4; ++s) EXPECT_EQ(BadBlockMgr::SocketNumChange(s + 1), 4 - s);
}

TEST_F(Framework, DefaultsOfTheRemainingOperations) {
  PageBudgetScheme* s = Make<PageBudgetScheme>();
  uint32_t phys[4] = {1, 2, 3, 4};
  // Returns all ones and leaves the four block numbers as they were given.
  EXPECT_EQ(s->GetPreProgBlock(0, phys), 0xFFFFFFFFu);
  EXPECT_EQ((std::vector<uint32_t>(phys, phys + 4)), (std::vector<uint32_t>{1, 2, 3, 4}));
  // The per-sector default asks the virtual per-page function, so overriding the page budget alone
  // changes both: 100 + 5 here. The budget for a whole block does not follow it.
  EXPECT_EQ(s->ErrorBitsAllowedPerSector(5), 105u) << "follows the scheme's per-page budget";
  EXPECT_EQ(s->TotallyErrorBitsAllowedInBlock(5), 0xFFFFFFFFu);
  ProbeScheme* b = Make();
  // Without an override both budgets are the largest 32-bit value, so by default they set no
  // practical limit.
  EXPECT_EQ(b->ErrorBitsAllowedPerPage(0), 0xFFFFFFFFu);
  EXPECT_EQ(b->ErrorBitsAllowedPerSector(0), 0xFFFFFFFFu);
  EXPECT_EQ(b->GetBlocksToMarkBad(nullptr, nullptr, nullptr, nullptr), 2);
  EXPECT_EQ(b->BB_QueryStyle(), BadBlockMgr::BBMARK_DEFAULT);
  EXPECT_EQ(b->BB_InitialHandleBBMark(), 1);
  EXPECT_EQ(b->BB_MarkAnalyzePageResult(0, 0, nullptr), 0xFF00);
  EXPECT_EQ(b->GetBadBlockMarkOffset(), 0u);
  EXPECT_EQ(b->GetSpecialBBmark(), nullptr);
  EXPECT_FALSE(b->BB_GetBadBlockInfo(nullptr));
  int block = -1, page = -1;
  EXPECT_EQ(b->BB_TableQueryPage(0, block, page), 0);
  // These hooks all answer 0 by default, so their results are added and compared once.
  EXPECT_EQ(b->HasSpecialBBmark() + b->FillBadBlocksWithZeros() + b->EraseBadBlockBeforeFillWithZeros() +
                b->GetNumBlocksPreProg() + b->BBMDisturbBlankCheck() + b->BB_MarkGetNumPages(0) +
                b->BB_TableGetNumPages() + b->QueryExpOnChipECCState(0) + b->NeedBBMStyleErase() +
                b->ReportBackBadBlock(nullptr),
            0);
}

}  // namespace
