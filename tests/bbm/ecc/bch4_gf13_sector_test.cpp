// The BCH-4 sector code over GF(2^13) with x^13 + x^4 + x^3 + x + 1: its
// generator rebuilt from the field, the listed check values, and the parity
// against long division by that generator for sectors of every length.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bbm/ecc/Bch4Gf13Sector.h"
#include "tests/bbm/shared/BinaryBchReference.h"

namespace {

using Bytes = std::vector<uint8_t>;
const ecctest::Field kField{13, 0x201B};

Bytes Parity(const Bytes& data) {
  Bytes p(BCH4_GF13_PARITY_BYTES, 0xEE);
  Bch4Gf13SectorParity(data.data(), static_cast<uint32_t>(data.size()), p.data());
  return p;
}

// The 52 remainder bits r51 .. r0 from bit 7 of byte 0 on, then four zeros.
Bytes ParityByDivision(const Bytes& data, const bchref::Bits& g) {
  const bchref::Bits r = bchref::Remainder(bchref::BitsOf(data, true), g);
  Bytes p(7, 0);
  for (int n = 0; n < 52; ++n)
    if (r[51 - n]) p[n / 8] |= static_cast<uint8_t>(0x80u >> (n % 8));
  return p;
}

TEST(Bch4Gf13Sector, GeneratorIsTheProductOfTheMinimalPolynomials) {
  const bchref::Bits g = bchref::Generator(kField, 4);
  ASSERT_EQ(g.size(), 53u);
  EXPECT_EQ(bchref::Packed(g), 0x14523043AB86ABull);
}

TEST(Bch4Gf13Sector, GivesTheListedParities) {
  auto with = [](Bytes b, size_t at, std::initializer_list<uint8_t> v) {
    for (uint8_t x : v) b[at++] = x;
    return b;
  };
  Bytes abc(512, 0);
  abc[0] = 'a', abc[1] = 'b', abc[2] = 'c';
  const struct {
    const char* name;
    Bytes data;
    Bytes parity;
  } rows[] = {
      {"512 zero", Bytes(512, 0), {0, 0, 0, 0, 0, 0, 0}},
      {"512 erased", Bytes(512, 0xFF), {0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80}},
      {"29 erased", Bytes(29, 0xFF), {0x13, 0x42, 0xA4, 0x88, 0xA1, 0x01, 0xD0}},
      {"abc", abc, {0xBC, 0x2E, 0xEA, 0x96, 0xF2, 0xDE, 0x80}},
      {"signature sector", with(with(Bytes(512, 0xFF), 3, {0}), 28, {0xBB, 0xBB, 0xAC, 0xAC}),
       {0x9E, 0x4B, 0x78, 0x80, 0x5E, 0x19, 0xA0}},
      {"map tail", with(Bytes(29, 0xFF), 8, {0xBB, 0xBB, 0xAC, 0xAC}), {0x80, 0x1E, 0x86, 0xEC, 0x1F, 0x84, 0x90}},
      {"520 erased", Bytes(520, 0xFF), {0x64, 0x04, 0x19, 0xD8, 0xE1, 0x76, 0x30}},
      {"520 zero", Bytes(520, 0), {0, 0, 0, 0, 0, 0, 0}},
      {"empty", Bytes(), {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& r : rows) EXPECT_EQ(Parity(r.data), r.parity) << r.name;
}

TEST(Bch4Gf13Sector, EqualsLongDivisionByTheFieldsGeneratorForEveryLength) {
  const bchref::Bits g = bchref::Generator(kField, 4);
  std::mt19937 rng(22);
  for (uint32_t length : {1u, 2u, 7u, 8u, 29u, 255u, 511u, 512u, 513u, 520u}) {
    Bytes data(length);
    for (uint8_t& b : data) b = static_cast<uint8_t>(rng());
    const Bytes p = Parity(data);
    EXPECT_EQ(p, ParityByDivision(data, g)) << "length " << length;
    EXPECT_EQ(p[6] & 0x0F, 0) << "length " << length;
  }
}

TEST(Bch4Gf13Sector, IsLinearAndWritesExactlySevenBytes) {
  std::mt19937 rng(7);
  Bytes a(512), b(512), x(512);
  for (size_t i = 0; i < 512; ++i) {
    a[i] = static_cast<uint8_t>(rng());
    b[i] = static_cast<uint8_t>(rng());
    x[i] = a[i] ^ b[i];
  }
  const Bytes pa = Parity(a), pb = Parity(b), px = Parity(x);
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(px[i], pa[i] ^ pb[i]);
  uint8_t out[9];
  for (uint8_t& o : out) o = 0xA5;
  Bch4Gf13SectorParity(a.data(), 512, out + 1);
  EXPECT_EQ(out[0], 0xA5);
  EXPECT_EQ(out[8], 0xA5);
}

}  // namespace
