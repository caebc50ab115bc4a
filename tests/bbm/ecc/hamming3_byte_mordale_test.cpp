// The 3-byte inverted Hamming code of the NewWRD table sectors: the listed
// check value and every bit against the parities of the bit addresses.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bbm/ecc/Hamming3ByteMordale.h"
#include "tests/bbm/shared/HammingReference.h"

namespace {

using Bytes = std::vector<uint8_t>;

using hamref::Of;
using hamref::Parities;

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
      const Bytes d = hamref::RandomBlock(seed, n);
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

}  // namespace
