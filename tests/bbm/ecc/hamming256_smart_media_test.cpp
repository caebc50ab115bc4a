// The 256-byte card-format Hamming code against known blocks, against the
// parities computed bit by bit from their definition, and against the
// single-bit-error property that lets a reader locate a flipped bit.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

#include "bbm/ecc/Hamming256SmartMedia.h"
#include "tests/bbm/shared/EccTestData.h"

namespace {

using Block = std::array<uint8_t, 256>;
using Code = std::array<uint8_t, 3>;

Code Ecc(const Block& d) {
  Code c = {0x11, 0x22, 0x33};
  SmartMediaEcc21(d.data(), &c[0], &c[1], &c[2]);
  return c;
}

Block Filled(uint8_t v) { return ecctest::Filled<256>(v); }

Block With(Block b, int index, uint8_t value) {
  b[index] = value;
  return b;
}

Block Random(uint32_t seed) { return ecctest::Random<256>(seed); }

// LP(2k)/LP(2k+1) over the bytes whose index bit k is 0/1, CP(2m)/CP(2m+1)
// over the bits whose bit-number bit m is 0/1; placed and inverted as the
// card format stores them.
Code Reference(const Block& d) {
  int lp[16] = {}, cp[6] = {};
  for (int i = 0; i < 256; ++i)
    for (int j = 0; j < 8; ++j) {
      const int bit = (d[i] >> j) & 1;
      for (int k = 0; k < 8; ++k) lp[2 * k + ((i >> k) & 1)] ^= bit;
      for (int m = 0; m < 3; ++m) cp[2 * m + ((j >> m) & 1)] ^= bit;
    }
  Code c{};
  for (int n = 0; n < 8; ++n) {
    c[0] |= static_cast<uint8_t>(lp[8 + n] << n);
    c[1] |= static_cast<uint8_t>(lp[n] << n);
  }
  for (int m = 0; m < 6; ++m) c[2] |= static_cast<uint8_t>(cp[m] << (2 + m));
  return {static_cast<uint8_t>(~c[0]), static_cast<uint8_t>(~c[1]), static_cast<uint8_t>(~c[2] | 0x03)};
}

TEST(SmartMediaEcc21, KnownBlocks) {
  Block abc = Filled(0xFF);
  abc[0] = 'a';
  abc[1] = 'b';
  abc[2] = 'c';
  struct Row {
    const char* what;
    Block data;
    Code code;
  };
  const Row rows[] = {
      {"erased", Filled(0xFF), {0xFF, 0xFF, 0xFF}},
      {"zeros", Filled(0x00), {0xFF, 0xFF, 0xFF}},
      {"byte 0 = 0x01", With(Filled(0), 0, 0x01), {0xAA, 0xAA, 0xAB}},
      {"abc then erased", abc, {0xFF, 0xFC, 0xC3}},
      {"byte 255 = 0x80", With(Filled(0), 255, 0x80), {0x55, 0x55, 0x57}},
      {"byte 0 = 0xFE then erased", With(Filled(0xFF), 0, 0xFE), {0xAA, 0xAA, 0xAB}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(Ecc(row.data), row.code);
    EXPECT_EQ(Reference(row.data), row.code);
  }
}

TEST(SmartMediaEcc21, MatchesTheParityDefinition) {
  for (uint32_t seed = 1; seed <= 16; ++seed) EXPECT_EQ(Ecc(Random(seed)), Reference(Random(seed))) << seed;
}

TEST(SmartMediaEcc21, InterleavesTheLineParityRegisters) {
  struct Row {
    uint8_t reg3, reg2, first, second;
  };
  const Row rows[] = {{0xFF, 0x00, 0xAA, 0xAA}, {0x00, 0xFF, 0x55, 0x55}, {0xF0, 0x0F, 0xAA, 0x55}, {0x81, 0x42, 0x90, 0x06}};
  for (const Row& row : rows) {
    uint8_t first = 0, second = 0;
    trans_result(row.reg3, row.reg2, &first, &second);
    EXPECT_EQ(first, row.first) << int(row.reg3) << "/" << int(row.reg2);
    EXPECT_EQ(second, row.second) << int(row.reg3) << "/" << int(row.reg2);
  }
}

// A single flipped bit changes one member of every parity pair: the 11
// odd-numbered members of the difference give the byte index and bit number.
TEST(SmartMediaEcc21, SingleBitErrorIsLocated) {
  const Block base = Random(42);
  const Code good = Ecc(base);
  for (int i = 0; i < 256; i += 17)
    for (int j = 0; j < 8; ++j) {
      SCOPED_TRACE(testing::Message() << "byte " << i << " bit " << j);
      const Code bad = Ecc(With(base, i, static_cast<uint8_t>(base[i] ^ (1 << j))));
      const uint32_t diff = uint32_t(good[0] ^ bad[0]) << 16 | uint32_t(good[1] ^ bad[1]) << 8 | (good[2] ^ bad[2]);
      // 11 flipped bits, one of each pair of adjacent positions.
      EXPECT_EQ(__builtin_popcount(diff), 11);
      for (int pair = 0; pair < 11; ++pair) EXPECT_EQ(__builtin_popcount((diff >> (2 + 2 * pair)) & 3), 1) << pair;
      int index = 0, bit = 0;
      for (int k = 0; k < 8; ++k) index |= ((diff >> (8 + 2 * k + 1)) & 1) << k;
      for (int m = 0; m < 3; ++m) bit |= ((diff >> (2 + 2 * m + 1)) & 1) << m;
      EXPECT_EQ(index, i);
      EXPECT_EQ(bit, j);
    }
}

}  // namespace
