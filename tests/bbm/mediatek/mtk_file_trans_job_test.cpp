// A whole job of "MTK File Trans format" through the standard NAND
// algorithm and four simulated devices: code blocks skipped per socket, the
// header page and a region's pattern page as each device holds them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bbm/ecc/HammingMtkSpare.h"
#include "platform/byteorder.h"
#include "tests/algorithm/StdNandJob.h"

namespace {

using testjob::StdNandJob;
using Op = sim::SimHost::ImageOperation;

constexpr uint32_t kPage = 2112;
constexpr uint32_t kBlockBytes = 64 * kPage;

TEST(MtkFileTransJob, ProgramsPlacedBlocksAndSocketPagesAndVerifies) {
  // Code partitions at 0 (8 blocks) and 8 (4), the file system from 16 in
  // two regions with 20 blocks, FS blocks 10.. in region 1.
  sim::SimWorldConfig cfg;
  cfg.Param("Bad block handling type", 0x63);
  const uint32_t parts[16][4] = {{0, 8, 1, 0}, {8, 4, 1, 0}, {16, 512, 0, 20}};
  for (uint32_t n = 0; n < 16; ++n) {
    const std::string pre = "MTK Partition " + std::to_string(n + 1) + " ";
    const bool used = n < 3;
    cfg.Param(pre + "Start", used ? parts[n][0] : 0xFFFFFFFFu);
    cfg.Param(pre + "Size", used ? parts[n][1] : 0);
    cfg.Param(pre + "CodeFlag", used ? parts[n][2] : 0);
    cfg.Param(pre + "MFlag", used ? parts[n][3] : 0);
  }
  const uint32_t tableBlock = 16 + 20 + 2;
  std::vector<uint8_t> image(static_cast<size_t>(tableBlock) * kBlockBytes + 80, 0xFF);
  for (uint32_t b = 0; b < tableBlock; ++b)
    for (uint32_t p = 0; p < 64; ++p) std::memset(&image[(b * 64 + p) * kPage], static_cast<int>(b + 1), 2048);
  for (uint32_t l = 0; l < 20; ++l) StoreLE32(&image[tableBlock * kBlockBytes + 4 * l], l < 10 ? l : 244 + l);
  cfg.FactoryBad(1, {2, 3}).FactoryBad(2, {16, 300}).Image(image);

  StdNandJob job(cfg);
  ASSERT_TRUE(job.Start());
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0);
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    // Logical block 2 and FS block 0 (logical 16) where the socket put them.
    EXPECT_EQ(job.Dev(s).PageGet(s == 1 ? 4 : 2, 5)[7], 3);
    EXPECT_EQ(job.Dev(s).PageGet(s == 2 ? 18 : 17, 5)[7], 17);
    // Header page: logical blocks 1..6 eight times from byte 50.
    const std::vector<uint8_t> header = job.Dev(s).PageGet(0, 0);
    const uint16_t first[2] = {1, static_cast<uint16_t>(s == 1 ? 4 : 2)};
    for (int n = 0; n < 8; ++n) {
      EXPECT_EQ(LoadLE16(&header[50 + 14 * n]), first[0]);
      EXPECT_EQ(LoadLE16(&header[52 + 14 * n]), first[1]);
    }
    uint8_t code[4];
    GetECCVal(header.data(), code);
    EXPECT_EQ(std::vector<uint8_t>(header.begin() + 2048 + 44, header.begin() + 2048 + 48),
              std::vector<uint8_t>(code, code + 4));
    // Region 1's pattern block (logical 37) at block 272; one bad block
    // there on socket index 2.
    const std::vector<uint8_t> pattern = job.Dev(s).PageGet(272, 0);
    EXPECT_EQ(LoadLE32(&pattern[64]), s == 2 ? 13u : 12u);
    EXPECT_EQ(LoadLE32(&pattern[2048 + 4]), s == 2 ? 13u : 12u);
  }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0);
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
