// The 2-byte fragment code of the ICERA header and bitmap pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bbm/ecc/HammingFragment528.h"
#include "tests/bbm/shared/IceraReference.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint16_t Reference(const Bytes& b, size_t length) { return iceraref::FragmentCode(b.data(), length); }

TEST(HammingFragment528, GivesTheListedCodes) {
  Bytes f(528, 0);
  EXPECT_EQ(mphalnand_ECCCalculate(f.data(), 528), 0);
  EXPECT_EQ(mphalnand_ECCCalculate(Bytes(528, 0xFF).data(), 528), 0);
  f[5] = 0x01;
  EXPECT_EQ(mphalnand_ECCCalculate(f.data(), 528), 0x5D);
  f[5] = 0;
  f[0] = 0x80;
  EXPECT_EQ(mphalnand_ECCCalculate(f.data(), 528), 0x3);
}

TEST(HammingFragment528, AFlippedBitChangesTheCodeByItsPositionAndColumn) {
  const uint16_t column[8] = {0xD, 0x7, 0xC, 0xA, 0x6, 0x9, 0x5, 0x3};
  std::mt19937 rng(3);
  Bytes f(528);
  for (uint8_t& v : f) v = static_cast<uint8_t>(rng());
  const uint16_t code = mphalnand_ECCCalculate(f.data(), 528);
  EXPECT_EQ(code, Reference(f, 528));
  for (uint32_t i : {0u, 1u, 263u, 527u})
    for (int k = 0; k < 8; ++k) {
      Bytes g = f;
      g[i] ^= static_cast<uint8_t>(1u << k);
      EXPECT_EQ(mphalnand_ECCCalculate(g.data(), 528) ^ code, static_cast<uint16_t>(i << 4 | column[k]))
          << i << "/" << k;
    }
}

TEST(HammingFragment528, TakesWholeGroupsOfFourBytesOnly) {
  std::mt19937 rng(9);
  Bytes f(531);
  for (uint8_t& v : f) v = static_cast<uint8_t>(rng());
  for (uint32_t length : {0u, 3u, 4u, 7u, 520u, 531u})
    EXPECT_EQ(mphalnand_ECCCalculate(f.data(), length), Reference(f, length)) << length;
  EXPECT_EQ(mphalnand_ECCCalculate(f.data(), 531), mphalnand_ECCCalculate(f.data(), 528));
}

}  // namespace
