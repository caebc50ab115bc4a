// An independent check of the skip layout in a dump, written from the rule
// and not from any scheme's code: on each socket the image's blocks go, in
// order, into the good blocks from block 0 on; a bad block is left as the
// factory made it (erased, with 0x00 at the mark byte of its page 0); good
// blocks after the image's last block stay erased.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace testjob {

constexpr uint32_t kDumpPageBytes = 2112;
constexpr uint32_t kDumpBlockBytes = kDumpPageBytes * 64;

// Fills one raw page of the image's logical block and page.
using ImagePageFn = std::function<void(uint32_t block, uint32_t page, uint8_t* out)>;

// "" when the dump of physical blocks 0 .. dumpBlocks - 1 follows the rule,
// otherwise the first place it does not.
inline std::string SkipLayoutCheck(const std::string& dump, const std::set<uint32_t>& bad, uint32_t imageBlocks,
                                   const ImagePageFn& imagePage) {
  if (dump.size() % kDumpBlockBytes != 0) return "the dump is not whole blocks";
  const uint32_t blocks = static_cast<uint32_t>(dump.size() / kDumpBlockBytes);
  std::vector<uint8_t> want(kDumpPageBytes);
  uint32_t logical = 0;
  for (uint32_t phys = 0; phys < blocks; ++phys) {
    for (uint32_t p = 0; p < 64; ++p) {
      const auto* got = reinterpret_cast<const uint8_t*>(dump.data()) + phys * kDumpBlockBytes + p * kDumpPageBytes;
      if (bad.count(phys) || logical >= imageBlocks) {
        std::fill(want.begin(), want.end(), 0xFF);
        if (bad.count(phys) && p == 0) want[2048] = 0x00;
      } else {
        imagePage(logical, p, want.data());
      }
      for (uint32_t i = 0; i < kDumpPageBytes; ++i) {
        if (got[i] != want[i]) {
          const std::string what = bad.count(phys) ? "bad block" : logical >= imageBlocks ? "block after the image"
                                                                                         : "logical block " +
                                                                                               std::to_string(logical);
          return "physical block " + std::to_string(phys) + " page " + std::to_string(p) + " byte " +
                 std::to_string(i) + " (" + what + "): " + std::to_string(got[i]) + " instead of " +
                 std::to_string(want[i]);
        }
      }
    }
    if (!bad.count(phys)) ++logical;
  }
  if (logical < imageBlocks) return "the dump ends before the image's last block";
  return "";
}

}  // namespace testjob
