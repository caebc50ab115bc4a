// The BCM reserved-area spare code over GF(2^13): its generator rebuilt
// from the field, the parity against a bit-serial division of the 4172-bit
// message, the given check values and the placement over a page.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bbm/ecc/Bch4Gf13Spare512Ff.h"
#include "tests/bbm/shared/GaloisFieldReference.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint64_t Generator() {
  static const gfref::Field f(13, 0x201B);  // x^13 + x^4 + x^3 + x + 1
  return gfref::BchGenerator(f, {1, 3, 5, 7});
}

// Sector, nine 0xFF bytes and four zero bits, divided bit by bit.
Bytes Reference(const Bytes& sector) {
  Bytes m = sector;
  m.insert(m.end(), 9, 0xFF);
  return gfref::BigEndian(gfref::SerialRemainder(m, Generator(), 52, 4), 7);
}

Bytes Parity(const Bytes& sector) {
  Bytes p(7, 0xAA);
  Bcm4Bch13SectorParity(sector.data(), p.data());
  return p;
}

TEST(Bcm4Bch13SpareEcc, GeneratorIsTheProductOfTheMinimalPolynomials) {
  EXPECT_EQ(Generator(),
            gfref::Terms({52, 50, 46, 44, 41, 37, 36, 30, 25, 24, 23, 21, 19, 17, 16, 15, 10, 9, 7, 5, 3, 1, 0}));
}

TEST(Bcm4Bch13SpareEcc, CheckValuesAndTheDivision) {
  Bytes abc(512, 0x00);
  abc[0] = 'a';
  abc[1] = 'b';
  abc[2] = 'c';
  struct Row {
    const char* what;
    Bytes sector;
    Bytes parity;
  } rows[] = {
      {"erased", Bytes(512, 0xFF), {0x0E, 0xAB, 0xB0, 0x22, 0xD0, 0x28, 0x3A}},
      {"zeros", Bytes(512, 0x00), {0x09, 0x2F, 0x23, 0xD9, 0x17, 0xCE, 0xF6}},
      {"abc", abc, {0x07, 0x75, 0xB4, 0x6E, 0x7F, 0x3C, 0xEE}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(Parity(r.sector), r.parity);
    EXPECT_EQ(Parity(r.sector), Reference(r.sector));
  }
  std::mt19937 rng(13);
  for (int n = 0; n < 6; ++n) {
    Bytes s(512);
    for (uint8_t& b : s) b = static_cast<uint8_t>(rng());
    const Bytes p = Parity(s);
    EXPECT_EQ(p, Reference(s));
    EXPECT_EQ(p[0] & 0xF0, 0) << "a 52-bit remainder";
  }
}

TEST(Bcm4Bch13SpareEcc, PlacementLeavesTheSectorsOwnSpareBytes) {
  std::mt19937 rng(1);
  Bytes main(2048);
  for (uint8_t& b : main) b = static_cast<uint8_t>(rng());
  Bytes spare(64);
  for (uint8_t& b : spare) b = static_cast<uint8_t>(rng());
  Bytes other = spare;
  for (int i = 0; i < 4; ++i) other[16 * i + 2] ^= 0x5A;  // the sector's own bytes do not count
  const Bytes before = spare;
  Bcm4Bch13PageSpareSet(main.data(), 2048, spare.data(), 64);
  Bcm4Bch13PageSpareSet(main.data(), 2048, other.data(), 64);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Bytes(spare.begin() + 16 * i, spare.begin() + 16 * i + 9),
              Bytes(before.begin() + 16 * i, before.begin() + 16 * i + 9));
    const Bytes sector(main.begin() + 512 * i, main.begin() + 512 * (i + 1));
    EXPECT_EQ(Bytes(spare.begin() + 16 * i + 9, spare.begin() + 16 * i + 16), Reference(sector));
    EXPECT_EQ(Bytes(other.begin() + 16 * i + 9, other.begin() + 16 * i + 16), Reference(sector));
  }
}

}  // namespace
