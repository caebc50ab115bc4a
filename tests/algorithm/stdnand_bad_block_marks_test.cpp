// The passes that write bad-block marks, checked on the simulated devices:
// zeros in the first two pages of bad blocks (with the scheme's erase only
// where the block is bad), the fixed mark pattern in every page of bad
// blocks, and the scheme's mark data in blocks that became bad.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/algorithm/KnobScheme.h"
#include "tests/algorithm/StdNandJob.h"

namespace {

using testjob::KnobScheme;
using testjob::PageFilled;
using testjob::StdNandJob;

constexpr uint32_t kSkip = 0x1;

// Block 7 is bad on socket 2 only, block 9 on sockets 0 and 3, so each block is good on some
// sockets and bad on others. The erase time goes to all devices alike.
sim::SimWorldConfig Config(uint32_t scheme, uint64_t eraseNs = 700000) {
  sim::SimWorldConfig c;
  for (simnand::NandConfig& d : c.aDevice) d.qwBlockEraseNs = eraseNs;
  return c.Param("Bad block handling type", scheme).FactoryBad(2, {7}).FactoryBad(0, {9}).FactoryBad(3, {9});
}

// Mirrors the factory-bad blocks set in Config; a change to one needs the same change in the
// other, or the expectations below test the wrong sockets.
bool BadOn(int socket, uint32_t block) {
  return (block == 7 && socket == 2) || (block == 9 && (socket == 0 || socket == 3));
}

// A page as the factory leaves a bad block's page 0: erased, 00 at the mark.
std::vector<uint8_t> FactoryMarked() {
  std::vector<uint8_t> p = PageFilled(0xFF);
  p[testjob::kMarkColumn] = 0x00;
  return p;
}

// eraseFirst reaches the scheme through its knobs, eraseNs the devices through Config.
struct FillRow {
  const char* name;
  bool eraseFirst;
  uint64_t eraseNs;
};

class FillBadBlockTest : public ::testing::TestWithParam<FillRow> {};

TEST_P(FillBadBlockTest, ZeroesPages0And1OnlyOnTheSocketsWhereTheBlockIsBad) {
  const FillRow& row = GetParam();
  StdNandJob job(Config(KnobScheme::kId, row.eraseNs));
  KnobScheme::Register();
  KnobScheme::KnobsGet().eraseBeforeFill = row.eraseFirst;
  ASSERT_TRUE(job.Start());
  // Block 7 is bad on socket 2, so the pass works on this block number. An erase that also reached
  // socket 0 would turn this page back to FF.
  job.PageWrite(0, 7, 4, PageFilled(0xA5));  // data in a block good on socket 0
  // Taken after Start, so that the comparison at the end covers just the buffers the pass itself
  // borrows.
  const size_t live = job.Host().MemLiveCount();
  job.Host().RecordsClear();

  // The pass gives no result of its own; the 0 comes back only if it ran through without raising
  // an error.
  ASSERT_EQ(job.Op([&] {
    job.Nand().FillBadBlock();
    return 0;
  }), 0);
  for (int s = 0; s < 4; ++s) {
    for (uint32_t b : {7u, 9u}) {
      SCOPED_TRACE(std::to_string(s) + "/" + std::to_string(b));
      const bool bad = BadOn(s, b);
      EXPECT_EQ(job.Dev(s).PageGet(b, 0), bad ? PageFilled(0x00) : PageFilled(0xFF));
      EXPECT_EQ(job.Dev(s).PageGet(b, 1), bad ? PageFilled(0x00) : PageFilled(0xFF));
      // Holds on bad blocks too: the fill ends after page 1.
      EXPECT_EQ(job.Dev(s).ProgramCountGet(b, 2), 0u);
      EXPECT_EQ(job.Dev(s).EraseCountGet(b), bad && row.eraseFirst ? 1u : 0u);
    }
  }
  EXPECT_EQ(job.Dev(0).PageGet(7, 4), PageFilled(0xA5));
  EXPECT_EQ(job.Dev(1).PageGet(8, 0), PageFilled(0xFF));
  EXPECT_TRUE(job.Failures().empty());
  // One bit per socket: a pass that switches sockets off around a block has to put all four back
  // on.
  EXPECT_EQ(job.Host().ActiveMaskGet(), 0x0F);
  EXPECT_EQ(job.Host().MemLiveCount(), live);
}

INSTANTIATE_TEST_SUITE_P(Rows, FillBadBlockTest,
                         ::testing::Values(FillRow{"no erase", false, 700000}, FillRow{"erase first", true, 700000},
                                           // An erase longer than a page program's wait is awaited.
                                           FillRow{"slow erase first", true, 900000}),
                         [](const auto& info) { return testjob::RowName(info.param.name); });

TEST(MarkBadBlockTest, WritesThePatternIntoEveryPageOfBadBlocksOnTheirSockets) {
  StdNandJob job(Config(kSkip));
  ASSERT_TRUE(job.Start());
  const size_t live = job.Host().MemLiveCount();

  ASSERT_EQ(job.Op([&] {
    job.Nand().MarkBadBlock();
    return 0;
  }), 0);
  std::vector<uint8_t> pattern = PageFilled(0xFF);
  // Four zeros 16 bytes apart: 2053 + 16 * n for n = 0 to 3.
  for (uint32_t at : {2053u, 2069u, 2085u, 2101u}) pattern[at] = 0x00;
  std::vector<uint8_t> first = pattern;
  // Programming can only clear bits, so the pattern's FF at this column leaves the 00 in page 0 as
  // it was.
  first[testjob::kMarkColumn] = 0x00;  // the factory mark stays
  for (int s = 0; s < 4; ++s) {
    for (uint32_t b : {7u, 9u}) {
      SCOPED_TRACE(std::to_string(s) + "/" + std::to_string(b));
      // The first two pages, one in the middle and the last of the block's 64.
      for (uint32_t p : {0u, 1u, 31u, 63u}) {
        // On good sockets the program count is compared, not the content: programming FF would
        // leave an erased page looking the same.
        if (BadOn(s, b))
          EXPECT_EQ(job.Dev(s).PageGet(b, p), p == 0 ? first : pattern) << "page " << p;
        else
          EXPECT_EQ(job.Dev(s).ProgramCountGet(b, p), 0u) << "page " << p;
      }
    }
  }
  EXPECT_TRUE(job.Failures().empty());
  EXPECT_EQ(job.Host().ActiveMaskGet(), 0x0F);
  EXPECT_EQ(job.Host().MemLiveCount(), live);
}

TEST(WriteNewBadBlocksTest, WritesTheSchemesMarkPagesOnlyWhereABlockBecameBad) {
  StdNandJob job(Config(KnobScheme::kId));
  KnobScheme::Register();
  KnobScheme::Knobs& k = KnobScheme::KnobsGet();
  // Block 12 is the only new one here, so 7 must be dropped from the marking.
  k.newBad[2] = {12, 7};  // 7 is bad on socket 2 since the factory
  k.newBad[3] = {12};
  k.markPage = PageFilled(0xFF);
  // A value the factory mark lacks at byte 0, which tells a page written by the pass from one
  // marked by the factory.
  k.markPage[0] = 0x4D;
  k.markPage[testjob::kMarkColumn] = 0x00;
  k.markPages = 2;
  ASSERT_TRUE(job.Start());
  job.Host().RecordsClear();

  ASSERT_EQ(job.Op([&] {
    job.Nand().WriteNewBadBlocks();
    return 0;
  }), 0);
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const bool marked = s == 2 || s == 3;
    EXPECT_EQ(job.Dev(s).PageGet(12, 0), marked ? k.markPage : PageFilled(0xFF));
    EXPECT_EQ(job.Dev(s).PageGet(12, 1), marked ? k.markPage : PageFilled(0xFF));
    EXPECT_EQ(job.Dev(s).ProgramCountGet(12, 2), 0u);
  }
  // Byte 0 still FF rather than 4D shows that block 7 was not marked again.
  EXPECT_EQ(job.Dev(2).PageGet(7, 0), FactoryMarked());
  EXPECT_EQ(job.Dev(2).ProgramCountGet(7, 1), 0u);
  EXPECT_TRUE(job.Failures().empty());
  EXPECT_EQ(job.Host().ActiveMaskGet(), 0x0F);
  const std::string dbg = ose::DebugText();
  EXPECT_NE(dbg.find("StdNand::WriteNewBadBlocks(): Marking New Bad Blocks:"), std::string::npos);
  // Sockets come in ascending order, each entry followed by a comma and a space. Listing block 7
  // after DUT2-12 would break this match.
  EXPECT_NE(dbg.find("DUT2-12, DUT3-12, \n"), std::string::npos) << dbg;
}

}  // namespace
