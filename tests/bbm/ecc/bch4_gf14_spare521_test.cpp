// The Broadcom-style BCH-4 spare code: its generator rebuilt from the field
// GF(2^14), the parity against a bit-serial division by that generator and
// against the syndromes of the whole codeword, the given check values, and
// the placement over the four sectors of a page.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bbm/ecc/Bch4Gf14Spare521.h"
#include "tests/bbm/shared/GaloisFieldReference.h"

namespace {

using Bytes = std::vector<uint8_t>;

const gfref::Field& Field14() {
  static const gfref::Field f(14, 0x5803);  // x^14 + x^12 + x^11 + x + 1
  return f;
}

uint64_t Generator() { return gfref::BchGenerator(Field14(), {1, 3, 5, 7}); }

Bytes SerialParity(const Bytes& message, uint64_t g) {
  return gfref::BigEndian(gfref::SerialRemainder(message, g, 56), 7);
}

// The codeword (message bits, then the 56 parity bits) evaluated at a^j.
uint32_t Syndrome(const gfref::Field& f, const Bytes& message, const Bytes& parity, uint32_t j) {
  std::vector<int> bits;
  for (const Bytes* part : {&message, &parity})
    for (uint8_t byte : *part)
      for (int bit = 7; bit >= 0; --bit) bits.push_back(byte >> bit & 1);
  bits.resize(message.size() * 8 + 56);  // the parity is exactly 56 bits
  uint32_t s = 0;
  const uint64_t top = bits.size() - 1;
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) s ^= f.Pow(static_cast<uint64_t>(j) * (top - i));
  return s;
}

Bytes Parity(const Bytes& message) {
  Bytes p(7, 0xAA);
  nand_calculate_ecc_BRCM_bch(message.data(), p.data(), p_field_order, BrcmBchCodeBits(), BrcmBchMessageBits(),
                              p_bch_level, BrcmBchMessageBytes(), BrcmBchParityBytes());
  return p;
}

TEST(BrcmBch4SpareEcc, SizesFollowFromTheConstants) {
  EXPECT_EQ(BrcmBchCodeBits(), 4224);
  EXPECT_EQ(BrcmBchParityBits(), 56);
  EXPECT_EQ(BrcmBchMessageBits(), 4168);
  EXPECT_EQ(BrcmBchMessageBytes(), 521);
  EXPECT_EQ(BrcmBchParityBytes(), 7);
}

TEST(BrcmBch4SpareEcc, GeneratorIsTheProductOfTheMinimalPolynomials) {
  uint64_t listed = 0;
  for (int t : {56, 55, 53, 52, 51, 48, 47, 43, 41, 40, 37, 36, 35, 33, 26, 25,
                21, 20, 18, 17, 16, 14, 12, 11, 9,  8,  6,  5,  4,  2,  0})
    listed |= uint64_t{1} << t;
  EXPECT_EQ(Generator(), listed);
}

TEST(BrcmBch4SpareEcc, CheckValuesAndTheDivision) {
  Bytes abc(521, 0x00);
  abc[0] = 'a';
  abc[1] = 'b';
  abc[2] = 'c';
  Bytes ffThenZero(521, 0x00);
  for (int i = 0; i < 512; ++i) ffThenZero[i] = 0xFF;
  struct Row {
    const char* what;
    Bytes message;
    Bytes parity;
  } rows[] = {
      {"zeros", Bytes(521, 0x00), Bytes(7, 0x00)},
      {"ones", Bytes(521, 0xFF), {0x5A, 0x5C, 0xA9, 0x0D, 0x3F, 0x49, 0xC0}},
      {"ones then nine zeros", ffThenZero, {0xB4, 0xC8, 0x8A, 0x46, 0x9C, 0x31, 0xD9}},
      {"abc", abc, {0x48, 0xE3, 0x58, 0x4A, 0xCB, 0x6A, 0x19}},
  };
  const gfref::Field& f = Field14();
  const uint64_t g = Generator();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(Parity(r.message), r.parity);
    EXPECT_EQ(Parity(r.message), SerialParity(r.message, g));
  }
  std::mt19937 rng(11);
  for (int n = 0; n < 8; ++n) {
    Bytes m(521);
    for (uint8_t& b : m) b = static_cast<uint8_t>(rng());
    const Bytes p = Parity(m);
    EXPECT_EQ(p, SerialParity(m, g));
    // A codeword: a^1 .. a^8 are roots; one flipped bit is seen.
    for (uint32_t j = 1; j <= 8; ++j) EXPECT_EQ(Syndrome(f, m, p, j), 0u) << "a^" << j;
    Bytes flipped = m;
    flipped[rng() % 521] ^= static_cast<uint8_t>(1u << (rng() % 8));
    EXPECT_NE(Syndrome(f, flipped, p, 1), 0u);
  }
}

TEST(BrcmBch4SpareEcc, FewerMessageBytesTakeTheRestAsZeros) {
  Bytes abc(521, 0x00);
  abc[0] = 'a';
  abc[1] = 'b';
  abc[2] = 'c';
  Bytes p(7, 0xAA);
  nand_calculate_ecc_BRCM_bch(abc.data(), p.data(), 14, 4224, 4168, 4, 3, 7);
  EXPECT_EQ(p, Parity(abc));
  // A parity longer than a sector's spare bytes is not written.
  Bytes untouched(20, 0xAA);
  nand_calculate_ecc_BRCM_bch(abc.data(), untouched.data(), 14, 4224, 4168, 4, 521, 17);
  EXPECT_EQ(untouched, Bytes(20, 0xAA));
}

TEST(BrcmBch4SpareEcc, PlacementOverAPage) {
  std::mt19937 rng(3);
  Bytes main(2048);
  for (uint8_t& b : main) b = static_cast<uint8_t>(rng());
  Bytes spare(64);
  for (uint8_t& b : spare) b = static_cast<uint8_t>(rng());
  const Bytes before = spare;
  const uint64_t g = Generator();
  for (bool own : {true, false}) {
    SCOPED_TRACE(own);
    Bytes s = before;
    BrcmBch4PageSpareSet(main.data(), 2048, s.data(), 64, own);
    for (int i = 0; i < 4; ++i) {
      Bytes message(main.begin() + 512 * i, main.begin() + 512 * (i + 1));
      for (int k = 0; k < 9; ++k) message.push_back(own ? before[16 * i + k] : 0xFF);
      EXPECT_EQ(Bytes(s.begin() + 16 * i, s.begin() + 16 * i + 9),
                Bytes(before.begin() + 16 * i, before.begin() + 16 * i + 9))
          << "sector " << i;
      EXPECT_EQ(Bytes(s.begin() + 16 * i + 9, s.begin() + 16 * i + 16), SerialParity(message, g)) << "sector " << i;
    }
  }
  // An erased sector with the 0xFF spare part gets the all-ones parity.
  Bytes erased(2048, 0xFF);
  Bytes s(64, 0x00);
  BrcmBch4PageSpareSet(erased.data(), 2048, s.data(), 64, false);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(Bytes(s.begin() + 16 * i + 9, s.begin() + 16 * i + 16),
              (Bytes{0x5A, 0x5C, 0xA9, 0x0D, 0x3F, 0x49, 0xC0}));
  // The sector's own spare bytes count only with `own_spare`.
  Bytes a(64, 0xFF), b(64, 0xFF);
  b[3] = 0x00;
  BrcmBch4PageSpareSet(erased.data(), 2048, a.data(), 64, true);
  BrcmBch4PageSpareSet(erased.data(), 2048, b.data(), 64, true);
  EXPECT_NE(Bytes(a.begin() + 9, a.begin() + 16), Bytes(b.begin() + 9, b.begin() + 16));
  Bytes c(64, 0xFF), d(64, 0xFF);
  d[3] = 0x00;
  BrcmBch4PageSpareSet(erased.data(), 2048, c.data(), 64, false);
  BrcmBch4PageSpareSet(erased.data(), 2048, d.data(), 64, false);
  EXPECT_EQ(Bytes(c.begin() + 9, c.begin() + 16), Bytes(d.begin() + 9, d.begin() + 16));
}

TEST(BrcmBch4SpareEcc, ASpareTooShortForASectorLeavesItAlone) {
  Bytes main(2048, 0x00);
  Bytes spare(40, 0xAA);  // room for two sectors
  BrcmBch4PageSpareSet(main.data(), 2048, spare.data(), 40, true);
  EXPECT_EQ(Bytes(spare.begin() + 32, spare.end()), Bytes(8, 0xAA));
  EXPECT_NE(Bytes(spare.begin() + 25, spare.begin() + 32), Bytes(7, 0xAA));
}

}  // namespace
