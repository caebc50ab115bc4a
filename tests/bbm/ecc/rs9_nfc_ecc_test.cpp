// The controller's GF(2^9) Reed-Solomon sector code against known
// parities, against a long-division model of its definition and against
// the codeword property (zero at a^1 .. a^8).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "bbm/ecc/Rs9NfcEcc.h"
#include "tests/bbm/shared/EccTestData.h"

namespace {

using Block = std::vector<uint8_t>;  // exactly 519 bytes, so a read past shows
using Parity9 = std::array<uint8_t, 9>;

// Nine-bit symbols with the field polynomial x^9 + x^4 + 1. There are 511 nonzero elements, so
// powers of a repeat after 511 steps.
constexpr ecctest::Field kField{9, 0x211};
uint32_t GfMul(uint32_t a, uint32_t b) { return kField.Mul(a, b); }
uint32_t GfPow(int e) { return kField.Pow(e); }

Block Filled(uint8_t v) { return Block(519, v); }

Block Random(uint32_t seed) {
  const auto r = ecctest::Random<519>(seed);
  return Block(r.begin(), r.end());
}

// Takes the block by value, so the caller's copy stays as it was. The index is not checked and
// must lie in 0 to 518.
Block With(Block b, int index, uint8_t value) {
  b[index] = value;
  return b;
}

// calc_ecc fills a 16-byte spare area, with the nine parity bytes at 7 to 15. The 0x3C pattern
// shows that it leaves the first seven bytes alone, and this is checked on each call, whichever
// test makes it.
Parity9 Ecc(const Block& d) {
  std::array<uint8_t, 16> out;
  out.fill(0x3C);
  EXPECT_EQ(calc_ecc(d.data(), out.data()), 0);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i], 0x3C) << "spare byte " << i;
  Parity9 p;
  for (int i = 0; i < 9; ++i) p[i] = out[7 + i];
  return p;
}

// The 462 message symbols of the inverted block, highest degree first.
std::vector<uint32_t> Message(const Block& d) {
  // The 519 bytes give 4152 bits, which make 461 full symbols and a last one of 3 bits. Byte 518
  // feeds two symbols: its bits 0 to 4 are the top of symbol 460 and its bits 5 to 7 are all of
  // symbol 461.
  std::vector<int> bits;
  for (uint8_t b : d)
    for (int k = 0; k < 8; ++k) bits.push_back((~b >> k) & 1);
  std::vector<uint32_t> m;
  for (size_t i = 0; i < bits.size(); i += 9) {
    uint32_t s = 0;
    // The second bound stops at the end of the data, so the upper six bits of the last symbol stay
    // zero. They are zeros of the inverted message, as if erased bits followed the block.
    for (size_t b = 0; b < 9 && i + b < bits.size(); ++b) s |= static_cast<uint32_t>(bits[i + b]) << b;
    m.push_back(s);
  }
  return m;
}

// prod (x + a^i), i = 1..8; index = degree.
std::vector<uint32_t> Generator() { return kField.RootProduct(1, 8); }

// M(x) x^8 mod g(x) by long division; r[i] = the coefficient of x^i.
std::array<uint32_t, 8> Remainder(const std::vector<uint32_t>& m) {
  const std::vector<uint32_t> g = Generator();
  // The message goes first, highest degree at index 0, and the eight appended zeros are the
  // multiplication by x^8.
  std::vector<uint32_t> p(m);
  p.resize(m.size() + 8, 0);
  // For each nonzero leading coefficient q, q times g is XORed in below it. The term d = 8 falls
  // on p[i] itself and clears it because g[8] is 1; d = 0 falls on p[i + 8], which the eight extra
  // entries keep inside the vector.
  for (size_t i = 0; i < m.size(); ++i)
    if (const uint32_t q = p[i])
      for (int d = 8; d >= 0; --d) p[i + 8 - d] ^= GfMul(q, g[d]);
  std::array<uint32_t, 8> r{};
  // What is left sits in the last eight entries, with x^7 first, so the index is turned round to
  // make r[i] belong to x^i.
  for (int j = 0; j < 8; ++j) r[7 - j] = p[m.size() + j];
  return r;
}

// Symbols in the given order, each least significant bit first, cut into
// bytes least significant bit first, inverted.
std::vector<uint8_t> Packed(const std::vector<uint32_t>& symbols, size_t bytes) {
  std::vector<int> bits;
  for (uint32_t s : symbols)
    for (int b = 0; b < 9; ++b) bits.push_back((s >> b) & 1);
  std::vector<uint8_t> out(bytes, 0);
  // The symbols must supply at least 8 * bytes bits, and surplus bits are dropped. Eight symbols
  // fill nine bytes exactly, while two symbols have 18 bits, of which two bytes hold 16.
  for (size_t i = 0; i < 8 * bytes; ++i) out[i / 8] |= static_cast<uint8_t>(bits[i] << (i % 8));
  for (auto& b : out) b = static_cast<uint8_t>(~b);
  return out;
}

TEST(Rs9NfcEcc, FieldTablesAndGenerator) {
  // The exponent table has an entry for 511 as well, and a^511 is 1 again.
  EXPECT_EQ(dec2gf[511], 1u);
  EXPECT_EQ(gf2dec[0], 0u);
  // The logarithm of 1 is stored as 511, not 0, which is why the loop below leaves k = 0 out of
  // the gf2dec check. Zero has no logarithm, and its entry holds 0.
  EXPECT_EQ(gf2dec[1], 511u);
  for (int k = 0; k < 511; ++k) {
    ASSERT_EQ(dec2gf[k], GfPow(k)) << k;
    if (k > 0) {
      ASSERT_EQ(gf2dec[GfPow(k)], static_cast<uint32_t>(k)) << k;
    }
  }
  // g0 .. g7 from the product of the roots, as field values and powers.
  const std::vector<uint32_t> values = {0x0C5, 0x0A2, 0x17D, 0x003, 0x09E, 0x13A, 0x1AD, 0x1FE, 1};
  const std::array<int, 8> logs = {36, 427, 227, 130, 112, 121, 209, 400};
  EXPECT_EQ(Generator(), values);
  // The two literal lists are tied together here. The first logarithm can be checked by hand: g0
  // is the product of the roots, a^(1+2+...+8) = a^36.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(GfPow(logs[i]), values[i]) << "g" << i;
}

TEST(Rs9NfcEcc, KnownParities) {
  struct Row {
    const char* what;
    Block data;
    Parity9 parity;
  };
  // An erased block inverts to the zero message, whose remainder is zero, and inverting that gives
  // nine 0xFF bytes. The rows that change one byte of an erased block therefore show the parity of
  // that byte alone.
  const Row rows[] = {
      {"erased", Filled(0xFF), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"zeros", Filled(0x00), {0x0F, 0xBD, 0xB0, 0x78, 0xC0, 0x40, 0x41, 0xB5, 0x28}},
      {"byte 0 = 0xFE", With(Filled(0xFF), 0, 0xFE), {0xD3, 0x9C, 0x56, 0x54, 0xFE, 0x1B, 0x91, 0x89, 0xCC}},
      {"byte 0 = 0x00", With(Filled(0xFF), 0, 0x00), {0x7A, 0x8C, 0x93, 0xAA, 0x03, 0x1D, 0x63, 0x60, 0x6E}},
      {"last 3-bit symbol", With(Filled(0xFF), 518, 0xFE), {0xCA, 0xE9, 0xAA, 0x79, 0x4F, 0xFA, 0xA2, 0xA4, 0x74}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(Ecc(row.data), row.parity);
  }
}

TEST(Rs9NfcEcc, MatchesLongDivisionAndVanishesAtRoots) {
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE(seed);
    const Block d = Random(seed);
    const std::vector<uint32_t> m = Message(d);
    ASSERT_EQ(m.size(), 462u);
    const std::array<uint32_t, 8> r = Remainder(m);
    // The parity goes out highest degree first, so the same order serves both for packing and for
    // extending the message to a codeword.
    const std::vector<uint32_t> order = {r[7], r[6], r[5], r[4], r[3], r[2], r[1], r[0]};
    const Parity9 p = Ecc(d);
    EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.end()), Packed(order, 9));
    std::vector<uint32_t> c = m;
    c.insert(c.end(), order.begin(), order.end());
    for (int i = 1; i <= 8; ++i) {
      uint32_t v = 0;
      // Evaluates the 470-symbol word at a^i by Horner's rule. A single wrong symbol would leave a
      // nonzero value.
      for (uint32_t s : c) v = GfMul(v, GfPow(i)) ^ s;
      EXPECT_EQ(v, 0u) << "root a^" << i;
    }
  }
}

TEST(Rs9NfcEcc, SparePacking) {
  struct Row {
    char mode;
    int count;
    size_t written;
  };
  // Each count stands for two 9-bit symbols, and only whole bytes are written: count 3 gives 54
  // bits and 6 bytes, count 1 gives 18 bits and 2 bytes. A nonzero mode, or a count outside 1 to
  // 8, writes nothing, yet the call still returns 0.
  const Row rows[] = {{0, 4, 9}, {0, 8, 18}, {0, 1, 2}, {0, 3, 6}, {1, 4, 0}, {'A', 8, 0}, {0, 9, 0}, {0, 0, 0}, {0, -1, 0}};
  std::mt19937 rng(8);
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << int(row.mode) << " count " << row.count);
    // Sixteen symbols cover the largest accepted count, 8. The mask keeps each of them within nine
    // bits.
    std::vector<uint32_t> parity(16);
    for (auto& s : parity) s = rng() & 0x1FF;
    std::vector<uint8_t> buf(600, 0x77);
    EXPECT_EQ(calc_spare(row.mode, row.count, parity.data(), buf.data()), 0);
    std::vector<uint8_t> expected(600, 0x77);
    if (row.written) {
      std::vector<uint32_t> order;
      // Symbols are taken from index 2 * count - 1 down to 0, the same highest-first order as in
      // the block parity.
      for (int i = 2 * row.count - 1; i >= 0; --i) order.push_back(parity[i]);
      const std::vector<uint8_t> bytes = Packed(order, row.written);
      std::copy(bytes.begin(), bytes.end(), expected.begin() + 519);
    }
    // The whole buffer is compared, so a write before offset 519 or past the last expected byte
    // fails as well.
    EXPECT_EQ(buf, expected);
  }
}

}  // namespace
