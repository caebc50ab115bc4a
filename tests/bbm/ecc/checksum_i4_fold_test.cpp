// The ICERA header checksum.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bbm/ecc/ChecksumI4Fold.h"

namespace {

TEST(ChecksumI4Fold, GivesTheListedValuesAndFoldsWithOr) {
  const uint8_t abcd[] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(CalculateChecksumI4(abcd, 4), 0xFFFF9E9Cu);
  EXPECT_EQ(CalculateChecksumI4(std::vector<uint8_t>(56, 0).data(), 56), 0xFFFFFFFFu);
  // The fourth byte of a group plays no part, nor does a short tail.
  const uint8_t other[] = {'a', 'b', 'c', 0xEE, 1, 2};
  EXPECT_EQ(CalculateChecksumI4(other, 6), 0xFFFF9E9Cu);
  EXPECT_EQ(CalculateChecksumI4(abcd, 3), 0xFFFFFFFFu);
  // 0x10001: an OR fold gives 1 (an end-around add would give 2).
  const uint8_t fold[] = {0, 1, 1, 0};
  EXPECT_EQ(CalculateChecksumI4(fold, 4), 0xFFFFFFFEu);
  // Carries into the upper half are folded back the same way: 56 bytes of
  // 0xFF sum to 14 x 0xFFFFFF = 0xDFFFFF2, folded 0xFFFF.
  EXPECT_EQ(CalculateChecksumI4(std::vector<uint8_t>(56, 0xFF).data(), 56), 0xFFFF0000u);
}

}  // namespace
