// The 3-byte Hamming codes of the Xilinx controller, of the NewWRD tables
// and of the ST layout, and the DRUV word CRC: their listed check values
// and, for the Hamming codes, every bit against the parities computed in
// the test from the bit addresses.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bbm/ecc/Crc32WordDruv.h"
#include "bbm/ecc/Hamming3ByteMordale.h"
#include "bbm/ecc/Hamming3ByteStm.h"
#include "bbm/ecc/Hamming3ByteXilinx512.h"
#include "tests/bbm/HammingReference.h"

namespace {

using Bytes = std::vector<uint8_t>;

using hamref::Of;
using hamref::Parities;

Bytes Sector(uint32_t seed, size_t n = 512) {
  std::mt19937 rng(seed);
  Bytes d(n);
  for (uint8_t& b : d) b = static_cast<uint8_t>(rng());
  return d;
}

Bytes Abc() {
  Bytes d(512, 0);
  d[0] = 'a', d[1] = 'b', d[2] = 'c';
  return d;
}

Bytes Xil(const Bytes& d) {
  Bytes e(3);
  Hamming3ByteXilinx512(d.data(), e.data());
  return e;
}

TEST(Hamming3ByteXilinx512, GivesTheListedCodesAndItsBitsAreTheInvertedParities) {
  EXPECT_EQ(Xil(Bytes(512, 0)), (Bytes{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Xil(Bytes(512, 0xFF)), (Bytes{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Xil(Abc()), (Bytes{0xF4, 0x4F, 0xFF}));
  for (uint32_t seed = 1; seed < 6; ++seed) {
    const Bytes d = Sector(seed);
    EXPECT_EQ(Xil(d), hamref::Xilinx(d.data()));
  }
}

Bytes Mordale(const Bytes& d) {
  Bytes e(3);
  ECC_Mordale_3BYTE(d.data(), static_cast<uint32_t>(d.size()), e.data());
  return e;
}

TEST(Hamming3ByteMordale, GivesTheListedCodesAndItsBitsAreTheInvertedParities) {
  EXPECT_EQ(Mordale(Bytes(512, 0)), (Bytes{0xFF, 0xFF, 0xFF}));
  Bytes rev(512, 0);  // "abc" with its group of four reversed
  rev[1] = 'c', rev[2] = 'b', rev[3] = 'a';
  EXPECT_EQ(Mordale(rev), (Bytes{0xFF, 0xFC, 0xC3}));
  for (uint32_t seed = 1; seed < 6; ++seed) {
    for (size_t n : {512u, 256u}) {
      const Bytes d = Sector(seed, n);
      const Parities p = Of(d);
      // Bit 7 first, each pair (P, Q), the two pairs of code[1]'s low half
      // the other way round.
      auto pq = [&](int j) { return p.P[j] << 1 | p.Q[j]; };
      auto qp = [&](int j) { return p.Q[j] << 1 | p.P[j]; };
      const uint8_t c0 = static_cast<uint8_t>(~(pq(10) << 6 | pq(9) << 4 | pq(8) << 2 | pq(7)));
      const uint8_t c1 = static_cast<uint8_t>(~(pq(6) << 6 | pq(5) << 4 | qp(4) << 2 | qp(3)));
      // 256 bytes: no address bit 11, bits 1 and 0 stay 1.
      const uint8_t c2 = static_cast<uint8_t>(~(pq(2) << 6 | pq(1) << 4 | pq(0) << 2 | (n == 512 ? pq(11) : 0)));
      EXPECT_EQ(Mordale(d), (Bytes{c0, c1, c2})) << n;
    }
  }
  EXPECT_EQ(Mordale(Bytes(100, 0x12)), (Bytes{0xFF, 0xFF, 0xFF})) << "lengths other than 512 and 256";
}

Bytes Stm(const Bytes& d) {
  Bytes e(3, 0xAA);
  HammingStmUnit(d.data(), static_cast<uint32_t>(d.size()), e.data());
  return e;
}

TEST(HammingStmUnit, ItsBitsAreTheLineAndColumnParitiesForEachUnitSize) {
  EXPECT_EQ(Stm(Bytes(512, 0)), (Bytes{0, 0, 0}));
  EXPECT_EQ(Stm(Bytes(512, 0xFF)), (Bytes{0, 0, 0})) << "an even count of each parity's bits";
  EXPECT_EQ(Stm(Bytes(100, 0x01)), (Bytes{0, 0, 0})) << "another size";
  for (size_t n : {128u, 256u, 512u}) {
    const int k = n == 128 ? 7 : n == 256 ? 8 : 9;
    for (uint32_t seed = 1; seed < 4; ++seed) {
      const Bytes d = Sector(seed, n);
      // LP(2j) / LP(2j+1): bytes with index bit j clear / set; CP from the
      // XOR of all bytes.
      uint32_t lp = 0;
      for (int j = 0; j < k; ++j) {
        int even = 0, odd = 0;
        for (size_t i = 0; i < n; ++i) {
          int par = 0;
          for (int b = 0; b < 8; ++b) par ^= d[i] >> b & 1;
          (i >> j & 1 ? odd : even) ^= par;
        }
        lp |= static_cast<uint32_t>(even) << (2 * j) | static_cast<uint32_t>(odd) << (2 * j + 1);
      }
      uint8_t x = 0;
      for (uint8_t b : d) x ^= b;
      auto par = [x](uint8_t mask) {
        int p = 0;
        for (int b = 0; b < 8; ++b) p ^= (x & mask) >> b & 1;
        return p;
      };
      const uint32_t cp = par(0x55) | par(0xAA) << 1 | par(0x33) << 2 | par(0xCC) << 3 | par(0x0F) << 4 |
                          par(0xF0) << 5;
      EXPECT_EQ(Stm(d), (Bytes{static_cast<uint8_t>(lp), static_cast<uint8_t>(lp >> 8),
                               static_cast<uint8_t>(lp >> 16 | cp << 2)}))
          << n;
    }
  }
}

TEST(Crc32WordDruv, GivesTheListedValues) {
  const uint32_t one[] = {0x12345678};
  const uint32_t pair[] = {1, 2};
  const uint32_t text[] = {0x61626364, 0x65666768};
  EXPECT_EQ(Crc32WordDruv(one, 1), 0x12345678u);
  EXPECT_EQ(Crc32WordDruv(pair, 2), 0xBDDDAD5Eu);
  EXPECT_EQ(Crc32WordDruv(text, 2), 0xD2DC9F28u);
  EXPECT_EQ(Crc32WordDruv(one, 0), 0u);
}

}  // namespace
