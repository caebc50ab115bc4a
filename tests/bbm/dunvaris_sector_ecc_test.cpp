// The Hamming parities of bit addresses against a bit-by-bit reference, the
// CRC-16/MCRF4XX against a bit-serial CRC, and the Dunvaris sector code
// with its given values.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bbm/ecc/AddressParity.h"
#include "bbm/ecc/Crc16Mcrf4xx.h"
#include "bbm/ecc/DunvarisSectorEcc.h"
#include "tests/bbm/HammingReference.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The CRC one bit at a time: reflected input and register, polynomial
// 0x1021 mirrored, from 0xFFFF, no final XOR.
uint16_t SerialCrc(const Bytes& data) {
  uint32_t crc = 0xFFFF;
  for (uint8_t byte : data)
    for (int bit = 0; bit < 8; ++bit) {
      const uint32_t in = (byte >> bit) & 1u;
      const uint32_t out = crc & 1u;
      crc >>= 1;
      if (in ^ out) crc ^= 0x8408u;
    }
  return static_cast<uint16_t>(crc);
}

Bytes Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (uint8_t& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

TEST(AddressParity, MatchesTheBitByBitDefinition) {
  for (uint32_t bytes : {256u, 512u})
    for (uint32_t mask : {0u, 1u, 3u}) {
      SCOPED_TRACE(std::to_string(bytes) + " bytes, mask " + std::to_string(mask));
      for (uint32_t seed = 1; seed <= 4; ++seed) {
        Bytes d = Random(bytes, seed);
        if (seed == 4) d = Bytes(bytes, 0x00), d[bytes - 1] = 0x80;
        int bits = 3;
        while ((1u << (bits - 3)) < bytes) ++bits;
        const hammingref::Parities want = hammingref::AddressParities(
            d.data(), bytes, bits, [mask](size_t k, int j) { return static_cast<uint32_t>(8 * (k ^ mask) + j); });
        uint32_t h = 0, l = 0;
        AddressParities(d.data(), bytes, mask, &h, &l);
        EXPECT_EQ(h, want.H) << seed;
        EXPECT_EQ(l, want.L) << seed;
      }
    }
}

TEST(Crc16Mcrf4xx, CheckValueAndTheSerialCrc) {
  const std::string check = "123456789";
  const Bytes c(check.begin(), check.end());
  EXPECT_EQ(Crc16Mcrf4xx(c.data(), c.size()), 0x6F91);
  EXPECT_EQ(SerialCrc(c), 0x6F91);
  for (uint32_t seed : {1u, 2u, 3u}) {
    const Bytes d = Random(512, seed);
    EXPECT_EQ(Crc16Mcrf4xx(d.data(), d.size()), SerialCrc(d)) << seed;
  }
  EXPECT_EQ(Crc16Mcrf4xx(nullptr, 0), 0xFFFF);
}

TEST(DunvarisSectorEcc, GivenValuesAndTheDefinition) {
  struct Row {
    const char* what;
    Bytes sector;
    uint32_t ecc;
    uint8_t crc;
  } rows[] = {
      {"zeros", Bytes(512, 0x00), 0, 0x68},
      {"ones", Bytes(512, 0xFF), 0, 0x96},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    uint32_t ecc = 0x12345678;
    uint8_t crc = 0x55;
    GenerateECCandCRC_512(r.sector.data(), &ecc, &crc);
    EXPECT_EQ(ecc, r.ecc);
    EXPECT_EQ(crc, r.crc);
    EXPECT_EQ(crc, static_cast<uint8_t>(SerialCrc(r.sector)));
  }
  for (uint32_t seed : {5u, 6u}) {
    const Bytes d = Random(512, seed);
    const hammingref::Parities p = hammingref::Plain(d.data(), 512, 12);
    uint32_t ecc = 0;
    uint8_t crc = 0;
    GenerateECCandCRC_512(d.data(), &ecc, &crc);
    EXPECT_EQ(ecc, p.L << 16 | p.H);
    EXPECT_EQ(crc, static_cast<uint8_t>(SerialCrc(d)));
  }
  // One bit: bit 3 of byte 5 has the address 43 = 0b101011.
  Bytes one(512, 0x00);
  one[5] = 0x08;
  uint32_t ecc = 0;
  uint8_t crc = 0;
  GenerateECCandCRC_512(one.data(), &ecc, &crc);
  EXPECT_EQ(ecc & 0xFFFF, 43u);
  EXPECT_EQ(ecc >> 16, 0xFFFu & ~43u);
}

}  // namespace
