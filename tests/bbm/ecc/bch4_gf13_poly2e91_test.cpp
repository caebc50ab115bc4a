// The BCH-4 code over GF(2^13): its generator rebuilt from the field, and
// the parity against a bit-serial division by that generator.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bbm/ecc/Bch4Gf13Poly2E91.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The product of the minimal polynomials of alpha^1, 3, 5, 7 in GF(2^13)
// with x^13 + x^11 + x^10 + x^9 + x^7 + x^4 + 1; bit i = coefficient of x^i.
uint64_t GeneratorFromField() {
  const uint32_t order = (1u << 13) - 1;
  std::vector<uint32_t> alog(order);
  uint32_t v = 1;
  for (uint32_t e = 0; e < order; ++e) {
    alog[e] = v;
    v <<= 1;
    if (v & 0x2000u) v ^= 0x2E91u;
  }
  std::vector<uint32_t> log(1u << 13, 0);
  for (uint32_t e = 0; e < order; ++e) log[alog[e]] = e;
  auto mul = [&](uint32_t a, uint32_t b) { return a && b ? alog[(log[a] + log[b]) % order] : 0u; };

  uint64_t g = 1;
  for (uint32_t root : {1u, 3u, 5u, 7u}) {
    // Product of (x + alpha^(root * 2^j)) over the conjugates.
    std::vector<uint32_t> m = {1};
    uint32_t e = root;
    do {
      std::vector<uint32_t> next(m.size() + 1, 0);
      for (size_t i = 0; i < m.size(); ++i) {
        next[i + 1] ^= m[i];
        next[i] ^= mul(m[i], alog[e]);
      }
      m = next;
      e = (e * 2) % order;
    } while (e != root);
    uint64_t mp = 0;
    for (size_t i = 0; i < m.size(); ++i) {
      EXPECT_LE(m[i], 1u) << "a minimal polynomial has binary coefficients";
      if (m[i]) mp |= uint64_t{1} << i;
    }
    uint64_t prod = 0;
    for (int i = 0; i < 64; ++i)
      if (mp >> i & 1) prod ^= g << i;
    g = prod;
  }
  return g;
}

// Remainder of D(x) x^52 by g, one data bit at a time, as 8 bytes.
Bytes SerialParity(const Bytes& data, uint64_t g) {
  uint64_t r = 0;
  for (uint8_t byte : data)
    for (int bit = 7; bit >= 0; --bit) {
      const bool feedback = ((r >> 51) & 1) != ((byte >> bit) & 1);
      r = (r << 1) & ((uint64_t{1} << 52) - 1);
      if (feedback) r ^= g & ((uint64_t{1} << 52) - 1);
    }
  Bytes out(8, 0);
  for (int k = 0; k < 52; ++k)
    if (r >> (51 - k) & 1) out[k / 8] |= static_cast<uint8_t>(0x80u >> (k % 8));
  return out;
}

Bytes Parity(const Bytes& data) {
  Bytes p(8, 0xAA);
  BCH_4bits_m13(data.data(), p.data(), static_cast<uint32_t>(data.size()), 8);
  return p;
}

TEST(Bch4M13, GeneratorIsTheProductOfTheMinimalPolynomials) {
  uint64_t listed = 0;
  for (int t : {52, 49, 48, 47, 40, 39, 37, 32, 27, 25, 24, 23, 22, 20, 19, 17, 13, 11, 10, 8, 7, 3, 2, 1, 0})
    listed |= uint64_t{1} << t;
  EXPECT_EQ(GeneratorFromField(), listed);
}

TEST(Bch4M13, SectorParityMatchesTheDivision) {
  Bytes single(512, 0);
  single[0] = 0x80;
  Bytes last(512, 0);
  last[511] = 0x01;
  struct Row {
    const char* what;
    Bytes data;
    Bytes parity;
  } rows[] = {
      {"all ones", Bytes(512, 0xFF), {0xE6, 0xAB, 0xA8, 0xAE, 0x6F, 0x98, 0x90, 0x00}},
      {"all zeros", Bytes(512, 0x00), Bytes(8, 0x00)},
      {"highest bit only", single, {0x89, 0xF3, 0x74, 0xA7, 0x89, 0x38, 0xA0, 0x00}},
      {"lowest bit only", last, {}},
  };
  const uint64_t g = GeneratorFromField();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    if (!r.parity.empty()) {
      EXPECT_EQ(Parity(r.data), r.parity);
    }
    EXPECT_EQ(Parity(r.data), SerialParity(r.data, g));
  }
  std::mt19937 rng(7);
  for (uint32_t len : {2u, 64u, 512u, 1024u}) {
    Bytes d(len);
    for (uint8_t& b : d) b = static_cast<uint8_t>(rng());
    EXPECT_EQ(Parity(d), SerialParity(d, g)) << len;
  }
}

TEST(Bch4M13, WritesOnlyTheParityBytesAskedFor) {
  Bytes data(512, 0xFF);
  Bytes p(10, 0x55);
  BCH_4bits_m13(data.data(), p.data(), 512, 6);
  EXPECT_EQ(p, (Bytes{0xE6, 0xAB, 0xA8, 0xAE, 0x6F, 0x98, 0x55, 0x55, 0x55, 0x55}));
  Bytes q(10, 0x55);
  BCH_4bits_m13(data.data(), q.data(), 512, 10);
  EXPECT_EQ(q, (Bytes{0xE6, 0xAB, 0xA8, 0xAE, 0x6F, 0x98, 0x90, 0x00, 0x55, 0x55}));
}

}  // namespace
