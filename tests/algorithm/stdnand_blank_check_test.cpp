// Blank check on the standard path against four simulated devices: erased
// devices pass, a programmed page or a single flipped bit is reported with
// the socket and the page's address, and a scheme that disturbs the blank
// check leaves out the sockets it has no data for.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/algorithm/KnobScheme.h"
#include "tests/algorithm/StdNandJob.h"

namespace {

using testjob::KnobScheme;
using testjob::StdNandJob;
using AT = AlgorithmTypes;
using Failure = sim::SimHost::FailureRecord;
using simnand::NandFaults;

constexpr uint32_t kSkip = 0x1;

sim::SimWorldConfig Config(uint32_t scheme = kSkip) {
  return sim::SimWorldConfig().Param("Bad block handling type", scheme);
}

void ProgramRangeSet(StdNandJob& job, const std::vector<uint32_t>& blocks) {
  sim::SimRanges& r = job.Host().Ranges();
  r.Clear(RANGE_PROGRAM);
  for (uint32_t b : blocks) r.Select(RANGE_PROGRAM, b, true);
  r.Commit();
}

NandFaults::Fault BitFlip(uint32_t block, uint32_t page, uint32_t byte, uint8_t mask) {
  NandFaults::Fault f;
  f.eKind = NandFaults::Kind::kBitFlip;
  f.lBlock = static_cast<int32_t>(block);
  f.lPage = static_cast<int32_t>(page);
  f.dwByte = byte;
  f.ucMask = mask;
  return f;
}

NandFaults::Fault ReadStuck() {
  NandFaults::Fault f;
  f.eKind = NandFaults::Kind::kStuckBusy;
  f.eOperation = NandFaults::Operation::kRead;
  f.bForever = true;
  return f;
}

TEST(BlankCheckTest, ErasedDevicesPassWithoutBorrowingMemory) {
  StdNandJob job(Config());
  ASSERT_TRUE(job.Start());
  ProgramRangeSet(job, {0, 2});
  const uint32_t allocs = job.Host().MemAllocCountGet();
  job.Host().RecordsClear();

  EXPECT_EQ(job.Op([&] { return job.Nand().BlankCheck(); }), 0);
  EXPECT_TRUE(job.Failures().empty());
  EXPECT_EQ(job.Host().MemAllocCountGet(), allocs);
  EXPECT_EQ(job.Host().ActiveMaskGet(), 0x0F);
  EXPECT_NE(ose::DebugText().find("StdNand::BlankCheck_Std()\n"), std::string::npos);
}

struct NotBlankRow {
  const char* name;
  int socket;
  uint32_t block;
  uint32_t page;
  bool programmed;  // else a single bit flips on read at `byte`
  uint32_t byte;
  std::vector<uint8_t> answers;
  int result;
  std::vector<Failure> failures;
};

const NotBlankRow kNotBlank[] = {
    {"programmed page, stop", 1, 1, 5, true, 0, {0}, 3, {{AT::BLANK_CHECK, 0x02, 1u << 12 | 5, 0xFFFF, 0}}},
    // Every byte of the page differs: one report for the page, and the other
    // sockets are checked to the end.
    {"programmed page, go on", 1, 1, 5, true, 0, {1}, 0, {{AT::BLANK_CHECK, 0x02, 1u << 12 | 5, 0xFFFF, 1}}},
    {"flipped bit in the last spare byte", 2, 0, 63, false, 2111, {0}, 3,
     {{AT::BLANK_CHECK, 0x04, 63, 0xFFFF, 0}}},
    {"flipped bit in the first main byte", 3, 1, 0, false, 0, {0}, 3,
     {{AT::BLANK_CHECK, 0x08, 1u << 12, 0xFFFF, 0}}},
};

class NotBlankTest : public ::testing::TestWithParam<NotBlankRow> {};

TEST_P(NotBlankTest, IsReportedWithSocketAndPageAndOnlyAStopFails) {
  const NotBlankRow& row = GetParam();
  sim::SimWorldConfig config = Config();
  if (!row.programmed) config.Fault(row.socket, BitFlip(row.block, row.page, row.byte, 0x01));
  StdNandJob job(config);
  ASSERT_TRUE(job.Start());
  if (row.programmed) job.PageWrite(row.socket, row.block, row.page, testjob::PageFilled(0x00));
  ProgramRangeSet(job, {0, 1});
  job.Host().RecordsClear();
  job.Host().FailureAnswersSet(row.answers);

  EXPECT_EQ(job.Op([&] { return job.Nand().BlankCheck(); }), row.result);
  EXPECT_EQ(job.Failures(), row.failures);
}

INSTANTIATE_TEST_SUITE_P(Rows, NotBlankTest, ::testing::ValuesIn(kNotBlank),
                         [](const auto& info) { return testjob::RowName(info.param.name); });

TEST(BlankCheckTest, TwoSocketsFailingInOnePageAreEachReportedOnce) {
  StdNandJob job(Config());
  ASSERT_TRUE(job.Start());
  std::vector<uint8_t> page = testjob::PageFilled(0xFF);
  page[100] = 0x7F;
  std::vector<uint8_t> other = page;
  page[2050] = 0x00;
  other[100] = 0x00;
  other[200] = 0x00;
  job.PageWrite(0, 0, 9, page);
  job.PageWrite(2, 0, 9, other);
  ProgramRangeSet(job, {0});
  job.Host().RecordsClear();

  EXPECT_EQ(job.Op([&] { return job.Nand().BlankCheck(); }), 0);
  // Both sockets differ first at byte 100: one report naming both, none
  // for their later differences.
  EXPECT_EQ(job.Failures(), (std::vector<Failure>{{AT::BLANK_CHECK, 0x05, 9, 0xFFFF, 1}}));
}

// A host that answers "go on" and keeps the failed socket on.
class KeepOnNand : public StdNand {
 public:
  using StdNand::StdNand;
  uint8_t MisCompare(DEV_OP_E op, uint8_t mask, uint32_t address, uint16_t data) override {
    reports.push_back({op, mask, address, data, 1});
    return 1;
  }
  std::vector<Failure> reports;
};

TEST(BlankCheckTest, ASocketThatStaysOnIsReportedOncePerPage) {
  StdNandJob job(Config(), std::function<StdNand*()>([] { return StdNandJob::Create<KeepOnNand>(); }));
  ASSERT_TRUE(job.Start());
  job.PageWrite(1, 2, 0, testjob::PageFilled(0x00));
  job.PageWrite(1, 2, 1, testjob::PageFilled(0x0F));
  ProgramRangeSet(job, {2});
  KeepOnNand& nand = static_cast<KeepOnNand&>(job.Nand());
  nand.reports.clear();

  EXPECT_EQ(job.Op([&] { return job.Nand().BlankCheck(); }), 0);
  EXPECT_EQ(nand.reports, (std::vector<Failure>{{AT::BLANK_CHECK, 0x02, 2u << 12, 0xFFFF, 1},
                                                {AT::BLANK_CHECK, 0x02, 2u << 12 | 1, 0xFFFF, 1}}));
}

TEST(BlankCheckTest, ADeviceThatNeverGetsReadyEndsTheCheckWith3) {
  StdNandJob job(Config());
  ASSERT_TRUE(job.Start());
  job.Dev(0).FaultsGet().Add(ReadStuck());
  ProgramRangeSet(job, {4});
  job.Host().RecordsClear();
  job.Host().FailureAnswersSet({0});

  EXPECT_EQ(job.Op([&] { return job.Nand().BlankCheck(); }), 3);
  const std::vector<Failure> f = job.Failures();
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(f[0], (Failure{AT::READ, 0x01, 4u << 12, 0, 0}));
}

struct RangeRow {
  const char* name;
  std::vector<uint32_t> blocks;
  uint32_t abortAfter;  // SysEvtChk calls that pass
  int result;
  uint32_t checks;  // SysEvtChk calls made
};

TEST(BlankCheckTest, RangeAndOperatorStop) {
  const RangeRow rows[] = {
      {"no block selected", {}, UINT32_MAX, 0, 0},
      {"stop at the second block", {3, 5, 7}, 1, 1, 2},
  };
  StdNandJob job(Config());
  ASSERT_TRUE(job.Start());
  for (const RangeRow& row : rows) {
    SCOPED_TRACE(row.name);
    ProgramRangeSet(job, row.blocks);
    const uint32_t before = job.Host().SysEvtChkCountGet();
    job.Host().AbortAfterSet(before + row.abortAfter);
    EXPECT_EQ(job.Op([&] { return job.Nand().BlankCheck(); }), row.result);
    EXPECT_EQ(job.Host().SysEvtChkCountGet() - before, row.checks);
    EXPECT_TRUE(job.Failures().empty());
    job.Host().AbortAfterSet(UINT32_MAX);
  }
}

TEST(BlankCheckTest, ADisturbingSchemeLeavesOutTheSocketsWithoutData) {
  StdNandJob job(Config(KnobScheme::kId));
  KnobScheme::Register();
  KnobScheme::Knobs& k = KnobScheme::KnobsGet();
  k.disturb = true;
  k.socketsWithData = {0x0, 0xD, 0xF};  // block 0 none, block 1 all but socket 1
  ASSERT_TRUE(job.Start());
  job.PageWrite(0, 0, 3, testjob::PageFilled(0x00));  // never read
  job.PageWrite(1, 1, 0, testjob::PageFilled(0x00));  // socket 1 left out of block 1
  job.PageWrite(3, 1, 7, testjob::PageFilled(0x00));  // socket 3 is not
  ProgramRangeSet(job, {0, 1, 2});
  const size_t live = job.Host().MemLiveCount();
  job.Host().RecordsClear();

  EXPECT_EQ(job.Op([&] { return job.Nand().BlankCheck(); }), 0);
  EXPECT_EQ(job.Failures(), (std::vector<Failure>{{AT::BLANK_CHECK, 0x08, 1u << 12 | 7, 0xFFFF, 1}}));
  // Sockets left out are back on; the failed one stays off as the host set it.
  EXPECT_EQ(job.Host().ActiveMaskGet(), 0x07);
  EXPECT_EQ(job.Host().MemLiveCount(), live);

  // The scheme's window: the two pages really lent, erased, placed at the
  // block's page 0.
  ASSERT_EQ(k.windows.size(), 3u);
  for (uint32_t b = 0; b < 3; ++b) {
    SCOPED_TRACE(b);
    const KnobScheme::Knobs::Window& w = k.windows[b];
    EXPECT_EQ(w.block, b);
    EXPECT_EQ(w.offset, uint64_t{b} * 64 * testjob::kPageBytes);
    EXPECT_EQ(w.firstSector, b);
    EXPECT_EQ(w.sectors, 1u);
    EXPECT_EQ(w.streamOffset, STREAM_OFFSET_FROM_WINDOW);
    EXPECT_EQ(w.paging, 0u);
    EXPECT_EQ(w.bytes, 2 * testjob::kPageBytes);
    EXPECT_TRUE(w.erased);
  }
}

TEST(BlankCheckTest, ADisturbingSchemeWithoutHostMemoryRaises553) {
  StdNandJob job(Config(KnobScheme::kId));
  KnobScheme::Register();
  KnobScheme::KnobsGet().disturb = true;
  ASSERT_TRUE(job.Start());
  ProgramRangeSet(job, {0});
  job.Host().MemFailSet(0);

  EXPECT_EQ(job.Op([&] { return job.Nand().BlankCheck(); }), testjob::kRaised);
  ASSERT_TRUE(job.Host().LastError().has_value());
  EXPECT_EQ(job.Host().LastError()->Code(), 553u);
  EXPECT_EQ(job.Host().LastError()->Text(), "No Enough Memory!");
}

}  // namespace
