// The boot-ROM BCH code: its field and generator tables, the polynomial
// helpers, and the parity bytes of 2080-byte units, checked against known
// units and against the bit-serial division of the code object.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "bbm/ecc/Bch16Gf15BootRom.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Parity(const Bytes& data) {
  Bytes p(BCH::BCH_PARITY_BYTES, 0xEE);
  CalBootRomEcc(data.data(), p.data());
  return p;
}

Bytes Random(uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes d(BCH::BCH_DATA_BYTES);
  for (auto& b : d) b = static_cast<uint8_t>(rng());
  return d;
}

// The same parity by the code object's bit-serial division of the whole
// message, laid out as the boot ROM reads it.
Bytes ParityByDivision(const BCH& bch, const Bytes& data) {
  std::vector<int> message(BCH::BCH_MESSAGE_COEFFS, 1);
  for (int j = 0; j < BCH::BCH_DATA_BYTES; ++j)
    for (int k = 0; k < 8; ++k) message[BCH::BCH_MESSAGE_COEFFS - 1 - 8 * j - k] = (data[j] >> k) & 1;
  std::vector<int> rem(BCH::BCH_PARITY_BITS, 7);
  bch.encode(message.data(), rem.data());
  for (int i = 0; i < BCH::BCH_PARITY_BITS; ++i) EXPECT_EQ(message[i], 0) << "encode clears the parity places";
  Bytes p(BCH::BCH_PARITY_BYTES, 0);
  for (int j = 0; j < BCH::BCH_PARITY_BYTES; ++j)
    for (int m = 0; m < 8; ++m) p[j] = static_cast<uint8_t>(p[j] | rem[8 * j + m] << (7 - m));
  return p;
}

TEST(BootRomBch, KnownUnits) {
  struct Row {
    const char* what;
    Bytes data;
    Bytes parity;
  } rows[] = {
      {"all 0x00", Bytes(2080, 0x00), Bytes(30, 0x00)},
      {"byte 0 = 0x01", [] {
         Bytes d(2080, 0x00);
         d[0] = 0x01;
         return d;
       }(),
       {0x00, 0x55, 0x0B, 0xAE, 0x78, 0x36, 0xA7, 0x5C, 0x39, 0xF8, 0xC5, 0xA7, 0x94, 0x29, 0xB7,
        0xFD, 0x80, 0xE0, 0x1D, 0x57, 0x27, 0xED, 0xD6, 0xAE, 0x04, 0x31, 0xE1, 0xED, 0xE9, 0xF3}},
      {"all 0xFF", Bytes(2080, 0xFF),
       {0xFC, 0x87, 0x5C, 0x7F, 0x5D, 0xA4, 0xED, 0x53, 0x9F, 0x01, 0x99, 0xE8, 0x14, 0x12, 0xE8,
        0xCF, 0xD7, 0x1B, 0x5D, 0x58, 0x12, 0x3E, 0xF8, 0xC1, 0x6F, 0x6C, 0xBE, 0x08, 0xC4, 0xED}},
  };
  for (const Row& r : rows) EXPECT_EQ(Parity(r.data), r.parity) << r.what;
}

TEST(BootRomBch, TheByteWiseParityIsTheBitSerialDivision) {
  const auto bch = std::make_unique<BCH>();
  std::vector<Bytes> units = {Random(1), Random(2), Bytes(2080, 0xA5)};
  Bytes last(2080, 0);
  last[2079] = 0x80;  // the lowest-degree data coefficient
  units.push_back(last);
  for (const Bytes& d : units) EXPECT_EQ(Parity(d), ParityByDivision(*bch, d));
}

TEST(BootRomBch, TheCodeIsLinear) {
  const Bytes a = Random(11), b = Random(12);
  Bytes x(2080);
  for (size_t i = 0; i < x.size(); ++i) x[i] = a[i] ^ b[i];
  const Bytes pa = Parity(a), pb = Parity(b), px = Parity(x);
  for (size_t j = 0; j < px.size(); ++j) EXPECT_EQ(px[j], pa[j] ^ pb[j]) << "byte " << j;
  // A codeword of a single flipped bit is never all-zero parity.
  for (int bit = 0; bit < 16640; bit += 997) {
    Bytes d(2080, 0);
    d[bit / 8] = static_cast<uint8_t>(1u << (bit % 8));
    EXPECT_NE(Parity(d), Bytes(30, 0)) << "bit " << bit;
  }
}

TEST(BootRomBch, FieldAndRootTables) {
  const auto& e2i = BCH::exp2IntConversionTable;
  EXPECT_EQ(e2i[0], 1);
  EXPECT_EQ(e2i[14], 0x4000);
  EXPECT_EQ(e2i[15], 0x0003);  // x^15 = x + 1
  EXPECT_EQ(e2i[16], 0x0006);
  EXPECT_EQ(e2i[32767], 0);
  // Every non-zero element exactly once.
  std::vector<bool> seen(32768, false);
  for (int e = 0; e < 32767; ++e) {
    ASSERT_GT(e2i[e], 0);
    ASSERT_LT(e2i[e], 32768);
    EXPECT_FALSE(seen[e2i[e]]) << e;
    seen[e2i[e]] = true;
  }
  const auto& root = BCH::root;
  EXPECT_TRUE(std::is_sorted(root.begin(), root.end()));
  EXPECT_EQ(std::adjacent_find(root.begin(), root.end()), root.end());
  EXPECT_EQ((std::vector<int32_t>(root.begin(), root.begin() + 8)), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  for (int32_t r : {31, 31 * 2, 16384, 29 * 1024 % 32767})
    EXPECT_TRUE(std::binary_search(root.begin(), root.end(), r)) << r;
  EXPECT_FALSE(std::binary_search(root.begin(), root.end(), 33));
  EXPECT_EQ((std::vector<int32_t>(BCH::pp.begin(), BCH::pp.end())),
            (std::vector<int32_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}));
}

TEST(BootRomBch, TheGeneratorVanishesAtEveryRoot) {
  const auto bch = std::make_unique<BCH>();
  const int32_t* g = bch->GeneratorGet();
  EXPECT_EQ(g[0], 1);
  EXPECT_EQ(g[240], 1);
  EXPECT_EQ(std::count(g, g + 241, 1), 139);
  EXPECT_EQ(std::count(g, g + 241, 0), 102);
  for (int32_t r : BCH::root) {
    int sum = BCH::BCH_ZERO;
    for (int i = 0; i <= 240; ++i)
      if (g[i]) sum = bch->add(sum, static_cast<int>((static_cast<int64_t>(r) * i) % BCH::BCH_FIELD_ORDER));
    ASSERT_EQ(sum, BCH::BCH_ZERO) << "alpha^" << r;
  }
}

TEST(BootRomBch, ElementAndPolynomialArithmetic) {
  const auto bch = std::make_unique<BCH>();
  const int z = BCH::BCH_ZERO;
  struct Row {
    int a, b, product, sum;
  } rows[] = {
      {0, 0, 0, z},            // 1 + 1 = 0
      {0, 1, 1, 15},           // 1 + x = x^15
      {z, 5, z, 5},            // 0 is neutral for the sum, absorbing for the product
      {32766, 1, 0, -1},       // alpha^-1 alpha = 1
      {20000, 20000, 7233, z}, // exponents add modulo 32767
  };
  for (const Row& r : rows) {
    EXPECT_EQ(bch->multiply(r.a, r.b), r.product) << r.a << " * " << r.b;
    if (r.sum >= 0) {
      EXPECT_EQ(bch->add(r.a, r.b), r.sum) << r.a << " + " << r.b;
    }
  }
  // (x + 1)(x + alpha) = x^2 + (1 + alpha) x + alpha.
  const int p[2] = {0, 0}, q[2] = {1, 0};
  int out[3];
  bch->polyMult(p, 1, q, 1, out);
  EXPECT_EQ(std::vector<int>(out, out + 3), (std::vector<int>{1, 15, 0}));

  struct Division {
    std::vector<int> p, q, rem;
  } divisions[] = {
      {{0, 0, 0, 0, 1}, {1, 0, 1}, {1, 0}},           // x^4 mod (x^2 + 1) = 1
      {{1, 1, 0, 0, 0, 1}, {1, 1, 1}, {0, 0}},        // x^5 + x + 1 = (x^2 + x + 1)(x^3 + x^2 + 1)
      {{0, 1, 1, 0, 1, 1}, {1, 1, 0, 1}, {1, 1, 1}},  // x^5 + x^4 + x^2 + x mod (x^3 + x + 1)
      {{1, 1}, {1, 0, 1}, {1, 1}},                    // below the divisor's degree: unchanged
  };
  for (const Division& d : divisions) {
    std::vector<int> rem(d.q.size() - 1, 9);
    BCH::findRemainderGF2(d.p.data(), static_cast<int>(d.p.size()) - 1, d.q.data(), static_cast<int>(d.q.size()) - 1,
                          rem.data());
    EXPECT_EQ(rem, d.rem);
  }
}

}  // namespace
