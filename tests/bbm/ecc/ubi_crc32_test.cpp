// The UBI header CRC: the reflected CRC-32 of IEEE 802.3 from the caller's
// initial value, without the final inversion, against a bit-serial
// division written from the definition.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bbm/ecc/Crc.h"

namespace {

uint32_t BitSerial(uint32_t reg, const std::vector<uint8_t>& data) {
  for (uint8_t byte : data)
    for (int bit = 0; bit < 8; ++bit) {
      const bool in = (byte >> bit & 1) != ((reg & 1) != 0);
      reg >>= 1;
      if (in) reg ^= 0xEDB88320u;
    }
  return reg;
}

TEST(UbiCrc32, CheckValuesAndBitSerialDivision) {
  const std::string check = "123456789";
  EXPECT_EQ(UbiCrc32(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(check.data()), 9), 0x340BC6D9u);
  EXPECT_EQ(UbiCrc32(0xFFFFFFFFu, nullptr, 0), 0xFFFFFFFFu);
  std::mt19937 rng(0x55424923);
  for (uint32_t length : {1u, 4u, 60u, 61u, 2048u}) {
    std::vector<uint8_t> data(length);
    for (uint8_t& b : data) b = static_cast<uint8_t>(rng());
    for (uint32_t initial : {0xFFFFFFFFu, 0u, 0x12345678u})
      EXPECT_EQ(UbiCrc32(initial, data.data(), length), BitSerial(initial, data)) << length << " " << initial;
  }
}

}  // namespace
