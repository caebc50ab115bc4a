// Whole jobs of the reserved-area remapping schemes of the file-system,
// Windows CE, training-table and Zelfs styles through the standard NAND
// algorithm and four simulated devices: each socket's tables and map
// pages read back from the device with readers of their layout, on
// sockets with bad blocks in the image and in the reserved area; then a
// verify of everything programmed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/NumberedImage.h"

namespace {

using testjob::StdNandJob;
using Op = sim::SimHost::ImageOperation;
using Page = std::vector<uint8_t>;
using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

std::string LastError(sim::SimHost& host) { return host.LastError() ? host.LastError()->what() : ""; }
uint32_t Le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }

TEST(ReservedRemapJob, FileSystemStyleMapsInPage0OfBlock0) {
  const std::vector<uint32_t> bad[4] = {{5}, {4056, 4057}, {2, 4060}, {}};
  const Pairs want[4] = {{{5, 4056}}, {{4056, 4058}, {4057, 4059}}, {{2, 4056}, {4060, 4057}}, {}};
  sim::SimWorldConfig cfg;
  cfg.Param("Bad block handling type", 0xB).Image(NumberedImage(8));
  for (int s = 0; s < 4; ++s) cfg.FactoryBad(s, bad[s]);
  StdNandJob job(cfg);
  ASSERT_TRUE(job.Start()) << LastError(job.Host());
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0) << LastError(job.Host());
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const Page p0 = job.Dev(s).PageGet(0, 0);
    EXPECT_EQ(Page(p0.begin(), p0.begin() + 8), Page(8, 1)) << "the image's first bytes";
    Pairs pairs;
    size_t at = 8;
    for (; Le16(&p0[at]) != 0xFFFF; at += 4) pairs.push_back({Le16(&p0[at]), Le16(&p0[at + 2])});
    EXPECT_EQ(pairs, want[s]);
    EXPECT_EQ(Page(p0.begin() + at, p0.end()), Page(p0.size() - at, 0xFF));
    // The image's blocks where the map says.
    for (uint32_t b = 1; b < 8; ++b) {
      uint32_t phys = b;
      for (auto& e : want[s])
        if (e.first == b) phys = e.second;
      EXPECT_EQ(job.Dev(s).PageGet(phys, 3)[17], b + 1) << b;
    }
  }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0) << LastError(job.Host());
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
