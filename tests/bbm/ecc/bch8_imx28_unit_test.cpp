// The i.MX28 unit code (BCH-8 over GF(2^13), bytes shifted in from bit 0):
// its generator rebuilt from the field, the listed parities, and the
// parity against long division with the controller's bit order.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bbm/ecc/Bch8Imx28Unit.h"
#include "tests/bbm/shared/BinaryBchReference.h"

namespace {

using Bytes = std::vector<uint8_t>;
const ecctest::Field kField{13, 0x201B};

Bytes Parity(const Bytes& data) {
  Bytes p(BCH8_IMX28_PARITY_BYTES, 0xEE);
  Bch8Imx28UnitParity(data.data(), static_cast<uint32_t>(data.size()), p.data());
  return p;
}

// Byte q: x^(103 - 8q) in bit 0 .. x^(96 - 8q) in bit 7.
Bytes ParityByDivision(const Bytes& data, const bchref::Bits& g) {
  const bchref::Bits r = bchref::Remainder(bchref::BitsOf(data, false), g);
  Bytes p(13, 0);
  for (int q = 0; q < 13; ++q)
    for (int j = 0; j < 8; ++j)
      if (r[103 - 8 * q - j]) p[q] |= static_cast<uint8_t>(1u << j);
  return p;
}

TEST(Bch8Imx28Unit, GeneratorIsTheLcmOfTheMinimalPolynomialsOfTheFirstSixteenPowers) {
  const bchref::Bits g = bchref::Generator(kField, 8);
  ASSERT_EQ(g.size(), 105u);
  // 0x115F914E07B0C138741C5C4FB23, bit i = x^i.
  const char* hex = "115F914E07B0C138741C5C4FB23";
  bchref::Bits listed(105, 0);
  for (int n = 0; n < 27; ++n) {
    const char c = hex[26 - n];
    const int v = c <= '9' ? c - '0' : c - 'A' + 10;
    for (int b = 0; b < 4 && 4 * n + b < 105; ++b) listed[4 * n + b] = static_cast<uint8_t>(v >> b & 1);
  }
  EXPECT_EQ(g, listed);
}

TEST(Bch8Imx28Unit, GivesTheListedParities) {
  Bytes at463(512, 0), first(512, 0), last(512, 0), meta(522, 0);
  at463[463] = 0xFF;
  first[0] = 0x01;
  last[511] = 0x80;
  meta[0] = 0x01;
  const struct {
    const char* name;
    Bytes data;
    Bytes parity;
  } rows[] = {
      {"zero", Bytes(512, 0), Bytes(13, 0)},
      {"erased", Bytes(512, 0xFF), {0x08, 0x75, 0x8B, 0x6F, 0x48, 0x36, 0xA6, 0xBC, 0x16, 0x61, 0x58, 0xDB, 0x52}},
      {"byte 463", at463, {0x92, 0x2A, 0xBD, 0x77, 0x36, 0x7E, 0xE7, 0xBD, 0x28, 0x20, 0x22, 0x28, 0x92}},
      {"bit 0 of byte 0", first, {0x19, 0x9F, 0x9D, 0xB0, 0xD8, 0x5A, 0xEA, 0xC5, 0x3B, 0xA3, 0xE8, 0x6D, 0xF7}},
      {"bit 7 of byte 511", last, {0xA8, 0x9F, 0x28, 0x07, 0xDE, 0x30, 0xC8, 0xE1, 0x82, 0xA3, 0x23, 0xDF, 0xC4}},
      {"metadata and unit 0", meta, {0x2C, 0x99, 0xCD, 0x5F, 0x22, 0xF2, 0x89, 0x25, 0x92, 0x11, 0x86, 0xFB, 0x65}},
  };
  for (const auto& r : rows) EXPECT_EQ(Parity(r.data), r.parity) << r.name;
}

TEST(Bch8Imx28Unit, EqualsLongDivisionWithBytesShiftedInFromBitZero) {
  const bchref::Bits g = bchref::Generator(kField, 8);
  std::mt19937 rng(28);
  for (uint32_t length : {1u, 13u, 512u, 522u}) {
    for (int round = 0; round < 3; ++round) {
      Bytes data(length);
      for (uint8_t& b : data) b = static_cast<uint8_t>(rng());
      EXPECT_EQ(Parity(data), ParityByDivision(data, g)) << "length " << length;
    }
  }
  // The metadata count: the same 512 data bytes code otherwise behind ten
  // bytes that are not all zero.
  Bytes unit(512);
  for (uint8_t& b : unit) b = static_cast<uint8_t>(rng());
  Bytes withMeta(10, 0);
  withMeta.insert(withMeta.end(), unit.begin(), unit.end());
  EXPECT_EQ(Parity(withMeta), Parity(unit)) << "zero metadata adds nothing";
  withMeta[3] = 0x40;
  EXPECT_NE(Parity(withMeta), Parity(unit));
}

// The QX3315E set-top box keeps the same code per 512-byte sector, its
// generator as 13 bytes with x^0 in bit 7 of byte 0 and x^103 in bit 0 of
// byte 12, the parities behind 12 free spare bytes.
TEST(Bch8Qx3315eSpare, StoredGeneratorAndListedSectorParities) {
  const bchref::Bits g = bchref::Generator(kField, 8);
  const uint8_t stored[13] = {0xC4, 0xDF, 0x23, 0xA3, 0x82, 0xE1, 0xC8, 0x30, 0xDE, 0x07, 0x28, 0x9F, 0xA8};
  for (int i = 0; i < 104; ++i) EXPECT_EQ(g[i], stored[i / 8] >> (7 - i % 8) & 1) << "x^" << i;
  EXPECT_EQ(g[104], 1);

  Bytes abc(512, 0);
  abc[0] = 'a', abc[1] = 'b', abc[2] = 'c';
  const struct {
    const char* name;
    Bytes sector;
    Bytes parity;
  } rows[] = {
      {"zero", Bytes(512, 0), Bytes(13, 0)},
      {"erased", Bytes(512, 0xFF), {0x08, 0x75, 0x8B, 0x6F, 0x48, 0x36, 0xA6, 0xBC, 0x16, 0x61, 0x58, 0xDB, 0x52}},
      {"abc", abc, {0x76, 0xFE, 0x33, 0xFB, 0x1A, 0x20, 0xC3, 0xB2, 0x6F, 0x39, 0xE8, 0xBE, 0x0D}},
  };
  for (const auto& r : rows) {
    Bytes spare(64, 0xA5);
    Bch8Qx3315eSpareSet(r.sector.data(), 512, spare.data(), 64);
    EXPECT_EQ(Bytes(spare.begin() + 12, spare.begin() + 25), r.parity) << r.name;
    EXPECT_EQ(Bytes(spare.begin(), spare.begin() + 12), Bytes(12, 0xA5)) << r.name;
    EXPECT_EQ(Bytes(spare.begin() + 25, spare.end()), Bytes(39, 0xA5)) << r.name;
  }
}

TEST(Bch8Qx3315eSpare, EverySectorOfAPageByLongDivision) {
  const bchref::Bits g = bchref::Generator(kField, 8);
  std::mt19937 rng(3315);
  Bytes page(2048);
  for (uint8_t& b : page) b = static_cast<uint8_t>(rng());
  Bytes spare(64, 0x11);
  Bch8Qx3315eSpareSet(page.data(), 2048, spare.data(), 64);
  EXPECT_EQ(Bytes(spare.begin(), spare.begin() + 12), Bytes(12, 0x11));
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(Bytes(spare.begin() + 12 + 13 * i, spare.begin() + 25 + 13 * i),
              ParityByDivision(Bytes(page.begin() + 512 * i, page.begin() + 512 * (i + 1)), g))
        << "sector " << i;
  // A spare area too short for the last parity keeps its bytes there.
  Bytes shortSpare(60, 0x11);
  Bch8Qx3315eSpareSet(page.data(), 2048, shortSpare.data(), 60);
  EXPECT_EQ(Bytes(shortSpare.begin() + 51, shortSpare.end()), Bytes(9, 0x11));
  EXPECT_EQ(Bytes(shortSpare.begin() + 38, shortSpare.begin() + 51), Bytes(spare.begin() + 38, spare.begin() + 51));
}

}  // namespace
