// The management-page code of the fixed-layout schemes against line and
// column parities taken from the definition.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bbm/ecc/Hamming22Tools128.h"
#include "tests/bbm/shared/HammingReference.h"
#include "tests/bbm/shared/ToolsEccReference.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ToolsCalculateEcc, ErasedAndZeroGiveZeroAndOneBitIsLocated) {
  EXPECT_EQ(tools_calculate_ecc(Bytes(128, 0xFF).data(), 128), 0u);
  EXPECT_EQ(tools_calculate_ecc(Bytes(128, 0).data(), 128), 0u);
  // Bit 5 of byte 100 (0b1100100): LP sets 2k + index bit, CP 2k + bit bit.
  Bytes one(128, 0);
  one[100] = 0x20;
  const uint32_t lp = 1 << 0 | 1 << 2 | 1 << 5 | 1 << 6 | 1 << 8 | 1 << 11 | 1 << 13;
  const uint32_t cp = 1 << 1 | 1 << 2 | 1 << 5;
  EXPECT_EQ(tools_calculate_ecc(one.data(), 128), lp | cp << 16);
}

TEST(ToolsCalculateEcc, EqualsTheDefinitionForPagesAndAddresses) {
  for (uint32_t seed = 1; seed <= 10; ++seed)
    for (size_t n : {128u, 4u, 3u, 60u}) {
      const Bytes d = hamref::RandomBlock(seed, n);
      const uint32_t c = tools_calculate_ecc(d.data(), static_cast<uint32_t>(n));
      EXPECT_EQ(c, toolsref::Code(d)) << seed << " " << n;
      EXPECT_EQ(c & 0xFFC0C000u, 0u);
    }
  // Beyond 128 bytes only the first 128 count.
  const Bytes d = hamref::RandomBlock(5, 200);
  EXPECT_EQ(tools_calculate_ecc(d.data(), 200), toolsref::Code(Bytes(d.begin(), d.begin() + 128)));
}

}  // namespace
