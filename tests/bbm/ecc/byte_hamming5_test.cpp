// The per-byte 5-bit Hamming parity of the boot control blocks, from its
// equations.
#include <gtest/gtest.h>

#include <cstdint>

#include "bbm/ecc/ByteHamming5.h"

namespace {

// Bit k of the parity from its equation, the data bits listed.
uint8_t ParityByEquations(uint8_t d) {
  auto bit = [d](int i) { return (d >> i) & 1; };
  const int p0 = bit(6) ^ bit(5) ^ bit(3) ^ bit(2);
  const int p1 = bit(7) ^ bit(5) ^ bit(4) ^ bit(2) ^ bit(1);
  const int p2 = bit(7) ^ bit(6) ^ bit(5) ^ bit(1) ^ bit(0);
  const int p3 = bit(7) ^ bit(4) ^ bit(3) ^ bit(0);
  const int p4 = bit(6) ^ bit(4) ^ bit(3) ^ bit(2) ^ bit(1) ^ bit(0);
  return static_cast<uint8_t>(p0 | p1 << 1 | p2 << 2 | p3 << 3 | p4 << 4);
}

TEST(ByteHamming5, GivesTheListedParitiesAndFollowsItsEquationsForEveryByte) {
  const struct {
    uint8_t data, parity;
  } rows[] = {{0x01, 0x1C}, {0x02, 0x16}, {0x04, 0x13}, {0x08, 0x19}, {0x10, 0x1A},
              {0x20, 0x07}, {0x40, 0x15}, {0x80, 0x0E}, {0xFF, 0x06}, {0x00, 0x00}};
  for (const auto& r : rows) EXPECT_EQ(ByteHamming5Parity(r.data), r.parity) << int(r.data);
  for (uint32_t v = 0; v < 256; ++v) EXPECT_EQ(ByteHamming5Parity(static_cast<uint8_t>(v)), ParityByEquations(v)) << v;
}

TEST(ByteHamming5, CorrectsEverySingleBitErrorOfTheThirteenBitWord) {
  // Single-error correction: the 13-bit words (data, parity) are at least
  // three bits apart.
  auto weight = [](uint32_t x) {
    int w = 0;
    for (; x; x &= x - 1) ++w;
    return w;
  };
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t b = a + 1; b < 256; ++b) {
      const uint32_t wa = a | static_cast<uint32_t>(ByteHamming5Parity(static_cast<uint8_t>(a))) << 8;
      const uint32_t wb = b | static_cast<uint32_t>(ByteHamming5Parity(static_cast<uint8_t>(b))) << 8;
      ASSERT_GE(weight(wa ^ wb), 3) << a << " " << b;
    }
}

}  // namespace
