// The ST-style 3-byte Hamming code of 128, 256 and 512 bytes against the
// line and column parities computed from their definitions.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bbm/ecc/Hamming3ByteStm.h"
#include "tests/bbm/shared/HammingReference.h"

namespace {

using Bytes = std::vector<uint8_t>;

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
      const Bytes d = hamref::RandomBlock(seed, n);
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

}  // namespace
