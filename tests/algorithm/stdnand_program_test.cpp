// StdNand's program, verify and read on the standard path against four
// simulated devices: what each device holds afterwards, what the host is
// told (failure reports, event log, results), and the bit-error budgets.
#include "tests/algorithm/ProgramJob.h"

namespace {

using namespace programjob;

// --- program, verify and read round trip ------------------------------------------

struct LayoutRow {
  const char* label;
  std::vector<std::vector<uint32_t>> bad;  // per socket
  uint32_t blocks;
  uint32_t windowBlocks;
  bool perSocket;
};

class RoundTrip : public ::testing::TestWithParam<LayoutRow> {};

TEST_P(RoundTrip, EveryGoodBlockHoldsItsLogicalBlockAndVerifyAndReadAgree) {
  const LayoutRow& row = GetParam();
  sim::SimWorldConfig config;
  for (int s = 0; s < 4; ++s) config.FactoryBad(s, row.bad[s]);
  config.Image(Image(row.blocks, 7)).WindowBlocks(row.windowBlocks);
  SchemeKnobs knobs;
  knobs.perSocket = row.perSocket;
  Job job(config, knobs);
  ASSERT_TRUE(job.Up());

  ASSERT_EQ(job.Run(Op::kProgram), 0);
  EXPECT_TRUE(job.Alg().m_bProgDone);
  for (int s = 0; s < 4; ++s) job.ExpectLayout(s, row.bad[s], row.blocks);
  EXPECT_TRUE(job.Host().FailuresGet().empty());

  job.Host().CurrentOperationSet(HOST_OP_VERIFY);
  EXPECT_EQ(job.Run(Op::kVerify), 0);
  EXPECT_TRUE(job.Host().FailuresGet().empty());

  // Each socket reads back the image from its own good blocks.
  const sim::SimImage& img = job.Host().Image();
  for (int hostSocket = 1; hostSocket <= 4; ++hostSocket) {
    job.Host().ReadSocketSet(hostSocket);
    ASSERT_EQ(job.Run(Op::kRead), 0) << "host socket " << hostSocket;
    const std::vector<uint8_t>& back = job.Host().ReadBackGet();
    ASSERT_TRUE(std::equal(img.MainData(), img.MainData() + size_t{row.blocks} * kBlockBytes, back.begin()))
        << "host socket " << hostSocket;
  }
  EXPECT_TRUE(job.Host().FailuresGet().empty());
}

INSTANTIATE_TEST_SUITE_P(
    SkipScheme, RoundTrip,
    ::testing::Values(LayoutRow{"no bad blocks", {{}, {}, {}, {}}, 4, 64, false},
                      LayoutRow{"different bad blocks", {{1}, {2, 3}, {}, {2, 4, 5}}, 6, 64, false},
                      LayoutRow{"windows of two blocks", {{2}, {}, {1}, {1, 2}}, 5, 2, false},
                      LayoutRow{"per-socket buffers", {{1}, {}, {3}, {2}}, 4, 64, true}),
    RowName<LayoutRow>);

// --- program failures ---------------------------------------------------------------

struct FailRow {
  const char* label;
  uint32_t block, page;  // logical = physical on the failing socket
  uint8_t answer;        // 0 stop, 1 go on
  int result;
};

class ProgramFailure : public ::testing::TestWithParam<FailRow> {};

// Socket 2 (host socket 2) fails one page; sockets 0 and 3 have bad blocks.
TEST_P(ProgramFailure, IsReportedOnceWithTheFailingPageAndTheAnswerDecides) {
  const FailRow& row = GetParam();
  const std::vector<std::vector<uint32_t>> bad = {{1}, {}, {}, {2, 3}};
  const uint32_t blocks = 4;
  sim::SimWorldConfig config;
  for (int s = 0; s < 4; ++s) config.FactoryBad(s, bad[s]);
  config.Fault(2, ProgramFail(row.block, row.page)).Image(Image(blocks, 3));
  Job job(config);
  ASSERT_TRUE(job.Up());
  job.Host().FailureAnswerSet(row.answer);

  EXPECT_EQ(job.Run(Op::kProgram), row.result);
  std::vector<sim::SimHost::FailureRecord> want = {
      {AT::PROGRAM, 0x04, row.block << 12 | row.page, kStatusExpected, row.answer}};
  EXPECT_EQ(job.Host().FailuresGet(), want);
  EXPECT_EQ(job.Alg().m_bProgDone, row.result == 0);

  if (row.answer) {
    // The others finish; the failing socket stopped at its failing page.
    for (int s : {0, 1, 3}) job.ExpectLayout(s, bad[s], blocks);
    for (uint32_t b = 0; b < blocks; ++b)
      for (uint32_t p = 0; p < kPages; ++p) {
        bool before = b < row.block || (b == row.block && p <= row.page);
        EXPECT_EQ(job.Device(2).ProgramCountGet(b, p), before ? 1u : 0u) << "block " << b << " page " << p;
      }
  }
  EXPECT_EQ(job.Alg().m_DutsOffMask, 0u);
}

INSTANTIATE_TEST_SUITE_P(Positions, ProgramFailure,
                         ::testing::Values(FailRow{"mid block, go on", 1, 5, 1, 0},
                                           FailRow{"mid block, stop", 1, 5, 0, 6},
                                           FailRow{"last page of a block, go on", 1, 63, 1, 0},
                                           FailRow{"last page of a block, stop", 2, 63, 0, 6},
                                           FailRow{"last page of the pass, go on", 3, 63, 1, 0},
                                           FailRow{"last page of the pass, stop", 3, 63, 0, 6}),
                         RowName<FailRow>);

// A socket without data for the next page still has the status of the page
// it programmed collected, and is back on afterwards.
TEST(ProgramPartialPages, PreviousPageStatusIsCollectedBeforeSocketsGoOff) {
  SchemeKnobs knobs;
  knobs.perSocket = true;
  knobs.nullSockets = [](uint32_t block, uint32_t page) -> uint8_t { return block == 0 && page == 6 ? 0x06 : 0; };
  Job job(sim::SimWorldConfig().Fault(1, ProgramFail(0, 5)).Image(Image(1, 5)), knobs);
  ASSERT_TRUE(job.Up());
  job.Host().FailureAnswerSet(0);

  EXPECT_EQ(job.Run(Op::kProgram), 6);
  std::vector<sim::SimHost::FailureRecord> want = {{AT::PROGRAM, 0x02, 5, kStatusExpected, 0}};
  EXPECT_EQ(job.Host().FailuresGet(), want);
  EXPECT_EQ(job.Alg().m_DutsOffMask, 0u);
}

TEST(ProgramPartialPages, SocketsWithoutDataAreLeftOutOfThatPageOnly) {
  SchemeKnobs knobs;
  knobs.perSocket = true;
  knobs.nullSockets = [](uint32_t block, uint32_t page) -> uint8_t {
    if (block == 1 && page == 3) return 0x06;  // sockets 1 and 2
    if (block == 1 && page == 4) return 0x0F;  // nobody
    return 0;
  };
  Job job(sim::SimWorldConfig().Image(Image(2, 9)), knobs);
  ASSERT_TRUE(job.Up());

  ASSERT_EQ(job.Run(Op::kProgram), 0);
  for (int s = 0; s < 4; ++s) {
    bool left = s == 1 || s == 2;
    EXPECT_EQ(job.Device(s).ProgramCountGet(1, 3), left ? 0u : 1u) << s;
    EXPECT_EQ(job.Device(s).ProgramCountGet(1, 4), 0u) << s;
    EXPECT_EQ(job.Device(s).ProgramCountGet(1, 5), 1u) << s;
  }
  EXPECT_EQ(job.Alg().m_DutsOffMask, 0u);
  EXPECT_EQ(job.Host().ActiveMaskGet(), 0x0F);
  // Verify leaves out the same sockets and passes.
  EXPECT_EQ(job.Run(Op::kVerify), 0);
  EXPECT_TRUE(job.Host().FailuresGet().empty());
}

// An image page that carries a bad-block mark ends the call with an error
// before any socket is switched off for it.
TEST(ProgramPartialPages, AMarkedImagePageRaisesWithNoSocketLeftOff) {
  SchemeKnobs knobs;
  knobs.perSocket = true;
  knobs.nullSockets = [](uint32_t block, uint32_t) -> uint8_t { return block == 1 ? 0x08 : 0; };
  std::vector<uint8_t> image = Image(2, 2);
  image[kBlockBytes + 2048] = 0x00;  // block 1, page 0: first spare byte
  Job job(sim::SimWorldConfig().Image(image), knobs);
  ASSERT_TRUE(job.Up());

  EXPECT_EQ(job.Run(Op::kProgram), sim::SimHost::kRaised);
  ASSERT_TRUE(job.Host().LastError());
  EXPECT_EQ(job.Host().LastError()->Code(), 553u);
  EXPECT_TRUE(job.EventLogHas("Datafile has invalid bad block mark: blk=1, page=0\n"));
  EXPECT_EQ(job.Alg().m_DutsOffMask, 0u);
  EXPECT_EQ(job.Host().ActiveMaskGet(), 0x0F);
  for (int s = 0; s < 4; ++s) job.ExpectBlockUntouched(s, 1);
}

// --- operator abort -------------------------------------------------------------------

TEST(ProgramAbort, StopsAtABlockBoundaryWithTheLastPageFinishedAndChecked) {
  // Socket 3's last page of block 1 fails: the abort must not swallow it.
  Job job(sim::SimWorldConfig().Fault(3, ProgramFail(1, 63)).Image(Image(5, 4)));
  ASSERT_TRUE(job.Up());
  job.Host().AbortAfterSet(job.Host().SysEvtChkCountGet() + 2);  // blocks 0 and 1, then stop

  EXPECT_EQ(job.Run(Op::kProgram), 1);
  std::vector<sim::SimHost::FailureRecord> want = {{AT::PROGRAM, 0x08, 1 << 12 | 63, kStatusExpected, 1}};
  EXPECT_EQ(job.Host().FailuresGet(), want);
  for (int s = 0; s < 3; ++s) {
    job.ExpectBlockHolds(s, 0, 0);
    job.ExpectBlockHolds(s, 1, 1);
    job.ExpectBlockUntouched(s, 2);
  }
  EXPECT_FALSE(job.Alg().m_bProgDone);
  for (int s = 0; s < 4; ++s) EXPECT_TRUE(job.Device(s).ReadyGet()) << s;
}

// --- verify and the bit-error budgets ------------------------------------------------

struct BudgetRow {
  const char* label;
  uint32_t jobBudget;     // "Error bits allowed in one page"
  uint32_t schemeBudget;  // the scheme's per-page budget
  std::vector<std::pair<uint32_t, uint8_t>> flips;  // byte, mask on socket 1, block 2 page 7
  bool fails;
  uint32_t crossByte;  // byte at which the budget in force was passed
};

uint32_t FlipBits(const BudgetRow& row) {
  uint32_t n = 0;
  for (auto& f : row.flips) n += static_cast<uint32_t>(__builtin_popcount(f.second));
  return n;
}

class VerifyBudget : public ::testing::TestWithParam<std::tuple<BudgetRow, bool>> {};

TEST_P(VerifyBudget, FlipsAgainstThePageBudgetPassOrFailWithTheirLines) {
  const BudgetRow& row = std::get<0>(GetParam());
  const bool perSocket = std::get<1>(GetParam());
  const uint32_t blk = 2, page = 7;
  sim::SimWorldConfig config;
  config.Param("Error bits allowed in one page", row.jobBudget).Image(Image(3, 6));
  for (auto& f : row.flips) config.Fault(1, BitFlip(blk, page, f.first, f.second));
  SchemeKnobs knobs;
  knobs.pageBudget = row.schemeBudget;
  knobs.perSocket = perSocket;
  Job job(config, knobs);
  ASSERT_TRUE(job.Up());
  ASSERT_EQ(job.Run(Op::kProgram), 0);
  job.Host().FailureAnswerSet(0);
  job.Host().CurrentOperationSet(HOST_OP_VERIFY);

  const uint32_t bits = FlipBits(row);
  const uint32_t inForce = std::min(row.jobBudget, row.schemeBudget);
  EXPECT_EQ(job.Run(Op::kVerify), row.fails ? 11 : 0);
  const std::string where = "block=#2, page" + std::string(perSocket ? " =#7\n" : "=#7\n");
  const std::string dut = "Dut#1 found ErrorBits#";
  if (row.fails) {
    ASSERT_EQ(job.Host().FailuresGet().size(), 1u);
    const sim::SimHost::FailureRecord f = job.Host().FailuresGet()[0];
    EXPECT_EQ(f.eOp, AT::VERIFY);
    EXPECT_EQ(f.ucMask, 0x02);
    EXPECT_EQ(f.dwAddress, blk << 12 | page);
    EXPECT_EQ(f.wData, perSocket ? 0 : job.Host().Image().PageData(blk, page)[kPageBytes - 1]);
    if (inForce > 0) {
      EXPECT_TRUE(job.EventLogHas(dut + std::to_string(inForce + 1) + " till byte#" + std::to_string(row.crossByte) +
                                  " (in one page), " + where));
      EXPECT_TRUE(job.EventLogHas("Verify blk 2 page 7 - fail Skt3 (" + std::to_string(bits) +
                                  " bit-errors) - PageErrorBitsAllowed " + std::to_string(row.jobBudget) + "\n"));
    } else {
      EXPECT_EQ(job.EventLogCount("Dut#"), 0u);
    }
  } else {
    EXPECT_TRUE(job.Host().FailuresGet().empty());
    EXPECT_EQ(job.EventLogCount("Dut#"), 0u);
    EXPECT_EQ(job.EventLogCount("Verify blk"), 0u);
    if (bits) {
      EXPECT_NE(sim::SimHost::DebugConsoleGet().find("Verify blk 2 page 7 - pass Skt3 (" + std::to_string(bits) +
                                                     " bit-errors)\n"),
                std::string::npos);
    }
  }
  // Each socket is charged its page's whole count once; the gang compare
  // without a budget counts nothing.
  const bool counting = inForce > 0 || perSocket;
  for (int s = 0; s < 4; ++s)
    for (uint32_t e = 1; e <= 4; ++e) {
      bool counted = counting && s == 1 && e == bits;
      EXPECT_EQ(job.Alg().m_BitErrorCount[e - 1][s], counted ? 1u : 0u) << "socket " << s << ", " << e << " bits";
    }
  EXPECT_EQ(job.Alg().m_pErrorBitsAllowLeftPerChip[1], 0x0FFFFFFFu - (counting ? bits : 0));
}

const BudgetRow kBudgetRows[] = {
    {"budget 0, clean", 0, 0xFFFFFFFF, {}, false, 0},
    {"budget 0, one bit", 0, 0xFFFFFFFF, {{40, 0x10}}, true, 0},
    {"budget 2, one bit", 2, 0xFFFFFFFF, {{40, 0x10}}, false, 0},
    {"budget 2, two bits", 2, 0xFFFFFFFF, {{40, 0x10}, {2100, 0x01}}, false, 0},
    {"budget 2, three bits", 2, 0xFFFFFFFF, {{40, 0x11}, {900, 0x01}, {1500, 0x80}}, true, 900},
    {"scheme 1 under job 4, one bit", 4, 1, {{7, 0x04}}, false, 0},
    {"scheme 1 under job 4, two bits", 4, 1, {{7, 0x04}, {8, 0x04}}, true, 8},
    {"scheme without limit, job 4, four bits", 4, 0xFFFFFFFF, {{0, 0x0F}}, false, 0},
};

INSTANTIATE_TEST_SUITE_P(Budgets, VerifyBudget, ::testing::Combine(::testing::ValuesIn(kBudgetRows), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<BudgetRow, bool>>& info) {
                           return LabelName(std::get<0>(info.param).label) +
                                  (std::get<1>(info.param) ? "_per_socket" : "_gang");
                         });

// The power-down summary counts each verified page once with the bits its
// device really returned.
TEST(VerifySummary, TheBitErrorLinesAgreeWithTheFlips) {
  Job job(sim::SimWorldConfig()
              .Param("Error bits allowed in one page", 3)
              .Param("Debug Messages in Eventlog", 1)
              .Fault(3, BitFlip(0, 4, 10, 0x01))
              .Fault(3, BitFlip(1, 9, 20, 0x03))
              .Fault(3, BitFlip(1, 10, 30, 0x30))
              .Fault(0, BitFlip(1, 2, 2000, 0x07))
              .Image(Image(2, 15)));
  ASSERT_TRUE(job.Up());
  ASSERT_EQ(job.Run(Op::kProgram), 0);
  ASSERT_EQ(job.Run(Op::kVerify), 0);
  ASSERT_TRUE(job.Host().Run([&] { job.Alg().PowerDown(); }));
  EXPECT_TRUE(job.EventLogHas("BitErrors Skt1-> 1:001 2:002 3:000 4:000\n"));
  EXPECT_TRUE(job.EventLogHas("BitErrors Skt2-> 1:000 2:000 3:000 4:000\n"));
  EXPECT_TRUE(job.EventLogHas("BitErrors Skt3-> 1:000 2:000 3:000 4:000\n"));
  EXPECT_TRUE(job.EventLogHas("BitErrors Skt4-> 1:000 2:000 3:001 4:000\n"));
}

// The block and chip budgets need the sequencer; so do per-sector budgets.
struct UnsupportedRow {
  const char* label;
  const char* param;
  uint32_t value;
  uint32_t schemeBlockBudget;
  bool atInitialize;
  uint32_t code;
  const char* text;
};

class StandardPathBudget : public ::testing::TestWithParam<UnsupportedRow> {};

TEST_P(StandardPathBudget, IsRefusedWithItsError) {
  const UnsupportedRow& row = GetParam();
  sim::SimWorldConfig config;
  config.Param(row.param, row.value).Image(Image(1, 1));
  SchemeKnobs knobs;
  knobs.blockBudget = row.schemeBlockBudget;
  g_knobs = knobs;
  config.Param("Bad block handling type", kTestSchemeId);
  ProgramWorld w(config, nullptr, nullptr, nullptr);
  ASSERT_GT(BadBlockMgr::AddBBScheme(TestScheme::Query), 0);
  bool initialized = w.Initialize();
  if (row.atInitialize) {
    ASSERT_FALSE(initialized);
  } else {
    ASSERT_TRUE(initialized);
    ASSERT_TRUE(w.Host().Run([&] { w.Alg().PowerUp(); }));
    ASSERT_EQ(w.Host().ImageOperationRun(w.Alg(), Op::kProgram), 0);
    ASSERT_EQ(w.Host().ImageOperationRun(w.Alg(), Op::kVerify), sim::SimHost::kRaised);
  }
  ASSERT_TRUE(w.Host().LastError());
  EXPECT_EQ(w.Host().LastError()->Code(), row.code);
  EXPECT_EQ(w.Host().LastError()->Text(), row.text);
  g_knobs = SchemeKnobs();
}

INSTANTIATE_TEST_SUITE_P(
    Errors, StandardPathBudget,
    ::testing::Values(
        UnsupportedRow{"per chip", "Error bits allowed per chip", 5, 0xFFFFFFFF, false, 552,
                       "Error bits allowed per chip not supported on QZI"},
        UnsupportedRow{"per block", "Error bits allowed in one page", 1, 12, false, 552,
                       "TotallyErrorBitsAllowedInBlock not supported on QZI"},
        UnsupportedRow{"per sector", "Error bits allowed per sector", 3, 0xFFFFFFFF, true, 553,
                       "!!!!!System or FPGA or 16bits can't support Error Bits for Sector, DISABLED IT!!!!!\n"}),
    RowName<UnsupportedRow>);

// A verify-read stops at the scheme's read block count, a verify at its
// program block count; a mismatch the host goes on from leaves the others.
TEST(VerifyBounds, AVerifyReadStopsAtTheSchemesReadBlocks) {
  SchemeKnobs knobs;
  knobs.readBlocks = 2;
  Job job(sim::SimWorldConfig()
              .Fault(0, BitFlip(0, 1, 3, 0x01))
              .Fault(3, BitFlip(2, 2, 5, 0x01))
              .Image(Image(3, 8)),
          knobs);
  ASSERT_TRUE(job.Up());
  ASSERT_EQ(job.Run(Op::kProgram), 0);
  const sim::SimImage& img = job.Host().Image();

  EXPECT_EQ(job.Run(Op::kVerifyRead), 0);
  std::vector<sim::SimHost::FailureRecord> want = {{AT::VERIFY, 0x01, 1, img.PageData(0, 1)[kPageBytes - 1], 1}};
  EXPECT_EQ(job.Host().FailuresGet(), want);

  EXPECT_EQ(job.Run(Op::kVerify), 0);
  want.push_back({AT::VERIFY, 0x08, 2 << 12 | 2, img.PageData(2, 2)[kPageBytes - 1], 1});
  EXPECT_EQ(job.Host().FailuresGet(), want);
}

// --- free pages -------------------------------------------------------------------------

struct FreeRow {
  const char* label;
  const char* param;
  std::vector<uint32_t> erasedPages;  // of block 1 in the image
  std::vector<uint32_t> skipped;      // pages of block 1 left unprogrammed
};

class FreePages : public ::testing::TestWithParam<FreeRow> {};

TEST_P(FreePages, AreSkippedWithoutABusCycleAndStillVerify) {
  const FreeRow& row = GetParam();
  std::vector<uint8_t> image = Image(2, 11);
  for (uint32_t p : row.erasedPages)
    std::fill_n(image.begin() + kBlockBytes + p * kPageBytes, kPageBytes, uint8_t{0xFF});
  sim::SimWorldConfig config;
  if (row.param) config.Param(row.param, 1);
  Job job(config.Image(image));
  ASSERT_TRUE(job.Up());
  ASSERT_EQ(job.Run(Op::kProgram), 0);
  for (int s = 0; s < 4; ++s)
    for (uint32_t p = 0; p < kPages; ++p) {
      bool skipped = std::find(row.skipped.begin(), row.skipped.end(), p) != row.skipped.end();
      EXPECT_EQ(job.Device(s).ProgramCountGet(1, p), skipped ? 0u : 1u) << "socket " << s << " page " << p;
      EXPECT_EQ(job.Device(s).ProgramCountGet(0, p), 1u) << "socket " << s << " page " << p;
    }
  EXPECT_EQ(job.Run(Op::kVerify), 0);
  EXPECT_TRUE(job.Host().FailuresGet().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Options, FreePages,
    ::testing::Values(FreeRow{"off", nullptr, {10, 60, 61, 62, 63}, {}},
                      FreeRow{"skip free pages", "Skip Free Pages", {10, 60, 61, 62, 63}, {10, 60, 61, 62, 63}},
                      FreeRow{"skip last free space", "Skip Last Free Space", {10, 60, 61, 62, 63}, {60, 61, 62, 63}},
                      FreeRow{"last page holds data", "Skip Last Free Space", {10, 60, 61, 62}, {}}),
    RowName<FreeRow>);

// --- pre-programmed blocks ----------------------------------------------------------------

// The image ends half-way into block 2; the scheme programs blocks 2 and 9
// ahead. Block 2 gets the image's bytes and 0xFF after them, block 9 (beyond
// the image) 0xFF; the main pass leaves both alone.
TEST(PreProgrammedBlocks, GetTheImageBytesTheyHaveThenErasedBytes) {
  const uint32_t half = kBlockBytes / 2 + 100;
  std::vector<uint8_t> image = Image(3, 12);
  image.resize(2 * kBlockBytes + half);
  SchemeKnobs knobs;
  knobs.preProg = {2, 9};
  Job job(sim::SimWorldConfig().FactoryBad(1, {1}).Image(image), knobs);
  ASSERT_TRUE(job.Up());

  ASSERT_EQ(job.Run(Op::kProgram), 0);
  EXPECT_EQ(job.EventLogCount("PreProgVeriBlocks() LogicBlock "), 2u);
  EXPECT_TRUE(job.EventLogHas("PreProgVeriBlocks() LogicBlock 2, ImageSize 0x" + [&] {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", 2 * kBlockBytes + half);
    return std::string(hex);
  }()));
  for (int s = 0; s < 4; ++s) {
    std::vector<uint32_t> bad = s == 1 ? std::vector<uint32_t>{1} : std::vector<uint32_t>{};
    uint32_t phys2 = SkipPhys(bad, 2), phys9 = SkipPhys(bad, 9);
    for (uint32_t p = 0; p < kPages; ++p) {
      std::vector<uint8_t> want(kPageBytes, 0xFF);
      for (uint32_t k = 0; k < kPageBytes; ++k) {
        uint32_t at = 2 * kBlockBytes + p * kPageBytes + k;
        if (at < image.size()) want[k] = image[at];
      }
      ASSERT_EQ(job.Device(s).PageGet(phys2, p), want) << "socket " << s << " page " << p;
      ASSERT_EQ(job.Device(s).ProgramCountGet(phys2, p), 1u);
      ASSERT_EQ(job.Device(s).PageGet(phys9, p), std::vector<uint8_t>(kPageBytes, 0xFF));
      ASSERT_EQ(job.Device(s).ProgramCountGet(phys9, p), 1u);
    }
    job.ExpectBlockHolds(s, SkipPhys(bad, 0), 0);
    job.ExpectBlockHolds(s, SkipPhys(bad, 1), 1);
  }
  EXPECT_FALSE(job.Host().Ranges().Selected(RANGE_PROGRAM, 2));
  EXPECT_EQ(job.Alg().m_pPreProgFlags[0], 1);
  EXPECT_EQ(job.Alg().m_pPreProgFlags[1], 0);

  // The next power-up gives block 2 back to the host's range.
  ASSERT_TRUE(job.Host().Run([&] { job.Alg().PowerUp(); }));
  EXPECT_TRUE(job.Host().Ranges().Selected(RANGE_PROGRAM, 2));
  EXPECT_EQ(job.Alg().m_pPreProgFlags[0], 0);
}

// A pre-program pass that fails is not run again by the next Program: no
// page is programmed twice without an erase (the violation guard checks).
TEST(PreProgrammedBlocks, AFailedPassIsNotRepeated) {
  SchemeKnobs knobs;
  knobs.preProg = {1, 2};
  Job job(sim::SimWorldConfig().Fault(0, ProgramFail(2, 0)).Image(Image(3, 13)), knobs);
  ASSERT_TRUE(job.Up());
  job.Host().FailureAnswerSet(0);

  EXPECT_EQ(job.Run(Op::kProgram), 6);
  EXPECT_EQ(job.Host().FailuresGet().size(), 1u);
  EXPECT_EQ(job.Alg().m_FirstOpFlags & 1, 0);
  // A second try programs the main pass only, on the sockets still active.
  EXPECT_EQ(job.Run(Op::kProgram), 0);
  for (int s = 1; s < 4; ++s)
    for (uint32_t b = 0; b < 3; ++b)
      for (uint32_t p = 0; p < kPages; ++p) EXPECT_LE(job.Device(s).ProgramCountGet(b, p), 1u);
}

// The pre-programmed blocks are programmed by the CPU on every build: a
// failing page is a program failure of that page, answered as on the
// standard path, and never left for the block's read-back to find.
TEST(PreProgrammedBlocks, AFailingPageIsAProgramFailureOnEveryBuild) {
  const std::pair<const char*, sim::FpgaBuild> builds[] = {
      {"standard", sim::FpgaBuild::Standard()},
      {"accelerated", sim::FpgaBuild::Accelerated()},
      {"super boost", sim::FpgaBuild::SuperBoost()},
  };
  for (const auto& build : builds) {
    for (uint8_t answer : {1, 0}) {
      SCOPED_TRACE(std::string(build.first) + (answer ? ", go on" : ", stop"));
      SchemeKnobs knobs;
      knobs.preProg = {2};
      Job job(sim::SimWorldConfig().Build(build.second).Fault(3, ProgramFail(2, 0)).Image(Image(3, 16)), knobs);
      ASSERT_TRUE(job.Up());
      job.Host().FailureAnswerSet(answer);
      EXPECT_EQ(job.Run(Op::kProgram), answer ? 0 : 6);
      const std::vector<sim::SimHost::FailureRecord> want = {
          {AT::PROGRAM, 0x08, 2u << 12, kStatusExpected, answer}};
      EXPECT_EQ(job.Host().FailuresGet(), want);
      // A stop programs nothing after the failing page.
      EXPECT_EQ(job.Device(0).ProgramCountGet(2, 1), answer ? 1u : 0u);
    }
  }
}

// --- the driver's counting compare ---------------------------------------------------------

TEST(CountingCompare, GivesEverySocketsWholeCountAndKeepsTheFirstOverflow) {
  // Socket 1: one bit in byte 3, two in byte 9, one in byte 20; socket 2 one
  // bit in byte 30; the others clean.
  Job job(sim::SimWorldConfig()
              .Fault(1, BitFlip(0, 0, 3, 0x01))
              .Fault(1, BitFlip(0, 0, 9, 0x06))
              .Fault(1, BitFlip(0, 0, 20, 0x80))
              .Fault(2, BitFlip(0, 0, 30, 0x40))
              .Image(Image(1, 14)));
  ASSERT_TRUE(job.Up());
  ASSERT_EQ(job.Run(Op::kProgram), 0);
  const uint8_t* want = job.Host().Image().PageData(0, 0);
  NANDHardwareAPI& hw = *job.Alg().m_nand_api_p;

  struct Row {
    bool whole;
    uint32_t first1;
    uint16_t over;
    std::vector<int> counts;
  };
  for (const Row& row : {Row{false, 9 | 3u << 24, 0x02, {}}, Row{true, 9 | 3u << 24, 0x02, {0, 4, 1, 0}}}) {
    uint32_t dieBlk4[4] = {0, 0, 0, 0};
    uint32_t first4[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    int counts[4] = {-1, -1, -1, -1};
    uint16_t over = 0;
    ASSERT_TRUE(job.Host().Run([&] {
      job.Host().PinLevelSet(static_cast<PIN_NAME_E>(sim::SimHost::kCePin), PIN_LOW, 0, 0);
      ASSERT_EQ(job.Alg().PageReadStart(0, dieBlk4, 0, false), 0);
      *Reg16Ptr(job.Host().GangCompareMaskGet()) = 0xFF00;  // the low byte lane compared
      over = row.whole ? hw.DataCompareCountBuff8(want, kPageBytes, 2, first4, counts)
                       : hw.DataCompareBuff8(want, kPageBytes, 2, first4);
    }));
    EXPECT_EQ(over, row.over);
    EXPECT_EQ(first4[1], row.first1);
    EXPECT_EQ(first4[2], 0xEEu);  // within budget: left as it was
    if (row.whole) {
      EXPECT_EQ(std::vector<int>(counts, counts + 4), row.counts);
    }
  }
}

}  // namespace
