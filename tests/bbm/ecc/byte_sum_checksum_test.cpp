// The byte-sum checksum of the boot control blocks and the table pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bbm/ecc/ByteSumChecksum.h"

namespace {

TEST(ByteSumChecksum, AddsTheBytesAndTheBootBlockFormInvertsTheSum) {
  const std::vector<uint8_t> zero(508, 0), erased(508, 0xFF);
  const uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(ByteSum32(abc, 3), 0x126u);
  EXPECT_EQ(ByteSum32(abc, 0), 0u);
  EXPECT_EQ(ByteSum32Inverted(zero.data(), 508), 0xFFFFFFFFu);
  EXPECT_EQ(ByteSum32Inverted(erased.data(), 508), 0xFFFE05FBu);  // stored FB 05 FE FF
  // The sum wraps at 2^32 only, never at a byte or a half-word.
  std::vector<uint8_t> big(70000, 0xFF);
  EXPECT_EQ(ByteSum32(big.data(), 70000), 70000u * 255u);
}

}  // namespace
