// StdNand's super-boost path against four simulated devices on a
// super-boost FPGA build: the host streams the image into the FPGA's
// buffer and the engine programs and compares every page from there. What
// each device holds, what the host is told (failure reports, stream done
// reports, errors) and how the stream is positioned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/skip/BBMgr_Skip.h"
#include "tests/support/NandViolationGuard.h"
#include "tests/support/StdNandWorld.h"

namespace {

using AT = AlgorithmTypes;
using Op = sim::SimHost::ImageOperation;
using Fault = simnand::NandFaults::Fault;
using FaultKind = simnand::NandFaults::Kind;

constexpr uint32_t kPages = 64;
constexpr uint32_t kPageBytes = 2112;
constexpr uint32_t kBlockBytes = kPages * kPageBytes;
constexpr uint32_t kHalfLoad = 0x2000;
constexpr uint32_t kSchemeId = 0x7E5B01;
constexpr uint8_t kEdge =
    0x5A; // what the per-socket scheme writes at the page's ends

class SbProbe : public StdNand {
public:
  using StdNand::m_SBStreamPos;
  using StdNand::StdNand;
};
using SbWorld = BasicStdNandWorld<SbProbe>;

// What the test scheme does beyond skipping bad blocks.
struct SbKnobs {
  bool schemePage = false; // block 0 page 1 built per socket
  bool writesEdges = true; // ... writing the ends of the window's page
  uint8_t nullSockets = 0; // ... with no data for these sockets
  bool misplaced = false;  // block 1 page 3 handed out one byte off its place
};
SbKnobs g_knobs;

class SbScheme : public BBMgr_Skip {
public:
  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr *Construct(BB_SCHEME_PARAMS *p) {
    return BBSchemeBuild<SbScheme>(p);
  }
  static bool Query(BB_SUPPORT_QUERY_E code, void **answer) {
    return BBSchemeQueryAnswer(code, answer, "Test SB Skip", kSchemeId, "test",
                               Construct);
  }
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E &mode,
                   uint8_t *data[4], ImagePageInfo &window) override {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (g_knobs.misplaced && block == 1 && page == 3)
      data[0] += 1;
    if (!g_knobs.schemePage || block != 0 || page != 1)
      return;
    uint8_t *w = data[0];
    if (g_knobs.writesEdges) {
      std::memset(w, kEdge, 8);
      std::memset(w + kPageBytes - 8, kEdge, 8);
    }
    for (int s = 0; s < 4; ++s) {
      std::memcpy(m_buf[s].data(), w, kPageBytes);
      m_buf[s][100] = static_cast<uint8_t>(0xA0 + s);
      data[s] = (g_knobs.nullSockets >> s & 1) ? nullptr : m_buf[s].data();
    }
    mode = DATA_MODE_SCHEME;
  }

private:
  std::vector<std::vector<uint8_t>> m_buf =
      std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(kPageBytes));
};

// A reproducible image without bad-block marks; page 1 of block 0 already
// carries the bytes the per-socket scheme writes at its ends.
std::vector<uint8_t> Image(uint32_t blocks, uint32_t seed) {
  std::vector<uint8_t> v = sim::SimImage::Pattern(blocks, seed);
  for (size_t at = 2048; at < v.size(); at += kPageBytes)
    v[at] = 0xFF;
  std::memset(&v[kPageBytes], kEdge, 8);
  std::memset(&v[2 * kPageBytes - 8], kEdge, 8);
  return v;
}

uint32_t SkipPhys(const std::vector<uint32_t> &bad, uint32_t logical) {
  uint32_t p = 0;
  for (uint32_t good = 0;; ++p) {
    if (std::find(bad.begin(), bad.end(), p) != bad.end())
      continue;
    if (good++ == logical)
      return p;
  }
}

Fault ProgramFail(uint32_t block, uint32_t page) {
  Fault f;
  f.eKind = FaultKind::kProgramFail;
  f.lBlock = static_cast<int32_t>(block);
  f.lPage = static_cast<int32_t>(page);
  return f;
}

Fault StoredFlip(uint32_t block, uint32_t page, uint32_t byte) {
  Fault f;
  f.eKind = FaultKind::kBitFlip;
  f.lBlock = static_cast<int32_t>(block);
  f.lPage = static_cast<int32_t>(page);
  f.dwByte = byte;
  f.ucMask = 0x01;
  f.bStored = true;
  f.dwCount = 1;
  return f;
}

// Done report of a pass that pulled the whole window [first, first+count)
// through the buffer: all but the seek's first 8 KiB were loaded by it.
uint64_t WholeWindowDone(uint32_t first, uint32_t count) {
  return uint64_t{first} * kBlockBytes + uint64_t{count} * kBlockBytes -
         kHalfLoad;
}

// A job on a super-boost build with super-boost paging, the algorithm
// initialised and powered up.
class Job {
public:
  explicit Job(sim::SimWorldConfig config, const SbKnobs &knobs = SbKnobs()) {
    g_knobs = knobs;
    config.Build(sim::FpgaBuild::SuperBoost())
        .Param("Bad block handling type", kSchemeId);
    m_w = std::make_unique<SbWorld>(config, nullptr, nullptr, nullptr);
    EXPECT_GT(BadBlockMgr::AddBBScheme(SbScheme::Query), 0);
    for (int s = 0; s < 4; ++s)
      if (m_w->World().Device(s))
        m_guard.Watch(*m_w->World().Device(s));
    m_bUp = m_w->Initialize();
    int r = -1;
    if (m_bUp)
      m_bUp = Host().Run([&] { r = Alg().PowerUp(); }) && r == 0;
    EXPECT_TRUE(m_bUp) << (Host().LastError() ? Host().LastError()->what()
                                              : "");
    EXPECT_TRUE(Host().Run(
        [&] { EXPECT_TRUE(Alg().IsSupported(AT::SUPER_BOOST, nullptr)); }));
    Host().SuperBoostPagingSet(true);
    Host().RecordsClear();
    ose::DebugClear();
  }
  ~Job() { g_knobs = SbKnobs(); }

  bool Up() const { return m_bUp; }
  SbProbe &Alg() { return m_w->Alg(); }
  sim::SimHost &Host() { return m_w->Host(); }
  simnand::NandDevice &Device(int s) { return *m_w->World().Device(s); }
  int Run(Op op) { return Host().ImageOperationRun(Alg(), op); }
  // The page sequencer still holds the NAND bus.
  bool EngineOwnsBus() { return m_w->World().Fpga().Sequencer().OwnsBusGet(); }

  void ExpectBlockHolds(int s, uint32_t phys, uint32_t logical) {
    const sim::SimImage &img = Host().Image();
    for (uint32_t p = 0; p < kPages; ++p) {
      std::vector<uint8_t> want(img.PageData(logical, p),
                                img.PageData(logical, p) + kPageBytes);
      ASSERT_EQ(Device(s).PageGet(phys, p), want)
          << "socket " << s << " block " << phys << " page " << p;
    }
  }
  void ExpectBlockUntouched(int s, uint32_t phys) {
    for (uint32_t p = 0; p < kPages; ++p)
      ASSERT_EQ(Device(s).ProgramCountGet(phys, p), 0u)
          << "socket " << s << " block " << phys << " page " << p;
  }
  void ExpectLayout(int s, const std::vector<uint32_t> &bad, uint32_t blocks) {
    uint32_t last = 0;
    for (uint32_t l = 0; l < blocks; ++l) {
      last = SkipPhys(bad, l);
      ExpectBlockHolds(s, last, l);
    }
    for (uint32_t b : bad)
      ExpectBlockUntouched(s, b);
    ExpectBlockUntouched(s, last + 1);
  }
  static size_t DebugCount(const std::string &text) {
    const std::string d = sim::SimHost::DebugConsoleGet();
    size_t n = 0;
    for (size_t at = d.find(text); at != std::string::npos;
         at = d.find(text, at + 1))
      ++n;
    return n;
  }

private:
  NandViolationGuard m_guard;
  std::unique_ptr<SbWorld> m_w;
  bool m_bUp = false;
};

template <class Row>
std::string RowName(const ::testing::TestParamInfo<Row> &info) {
  std::string n = info.param.label;
  std::replace_if(
      n.begin(), n.end(),
      [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return n;
}

// --- streamed program and verify
// ---------------------------------------------------

struct LayoutRow {
  const char *label;
  std::vector<std::vector<uint32_t>> bad; // per socket
  uint32_t blocks;
  uint32_t windowBlocks;
};

class SuperBoostRoundTrip : public ::testing::TestWithParam<LayoutRow> {};

TEST_P(SuperBoostRoundTrip, EveryGoodBlockHoldsItsStreamedBlockAndVerifies) {
  const LayoutRow &row = GetParam();
  sim::SimWorldConfig config;
  for (int s = 0; s < 4; ++s)
    config.FactoryBad(s, row.bad[s]);
  config.Image(Image(row.blocks, 11)).WindowBlocks(row.windowBlocks);
  Job job(config);
  ASSERT_TRUE(job.Up());

  ASSERT_EQ(job.Run(Op::kProgram), 0);
  for (int s = 0; s < 4; ++s)
    job.ExpectLayout(s, row.bad[s], row.blocks);
  EXPECT_TRUE(job.Host().FailuresGet().empty());
  // Every window was streamed whole; only the first needed a seek, the
  // others found the stream where the last pass left it.
  std::vector<uint64_t> dones;
  for (uint32_t first = 0; first < row.blocks; first += row.windowBlocks)
    dones.push_back(
        WholeWindowDone(first, std::min(row.windowBlocks, row.blocks - first)));
  EXPECT_EQ(job.Host().StreamDonesGet(), dones);
  EXPECT_EQ(Job::DebugCount("StdNand::PV_SB: runnning Seek\n"), 1u);
  EXPECT_EQ(Job::DebugCount("StdNand::Program_SB() blk"), dones.size());

  EXPECT_EQ(job.Run(Op::kVerify), 0);
  EXPECT_TRUE(job.Host().FailuresGet().empty());
  EXPECT_EQ(Job::DebugCount("StdNand::PV_SB: runnning Seek\n"),
            2u); // back to the image's start
  EXPECT_EQ(Job::DebugCount("StdNand::Verify _SB() blk"), dones.size());
}

INSTANTIATE_TEST_SUITE_P(
    SkipScheme, SuperBoostRoundTrip,
    ::testing::Values(
        LayoutRow{"no bad blocks", {{}, {}, {}, {}}, 3, 64},
        LayoutRow{"different bad blocks", {{1}, {2, 3}, {}, {1, 4}}, 5, 64},
        LayoutRow{"windows of two blocks in both halves",
                  {{2}, {}, {1}, {1, 3}},
                  7,
                  2}),
    RowName<LayoutRow>);

// A block the host's range leaves out is not programmed, and the blocks
// after it still get their own bytes of the stream.
TEST(SuperBoostRange, ADeselectedBlockIsPassedOverInTheStream) {
  Job job(sim::SimWorldConfig().FactoryBad(1, {1}).Image(Image(4, 5)));
  ASSERT_TRUE(job.Up());
  job.Host().Ranges().SelectRange(RANGE_PROGRAM, 2, 1, false);
  job.Host().Ranges().Commit();

  ASSERT_EQ(job.Run(Op::kProgram), 0);
  for (int s = 0; s < 4; ++s) {
    const std::vector<uint32_t> bad =
        s == 1 ? std::vector<uint32_t>{1} : std::vector<uint32_t>{};
    for (uint32_t l : {0u, 1u, 3u})
      job.ExpectBlockHolds(s, SkipPhys(bad, l), l);
    job.ExpectBlockUntouched(s, SkipPhys(bad, 2));
  }
  EXPECT_EQ(job.Host().StreamDonesGet(),
            (std::vector<uint64_t>{WholeWindowDone(0, 4)}));
  EXPECT_EQ(job.Run(Op::kVerify), 0);
  EXPECT_TRUE(job.Host().FailuresGet().empty());
}

// --- failures, go on and stop
// -------------------------------------------------------

struct ProgramFailRow {
  const char *label;
  uint32_t block, page;
  uint8_t answer;
  int result;
};

class SuperBoostProgramFailure
    : public ::testing::TestWithParam<ProgramFailRow> {};

// The answer decides as on the other paths, also on a first pass over a
// window: a stop ends the program with 6 and starts no further page, and
// the rest of the window's stream is still pulled through the buffer.
TEST_P(SuperBoostProgramFailure, IsReportedWithItsPageAndTheAnswerDecides) {
  const ProgramFailRow &row = GetParam();
  const std::vector<std::vector<uint32_t>> bad = {{1}, {}, {}, {2, 3}};
  const uint32_t blocks = 4;
  sim::SimWorldConfig config;
  for (int s = 0; s < 4; ++s)
    config.FactoryBad(s, bad[s]);
  config.Fault(2, ProgramFail(row.block, row.page)).Image(Image(blocks, 3));
  Job job(config);
  ASSERT_TRUE(job.Up());
  job.Host().FailureAnswerSet(row.answer);

  EXPECT_EQ(job.Run(Op::kProgram), row.result);
  // The engine's result repeats the socket in its flag bits; the report
  // names the socket alone.
  std::vector<sim::SimHost::FailureRecord> want = {
      {AT::PROGRAM, 0x04, row.block << 12 | row.page, 0, row.answer}};
  EXPECT_EQ(job.Host().FailuresGet(), want);
  EXPECT_EQ(job.Host().StreamDonesGet(),
            (std::vector<uint64_t>{WholeWindowDone(0, blocks)}));
  // The failed socket is off from the report on; after a stop no socket
  // gets another page.
  for (int s = 0; s < 4; ++s) {
    if (s != 2 && row.answer) {
      job.ExpectLayout(s, bad[s], blocks);
      continue;
    }
    for (uint32_t l = 0; l < blocks; ++l)
      for (uint32_t p = 0; p < kPages; ++p) {
        const bool before = l < row.block || (l == row.block && p <= row.page);
        EXPECT_EQ(job.Device(s).ProgramCountGet(SkipPhys(bad[s], l), p),
                  before ? 1u : 0u)
            << "socket " << s << " block " << l << " page " << p;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Positions, SuperBoostProgramFailure,
    ::testing::Values(ProgramFailRow{"mid block, go on", 1, 5, 1, 0},
                      ProgramFailRow{"mid block, stop", 1, 5, 0, 6},
                      ProgramFailRow{"page 0, stop", 2, 0, 0, 6},
                      ProgramFailRow{"last page of a block, stop", 2, 63, 0, 6},
                      ProgramFailRow{"last page of the pass, go on", 3, 63, 1, 0},
                      ProgramFailRow{"last page of the pass, stop", 3, 63, 0, 6}),
    RowName<ProgramFailRow>);

struct VerifyFailRow {
  const char *label;
  bool sameStream; // the verify follows the program of the same window
  uint8_t answer;
  int result;
  bool whole; // the verify pulled the whole window through
};

class SuperBoostVerifyFailure : public ::testing::TestWithParam<VerifyFailRow> {
};

// A stored bit error on socket 0 in block 1 page 7. A stop answer ends the
// verify with 11; a new stream is pulled through to the window's end first.
TEST_P(SuperBoostVerifyFailure, AStopEndsTheVerifyAndANewStreamIsDrained) {
  const VerifyFailRow &row = GetParam();
  Job job(
      sim::SimWorldConfig().Fault(0, StoredFlip(1, 7, 300)).Image(Image(3, 9)));
  ASSERT_TRUE(job.Up());
  ASSERT_EQ(job.Run(Op::kProgram), 0);
  if (!row.sameStream) {
    int r = -1;
    ASSERT_TRUE(job.Host().Run([&] { r = job.Alg().PowerUp(); }));
    ASSERT_EQ(r, 0);
    EXPECT_EQ(job.Alg().m_SBStreamPos, ~uint64_t{0});
  }
  job.Host().RecordsClear();
  job.Host().FailureAnswerSet(row.answer);
  const size_t donesBefore = job.Host().StreamDonesGet().size();

  EXPECT_EQ(job.Run(Op::kVerify), row.result);
  std::vector<sim::SimHost::FailureRecord> want = {
      {AT::VERIFY, 0x01, 1u << 12 | 7, 0, row.answer}};
  EXPECT_EQ(job.Host().FailuresGet(), want);
  const std::vector<uint64_t> dones = job.Host().StreamDonesGet();
  ASSERT_EQ(dones.size(), donesBefore + 1);
  if (row.whole)
    EXPECT_EQ(dones.back(), WholeWindowDone(0, 3));
  else
    EXPECT_LT(dones.back(), uint64_t{2} * kBlockBytes); // stopped in block 1
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SuperBoostVerifyFailure,
    ::testing::Values(VerifyFailRow{"same stream, stop", true, 0, 11, false},
                      VerifyFailRow{"same stream, go on", true, 1, 0, true},
                      VerifyFailRow{"new stream, stop", false, 0, 11, true},
                      VerifyFailRow{"new stream, go on", false, 1, 0, true}),
    RowName<VerifyFailRow>);

// A failure on a block's last page is collected at the block's end and
// reported once: the next block's first page has nothing before it.
TEST(SuperBoostVerifyFailure, ABlocksLastPageIsReportedOnce) {
  Job job(sim::SimWorldConfig().Fault(0, StoredFlip(1, 63, 5)).Image(Image(3, 9)));
  ASSERT_TRUE(job.Up());
  ASSERT_EQ(job.Run(Op::kProgram), 0);
  job.Host().RecordsClear();
  EXPECT_EQ(job.Run(Op::kVerify), 0);
  std::vector<sim::SimHost::FailureRecord> want = {
      {AT::VERIFY, 0x01, 1u << 12 | 63, 0, 1}};
  EXPECT_EQ(job.Host().FailuresGet(), want);
}

// An operator stop in the middle of a first pass: the rest of the window
// is pulled through the buffer, the done report covers the whole window
// and the host's window (its image) is left as it was.
TEST(SuperBoostAbort, AStopMidPassDrainsTheRestOfTheWindow) {
  const uint32_t blocks = 5;
  Job job(sim::SimWorldConfig().Image(Image(blocks, 4)));
  ASSERT_TRUE(job.Up());
  const std::vector<uint8_t> image(job.Host().Image().MainData(),
                                   job.Host().Image().MainData() +
                                       size_t{blocks} * kBlockBytes);
  // Program's own check, the pass's first, then one per block: blocks 0
  // and 1 run, block 2 sees the stop.
  job.Host().AbortAfterSet(job.Host().SysEvtChkCountGet() + 4);

  EXPECT_EQ(job.Run(Op::kProgram), 1);
  uint32_t programmed = 0;
  while (programmed < blocks &&
         job.Device(0).ProgramCountGet(programmed, 0) == 1)
    ++programmed;
  ASSERT_GT(programmed, 0u);
  ASSERT_LT(programmed, blocks);
  for (int s = 0; s < 4; ++s) {
    for (uint32_t b = 0; b < programmed; ++b)
      job.ExpectBlockHolds(s, b, b);
    for (uint32_t b = programmed; b < blocks; ++b)
      job.ExpectBlockUntouched(s, b);
  }
  EXPECT_EQ(Job::DebugCount("StdNand::Program_SB() blk " +
                            std::to_string(programmed) + " to 4 - Calc CRC\n"),
            1u);
  EXPECT_EQ(job.Host().StreamDonesGet(),
            (std::vector<uint64_t>{WholeWindowDone(0, blocks)}));
  EXPECT_TRUE(
      std::equal(image.begin(), image.end(), job.Host().Image().MainData()));
}

// --- pages the scheme builds per socket
// -----------------------------------------

TEST(SuperBoostSchemePages,
     AreProgrammedAndVerifiedByTheCpuBetweenEnginePages) {
  SbKnobs knobs;
  knobs.schemePage = true;
  knobs.nullSockets = 0x08; // socket 3 gets nothing for that page
  Job job(sim::SimWorldConfig().FactoryBad(2, {1}).Image(Image(2, 6)), knobs);
  ASSERT_TRUE(job.Up());

  ASSERT_EQ(job.Run(Op::kProgram), 0);
  EXPECT_TRUE(job.Host().FailuresGet().empty());
  const sim::SimImage &img = job.Host().Image();
  for (int s = 0; s < 4; ++s) {
    const uint32_t phys0 = 0;
    for (uint32_t p = 0; p < kPages; ++p) {
      std::vector<uint8_t> want(img.PageData(0, p),
                                img.PageData(0, p) + kPageBytes);
      if (p == 1 && s == 3) {
        EXPECT_EQ(job.Device(s).ProgramCountGet(phys0, p), 0u);
        continue;
      }
      if (p == 1)
        want[100] = static_cast<uint8_t>(0xA0 + s);
      ASSERT_EQ(job.Device(s).PageGet(phys0, p), want)
          << "socket " << s << " page " << p;
    }
    job.ExpectBlockHolds(s, s == 2 ? 2 : 1, 1);
  }
  EXPECT_EQ(job.Run(Op::kVerify), 0);
  EXPECT_TRUE(job.Host().FailuresGet().empty());
}

// A per-socket page that fails its program is reported like an engine
// page, and the answer decides the same way.
TEST(SuperBoostSchemePages, AFailedProgramIsReportedAndTheAnswerDecides) {
  for (uint8_t answer : {1, 0}) {
    SCOPED_TRACE(answer ? "go on" : "stop");
    SbKnobs knobs;
    knobs.schemePage = true;
    Job job(sim::SimWorldConfig().Fault(1, ProgramFail(0, 1)).Image(Image(2, 6)),
            knobs);
    ASSERT_TRUE(job.Up());
    job.Host().FailureAnswerSet(answer);
    EXPECT_EQ(job.Run(Op::kProgram), answer ? 0 : 6);
    std::vector<sim::SimHost::FailureRecord> want = {
        {AT::PROGRAM, 0x02, 1, 0xC0, answer}};
    EXPECT_EQ(job.Host().FailuresGet(), want);
    // Page 2 follows only a "go on".
    for (int s : {0, 2, 3})
      EXPECT_EQ(job.Device(s).ProgramCountGet(0, 2), answer ? 1u : 0u) << s;
  }
}

struct RefusalRow {
  const char *label;
  SbKnobs knobs;
  uint32_t code;
  const char *text;
};

class SuperBoostRefusal : public ::testing::TestWithParam<RefusalRow> {};

// The refusal comes while the engine owns the bus, with the page before
// still in flight: the engine is stopped and the bus given back as the
// error unwinds, so the power-down after it resets the devices cleanly.
TEST_P(SuperBoostRefusal, ASchemeTheStreamCannotServeRaises) {
  const RefusalRow &row = GetParam();
  Job job(sim::SimWorldConfig().Image(Image(2, 8)), row.knobs);
  ASSERT_TRUE(job.Up());
  const size_t live = job.Host().MemLiveCount();
  EXPECT_EQ(job.Run(Op::kProgram), sim::SimHost::kRaised);
  ASSERT_TRUE(job.Host().LastError());
  EXPECT_EQ(job.Host().LastError()->Code(), row.code);
  EXPECT_EQ(job.Host().LastError()->Text(), row.text);
  EXPECT_EQ(job.Host().MemLiveCount(), live); // the pseudo window is given back
  EXPECT_FALSE(job.EngineOwnsBus());

  EXPECT_EQ(job.Host().OperationRun([&] { return job.Alg().PowerDown(); }), 0);
  EXPECT_TRUE(job.Host().FailuresGet().empty());
}

SbKnobs UntouchedEdges() {
  SbKnobs k;
  k.schemePage = true;
  k.writesEdges = false;
  return k;
}
SbKnobs Misplaced() {
  SbKnobs k;
  k.misplaced = true;
  return k;
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, SuperBoostRefusal,
    ::testing::Values(RefusalRow{"per-socket page leaving the window untouched",
                                 UntouchedEdges(), 552,
                                 "SB not compatible with this BBM\n"},
                      RefusalRow{"image page off its place", Misplaced(), 553,
                                 "buf_p != data_pp[0]"}),
    RowName<RefusalRow>);

} // namespace
