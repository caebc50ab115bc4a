// The three BCH codes of the page-level table schemes: the 1 KiB long BCH
// over GF(2^14), BCH-8 over GF(2^13) of 512-byte sectors and BCH-12 over
// GF(2^13) of 518-byte chunks. Each against its known parities, and
// against its definition: the generator from the minimal polynomials, the
// parity by long division, and the codeword vanishing at a^1 .. a^2t.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bbm/ecc/Bch12Gf13Msb518.h"
#include "bbm/ecc/Bch18Gf14Lsb1024.h"
#include "bbm/ecc/Bch8Gf13Lsb512.h"
#include "tests/bbm/shared/PageBbtReader.h"

namespace {

using Bytes = std::vector<uint8_t>;
using bchref::Bits;

// `n` is the message length in bytes. The encoders are compared with references that treat the
// whole vector as the message, so it must match the size the code under test expects.
Bytes Filled(size_t n, uint8_t v) { return Bytes(n, v); }
Bytes With(size_t n, size_t at, uint8_t v) {
  Bytes b(n, 0);
  b[at] = v;
  return b;
}
Bytes Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (uint8_t& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// One code as its definition gives it.
struct Code {
  // One row binds an encoder wrapper to the numbers its reference is built from. These values must
  // agree with each other: parityBits is m * t, for example 14 * 18 = 252, and parityBytes is that
  // rounded up to whole bytes, here 32.
  const char* name;
  int m;
  // The field polynomial including its top term: 0x402B has bit 14 set for m = 14, 0x201B has bit
  // 13 set for m = 13.
  uint32_t poly;
  uint32_t t;
  uint32_t parityBits;
  size_t dataBytes;
  size_t parityBytes;
  // Also decides which end of a byte has the higher degree: when true, bit 0 of byte 0 is the
  // highest message term and bit 7 of the last byte is x^0.
  bool lsbFirst;  // message and parity bytes from bit 0 up
  Bytes (*encode)(const Bytes&);
};

Bytes Long(const Bytes& d) {
  // The 0xEE fill makes a parity byte that the encoder fails to write show up as a mismatch
  // against the expected code.
  Bytes p(32, 0xEE);
  Bytes copy = d;
  Ecc_bch_1kIn_Out32Byte(copy.data(), p.data());
  EXPECT_EQ(copy, d) << "the sector is left as it was";
  return p;
}
// Runs the family encoder with t = 8 and field 0 on any length, so the 512-byte and 524-byte rows
// share it. For 512 bytes the fixed-size entry point must give the same 13 bytes, which ties the
// two functions together in every test that encodes through this wrapper.
Bytes Bch8(const Bytes& d) {
  Bytes p(16, 0xEE);
  EXPECT_TRUE(CalcBCH8m3ECC(8, static_cast<uint32_t>(8 * d.size()), 0, d.data(), p.data()));
  EXPECT_EQ(Bytes(p.begin() + 13, p.end()), Bytes(3, 0xEE)) << "13 bytes written";
  p.resize(13);
  if (d.size() == 512) {
    Bytes q(16, 0xEE);
    Ecc_bch_512In_Out16Byte(d.data(), q.data());
    EXPECT_EQ(Bytes(q.begin(), q.begin() + 13), p);
    EXPECT_EQ(Bytes(q.begin() + 13, q.end()), Bytes(3, 0xEE)) << "the slot's rest is the caller's";
  }
  return p;
}
// The encoder gets no length, so `d` must hold the full 518 bytes.
Bytes Bch12(const Bytes& d) {
  Bytes p(20, 0xEE);
  Bch12Parity(d.data(), p.data());
  return p;
}

const Code kLong = {"long BCH", 14, 0x402B, 18, 252, 1024, 32, true, Long};
const Code kBch8 = {"BCH-8", 13, 0x201B, 8, 104, 512, 13, true, Bch8};
// Same generator as kBch8 over a longer message: 524 * 8 + 104 = 4296 bits, still under the 8191
// bit positions that GF(2^13) offers.
const Code kBch8First = {"BCH-8 first sector", 13, 0x201B, 8, 104, 524, 13, true, Bch8};
const Code kBch12 = {"BCH-12", 13, 0x201B, 12, 156, 518, 20, false, Bch12};

// Builds each generator once and finds it again by m and t. The field polynomial is not part of
// the key, so two codes with equal m and t must also share poly, as kBch8 and kBch8First do. The
// returned reference points into a growing vector: a later call that adds an entry may invalidate
// it.
const bchref::Bits& Generator(const Code& c) {
  static std::vector<std::pair<const Code*, bchref::Bits>> cache;
  for (auto& e : cache)
    if (e.first->m == c.m && e.first->t == c.t) return e.second;
  cache.push_back({&c, bchref::Generator(ecctest::Field{c.m, c.poly}, static_cast<int>(c.t))});
  return cache.back().second;
}

// The parity by long division, packed as the code stores it.
Bytes Reference(const Code& c, const Bytes& data) {
  return pagebbt::ReferenceParity(data, c.m, c.poly, c.t, c.lsbFirst, c.parityBytes);
}

TEST(PageBbtBch, KnownParities) {
  struct Row {
    const Code* code;
    const char* what;
    Bytes data;
    Bytes parity;
  };
  // In the "x^252 mod g" row the single set bit is the last message bit, degree 0. Encoding
  // multiplies by x^252 before dividing, so the parity is the generator without its top term.
  const Row rows[] = {
      {&kLong, "zeros", Filled(1024, 0), Bytes(32, 0)},
      {&kLong, "erased", Filled(1024, 0xFF), {0x4e, 0x58, 0x0c, 0x7d, 0x69, 0x8f, 0x04, 0x46, 0x3c, 0x7c, 0xc2,
                                              0x8e, 0x2a, 0x3e, 0xe1, 0xba, 0xef, 0x92, 0xdd, 0xec, 0xe5, 0x65,
                                              0x8c, 0xc8, 0x8e, 0xf1, 0x65, 0xc0, 0x03, 0x33, 0xd9, 0x00}},
      {&kLong, "bit 0 of byte 0", With(1024, 0, 0x01), {0xd3, 0xe8, 0x14, 0x87, 0xbb, 0x91, 0x0d, 0xca,
                                                        0x44, 0x84, 0x46, 0x93, 0x7f, 0x42, 0x23, 0xcf,
                                                        0x30, 0xb7, 0x66, 0x35, 0x2e, 0xae, 0x94, 0x59,
                                                        0x93, 0x12, 0xae, 0x40, 0x04, 0x55, 0x6b, 0x01}},
      {&kLong, "x^252 mod g", With(1024, 1023, 0x80), {0x1d, 0xe6, 0x00, 0xcd, 0xbc, 0xa8, 0x20, 0x70, 0xd5, 0xe7, 0xd3,
                                                       0x97, 0x62, 0x83, 0x44, 0xdb, 0xba, 0xf0, 0x4a, 0xcb, 0x85, 0x60,
                                                       0xc1, 0x4c, 0x0c, 0xbb, 0xa2, 0x00, 0x36, 0xf4, 0xb4, 0x0d}},
      {&kBch8, "zeros", Filled(512, 0), Bytes(13, 0)},
      {&kBch8,
       "erased",
       Filled(512, 0xFF),
       {0x08, 0x75, 0x8B, 0x6F, 0x48, 0x36, 0xA6, 0xBC, 0x16, 0x61, 0x58, 0xDB, 0x52}},
      {&kBch8,
       "first byte 0x01",
       With(512, 0, 0x01),
       {0x19, 0x9F, 0x9D, 0xB0, 0xD8, 0x5A, 0xEA, 0xC5, 0x3B, 0xA3, 0xE8, 0x6D, 0xF7}},
      {&kBch8First,
       "erased header and sector",
       Filled(524, 0xFF),
       {0x9C, 0xD3, 0xA4, 0xF7, 0x6B, 0xB6, 0xCD, 0xC8, 0x80, 0x0E, 0xC8, 0xFA, 0x47}},
      {&kBch12, "zeros", Filled(518, 0), Bytes(20, 0)},
      {&kBch12, "erased", Filled(518, 0xFF), {0x40, 0x3E, 0x2B, 0x9B, 0xA1, 0x82, 0x43, 0xE4, 0x56, 0x51,
                                              0xD5, 0x8A, 0xCE, 0x79, 0x77, 0x4F, 0xC0, 0x0A, 0x5A, 0x60}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.code->name) + ": " + r.what);
    EXPECT_EQ(r.code->encode(r.data), r.parity);
    // Checks the long-division model against the same constants, so the random-data tests that
    // rely on it do not rest on an unverified model.
    EXPECT_EQ(Reference(*r.code, r.data), r.parity) << "the reference agrees with the known value";
  }
}

TEST(PageBbtBch, GeneratorsAreTheProductsOfTheMinimalPolynomials) {
  for (const Code* c : {&kLong, &kBch8, &kBch12}) {
    SCOPED_TRACE(c->name);
    const bchref::Bits& g = Generator(*c);
    // `g` is indexed by degree, so its size is one more than the degree.
    EXPECT_EQ(g.size() - 1, c->parityBits);
    // Data x^0 alone gives the generator below its top term.
    Bytes one(c->dataBytes, 0);
    // Picks the bit that stands for x^0 in the code's own bit order: the last bit read is bit 7
    // when bytes go from bit 0 up, and bit 0 otherwise.
    one[c->dataBytes - 1] = c->lsbFirst ? 0x80 : 0x01;
    const Bits parity = bchref::BitsOf(c->encode(one), !c->lsbFirst);
    // Parity bits run from the highest degree down while `g` runs from x^0 up, hence the reversed
    // index: for BCH-8, parity bit 0 is compared with g[103]. Subtraction is XOR, so the remainder
    // of x^104 is the lower part of g unchanged.
    for (uint32_t i = 0; i < c->parityBits; ++i) EXPECT_EQ(parity[i], g[c->parityBits - 1 - i]) << "x^" << i;
  }
  // The stored forms of the t = 8 generator: a text lowest degree first,
  // and 13 bytes of g0..g103 from bit 7 of byte 0.
  const char* text =
      "110001001101111100100011101000111000001011100001110010000011000011011110000001110010100010011111101010001";
  const bchref::Bits& g8 = Generator(kBch8);
  ASSERT_EQ(std::string(text).size(), g8.size());
  for (size_t i = 0; i < g8.size(); ++i) EXPECT_EQ(text[i] - '0', g8[i]) << i;
  // Holds 104 of the 105 coefficients; the top term x^104 is left implied. Byte 0, 0xC4, is
  // 11000100, the first eight characters of the text.
  const uint8_t genPoly8[13] = {0xC4, 0xDF, 0x23, 0xA3, 0x82, 0xE1, 0xC8, 0x30, 0xDE, 0x07, 0x28, 0x9F, 0xA8};
  for (uint32_t i = 0; i < 104; ++i) EXPECT_EQ(genPoly8[i / 8] >> (7 - i % 8) & 1, g8[i]) << i;
}

TEST(PageBbtBch, ParityIsTheRemainderAndFormsACodeword) {
  for (const Code* c : {&kLong, &kBch8, &kBch8First, &kBch12}) {
    const ecctest::Field f{c->m, c->poly};
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::string(c->name) + " seed " + std::to_string(seed));
      const Bytes data = Random(c->dataBytes, seed);
      const Bytes parity = c->encode(data);
      EXPECT_EQ(parity, Reference(*c, data));
      // Message and parity bits join into one word, highest degree first. Only parityBits of the
      // parity are appended, since pad bits would shift all degrees: the 32-byte long BCH parity
      // has 256 - 252 = 4 of them.
      Bits word = bchref::BitsOf(data, !c->lsbFirst);
      const Bits p = bchref::BitsOf(parity, !c->lsbFirst);
      word.insert(word.end(), p.begin(), p.begin() + c->parityBits);
      for (uint32_t j = 1; j <= 2 * c->t; ++j)
        EXPECT_EQ(bchref::Syndrome(f, word, static_cast<int>(j)), 0u) << "a^" << j;
      for (size_t i = c->parityBits; i < p.size(); ++i) EXPECT_EQ(p[i], 0) << "pad bit " << i;
      // The word was a codeword, so after one flip the first syndrome is a single power of a,
      // which cannot be zero.
      word[5] ^= 1;
      EXPECT_NE(bchref::Syndrome(f, word, 1), 0u) << "a flipped bit is seen";
    }
  }
}

TEST(PageBbtBch, TheFamilyEncoderServesItsOtherStrengthsAndRefusesTheRest) {
  const Bytes data = Random(512, 9);
  struct Row {
    uint32_t t, field;
    int m;
    uint32_t poly;
  } rows[] = {{4, 0, 13, 0x201B}, {12, 0, 13, 0x201B}, {8, 1, 14, 0x402B}, {24, 1, 14, 0x402B}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "t " << r.t << " field " << r.field);
    // The four rows give 52, 156, 112 and 336 bits, or 7, 20, 14 and 42 bytes.
    const uint32_t bits = static_cast<uint32_t>(r.m) * r.t;
    // Two extra bytes follow the parity. The guard check reads the second of them.
    Bytes out((bits + 7) / 8 + 2, 0xEE);
    ASSERT_TRUE(CalcBCH8m3ECC(r.t, 4096, r.field, data.data(), out.data()));
    EXPECT_EQ(out[out.size() - 1], 0xEE);
    out.resize((bits + 7) / 8);
    EXPECT_EQ(out, pagebbt::ReferenceParity(data, r.m, r.poly, r.t, true, out.size()));
  }
  // 560 bits would take 70 bytes and fit in this buffer, so the first refusal concerns the
  // strength and not the space.
  uint8_t out[80];
  EXPECT_FALSE(CalcBCH8m3ECC(40, 4096, 1, data.data(), out)) << "560 parity bits";
  EXPECT_FALSE(CalcBCH8m3ECC(7, 4096, 0, data.data(), out)) << "odd strength";
  EXPECT_FALSE(CalcBCH8m3ECC(0, 4096, 0, data.data(), out));
  EXPECT_FALSE(CalcBCH8m3ECC(8, 4095, 0, data.data(), out)) << "no whole words";
  EXPECT_FALSE(CalcBCH8m3ECC(8, 4096, 2, data.data(), out)) << "no such field";
  // No result is compared for the null pointers; these calls pass by returning.
  Ecc_bch_512In_Out16Byte(nullptr, out);
  Ecc_bch_512In_Out16Byte(data.data(), nullptr);
}

}  // namespace
