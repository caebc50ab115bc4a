// The Halvistor 3-byte Hamming code on either bus against the bit-by-bit
// parities, the CRC-16/MCRF4XX against a bit-serial CRC, and the Dunvaris
// sector code with its given values.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bbm/ecc/Crc.h"
#include "bbm/ecc/Hamming3ByteHalvistor512.h"
#include "bbm/ecc/HammingCrcDunvaris512.h"
#include "tests/bbm/shared/HammingReference.h"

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

TEST(Hamming3ByteHalvistor512, GivenValuesAndTheDefinitionOnEitherBus) {
  // A socket with only block 7 bad: its table's first sector; and erased.
  Bytes bbt(512, 0xFF);
  bbt[1] = 0x3F;
  uint8_t e[3] = {};
  ECC_Hamming_3BYTE(bbt.data(), e, 1);
  EXPECT_EQ(Bytes(e, e + 3), (Bytes{0x01, 0x01, 0x00}));
  ECC_Hamming_3BYTE(Bytes(512, 0xFF).data(), e, 2);
  EXPECT_EQ(Bytes(e, e + 3), (Bytes{0x00, 0x00, 0x00}));
  for (uint32_t word : {1u, 2u})
    for (uint32_t seed : {1u, 2u, 3u}) {
      const Bytes d = Random(512, seed);
      const uint32_t mask = word == 2 ? 1 : 0;
      const hammingref::Parities p = hammingref::AddressParities(
          d.data(), 512, 12, [mask](size_t k, int j) { return static_cast<uint32_t>(8 * (k ^ mask) + j); });
      ECC_Hamming_3BYTE(d.data(), e, static_cast<uint8_t>(word));
      EXPECT_EQ(Bytes(e, e + 3), (Bytes{static_cast<uint8_t>(p.L), static_cast<uint8_t>(p.H),
                                        static_cast<uint8_t>((p.L >> 8 & 0xF) | (p.H >> 8 & 0xF) << 4)}))
          << word << " " << seed;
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
