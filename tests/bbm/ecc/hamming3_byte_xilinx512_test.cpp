// The Xilinx controller's 3-byte Hamming code of a sector: the listed
// check values and every bit against the parities of the bit addresses.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bbm/ecc/Hamming3ByteXilinx512.h"
#include "tests/bbm/shared/HammingReference.h"

namespace {

using Bytes = std::vector<uint8_t>;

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
    const Bytes d = hamref::RandomBlock(seed);
    EXPECT_EQ(Xil(d), hamref::Xilinx(d.data()));
  }
}

}  // namespace
