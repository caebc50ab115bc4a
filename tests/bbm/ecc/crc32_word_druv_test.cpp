// The word-wise CRC of the DRUV block heads: its listed values.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bbm/ecc/Crc32WordDruv.h"

namespace {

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
