// Whole jobs through the standard NAND algorithm and four simulated
// devices with the skip schemes that shape pages or detection: the block-0
// translation table as the devices hold it, pages left unprogrammed, a
// bad-block mark in spare byte 5, and a moved read window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/algorithm/StdNandJob.h"
#include "tests/support/NandPageWrite.h"

namespace {

using testjob::PageFilled;
using testjob::StdNandJob;
using Op = sim::SimHost::ImageOperation;

constexpr uint32_t kPage = 2112;
constexpr uint32_t kBlockBytes = 64 * kPage;

// `blocks` blocks, every main byte of block b equal to b + 1, spare areas
// erased.
std::vector<uint8_t> NumberedImage(uint32_t blocks) {
  std::vector<uint8_t> image(blocks * kBlockBytes, 0xFF);
  for (uint32_t b = 0; b < blocks; ++b)
    for (uint32_t p = 0; p < 64; ++p) std::memset(image.data() + (b * 64 + p) * kPage, static_cast<int>(b + 1), 2048);
  return image;
}

std::string LastError(sim::SimHost& host) { return host.LastError() ? host.LastError()->what() : ""; }

bool EventLogHas(sim::SimHost& host, const std::string& line) {
  for (const std::string& l : host.EventLog())
    if (l == line) return true;
  return false;
}

TEST(WholeJob, SkipBbtProgramsEachSocketsTableIntoBlock0AndVerifiesIt) {
  StdNandJob job(sim::SimWorldConfig()
                     .Param("Bad block handling type", 0xF7)
                     .FactoryBad(1, {500})
                     .FactoryBad(2, {1})
                     .Image(NumberedImage(2)));
  ASSERT_TRUE(job.Start()) << LastError(job.Host());
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0) << LastError(job.Host());
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const uint32_t bad = s == 1 ? 500 : s == 2 ? 1 : 4096;
    const uint32_t listed = bad < 4096 ? 1 : 0;
    for (uint32_t page : {0u, 3u, 4u}) {
      std::vector<uint8_t> expect(kPage, 0xFF);
      for (uint32_t j = 0; j < 1024; ++j) {
        const uint32_t e = page * 1024 + j;
        if (e >= 4056 - listed) break;
        const uint32_t phys = e < bad ? e : e + 1;
        expect[2 * j] = static_cast<uint8_t>(phys >> 8);
        expect[2 * j + 1] = static_cast<uint8_t>(phys);
      }
      EXPECT_EQ(job.Dev(s).PageGet(0, page), expect) << "page " << page;
    }
    // Logical block 1 holds the image where the table says.
    const uint32_t phys1 = bad <= 1 ? 2 : 1;
    EXPECT_EQ(job.Dev(s).PageGet(phys1, 9)[0], 2);
    EXPECT_EQ(job.Dev(s).PageGet(0, 9)[100], 0xFF) << "the image's block 0 is never programmed";
  }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0) << LastError(job.Host());
  EXPECT_TRUE(job.Failures().empty());
}

TEST(WholeJob, MlcSchemesLeavePagesUnprogrammedAndUnverified) {
  struct Row {
    uint32_t id;
    std::vector<uint32_t> skipped;  // pages of block 0
  } rows[] = {{0x62, {2, 3, 4, 5}}, {0x8A, {4, 5, 6, 7, 8, 9}}, {0x8B, {7, 20}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    std::vector<uint8_t> image = NumberedImage(1);
    // Erased pages in the image: "MLC3" leaves them out.
    std::memset(image.data() + 7 * kPage, 0xFF, kPage);
    std::memset(image.data() + 20 * kPage, 0xFF, kPage);
    StdNandJob job(sim::SimWorldConfig().Param("Bad block handling type", r.id).Image(image));
    ASSERT_TRUE(job.Start()) << LastError(job.Host());
    ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0) << LastError(job.Host());
    for (uint32_t p = 0; p < 64; ++p) {
      const bool skipped = std::find(r.skipped.begin(), r.skipped.end(), p) != r.skipped.end();
      for (int s = 0; s < 4; ++s) EXPECT_EQ(job.Dev(s).ProgramCountGet(0, p), skipped ? 0u : 1u) << "page " << p;
    }
    EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0) << LastError(job.Host());
    EXPECT_TRUE(job.Failures().empty());
  }
}

TEST(WholeJob, DrevamundDetectsTheMarkInSpareByte5AndNoOther) {
  struct Row {
    uint32_t id;
    const char* line;  // socket index 1's summary
  } rows[] = {{0x96, "Skt3 bad blocks= < 1> 300,"}, {0x1, "Skt3 bad blocks= < 1> 400,"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    StdNandJob job(sim::SimWorldConfig().Param("Bad block handling type", r.id).FactoryBad(1, {400}));
    // A target's mark: 00 in spare byte 5 of page 0 of block 300.
    NandPageWrite(job.Dev(1), 300, 0, 2048 + 5, {0x00});
    ASSERT_TRUE(job.Start()) << LastError(job.Host());
    EXPECT_TRUE(EventLogHas(job.Host(), r.line));
    EXPECT_TRUE(EventLogHas(job.Host(), "Skt4 bad blocks= < 0>"));
  }
}

TEST(WholeJob, ReadBackReadsAMovedWindowAndLeavesABadBlockOut) {
  StdNandJob job(sim::SimWorldConfig()
                     .Param("Bad block handling type", 0x8C)
                     .Param("BBM RB: Move Read Blocks", 1)
                     .Param("BBM RB: Read Chip Blocks From", 100)
                     .Param("BBM RB: Total Read Blocks", 3)
                     .FactoryBad(3, {101})
                     .Image(std::vector<uint8_t>(3 * kBlockBytes, 0xFF)));
  std::vector<uint8_t> data(kPage);
  for (uint32_t i = 0; i < kPage; ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
  for (uint32_t block : {100u, 102u}) NandPageWrite(job.Dev(3), block, 3, 0, data);
  ASSERT_TRUE(job.Start()) << LastError(job.Host());
  job.Host().ReadSocketSet(1);  // socket index 3
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kRead), 0) << LastError(job.Host());
  const uint8_t* read = job.Host().ReadBackGet().data();
  EXPECT_EQ(std::vector<uint8_t>(read + 3 * kPage, read + 4 * kPage), data) << "device block 100 at image block 0";
  EXPECT_EQ(std::vector<uint8_t>(read + 2 * kBlockBytes + 3 * kPage, read + 2 * kBlockBytes + 4 * kPage), data)
      << "device block 102 at image block 2";
  const uint8_t* left = read + kBlockBytes + 3 * kPage;
  EXPECT_EQ(std::vector<uint8_t>(left, left + kPage), std::vector<uint8_t>(kPage, 0x00))
      << "the bad device block 101 is not read";
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
