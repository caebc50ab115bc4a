// The V310 sector code (BCH-4 over GF(2^13) of the 528-byte sector, bytes
// shifted in from bit 0): its generator rebuilt from the field, the listed
// parities, and the parity against long division in the controller's bit
// order, with the bits it must leave alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bbm/ecc/Bch4Gf13Sector528Lsb.h"
#include "tests/bbm/shared/BinaryBchReference.h"

namespace {

using Bytes = std::vector<uint8_t>;
const ecctest::Field kField{13, 0x201B};

Bytes Coded(Bytes sector) {
  make_ecc_512_4bit_v31(sector.data());
  return sector;
}

// x^k at byte 520 + (51 - k) / 8, bit (51 - k) % 8.
Bytes ByDivision(Bytes sector, const bchref::Bits& g) {
  const bchref::Bits r = bchref::Remainder(bchref::BitsOf(Bytes(sector.begin(), sector.begin() + 520), false), g);
  for (int i = 520; i < 526; ++i) sector[i] = 0;
  sector[526] &= 0xF0;
  for (int k = 0; k < 52; ++k)
    if (r[k]) sector[520 + (51 - k) / 8] |= static_cast<uint8_t>(1u << ((51 - k) % 8));
  return sector;
}

TEST(Bch4Gf13Sector528Lsb, GeneratorIsTheLcmOfTheMinimalPolynomialsOfTheFirstEightPowers) {
  const bchref::Bits g = bchref::Generator(kField, 4);
  ASSERT_EQ(g.size(), 53u);
  EXPECT_EQ(bchref::Packed(g), 0x14523043AB86ABull);
}

TEST(Bch4Gf13Sector528Lsb, GivesTheListedParities) {
  EXPECT_EQ(Coded(Bytes(528, 0)), Bytes(528, 0));
  const Bytes erased = Coded(Bytes(528, 0xFF));
  EXPECT_EQ(Bytes(erased.begin() + 520, erased.end()), Bytes({0x26, 0x20, 0x98, 0x1B, 0x87, 0x6E, 0xFC, 0xFF}));
  EXPECT_EQ(Bytes(erased.begin(), erased.begin() + 520), Bytes(520, 0xFF));
}

TEST(Bch4Gf13Sector528Lsb, EqualsLongDivisionAndKeepsTheBitsBehindTheParity) {
  const bchref::Bits g = bchref::Generator(kField, 4);
  std::mt19937 rng(310);
  for (int round = 0; round < 6; ++round) {
    Bytes sector(528);
    for (uint8_t& b : sector) b = static_cast<uint8_t>(rng());
    const Bytes coded = Coded(sector);
    EXPECT_EQ(coded, ByDivision(sector, g)) << "round " << round;
    EXPECT_EQ(coded[526] & 0xF0, sector[526] & 0xF0);
    EXPECT_EQ(coded[527], sector[527]);
  }
  // The spare bytes behind the first eight are no part of the message.
  Bytes a(528, 0x3C), b(528, 0x3C);
  b[527] = 0x00;
  b[526] = 0x0C;
  const Bytes ca = Coded(a), cb = Coded(b);
  EXPECT_EQ(Bytes(ca.begin() + 520, ca.begin() + 526), Bytes(cb.begin() + 520, cb.begin() + 526));
}

}  // namespace
