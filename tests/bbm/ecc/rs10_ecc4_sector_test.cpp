// The 4-bit Reed-Solomon sector code over GF(2^10), in both of its layouts,
// against its check values, against a long division written here from the
// field's definition, and against the code's defining property: every
// codeword vanishes at a^1 .. a^8.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "bbm/ecc/Rs10Ecc4Sector.h"
#include "tests/bbm/shared/EccTestData.h"
#include "tests/bbm/shared/RsReference.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Ecc = std::array<uint8_t, 10>;

// Reference arithmetic for the tests below. It supplies powers, products and root polynomials, so
// the expected values do not come from the code under test.
constexpr ecctest::Field kField = rsref::kGf10;

Ecc Plain(const Bytes& d) { return rsref::Rs10Plain(d.data(), d.size()); }
Ecc Complemented(const Bytes& d) { return rsref::Rs10Complemented(d.data(), d.size()); }

// The buffer starts as 0xA5 so that a byte the call leaves unwritten shows up. A zero-filled
// buffer would hide that for the zero sector, whose ten parity bytes are all 0x00.
Ecc PlainOf(const Bytes& d) {
  Ecc e;
  e.fill(0xA5);
  Rs10Ecc4Parity(d.data(), static_cast<uint32_t>(d.size()), e.data());
  return e;
}

// The same prefill serves here, where an erased sector must give ten bytes of 0xFF. 0xA5 differs
// from that as well.
Ecc PemdarOf(const Bytes& d) {
  Ecc e;
  e.fill(0xA5);
  PemdarRsEcc(d.data(), static_cast<uint32_t>(d.size()), e.data());
  return e;
}

Bytes Sector(uint8_t fill) { return Bytes(512, fill); }
Bytes Counting() {
  Bytes d(512);
  for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>(i);
  return d;
}
// Draws 512 bytes for each seed and keeps the first n, so n must not exceed 512.
Bytes Random(uint32_t seed, size_t n = 512) {
  const auto r = ecctest::Random<512>(seed);
  return Bytes(r.begin(), r.begin() + static_cast<long>(n));
}

TEST(Rs10Ecc4Sector, GeneratorFromItsRoots) {
  // The coefficients come lowest degree first, with the leading 1 at index 8. The constant term is
  // the product of the roots, a^(1+2+...+8) = a^36, which is the first entry of powers.
  const std::vector<uint32_t> g = kField.RootProduct(1, 8);
  EXPECT_EQ(g, (std::vector<uint32_t>{0x344, 0x24B, 0x03A, 0x3A0, 0x297, 0x143, 0x033, 0x1FE, 1}));
  // x^7 down to x^0: a^540, a^385, a^398, a^607, a^407, a^403, a^567, a^36.
  const int powers[] = {36, 567, 403, 407, 607, 398, 385, 540};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(g[i], kField.Pow(powers[i])) << i;
}

TEST(Rs10Ecc4Sector, PlainLayoutCheckValues) {
  Bytes first = Sector(0), last = Sector(0);
  first[0] = 1;
  // A lone 1 in the last byte is the message 1, so its parity is x^8 mod g, the low eight
  // coefficients of g. They are packed ten bits each from r_0 up, least significant bit first:
  // 0x344 gives 0x44 and leaves the bits 11, and 0x24B adds its low six bits above them, giving
  // 0x2F.
  last[511] = 1;
  Bytes twice(512);
  for (size_t i = 0; i < 512; ++i) twice[i] = static_cast<uint8_t>(i & 0xFF);
  struct Row {
    const char* what;
    Bytes data;
    Ecc ecc;
  } rows[] = {
      {"zeros", Sector(0x00), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"erased", Sector(0xFF), {0x3F, 0x27, 0x56, 0xF5, 0x29, 0xD8, 0x61, 0xD9, 0x9D, 0x14}},
      {"first byte 1", first, {0x5C, 0x5C, 0xD9, 0x72, 0xC7, 0x93, 0x07, 0xA1, 0xBD, 0x73}},
      {"last byte 1", last, {0x44, 0x2F, 0xA9, 0x03, 0xE8, 0x97, 0x0E, 0x35, 0x83, 0x7F}},
      {"0x00 .. 0xFF twice", twice, {0xAC, 0x00, 0xF4, 0x5E, 0x75, 0x52, 0x52, 0xB5, 0xBC, 0x78}},
  };
  // Code and reference are both held to the literal bytes, because a comparison of the two alone
  // would also pass if they erred alike.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(PlainOf(r.data), r.ecc);
    EXPECT_EQ(Plain(r.data), r.ecc) << "the reference";
  }
}

TEST(Rs10Ecc4Sector, ComplementedReversedLayoutCheckValues) {
  // Eight-byte records show that the length argument is honoured and that the code may be
  // shortened.
  const Bytes mainRecord = {0x01, 'B', 'b', 't', '0', 0xFF, 0xFF, 0xFF};
  const Bytes mirrorRecord = {0x01, '1', 't', 'b', 'B', 0xFF, 0xFF, 0xFF};
  struct Row {
    const char* what;
    Bytes data;
    Ecc ecc;
  } rows[] = {
      {"erased", Sector(0xFF), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"zeros", Sector(0x00), {0xAD, 0x8B, 0x78, 0xDA, 0x89, 0x58, 0xAB, 0x62, 0x27, 0x30}},
      {"main record", mainRecord, {0x75, 0xC9, 0xE0, 0x4D, 0xCA, 0xB4, 0xEB, 0x39, 0x17, 0x93}},
      {"mirror record", mirrorRecord, {0x1A, 0xBA, 0x08, 0x2F, 0xE9, 0x8E, 0x15, 0x84, 0x5E, 0xBD}},
  };
  // Data and parity are both complemented, so an erased sector is the zero message and its parity
  // reads 0xFF. The zeros row is the plain layout's erased row in reverse symbol order: 0xAD, 0x8B
  // inverted begin with the symbol 0x052, which is r_7 in the last plain bytes 0x9D, 0x14.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(PemdarOf(r.data), r.ecc);
    EXPECT_EQ(Complemented(r.data), r.ecc) << "the reference";
  }
}

TEST(Rs10Ecc4Sector, BothLayoutsMatchTheLongDivision) {
  // Lengths of 8, 37 and 1 stand beside the full sectors so that nothing can rest on 512 bytes or
  // on an even count.
  std::vector<Bytes> data = {Counting(),   Sector(0x5A),  Random(1),     Random(2),
                             Random(3, 8), Random(4, 37), Bytes(1, 0x80)};
  for (size_t k = 0; k < data.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(PlainOf(data[k]), Plain(data[k]));
    EXPECT_EQ(PemdarOf(data[k]), Complemented(data[k]));
  }
}

// The layouts hold the same code: unpacked, every codeword of either has
// roots a^1 .. a^8.
TEST(Rs10Ecc4Sector, CodewordsVanishAtTheGeneratorsRoots) {
  // Symbol i fills bits 10i to 10i + 9, counted from the least significant bit of byte 0. Symbol
  // 1, for example, starts at bit 2 of byte 1 and ends at bit 3 of byte 2.
  auto unpack = [](const Ecc& e, int i) {
    uint32_t s = 0;
    for (int b = 0; b < 10; ++b) s |= static_cast<uint32_t>(e[(10 * i + b) / 8] >> ((10 * i + b) % 8) & 1) << b;
    return s;
  };
  for (uint32_t seed : {7u, 8u, 9u}) {
    const Bytes d = Random(seed);
    const Ecc plain = PlainOf(d);
    Ecc pemdar = PemdarOf(d);
    // Takes the complement off the parity, since only the uncomplemented symbols form a codeword.
    for (uint8_t& b : pemdar) b = static_cast<uint8_t>(~b);
    struct Word {
      std::vector<uint32_t> c;  // c[0] the highest degree
    } words[2];
    for (uint8_t b : d) words[0].c.push_back(b);
    // The cast back to eight bits matters: without it the complement would also set the bits above
    // bit 7, and the symbol would no longer be a data byte.
    for (uint8_t b : d) words[1].c.push_back(static_cast<uint8_t>(~b));
    for (int i = 7; i >= 0; --i) words[0].c.push_back(unpack(plain, i));  // r_7 .. r_0
    // This layout stores r_7 first, so it is read forwards where the plain one is read backwards.
    // Both words then run from the highest degree down, as the evaluation below requires.
    for (int i = 0; i < 8; ++i) words[1].c.push_back(unpack(pemdar, i));
    for (const Word& w : words)
      for (int root = 1; root <= 8; ++root) {
        const uint32_t a = kField.Pow(root);
        uint32_t v = 0;
        // Horner's rule over the 520 symbols: each step multiplies by the root and adds the next
        // coefficient, addition being XOR in this field.
        for (uint32_t c : w.c) v = kField.Mul(v, a) ^ c;
        EXPECT_EQ(v, 0u) << "seed " << seed << " root a^" << root;
      }
  }
}

// Holds for the plain layout only. With a equal to b the XOR of the parities is zero, and so is
// the plain parity of a zero sector, whereas the complemented layout answers a zero sector with
// 0xAD, 0x8B and so on.
TEST(Rs10Ecc4Sector, PlainLayoutIsLinear) {
  const Bytes a = Random(11), b = Random(12);
  Bytes x(512);
  for (size_t i = 0; i < 512; ++i) x[i] = static_cast<uint8_t>(a[i] ^ b[i]);
  const Ecc ea = PlainOf(a), eb = PlainOf(b), ex = PlainOf(x);
  for (size_t k = 0; k < 10; ++k) EXPECT_EQ(ex[k], ea[k] ^ eb[k]);
}

}  // namespace
