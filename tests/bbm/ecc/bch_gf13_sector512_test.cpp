// The GF(2^13) sector BCH code against known parities and against the
// code's definition: the sector with its parity appended is a polynomial
// that vanishes at a^1 .. a^2t.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "bbm/ecc/BchGf13Sector512.h"
#include "tests/bbm/shared/EccTestData.h"

namespace {

using Sector = std::array<uint8_t, 512>;

uint32_t GfMul(uint32_t a, uint32_t b) { return ecctest::GfMul(a, b, 13, 0x201B); }
Sector Filled(uint8_t v) { return ecctest::Filled<512>(v); }
Sector Random(uint32_t seed) { return ecctest::Random<512>(seed); }

Sector With(int index, uint8_t value) {
  Sector s = Filled(0);
  s[index] = value;
  return s;
}

std::vector<uint8_t> Parity(const Sector& d, int c, int t) {
  std::vector<uint8_t> p(c, 0xEE);
  EXPECT_EQ(bch_ecc(d.data(), 512, p.data(), c, t), 0);
  return p;
}

TEST(BchSectorEcc, KnownParities) {
  struct Row {
    const char* what;
    Sector data;
    int c, t;
    std::vector<uint8_t> parity;
  };
  const Row rows[] = {
      {"zeros t4", Filled(0), 7, 4, std::vector<uint8_t>(7, 0)},
      {"zeros t8", Filled(0), 13, 8, std::vector<uint8_t>(13, 0)},
      {"zeros t12", Filled(0), 20, 12, std::vector<uint8_t>(20, 0)},
      {"erased t8", Filled(0xFF), 13, 8,
       {0x10, 0xAE, 0xD1, 0xF6, 0x12, 0x6C, 0x65, 0x3D, 0x68, 0x86, 0x1A, 0xDB, 0x4A}},
      {"x^0 gives g below x^104", With(511, 0x01), 13, 8,
       {0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13, 0x87, 0x41, 0xC5, 0xC4, 0xFB, 0x23}},
      {"x^7", With(511, 0x80), 13, 8,
       {0x78, 0xB0, 0xFE, 0xFE, 0xA8, 0x71, 0x78, 0x94, 0x6F, 0x47, 0xD3, 0xBE, 0xDE}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(Parity(row.data, row.c, row.t), row.parity);
  }
}

// c(x) = D(x) x^(8c) + r(x) must vanish at a^1 .. a^(2t'), t' the strength
// of the generator used, and r must fit in 13t' bits.
TEST(BchSectorEcc, CodewordsVanishAtTheRoots) {
  struct Row {
    int c, strength, rootCount;
  };
  const Row rows[] = {{7, 4, 8}, {13, 8, 16}, {20, 12, 24}, {9, 5, 8}};
  for (const Row& row : rows)
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(testing::Message() << "t=" << row.strength << " seed=" << seed);
      const Sector d = seed == 4 ? Filled(0xFF) : Random(seed);
      const std::vector<uint8_t> p = Parity(d, row.c, row.strength);
      std::vector<int> bits;  // highest degree first
      for (uint8_t b : d)
        for (int k = 7; k >= 0; --k) bits.push_back((b >> k) & 1);
      for (uint8_t b : p)
        for (int k = 7; k >= 0; --k) bits.push_back((b >> k) & 1);
      const int degree = row.rootCount / 2 * 13;
      for (int i = 0; i < 8 * row.c - degree; ++i) EXPECT_EQ(bits[4096 + i], 0) << "high parity bit " << i;
      uint32_t a = 1;
      for (int i = 1; i <= row.rootCount; ++i) {
        a = GfMul(a, 2);
        uint32_t v = 0;
        for (int bit : bits) v = GfMul(v, a) ^ static_cast<uint32_t>(bit);
        EXPECT_EQ(v, 0u) << "root a^" << i;
      }
    }
}

TEST(BchSectorEcc, Linear) {
  const Sector a = Random(11), b = Random(12);
  Sector x;
  for (int i = 0; i < 512; ++i) x[i] = a[i] ^ b[i];
  for (int t : {4, 8, 12}) {
    const int c = t == 4 ? 7 : t == 8 ? 13 : 20;
    const std::vector<uint8_t> pa = Parity(a, c, t), pb = Parity(b, c, t), px = Parity(x, c, t);
    for (int i = 0; i < c; ++i) EXPECT_EQ(px[i], pa[i] ^ pb[i]) << "t=" << t << " byte " << i;
  }
}

TEST(BchSectorEcc, RefusedCombinationsWriteNothing) {
  struct Row {
    const char* what;
    int length, c, t;
  };
  const Row rows[] = {
      {"short data", 511, 13, 8},
      {"one parity byte too many", 512, 14, 8},
      {"t4 with the t8 length", 512, 7, 8},
      // The length rule gives 511 here: the parity would not hold 104
      // bits and 512 bytes would be read from 511.
      {"parity too small for t8", 511, 12, 8},
      {"parity too small for t12", 511, 19, 12},
      {"length rule below 512", 511, 8, 5},
      // The length rule gives 512, but 16 bits cannot hold a degree-52 remainder.
      {"two bytes for the t4 generator", 512, 2, 1},
      {"no parity", 512, 0, 0},
      {"negative length", -137, 1, 400},
  };
  const Sector d = Random(3);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<uint8_t> p(32, 0x5C);
    EXPECT_EQ(bch_ecc(d.data(), row.length, p.data(), row.c, row.t), -1);
    EXPECT_EQ(p, std::vector<uint8_t>(32, 0x5C));
  }
}

TEST(BchSectorEcc, T4FirstByteHoldsOnlyFourBits) {
  for (uint32_t seed = 20; seed < 28; ++seed) EXPECT_LE(Parity(Random(seed), 7, 4)[0], 0x0F);
}

}  // namespace
