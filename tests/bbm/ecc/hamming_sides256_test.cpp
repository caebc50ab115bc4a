// The bit-position parity code of a 256-byte chunk against its documented
// values and a bit-by-bit reference of its definition.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "bbm/ecc/HammingSides256.h"

namespace {

using Code = std::array<uint8_t, 4>;

// P: the XOR of the positions of the one bits; P': P with every bit of an
// odd chunk turned (the parities of the clear sides).
Code Reference(const std::vector<uint8_t>& d) {
  uint32_t p = 0, ones = 0;
  for (uint32_t j = 0; j < 256; ++j)
    for (uint32_t i = 0; i < 8; ++i)
      if (d[j] >> i & 1) {
        p ^= 8 * j + i;
        ++ones;
      }
  const uint32_t q = ones % 2 ? p ^ 0x7FF : p;
  return {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(q), static_cast<uint8_t>(q >> 8)};
}

Code Of(const std::vector<uint8_t>& d) {
  Code c{};
  HammingSides256(d.data(), c.data());
  return c;
}

TEST(HammingSides256, DocumentedValuesAndTheDefinition) {
  std::vector<uint8_t> d(256, 0xFF);
  EXPECT_EQ(Of(d), (Code{0, 0, 0, 0}));
  d.assign(256, 0);
  EXPECT_EQ(Of(d), (Code{0, 0, 0, 0}));
  d[0] = 0x01;  // position 0 alone: P 0, P' all ones
  EXPECT_EQ(Of(d), (Code{0x00, 0x00, 0xFF, 0x07}));
  d.assign(256, 0);
  d[255] = 0x80;  // position 2047
  EXPECT_EQ(Of(d), (Code{0xFF, 0x07, 0x00, 0x00}));
  for (uint32_t round = 0; round < 24; ++round) {
    for (uint32_t j = 0; j < 256; ++j) d[j] = static_cast<uint8_t>(j * 31 + round * 97 + (j >> 3) * round);
    EXPECT_EQ(Of(d), Reference(d)) << round;
  }
}

}  // namespace
