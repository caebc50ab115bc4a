// The management-page code of the fixed-layout schemes against line and
// column parities taken from the definition.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bbm/ecc/Hamming22Tools128.h"
#include "tests/bbm/HammingReference.h"

namespace {

using Bytes = std::vector<uint8_t>;

// LP over the odd bytes' index bits (k < lines), CP over the XOR of all
// bytes, straight from the description.
uint32_t Reference(const Bytes& d) {
  const int lines = d.size() <= 4 ? 2 : 7;
  uint32_t lp = 0, cp = 0;
  uint8_t x = 0;
  for (size_t i = 0; i < d.size(); ++i) {
    x ^= d[i];
    if (!__builtin_parity(d[i])) continue;
    for (int k = 0; k < lines; ++k) lp ^= 1u << (2 * k + (i >> k & 1));
  }
  for (int b = 0; b < 8; ++b)
    if (x >> b & 1)
      for (int k = 0; k < 3; ++k) cp ^= 1u << (2 * k + (b >> k & 1));
  return lp | cp << 16;
}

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
      EXPECT_EQ(c, Reference(d)) << seed << " " << n;
      EXPECT_EQ(c & 0xFFC0C000u, 0u);
    }
  // Beyond 128 bytes only the first 128 count.
  const Bytes d = hamref::RandomBlock(5, 200);
  EXPECT_EQ(tools_calculate_ecc(d.data(), 200), Reference(Bytes(d.begin(), d.begin() + 128)));
}

}  // namespace
