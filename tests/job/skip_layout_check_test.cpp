// The layout check the end-to-end tests use must itself catch wrong layouts.
#include "tests/job/SkipLayoutCheck.h"

#include <gtest/gtest.h>

#include "sim/job/JobImage.h"

namespace {

using testjob::kDumpBlockBytes;
using testjob::kDumpPageBytes;

// A dump laid out by the rule, by hand: bad blocks factory-fresh, good
// blocks the image's blocks in order, then erased blocks.
std::string LaidOut(uint32_t blocks, const std::set<uint32_t>& bad, uint32_t imageBlocks) {
  // Everything starts as 0xFF, so erased blocks and the rest of a bad block need no further
  // writing.
  std::string dump(uint64_t{blocks} * kDumpBlockBytes, '\xFF');
  uint32_t logical = 0;
  for (uint32_t b = 0; b < blocks; ++b) {
    // A bad block uses up a physical place but no logical number. With bad blocks 1, 4 and 5 and
    // an image of five blocks, logical 0 to 4 land in physical 0, 2, 3, 6 and 7, and 8 and 9 stay
    // erased.
    if (bad.count(b)) {
      dump[b * kDumpBlockBytes + 2048] = '\0';
      continue;
    }
    if (logical < imageBlocks)
      for (uint32_t p = 0; p < 64; ++p)
        simjob::JobImage::PatternPageFill(logical, p,
                                          reinterpret_cast<uint8_t*>(&dump[b * kDumpBlockBytes + p * kDumpPageBytes]));
    ++logical;
  }
  return dump;
}

TEST(SkipLayoutCheck, PassesTheRuleAndCatchesEveryKindOfMisplacement) {
  const std::set<uint32_t> bad = {1, 4, 5};
  const uint32_t image = 5;
  const auto check = [&](const std::string& dump, const std::set<uint32_t>& b = {1, 4, 5}) {
    return testjob::SkipLayoutCheck(dump, b, image, simjob::JobImage::PatternPageFill);
  };
  const std::string good = LaidOut(10, bad, image);
  EXPECT_EQ(check(good), "");

  struct Case {
    const char* name;
    std::string dump;
    std::set<uint32_t> bad;
    const char* problem;
  };
  std::string swapped = good;  // logical blocks 1 and 2 (physical 2 and 3) swapped
  std::swap_ranges(swapped.begin() + 2 * kDumpBlockBytes, swapped.begin() + 3 * kDumpBlockBytes,
                   swapped.begin() + 3 * kDumpBlockBytes);
  std::string badWritten = good;
  badWritten[4 * kDumpBlockBytes + 17] = 0x12;
  std::string markLost = good;
  markLost[5 * kDumpBlockBytes + 2048] = '\xFF';
  std::string tailWritten = good;
  tailWritten[9 * kDumpBlockBytes + 63 * kDumpPageBytes] = 0;
  // Byte 2100 lies past the 2048 main bytes, so the case also needs the spare area to be compared.
  std::string oneBit = good;
  oneBit[7 * kDumpBlockBytes + 30 * kDumpPageBytes + 2100] ^= 1;
  // Each text is the place or the reason the check should report. For "not skipped" the dump is
  // built as if block 4 were good, so logical block 3 sits there, while the check is still told
  // that 4 is bad.
  const Case cases[] = {
      {"swapped", swapped, bad, "physical block 2 page 0"},
      {"bad block written", badWritten, bad, "physical block 4 page 0 byte 17 (bad block)"},
      {"mark lost", markLost, bad, "physical block 5 page 0 byte 2048 (bad block)"},
      {"tail written", tailWritten, bad, "physical block 9 page 63 byte 0 (block after the image)"},
      {"one bit", oneBit, bad, "physical block 7 page 30 byte 2100 (logical block 4)"},
      {"not skipped", LaidOut(10, {1, 5}, image), bad, "physical block 4"},
      {"too short", good.substr(0, 6 * kDumpBlockBytes), bad, "ends before"},
      {"ragged", good.substr(0, kDumpBlockBytes + 1), bad, "not whole blocks"},
  };
  for (const Case& c : cases) {
    const std::string problem = check(c.dump, c.bad);
    // The texts are matched as substrings, which leaves the check free to add detail around them.
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
  }
}

}  // namespace
