// StdNand's program, verify and blank check on the page sequencer's path,
// through the FPGA model and four simulated devices: what each device holds,
// what the host is told (failure reports, results, event log), the bit-error
// budgets only this path supports, and the pipeline's bookkeeping.
#include "tests/algorithm/ProgramJob.h"
#include "tests/support/NandPageWrite.h"

namespace {

using namespace programjob;

struct BuildRow {
  const char* label;
  sim::FpgaBuild build;
};

// Sequencer builds: page buffer 1 in its own memory or in buffer 0's, with
// and without bit-error records, and a super-boost build without
// super-boost paging.
const BuildRow kBuilds[] = {
    {"accelerated F116 rev 5", sim::FpgaBuild::Accelerated()},
    {"accelerated F110 rev 3", sim::FpgaBuild::Accelerated(0xF110, 3)},
    {"super boost F117", sim::FpgaBuild::SuperBoost()},
};

sim::SimWorldConfig OnBuild(const sim::FpgaBuild& build) { return sim::SimWorldConfig().Build(build); }
sim::SimWorldConfig Accelerated() { return OnBuild(sim::FpgaBuild::Accelerated()); }

bool ConsoleHas(const std::string& text) { return sim::SimHost::DebugConsoleGet().find(text) != std::string::npos; }

// The failure records without the compare value, which on this path is
// whatever the compare register last held.
struct Report {
  AlgorithmTypes::DEV_OP_E op;
  uint8_t mask;
  uint32_t address;
  uint8_t answer;
  bool operator==(const Report& o) const {
    return op == o.op && mask == o.mask && address == o.address && answer == o.answer;
  }
};
std::ostream& operator<<(std::ostream& os, const Report& r) {
  return os << "{op " << r.op << ", mask 0x" << std::hex << int{r.mask} << ", address 0x" << r.address << std::dec
            << ", answer " << int{r.answer} << "}";
}
std::vector<Report> Reports(Job& job) {
  std::vector<Report> v;
  for (const sim::SimHost::FailureRecord& f : job.Host().FailuresGet())
    v.push_back({f.eOp, f.ucMask, f.dwAddress, f.ucAnswer});
  return v;
}

// --- round trip ---------------------------------------------------------------------

struct LayoutRow {
  const char* label;
  std::vector<std::vector<uint32_t>> bad;  // per socket
  uint32_t blocks;
  uint32_t windowBlocks;
  bool perSocket;
  // Sockets left out of a page (per-socket rows), by block and page.
  std::function<uint8_t(uint32_t, uint32_t)> nullSockets;
};

const LayoutRow kLayouts[] = {
    {"different bad blocks", {{1}, {2, 3}, {}, {2, 4, 5}}, 6, 64, false, nullptr},
    {"windows of two blocks", {{2}, {}, {1}, {1, 2}}, 5, 2, false, nullptr},
    {"per-socket pages between engine pages",
     {{1}, {}, {3}, {2}},
     4,
     64,
     true,
     nullptr},
};

class SeqRoundTrip : public ::testing::TestWithParam<std::tuple<BuildRow, LayoutRow>> {};

TEST_P(SeqRoundTrip, EveryGoodBlockHoldsItsLogicalBlockAndVerifyPasses) {
  const BuildRow& build = std::get<0>(GetParam());
  const LayoutRow& row = std::get<1>(GetParam());
  sim::SimWorldConfig config = OnBuild(build.build);
  for (int s = 0; s < 4; ++s) config.FactoryBad(s, row.bad[s]);
  config.Image(Image(row.blocks, 21)).WindowBlocks(row.windowBlocks);
  SchemeKnobs knobs;
  knobs.perSocket = row.perSocket;
  // Per-socket rows: only every third page comes per socket, so that the
  // CPU's pages sit between the engine's.
  if (row.perSocket) knobs.perSocketPages = [](uint32_t, uint32_t page) { return page % 3 == 1; };
  Job job(config, knobs);
  ASSERT_TRUE(job.Up());

  ASSERT_EQ(job.Run(Op::kProgram), 0);
  EXPECT_TRUE(ConsoleHas("StdNand::Program_SM() blk 0 to"));
  for (int s = 0; s < 4; ++s) job.ExpectLayout(s, row.bad[s], row.blocks);
  EXPECT_TRUE(job.Host().FailuresGet().empty());

  ASSERT_EQ(job.Run(Op::kVerify), 0);
  EXPECT_TRUE(ConsoleHas("StdNand::Verify_SM() blk 0 to"));
  EXPECT_TRUE(job.Host().FailuresGet().empty());
  EXPECT_FALSE(job.EngineOwnsBus());
}

INSTANTIATE_TEST_SUITE_P(Builds, SeqRoundTrip, ::testing::Combine(::testing::ValuesIn(kBuilds),
                                                                  ::testing::ValuesIn(kLayouts)),
                         [](const ::testing::TestParamInfo<std::tuple<BuildRow, LayoutRow>>& info) {
                           return LabelName(std::get<0>(info.param).label) + "_" +
                                  LabelName(std::get<1>(info.param).label);
                         });

// A page nobody has data for gets no engine page and leaves the buffer flag
// alone: the pages after it still verify from the right buffer.
TEST(SeqPartialPages, APageWithoutDataIsLeftOutAndSocketsComeBack) {
  SchemeKnobs knobs;
  knobs.perSocket = true;
  knobs.perSocketPages = [](uint32_t, uint32_t page) { return page == 3 || page == 4 || page == 9; };
  knobs.nullSockets = [](uint32_t block, uint32_t page) -> uint8_t {
    if (block == 1 && page == 3) return 0x06;  // sockets 1 and 2
    if (block == 1 && page == 4) return 0x0F;  // nobody
    return 0;
  };
  Job job(Accelerated().Image(Image(2, 9)), knobs);
  ASSERT_TRUE(job.Up());

  ASSERT_EQ(job.Run(Op::kProgram), 0);
  for (int s = 0; s < 4; ++s) {
    const bool left = s == 1 || s == 2;
    EXPECT_EQ(job.Device(s).ProgramCountGet(1, 3), left ? 0u : 1u) << s;
    EXPECT_EQ(job.Device(s).ProgramCountGet(1, 4), 0u) << s;
    EXPECT_EQ(job.Device(s).ProgramCountGet(1, 5), 1u) << s;
    job.ExpectBlockHolds(s, 0, 0);
  }
  EXPECT_EQ(job.Alg().m_DutsOffMask, 0u);
  EXPECT_EQ(job.Host().ActiveMaskGet(), 0x0F);
  EXPECT_EQ(job.Run(Op::kVerify), 0);
  EXPECT_TRUE(job.Host().FailuresGet().empty());
}

// --- program failures -------------------------------------------------------------------

struct FailRow {
  const char* label;
  uint32_t block, page;  // logical = physical on the failing socket
  uint8_t answer;        // 0 stop, 1 go on
  int result;
  bool perSocketPage;  // the failing page is one the CPU programs
};

class SeqProgramFailure : public ::testing::TestWithParam<FailRow> {};

// Socket 2 fails one page; sockets 0 and 3 have bad blocks.
TEST_P(SeqProgramFailure, IsReportedOnceWithTheFailingPageAndTheAnswerDecides) {
  const FailRow& row = GetParam();
  const std::vector<std::vector<uint32_t>> bad = {{1}, {}, {}, {2, 3}};
  const uint32_t blocks = 4;
  sim::SimWorldConfig config = Accelerated();
  for (int s = 0; s < 4; ++s) config.FactoryBad(s, bad[s]);
  config.Fault(2, ProgramFail(row.block, row.page)).Image(Image(blocks, 3));
  SchemeKnobs knobs;
  if (row.perSocketPage) {
    knobs.perSocket = true;
    const uint32_t page = row.page;
    knobs.perSocketPages = [page](uint32_t, uint32_t p) { return p == page; };
  }
  Job job(config, knobs);
  ASSERT_TRUE(job.Up());
  job.Host().FailureAnswerSet(row.answer);

  EXPECT_EQ(job.Run(Op::kProgram), row.result);
  // The engine's result repeats the failing socket in its flag bits; the
  // report names the socket alone, as for a page the CPU programmed.
  std::vector<sim::SimHost::FailureRecord> want = {
      {AT::PROGRAM, 0x04, row.block << 12 | row.page, kStatusExpected, row.answer}};
  EXPECT_EQ(job.Host().FailuresGet(), want);

  for (uint32_t b = 0; b < blocks; ++b)
    for (uint32_t p = 0; p < kPages; ++p) {
      const bool before = b < row.block || (b == row.block && p <= row.page);
      EXPECT_EQ(job.Device(2).ProgramCountGet(b, p), before ? 1u : 0u) << "block " << b << " page " << p;
    }
  if (row.answer) {
    for (int s : {0, 1, 3}) job.ExpectLayout(s, bad[s], blocks);
  } else {
    // A stop starts no further page on any socket.
    for (int s : {0, 1, 3}) {
      const uint32_t phys = SkipPhys(bad[s], row.block);
      for (uint32_t p = row.page + 1; p < kPages; ++p)
        EXPECT_EQ(job.Device(s).ProgramCountGet(phys, p), 0u) << "socket " << s << " page " << p;
    }
  }
  EXPECT_EQ(job.Alg().m_DutsOffMask, 0u);
  for (int s = 0; s < 4; ++s) EXPECT_TRUE(job.Device(s).ReadyGet()) << s;
  EXPECT_FALSE(job.EngineOwnsBus());
}

INSTANTIATE_TEST_SUITE_P(Positions, SeqProgramFailure,
                         ::testing::Values(FailRow{"mid block, go on", 1, 5, 1, 0, false},
                                           FailRow{"mid block, stop", 1, 5, 0, 6, false},
                                           FailRow{"last page of a block, go on", 1, 63, 1, 0, false},
                                           FailRow{"last page of a block, stop", 2, 63, 0, 6, false},
                                           FailRow{"last page of the pass, stop", 3, 63, 0, 6, false},
                                           FailRow{"per-socket page, go on", 2, 7, 1, 0, true},
                                           FailRow{"per-socket page, stop", 2, 7, 0, 6, true}),
                         RowName<FailRow>);

// A page the CPU programs between engine pages on a device that never
// becomes ready: the time-out is reported with the page, and the answer
// decides as for a failing status: stop ends the pass with 6, go on
// finishes the block on the others.
TEST(SeqProgramFailure, APerSocketPageNeverReadyEndsThePassOnStop) {
  Fault stuck;
  stuck.eKind = FaultKind::kStuckBusy;
  stuck.eOperation = simnand::NandFaults::Operation::kProgram;
  stuck.bForever = true;
  stuck.dwAfter = 64 + 7;  // block 1 page 7
  for (uint8_t answer : {1, 0}) {
    SCOPED_TRACE(answer ? "go on" : "stop");
    SchemeKnobs knobs;
    knobs.perSocket = true;
    knobs.perSocketPages = [](uint32_t, uint32_t p) { return p == 7; };
    Job job(Accelerated().Fault(2, stuck).Image(Image(3, 15)), knobs);
    ASSERT_TRUE(job.Up());
    job.Host().FailureAnswerSet(answer);
    EXPECT_EQ(job.Run(Op::kProgram), answer ? 0 : 6);
    std::vector<Report> want = {{AT::PROGRAM, 0x04, 1 << 12 | 7, answer}};
    EXPECT_EQ(Reports(job), want);
    for (int s : {0, 1, 3}) {
      EXPECT_EQ(job.Device(s).ProgramCountGet(1, 8), answer ? 1u : 0u) << s;
      EXPECT_EQ(job.Device(s).ProgramCountGet(2, 0), answer ? 1u : 0u) << s;
    }
    EXPECT_FALSE(job.EngineOwnsBus());
  }
}

// A page skipped as free between a failing page and the next: the report
// still names the page that failed.
TEST(SeqProgramFailure, AFailureBeforeAFreePageNamesTheFailingPage) {
  std::vector<uint8_t> image = Image(2, 17);
  std::fill_n(image.begin() + kBlockBytes + 11 * kPageBytes, kPageBytes, uint8_t{0xFF});
  Job job(Accelerated().Param("Skip Free Pages", 1).Fault(0, ProgramFail(1, 10)).Image(image));
  ASSERT_TRUE(job.Up());
  EXPECT_EQ(job.Run(Op::kProgram), 0);
  std::vector<Report> want = {{AT::PROGRAM, 0x01, 1 << 12 | 10, 1}};
  EXPECT_EQ(Reports(job), want);
  EXPECT_EQ(job.Device(1).ProgramCountGet(1, 11), 0u);
}

// --- verify after programming ---------------------------------------------------------

// With "Verify After Programming" the engine reads every page back right
// after programming it: a stored flip fails the program, and a separate
// verify is skipped unless the host verifies reading.
TEST(SeqVerifyAfterProgramming, TheEngineComparesEachPageAndTheSeparateVerifyIsSkipped) {
  Job job(Accelerated()
              .Param("Verify After Programming", 1)
              .Fault(1, BitFlip(1, 20, 700, 0x08))
              .Image(Image(3, 5)));
  ASSERT_TRUE(job.Up());
  EXPECT_EQ(job.Run(Op::kProgram), 0);
  std::vector<Report> want = {{AT::PROGRAM, 0x02, 1 << 12 | 20, 1}};
  EXPECT_EQ(Reports(job), want);
  for (int s : {0, 2, 3}) job.ExpectLayout(s, {}, 3);

  ose::DebugClear();
  EXPECT_EQ(job.Run(Op::kVerify), 0);
  EXPECT_TRUE(ConsoleHas("Verify After Programming - Skip separate Verify\n"));
  EXPECT_EQ(Reports(job), want);

  // Socket 1 failed and takes no further part; the others verify reading.
  ose::DebugClear();
  EXPECT_EQ(job.Run(Op::kVerifyRead), 0);
  EXPECT_TRUE(ConsoleHas("StdNand::Verify_SM() blk 0 to 2 (paging end block is 2)\n"));
  EXPECT_FALSE(ConsoleHas("Skip separate Verify"));
  EXPECT_EQ(Reports(job), want);
}

// The separate verify is left out only for windows the engine compared
// while programming them since power-up: a window programmed before a
// power-up or an erase, or never, is read back and compared.
TEST(SeqVerifyAfterProgramming, OnlyWindowsComparedWhileProgrammingAreLeftOut) {
  struct Case {
    const char* label;
    bool program, powerUp, erase;
    uint32_t verifyWindow;  // blocks per window of the verify; the program's are 2
    bool skipped;
  };
  const Case cases[] = {
      {"programmed", true, false, false, 2, true},
      {"programmed, verified in one window over both", true, false, false, 4, true},
      {"never programmed", false, false, false, 2, false},
      {"programmed before a power-up", true, true, false, 2, false},
      {"erased after programming", true, false, true, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Job job(Accelerated().Param("Verify After Programming", 1).Image(Image(4, 5)).WindowBlocks(2));
    ASSERT_TRUE(job.Up());
    if (c.program) {
      ASSERT_EQ(job.Run(Op::kProgram), 0);
    }
    int r = -1;
    if (c.powerUp) {
      ASSERT_TRUE(job.Host().Run([&] { r = job.Alg().PowerUp(); }));
    }
    if (c.erase) {
      job.Host().Ranges().Clear(RANGE_ERASE);
      job.Host().Ranges().SelectRange(RANGE_ERASE, 0, 8, true);
      job.Host().Ranges().Commit();
      ASSERT_TRUE(job.Host().Run([&] { r = job.Alg().Erase(); }));
    }
    job.Host().RecordsClear();
    job.Host().WindowBlocksSet(c.verifyWindow);
    job.Host().FailureAnswerSet(0);
    ose::DebugClear();
    const bool erased = !c.program || c.erase;
    EXPECT_EQ(job.Run(Op::kVerify), erased ? 11 : 0);
    EXPECT_EQ(ConsoleHas("Verify After Programming - Skip separate Verify\n"), c.skipped);
    // Erased devices differ on every socket at the first page.
    const std::vector<Report> none, all = {{AT::VERIFY, 0x0F, 0, 0}};
    EXPECT_EQ(Reports(job), erased ? all : none);
  }
}

// --- verify failures and budgets ---------------------------------------------------------

struct VerifyRow {
  const char* label;
  std::vector<std::pair<std::string, uint32_t>> params;
  uint32_t pageBudget;   // the scheme's
  uint32_t blockBudget;  // the scheme's
  // Flips on socket 1 (host socket 3): block, page, byte, mask.
  std::vector<std::array<uint32_t, 4>> flips;
  uint8_t answer;
  int result;
  std::vector<Report> reports;
  std::vector<std::string> lines;  // event-log lines expected
};

class SeqVerify : public ::testing::TestWithParam<VerifyRow> {};

TEST_P(SeqVerify, FlipsAgainstTheBudgetsPassOrFail) {
  const VerifyRow& row = GetParam();
  sim::SimWorldConfig config = Accelerated();
  for (const auto& p : row.params) config.Param(p.first, p.second);
  for (const auto& f : row.flips) config.Fault(1, BitFlip(f[0], f[1], f[2], static_cast<uint8_t>(f[3])));
  config.Image(Image(3, 6));
  SchemeKnobs knobs;
  knobs.pageBudget = row.pageBudget;
  knobs.blockBudget = row.blockBudget;
  Job job(config, knobs);
  ASSERT_TRUE(job.Up());
  ASSERT_EQ(job.Run(Op::kProgram), 0);
  ASSERT_TRUE(job.Host().FailuresGet().empty());
  job.Host().FailureAnswerSet(row.answer);

  EXPECT_EQ(job.Run(Op::kVerify), row.result);
  EXPECT_EQ(Reports(job), row.reports);
  for (const std::string& l : row.lines) EXPECT_TRUE(job.EventLogHas(l)) << l;
  if (row.reports.empty()) {
    EXPECT_EQ(job.EventLogCount("Verify blk"), 0u);
  }
}

constexpr uint32_t kNone = 0xFFFFFFFF;

const VerifyRow kVerifyRows[] = {
    {"no budget, one bit, go on", {}, kNone, kNone, {{1, 9, 40, 0x10}}, 1, 0, {{AT::VERIFY, 0x02, 1 << 12 | 9, 1}}, {}},
    {"no budget, one bit, stop", {}, kNone, kNone, {{1, 9, 40, 0x10}}, 0, 11, {{AT::VERIFY, 0x02, 1 << 12 | 9, 0}}, {}},
    {"no budget, last page of a block",
     {},
     kNone,
     kNone,
     {{0, 63, 2100, 0x01}},
     0,
     11,
     {{AT::VERIFY, 0x02, 63, 0}},
     {}},
    {"page budget 2, two bits", {{"Error bits allowed in one page", 2}}, kNone, kNone, {{1, 9, 40, 0x11}}, 0, 0, {}, {}},
    {"page budget 2, three bits",
     {{"Error bits allowed in one page", 2}},
     kNone,
     kNone,
     {{1, 9, 40, 0x11}, {1, 9, 900, 0x01}},
     0,
     11,
     {{AT::VERIFY, 0x02, 1 << 12 | 9, 0}},
     {"Verify blk 1 page 9 - fail Skt3 (3 bit-errors) - PageErrorBitsAllowed 2\n"}},
    {"scheme page budget 1 under job 4",
     {{"Error bits allowed in one page", 4}},
     1,
     kNone,
     {{2, 3, 7, 0x0C}},
     1,
     0,
     {{AT::VERIFY, 0x02, 2 << 12 | 3, 1}},
     {"Verify blk 2 page 3 - fail Skt3 (2 bit-errors) - PageErrorBitsAllowed 4\n"}},
    {"block budget 3 spent over two pages",
     {{"Error bits allowed in one page", 2}},
     kNone,
     3,
     {{1, 4, 10, 0x03}, {1, 8, 20, 0x03}},
     1,
     0,
     {{AT::VERIFY, 0x02, 1 << 12 | 8, 1}},
     {"Verify blk 1 page 8 - fail Skt3 (2 bit-errors) - m_pdwErrorBitsAllowLeftInBlock left #1\n"}},
    {"block budget restarts each block",
     {{"Error bits allowed in one page", 2}},
     kNone,
     3,
     {{1, 4, 10, 0x03}, {2, 8, 20, 0x03}},
     0,
     0,
     {},
     {}},
    {"chip budget 3 spent over two blocks",
     {{"Error bits allowed in one page", 2}, {"Error bits allowed per chip", 3}},
     kNone,
     kNone,
     {{0, 4, 10, 0x03}, {2, 8, 20, 0x03}},
     0,
     11,
     {{AT::VERIFY, 0x02, 2 << 12 | 8, 0}},
     {"Verify blk 2 page 8 - fail Skt3 (2 bit-errors) - m_pErrorBitsAllowLeftPerChip left #1\n"}},
    {"sector budget 1, two bits in one sector",
     {{"Error bits allowed in one page", 4}, {"Error bits allowed per sector", 1}},
     kNone,
     kNone,
     {{1, 2, 600, 0x01}, {1, 2, 700, 0x01}},
     1,
     0,
     {{AT::VERIFY, 0x02, 1 << 12 | 2, 1}},
     {"Verify blk 1 page 2 sector 1 - fail Skt3 (2 bit-errors)- ErrBitsAllowedPerSector 1\n"}},
    {"sector budget 1, one bit in each of two sectors",
     {{"Error bits allowed in one page", 4}, {"Error bits allowed per sector", 1}},
     kNone,
     kNone,
     {{1, 2, 100, 0x01}, {1, 2, 700, 0x01}},
     0,
     0,
     {},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Budgets, SeqVerify, ::testing::ValuesIn(kVerifyRows), RowName<VerifyRow>);

// "Verify Level" 50 compares pages 0-31 of each block only.
TEST(SeqVerifyLevel, HalfTheBlockIsCompared) {
  Job job(Accelerated()
              .Param("Verify Level", 50)
              .Fault(2, BitFlip(0, 31, 5, 0x01))
              .Fault(2, BitFlip(1, 32, 5, 0x01))
              .Image(Image(2, 4)));
  ASSERT_TRUE(job.Up());
  ASSERT_EQ(job.Run(Op::kProgram), 0);
  EXPECT_EQ(job.Run(Op::kVerify), 0);
  std::vector<Report> want = {{AT::VERIFY, 0x04, 31, 1}};
  EXPECT_EQ(Reports(job), want);
  EXPECT_TRUE(ConsoleHas("StdNand::Verify_SM() - Verifying 32 device pages per device block\n"));
}

// A verify-read ends at the scheme's read block count.
TEST(SeqVerifyBounds, AVerifyReadStopsAtTheSchemesReadBlocks) {
  SchemeKnobs knobs;
  knobs.readBlocks = 2;
  Job job(Accelerated().Fault(0, BitFlip(0, 1, 3, 0x01)).Fault(3, BitFlip(2, 2, 5, 0x01)).Image(Image(3, 8)),
          knobs);
  ASSERT_TRUE(job.Up());
  ASSERT_EQ(job.Run(Op::kProgram), 0);
  EXPECT_EQ(job.Run(Op::kVerifyRead), 0);
  std::vector<Report> want = {{AT::VERIFY, 0x01, 1, 1}};
  EXPECT_EQ(Reports(job), want);
  EXPECT_EQ(job.Run(Op::kVerify), 0);
  want.push_back({AT::VERIFY, 0x08, 2 << 12 | 2, 1});
  EXPECT_EQ(Reports(job), want);
}

// A window at or beyond the scheme's block count: nothing touches the engine
// or the devices.
TEST(SeqWindow, AWindowBeyondTheSchemesBlocksDoesNothing) {
  Job job(Accelerated().Image(Image(2, 8)));
  ASSERT_TRUE(job.Up());
  std::vector<uint8_t> page(kBlockBytes, 0x5A);
  ImagePageInfo info{};
  info.beg_data_p = page.data();
  info.end_data_p = page.data() + page.size() - 1;
  info.beg_sector = job.Alg().m_bb_mgr_p->NumBlocksProgGet();
  info.num_sectors = 1;
  info.stream_offset = STREAM_OFFSET_FROM_WINDOW;
  // What a host operation costs by itself.
  bus::TraceStart();
  ASSERT_TRUE(job.Host().Run([] {}));
  const uint64_t own = bus::TraceCount();
  bus::TraceStop();
  int rp = -1, rv = -1;
  bus::TraceStart();
  ASSERT_TRUE(job.Host().Run([&] {
    rp = job.Alg().Program_SM(info);
    rv = job.Alg().Verify_SM(info);
  }));
  const uint64_t cycles = bus::TraceCount();
  bus::TraceStop();
  EXPECT_EQ(rp, 0);
  EXPECT_EQ(rv, 0);
  EXPECT_EQ(cycles, own);
}

// --- operator abort ----------------------------------------------------------------------

TEST(SeqAbort, StopsAtABlockBoundaryWithTheLastPageCollected) {
  Job job(Accelerated().Fault(3, ProgramFail(1, 63)).Image(Image(5, 4)));
  ASSERT_TRUE(job.Up());
  job.Host().AbortAfterSet(job.Host().SysEvtChkCountGet() + 3);  // the pass's own check, blocks 0 and 1

  EXPECT_EQ(job.Run(Op::kProgram), 1);
  std::vector<Report> want = {{AT::PROGRAM, 0x08, 1 << 12 | 63, 1}};
  EXPECT_EQ(Reports(job), want);
  for (int s = 0; s < 3; ++s) {
    job.ExpectBlockHolds(s, 0, 0);
    job.ExpectBlockHolds(s, 1, 1);
    job.ExpectBlockUntouched(s, 2);
  }
  EXPECT_FALSE(job.EngineOwnsBus());
}

// --- blank check ---------------------------------------------------------------------------

struct BlankRow {
  const char* label;
  uint32_t verifyLevel;  // 0: not given
  std::vector<std::array<uint32_t, 3>> dirty;  // socket, physical block, page: one byte 0x00
  uint8_t answer;
  int result;
  std::vector<Report> reports;
};

class SeqBlankCheck : public ::testing::TestWithParam<BlankRow> {};

// Socket 0 has bad block 1, socket 3 bad block 2: logical blocks land on
// different physical blocks.
TEST_P(SeqBlankCheck, EveryTranslatedPageIsComparedWithErasedBytes) {
  const BlankRow& row = GetParam();
  sim::SimWorldConfig config = Accelerated();
  config.FactoryBad(0, {1}).FactoryBad(3, {2}).Image(Image(4, 2));
  if (row.verifyLevel) config.Param("Verify Level", row.verifyLevel);
  Job job(config);
  ASSERT_TRUE(job.Up());
  for (const auto& d : row.dirty)
    NandPageWrite(job.Device(static_cast<int>(d[0])), d[1], d[2], 100, std::vector<uint8_t>{0x00});
  job.Host().FailureAnswerSet(row.answer);
  const size_t live = job.Host().MemLiveCount();
  int r = -1;
  ASSERT_TRUE(job.Host().Run([&] { r = job.Alg().BlankCheck(); }));
  EXPECT_EQ(r, row.result);
  EXPECT_TRUE(ConsoleHas("StdNand::BlankCheck_SM()\n"));
  EXPECT_EQ(Reports(job), row.reports);
  for (const sim::SimHost::FailureRecord& f : job.Host().FailuresGet()) EXPECT_EQ(f.wData, 0xFFFF);
  EXPECT_EQ(job.Host().MemLiveCount(), live);
  EXPECT_FALSE(job.EngineOwnsBus());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, SeqBlankCheck,
    ::testing::Values(
        BlankRow{"erased", 0, {}, 0, 0, {}},
        // Socket 0's logical block 1 is physical block 2.
        BlankRow{"one socket, go on", 0, {{0, 2, 10}}, 1, 0, {{AT::BLANK_CHECK, 0x01, 1 << 12 | 10, 1}}},
        BlankRow{"one socket, stop", 0, {{0, 2, 10}, {2, 3, 0}}, 0, 3, {{AT::BLANK_CHECK, 0x01, 1 << 12 | 10, 0}}},
        BlankRow{"two sockets, one page", 0, {{1, 3, 63}, {2, 3, 63}}, 1, 0,
                 {{AT::BLANK_CHECK, 0x06, 3 << 12 | 63, 1}}},
        // Socket 3's bad block 2 is never looked at.
        BlankRow{"a bad block is skipped", 0, {{3, 2, 5}}, 0, 0, {}},
        // The verify level thins out verify only: a blank check reads every
        // page, as on the standard path.
        BlankRow{"verify level 50, page 31", 50, {{1, 0, 31}}, 1, 0, {{AT::BLANK_CHECK, 0x02, 31, 1}}},
        BlankRow{"verify level 50, page 32", 50, {{1, 0, 32}}, 1, 0, {{AT::BLANK_CHECK, 0x02, 32, 1}}},
        BlankRow{"verify level 10, last page", 10, {{1, 0, 63}}, 0, 3, {{AT::BLANK_CHECK, 0x02, 63, 0}}}),
    RowName<BlankRow>);

// A range that selects no block still fills the engine's buffer once and
// passes.
TEST(SeqBlankCheckRange, NoBlockSelectedPasses) {
  Job job(Accelerated().Image(Image(3, 2)));
  ASSERT_TRUE(job.Up());
  NandPageWrite(job.Device(0), 0, 0, 0, std::vector<uint8_t>{0x00});
  for (uint32_t b = 0; b < 3; ++b) job.Host().RangeUnitSelect(RANGE_PROGRAM, b, 0);
  const size_t live = job.Host().MemLiveCount();
  int r = -1;
  ASSERT_TRUE(job.Host().Run([&] { r = job.Alg().BlankCheck(); }));
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(job.Host().FailuresGet().empty());
  EXPECT_EQ(job.Host().MemLiveCount(), live);
}

// Without memory for the erased page the blank check ends with the memory
// error, the bus given back and nothing leaked.
TEST(SeqBlankCheckRange, NoMemoryForTheErasedPageRaises) {
  Job job(Accelerated().Image(Image(3, 2)));
  ASSERT_TRUE(job.Up());
  const size_t live = job.Host().MemLiveCount();
  job.Host().MemFailSet(0);
  int r = -1;
  EXPECT_FALSE(job.Host().Run([&] { r = job.Alg().BlankCheck(); }));
  ASSERT_TRUE(job.Host().LastError());
  EXPECT_EQ(job.Host().LastError()->Code(), 553u);
  EXPECT_EQ(job.Host().LastError()->Text(), "No Enough Memory!");
  EXPECT_EQ(job.Host().MemLiveCount(), live);
  EXPECT_FALSE(job.EngineOwnsBus());
}

// --- errors raised inside a pass ---------------------------------------------------------

struct RaiseRow {
  const char* label;
  const char* operation;  // "program", "verify", "blank check"
  uint32_t block;         // the scheme raises at this block's page
  uint32_t page;
};

const RaiseRow kRaiseRows[] = {
    // Page 4 is still programming in the engine when page 5's data is asked for.
    {"program with an engine page in flight", "program", 1, 5},
    {"program at a block's first page", "program", 1, 0},
    {"verify with an engine compare in flight", "verify", 1, 5},
    // The blank check of a disturbing scheme asks for each block's page 0.
    {"blank check", "blank check", 1, 0},
};

class SeqSchemeError : public ::testing::TestWithParam<RaiseRow> {};

// An error the scheme raises while the engine owns the bus unwinds past the
// pass's own hand-back: the engine is stopped and the bus is the
// processor's all the same, so the power-down that follows resets the
// devices, reports nothing and leaves no violation.
TEST_P(SeqSchemeError, StopsTheEngineAndGivesTheBusBack) {
  const RaiseRow& row = GetParam();
  SchemeKnobs knobs;
  knobs.disturb = std::string(row.operation) == "blank check";
  Job job(Accelerated().Image(Image(3, 12)), knobs);
  ASSERT_TRUE(job.Up());
  if (std::string(row.operation) == "verify") {
    ASSERT_EQ(job.Run(Op::kProgram), 0);
  }
  g_knobs.raiseAt = [&row](uint32_t block, uint32_t page) { return block == row.block && page == row.page; };

  int r = 0;
  if (std::string(row.operation) == "blank check")
    r = job.Host().OperationRun([&] { return job.Alg().BlankCheck(); });
  else
    r = job.Run(std::string(row.operation) == "program" ? Op::kProgram : Op::kVerify);
  EXPECT_EQ(r, sim::SimHost::kRaised);
  ASSERT_TRUE(job.Host().LastError());
  EXPECT_EQ(job.Host().LastError()->Code(), 552u);
  EXPECT_EQ(job.Host().LastError()->Text(), kSchemeRaiseText);
  EXPECT_FALSE(job.EngineOwnsBus());
  EXPECT_FALSE(job.W().World().Fpga().Sequencer().BusyGet());

  g_knobs.raiseAt = nullptr;
  EXPECT_EQ(job.Host().OperationRun([&] { return job.Alg().PowerDown(); }), 0);
  EXPECT_TRUE(job.Host().FailuresGet().empty());
}

INSTANTIATE_TEST_SUITE_P(Passes, SeqSchemeError, ::testing::ValuesIn(kRaiseRows), RowName<RaiseRow>);

}  // namespace
