// Erase against four simulated devices: the physical pass over the host's
// erase range keeps the sockets on which a block is bad away from it (unless
// no scheme remaps), the pass through the scheme erases what the scheme
// maps, and an erase failure is reported per socket with only a stop ending
// the pass with 10.
#include <gtest/gtest.h>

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

constexpr uint32_t kNone = 0x0;
constexpr uint32_t kSkip = 0x1;
constexpr uint32_t kSkipBlocks = 4096 - 40;  // the skip scheme's block count
constexpr uint16_t kStatusExpected = 0xC0;   // ready and bit 7 set, fail clear

// Devices whose erase also wipes a factory mark, as real devices do.
sim::SimWorldConfig Config(uint32_t scheme) {
  sim::SimWorldConfig c;
  for (simnand::NandConfig& d : c.aDevice) d.bEraseKeepsFactoryMarks = false;
  return c.Param("Bad block handling type", scheme);
}

void EraseRangeSet(StdNandJob& job, uint32_t first, uint32_t count) {
  sim::SimRanges& r = job.Host().Ranges();
  r.Clear(RANGE_ERASE);
  r.SelectRange(RANGE_ERASE, first, count, true);
  r.Commit();
}

NandFaults::Fault EraseFail(uint32_t block) {
  NandFaults::Fault f;
  f.eKind = NandFaults::Kind::kEraseFail;
  f.lBlock = static_cast<int32_t>(block);
  return f;
}

// Erase counts of blocks per socket, as a test expects them.
std::vector<uint32_t> Counts(StdNandJob& job, int socket, const std::vector<uint32_t>& blocks) {
  std::vector<uint32_t> n;
  for (uint32_t b : blocks) n.push_back(job.Dev(socket).EraseCountGet(b));
  return n;
}

// ---------------------------------------------------------------------------

struct FullRow {
  const char* name;
  uint32_t scheme;
  bool badKept;            // block 7 keeps its mark on socket 2
  uint32_t tailErased;     // erase count of the device's last block
};

const FullRow kFull[] = {
    {"skip scheme keeps the bad block", kSkip, true, 1},
    {"None scheme erases bad blocks too", kNone, false, 0},
};

class FullEraseTest : public ::testing::TestWithParam<FullRow> {};

TEST_P(FullEraseTest, ErasesTheRangeAndBadBlocksOnlyWithoutAScheme) {
  const FullRow& row = GetParam();
  StdNandJob job(Config(row.scheme).FactoryBad(2, {7}));
  ASSERT_TRUE(job.Start());
  job.PageWrite(1, 6, 2, testjob::PageFilled(0x5A));
  EraseRangeSet(job, 5, 5);  // blocks 5..9
  job.Host().RecordsClear();

  EXPECT_EQ(job.Op([&] { return job.Nand().Erase(); }), 0);
  EXPECT_TRUE(job.Failures().empty());
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const uint32_t seven = (s == 2 && row.badKept) ? 0 : 1;
    EXPECT_EQ(Counts(job, s, {4, 5, 6, 7, 8, 9, 10}), (std::vector<uint32_t>{0, 1, 1, seven, 1, 1, 0}));
    // Blocks beyond the scheme's range are erased whatever the range says.
    EXPECT_EQ(job.Dev(s).EraseCountGet(4095), row.tailErased);
    EXPECT_EQ(job.Dev(s).EraseCountGet(kSkipBlocks - 1), 0u);
  }
  EXPECT_EQ(job.Dev(1).PageGet(6, 2), testjob::PageFilled(0xFF));
  EXPECT_EQ(job.Dev(2).PageGet(7, 0)[testjob::kMarkColumn], row.badKept ? 0x00 : 0xFF);

  // The bad socket sat out block 7 only and is back on.
  const std::vector<std::string> calls = job.Host().Calls();
  std::vector<std::string> states;
  for (const std::string& c : calls)
    if (c.rfind("SocketStateSet(", 0) == 0) states.push_back(c);
  EXPECT_EQ(states, row.badKept ? (std::vector<std::string>{"SocketStateSet(4,2)", "SocketStateSet(1,2)"})
                                : std::vector<std::string>{});
  EXPECT_EQ(job.Host().ActiveMaskGet(), 0x0F);
  EXPECT_NE(ose::DebugText().find("StdNand::EraseFullDevice()\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Rows, FullEraseTest, ::testing::ValuesIn(kFull),
                         [](const auto& info) { return testjob::RowName(info.param.name); });

// ---------------------------------------------------------------------------

struct FailRow {
  const char* name;
  int socket;       // the socket whose erase of `block` fails
  uint32_t block;
  uint8_t answer;   // to the report
  int result;
  uint32_t laterErased;  // erase count of block 9 on the sockets still on
};

const FailRow kFail[] = {
    {"go on: the others finish", 1, 6, 1, 0, 1},
    {"stop: the pass ends with 10", 1, 6, 0, 10, 0},
    // Block 7 is bad on socket 2: its failure elsewhere does not end the
    // pass, but a stop answer does.
    {"go on at a block bad elsewhere", 0, 7, 1, 0, 1},
    {"stop at a block bad elsewhere", 0, 7, 0, 10, 0},
};

class EraseFailTest : public ::testing::TestWithParam<FailRow> {};

TEST_P(EraseFailTest, IsReportedOncePerSocketAndOnlyAStopEndsThePass) {
  const FailRow& row = GetParam();
  StdNandJob job(Config(kSkip).FactoryBad(2, {7}).Fault(row.socket, EraseFail(row.block)));
  ASSERT_TRUE(job.Start());
  job.PageWrite(row.socket, row.block, 0, testjob::PageFilled(0x33));
  EraseRangeSet(job, 5, 5);
  job.Host().RecordsClear();
  job.Host().FailureAnswersSet({row.answer});

  EXPECT_EQ(job.Op([&] { return job.Nand().Erase(); }), row.result);
  EXPECT_EQ(job.Failures(), (std::vector<Failure>{{AT::ERASE, static_cast<uint8_t>(1u << row.socket),
                                                   row.block << 12, kStatusExpected, row.answer}}));
  // The failing socket keeps its data; the others erased the block.
  EXPECT_EQ(job.Dev(row.socket).PageGet(row.block, 0), testjob::PageFilled(0x33));
  for (int s = 0; s < 4; ++s) {
    if (s == row.socket) continue;
    SCOPED_TRACE(s);
    if (!(s == 2 && row.block == 7)) {
      EXPECT_EQ(job.Dev(s).EraseCountGet(row.block), 1u);
    }
    EXPECT_EQ(job.Dev(s).EraseCountGet(9), row.laterErased);
  }
  // The host switched the failed socket off: it erases nothing more.
  EXPECT_EQ(job.Dev(row.socket).EraseCountGet(9), 0u);
  EXPECT_NE(ose::DebugText().find("StdNand::EraseBlock(): Erase fail on logblock = #" + std::to_string(row.block)),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Rows, EraseFailTest, ::testing::ValuesIn(kFail),
                         [](const auto& info) { return testjob::RowName(info.param.name); });

// ---------------------------------------------------------------------------

struct SchemeEraseRow {
  const char* name;
  bool deviceFlag;  // algo_flags bit 0, else the scheme asks
};

class SchemeEraseTest : public ::testing::TestWithParam<SchemeEraseRow> {};

TEST_P(SchemeEraseTest, ErasesOnlyThePhysicalBlocksTheSchemeMapsTo) {
  testjob::DevParmsGuard parms;
  const SchemeEraseRow& row = GetParam();
  if (row.deviceFlag) devdef::_parms.algo_flags = devdef::_parms.algo_flags | 0x1;
  StdNandJob job(Config(KnobScheme::kId).FactoryBad(1, {3}));
  KnobScheme::Register();
  KnobScheme::KnobsGet().eraseThroughScheme = !row.deviceFlag;
  ASSERT_TRUE(job.Start());
  EraseRangeSet(job, 2, 3);  // logical blocks 2..4

  EXPECT_EQ(job.Op([&] { return job.Nand().Erase(); }), 0);
  EXPECT_TRUE(job.Failures().empty());
  // Socket 1 maps logical 3 and 4 past its bad block 3.
  EXPECT_EQ(Counts(job, 1, {1, 2, 3, 4, 5, 6}), (std::vector<uint32_t>{0, 1, 0, 1, 1, 0}));
  EXPECT_EQ(job.Dev(1).PageGet(3, 0)[testjob::kMarkColumn], 0x00);
  for (int s : {0, 2, 3}) {
    SCOPED_TRACE(s);
    EXPECT_EQ(Counts(job, s, {1, 2, 3, 4, 5}), (std::vector<uint32_t>{0, 1, 1, 1, 0}));
    // Nothing beyond the scheme's count.
    EXPECT_EQ(job.Dev(s).EraseCountGet(4095), 0u);
  }
  EXPECT_NE(ose::DebugText().find("StdNand::EraseUsingBBM()\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Rows, SchemeEraseTest,
                         ::testing::Values(SchemeEraseRow{"device flag", true}, SchemeEraseRow{"scheme asks", false}),
                         [](const auto& info) { return testjob::RowName(info.param.name); });

// ---------------------------------------------------------------------------

TEST(EraseTest, AnOperatorStopEndsEitherPassWith1AtTheNextBlock) {
  for (bool throughScheme : {false, true}) {
    SCOPED_TRACE(throughScheme);
    StdNandJob job(Config(KnobScheme::kId));
    KnobScheme::Register();
    KnobScheme::KnobsGet().eraseThroughScheme = throughScheme;
    ASSERT_TRUE(job.Start());
    EraseRangeSet(job, 10, 3);
    job.Host().AbortAfterSet(job.Host().SysEvtChkCountGet() + 1);

    EXPECT_EQ(job.Op([&] { return job.Nand().Erase(); }), 1);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(Counts(job, s, {10, 11, 12}), (std::vector<uint32_t>{1, 0, 0}));
  }
}

TEST(EraseTest, OneResetAfterThePassReplacesTheResetAfterEachBlock) {
  struct Row {
    uint32_t optionFlags;
    size_t resets;
  };
  for (Row row : {Row{0x0, 3}, Row{0x8, 1}}) {
    SCOPED_TRACE(row.optionFlags);
    testjob::DevParmsGuard parms;
    devdef::_parms.option_flags = row.optionFlags;
    StdNandJob job(Config(kNone));
    ASSERT_TRUE(job.Start());
    EraseRangeSet(job, 20, 3);
    job.Dev(0).TraceEnable(1u << 20);

    EXPECT_EQ(job.Op([&] { return job.Nand().Erase(); }), 0);
    size_t resets = 0;
    for (const simnand::NandCycle& c : job.Dev(0).TraceGet())
      if (c.eKind == simnand::NandCycle::Kind::kWrite && c.bCle && c.ucData == 0xFF) ++resets;
    EXPECT_EQ(resets, row.resets);
    EXPECT_EQ(Counts(job, 0, {20, 21, 22}), (std::vector<uint32_t>{1, 1, 1}));
  }
}

TEST(EraseTest, SetBadBlockMarksRereadsTheMarksAndErasesAroundThem) {
  StdNandJob job(Config(kSkip).FactoryBad(3, {8}));
  ASSERT_TRUE(job.Start());
  EraseRangeSet(job, 7, 3);

  EXPECT_EQ(job.Op([&] { return job.Nand().SetBadBlockMarks(); }), 0);
  EXPECT_EQ(Counts(job, 3, {7, 8, 9}), (std::vector<uint32_t>{1, 0, 1}));
  EXPECT_EQ(Counts(job, 0, {7, 8, 9}), (std::vector<uint32_t>{1, 1, 1}));
}

TEST(EraseTest, AProgrammedImageFailsTheBlankCheckUntilErased) {
  StdNandJob job(
      Config(kSkip).FactoryBad(2, {1}).Image(sim::SimImage::Pattern(2)).Param("Check BB Marker In DataFile", 0));
  ASSERT_TRUE(job.Start());
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kProgram), 0);
  const std::vector<uint8_t> image = sim::SimImage::Pattern(2);
  ASSERT_NE(image[0], 0xFF);
  job.Host().FailureAnswersSet({0});

  EXPECT_EQ(job.Op([&] { return job.Nand().BlankCheck(); }), 3);
  EXPECT_EQ(job.Failures(), (std::vector<Failure>{{AT::BLANK_CHECK, 0x0F, 0, 0xFFFF, 0}}));

  job.Host().JobBegin();
  EraseRangeSet(job, 0, 3);
  EXPECT_EQ(job.Op([&] { return job.Nand().Erase(); }), 0);
  EXPECT_EQ(job.Dev(2).PageGet(1, 0)[testjob::kMarkColumn], 0x00);
  EXPECT_EQ(job.Dev(2).EraseCountGet(1), 0u);
  sim::SimRanges& r = job.Host().Ranges();
  r.Clear(RANGE_PROGRAM);
  r.SelectRange(RANGE_PROGRAM, 0, 2, true);
  EXPECT_EQ(job.Op([&] { return job.Nand().BlankCheck(); }), 0);
  EXPECT_EQ(job.Failures().size(), 1u);
}

}  // namespace
