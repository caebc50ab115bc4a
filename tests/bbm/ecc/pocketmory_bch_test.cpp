// The PocketMory spare code: its generator rebuilt from GF(2^13) times
// x + 1, the listed check values, and the parity against long division by
// that generator.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bbm/ecc/Bch4Gf13X1PocketMory.h"
#include "tests/bbm/shared/PocketMoryReference.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The prefill exposes unwritten code bytes. The message length is passed in bytes and may be as
// short as one, which the listed values use.
Bytes Code(const Bytes& d) {
  Bytes c(POCKETMORY_BCH_BYTES, 0xEE);
  enc_reg(static_cast<uint32_t>(d.size()), d.data(), c.data());
  return c;
}

TEST(PocketMoryBch, GeneratorHasDegree53AndTheListedTerms) {
  const bchref::Bits g = pocketref::Generator();
  // Degree 53 is four minimal polynomials of degree 13 plus one for the factor x + 1.
  ASSERT_EQ(g.size(), 54u);
  // The 32 exponents are an even count, as they must be for x + 1 to divide the polynomial.
  const int terms[] = {53, 52, 51, 50, 47, 46, 45, 44, 42, 41, 38, 36, 31, 30, 26, 23,
                       22, 21, 20, 19, 18, 15, 11, 9,  8,  7,  6,  5,  4,  3,  2,  0};
  bchref::Bits listed(54, 0);
  for (int t : terms) listed[t] = 1;
  EXPECT_EQ(g, listed);
}

TEST(PocketMoryBch, ListedValuesAndTheByteStep) {
  const struct {
    const char* name;
    Bytes data;
    Bytes code;
  } rows[] = {
      {"512 zero", Bytes(512, 0), {0, 0, 0, 0, 0, 0, 0}},
      {"512 erased", Bytes(512, 0xFF), {0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80}},
      {"0x01", Bytes{0x01}, {0xE7, 0xB2, 0x86, 0x27, 0xE4, 0x5F, 0xE8}},
      {"0x80", Bytes{0x80}, {0xBE, 0x6B, 0x39, 0xC3, 0xA7, 0x6E, 0xD8}},
      {"leading zero", Bytes{0x00, 0x01}, {0xE7, 0xB2, 0x86, 0x27, 0xE4, 0x5F, 0xE8}},
  };
  // The leading zero row equals the 0x01 row because high-order zero terms leave the remainder
  // unchanged.
  for (const auto& r : rows) EXPECT_EQ(Code(r.data), r.code) << r.name;
  Bytes step(7);
  // One step on 0x80 must equal the code of the one-byte message 0x80.
  enc_mult(0x80, step.data());
  EXPECT_EQ(step, (Bytes{0xBE, 0x6B, 0x39, 0xC3, 0xA7, 0x6E, 0xD8}));
}

TEST(PocketMoryBch, EqualsLongDivisionByTheGenerator) {
  const bchref::Bits g = pocketref::Generator();
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    const Bytes d = [&] {
      Bytes b(512);
      uint32_t x = seed * 2654435761u;
      for (uint8_t& v : b) v = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
      return b;
    }();
    const bchref::Bits r = bchref::Remainder(bchref::BitsOf(d, true), g);
    Bytes expect(7, 0);
    // Code bit n, counted from bit 7 of byte 0, is the coefficient of x^(52 - n). For the message
    // 0x01 the terms 52, 51, 50, 47, 46 and 45 give 11100111, the listed 0xE7.
    for (int n = 0; n < 53; ++n)
      if (r[52 - n]) expect[n / 8] |= static_cast<uint8_t>(0x80u >> (n % 8));
    const Bytes c = Code(d);
    EXPECT_EQ(c, expect) << seed;
    // 53 bits leave three unused low bits in the seventh byte.
    EXPECT_EQ(c[6] & 0x07, 0) << seed;
  }
}

}  // namespace
