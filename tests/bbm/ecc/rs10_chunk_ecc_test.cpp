// The GF(2^10) Reed-Solomon chunk code against known chunks, against a
// long-division model built from the field's definition, and against the
// code's defining property: every codeword vanishes at a^0 .. a^5.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "bbm/ecc/Rs10ChunkEcc.h"
#include "tests/bbm/shared/EccTestData.h"

namespace {

using Chunk = std::array<uint8_t, Rs10ChunkEcc::RS10_CHUNK_BYTES>;
using Parity = std::array<uint8_t, 8>;

constexpr ecctest::Field kField{10, 0x409};
uint32_t GfMul(uint32_t a, uint32_t b) { return kField.Mul(a, b); }
uint32_t GfPow(int e) { return kField.Pow(e); }
// g(x) = prod (x + a^i), i = 0..5; index = degree.
std::vector<uint32_t> Generator() { return kField.RootProduct(0, 6); }

// The message symbols of a chunk from the definition: the data as 32-bit
// little-endian words stored most significant byte first, each byte's
// bits mirrored into the top 8 bits of a 10-bit symbol.
std::vector<uint32_t> Message(const uint8_t* in) {
  std::vector<uint32_t> m;
  for (int k = 0; k < 520; k += 4)
    for (int b = 3; b >= 0; --b) {
      uint32_t s = 0;
      for (int j = 0; j < 8; ++j) s |= ((in[k + b] >> j) & 1u) << (9 - j);
      m.push_back(s);
    }
  return m;
}

// m(x) x^6 mod g(x) by schoolbook long division; result[j] = coefficient
// of x^(5 - j).
std::array<uint32_t, 6> Remainder(const std::vector<uint32_t>& m) {
  const std::vector<uint32_t> g = Generator();
  std::vector<uint32_t> p(m.size() + 6, 0);  // p[0] is the highest degree
  for (size_t i = 0; i < m.size(); ++i) p[i] = m[i];
  for (size_t i = 0; i < m.size(); ++i) {
    const uint32_t q = p[i];
    if (!q) continue;
    for (int d = 6; d >= 0; --d) p[i + 6 - d] ^= GfMul(q, g[d]);
  }
  std::array<uint32_t, 6> r{};
  for (int j = 0; j < 6; ++j) r[j] = p[m.size() + j];
  return r;
}

Parity Packed(const std::array<uint32_t, 6>& r) {
  std::vector<int> bits(4, 0);
  for (uint32_t s : r)
    for (int b = 0; b < 10; ++b) bits.push_back((s >> b) & 1);
  Parity p{};
  for (int i = 0; i < 64; ++i) p[i / 8] |= static_cast<uint8_t>(bits[i] << (7 - i % 8));
  return p;
}

std::array<uint32_t, 6> Unpacked(const uint8_t* p) {
  std::array<uint32_t, 6> r{};
  for (int j = 0; j < 6; ++j)
    for (int b = 0; b < 10; ++b) {
      const int i = 4 + 10 * j + b;
      r[j] |= static_cast<uint32_t>((p[i / 8] >> (7 - i % 8)) & 1) << b;
    }
  return r;
}

Chunk Encoded(const Chunk& in) {
  static Rs10ChunkEcc ecc;
  Chunk out;
  out.fill(0xA5);
  ecc.shm_gen_ecc520(in.data(), out.data());
  return out;
}

Parity ParityOf(const Chunk& out) {
  Parity p;
  for (int i = 0; i < 8; ++i) p[i] = out[520 + i];
  return p;
}

Chunk Filled(uint8_t v) { return ecctest::Filled<Rs10ChunkEcc::RS10_CHUNK_BYTES>(v); }

Chunk Counting() {
  Chunk c;
  for (size_t n = 0; n < c.size(); ++n) c[n] = static_cast<uint8_t>(n);
  return c;
}

Chunk Random(uint32_t seed) { return ecctest::Random<Rs10ChunkEcc::RS10_CHUNK_BYTES>(seed); }

TEST(Rs10ChunkEcc, FieldAndGenerator) {
  Rs10ChunkEcc ecc;
  EXPECT_EQ(ecc.PowGet(77), 3u);
  for (int e = 0; e < 2046; ++e) ASSERT_EQ(ecc.PowGet(e), GfPow(e % 1023)) << e;
  for (int e = 0; e < 1023; ++e) ASSERT_EQ(ecc.LogGet(GfPow(e)), static_cast<uint32_t>(e));
  const std::vector<uint32_t> g = Generator();
  const std::vector<uint32_t> expected = {0x120, 0x1C7, 0x11, 0x3EE, 0x326, 0x3F, 1};
  EXPECT_EQ(g, expected);
}

TEST(Rs10ChunkEcc, KnownChunks) {
  struct Row {
    const char* what;
    Chunk in;
    Parity parity;
  };
  const Row rows[] = {
      {"zeros", Filled(0x00), {0, 0, 0, 0, 0, 0, 0, 0}},
      {"erased", Filled(0xFF), {0x0A, 0xDD, 0xC5, 0xF4, 0x61, 0x41, 0xF2, 0xCB}},
      {"counting", Counting(), {0x06, 0xDF, 0x47, 0x63, 0x80, 0x20, 0xF7, 0x41}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Chunk out = Encoded(row.in);
    EXPECT_EQ(ParityOf(out), row.parity);
    for (int k = 0; k < 520; ++k) ASSERT_EQ(out[k], row.in[(k & ~3) + 3 - (k & 3)]) << k;
  }
  const Chunk counting = Encoded(Counting());
  const uint8_t head[8] = {3, 2, 1, 0, 7, 6, 5, 4};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(counting[i], head[i]);
    EXPECT_EQ(counting[512 + i], head[i]);
  }
}

TEST(Rs10ChunkEcc, MatchesLongDivisionAndVanishesAtRoots) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    const Chunk in = Random(seed);
    const Chunk out = Encoded(in);
    const std::vector<uint32_t> m = Message(in.data());
    EXPECT_EQ(ParityOf(out), Packed(Remainder(m)));
    // c(x) = m(x) x^6 + r(x), highest degree first, at each root a^i.
    std::vector<uint32_t> c = m;
    for (uint32_t s : Unpacked(&out[520])) c.push_back(s);
    for (int i = 0; i < 6; ++i) {
      uint32_t v = 0;
      for (uint32_t s : c) v = GfMul(v, GfPow(i)) ^ s;
      EXPECT_EQ(v, 0u) << "root a^" << i;
    }
  }
}

TEST(Rs10ChunkEcc, ReadsOnlyTheDataBytes) {
  Chunk a = Random(99);
  Chunk b = a;
  for (int i = 520; i < 528; ++i) b[i] = static_cast<uint8_t>(~a[i]);
  EXPECT_EQ(Encoded(a), Encoded(b));
  // Exactly 520 readable bytes suffice (the sanitizer catches a read past).
  std::vector<uint8_t> in(a.begin(), a.begin() + 520);
  Rs10ChunkEcc ecc;
  Chunk out;
  ecc.ecc_gen_ecc(in.data(), out.data());
  EXPECT_EQ(out, Encoded(a));
}

// Minimum distance 7: changing w data symbols (w <= 6) changes at least
// 7 - w parity symbols, so every pattern of up to 6 symbol errors shows.
TEST(Rs10ChunkEcc, DistanceShowsEverySmallErrorPattern) {
  std::mt19937 rng(5);
  for (int w = 1; w <= 6; ++w)
    for (int trial = 0; trial < 8; ++trial) {
      SCOPED_TRACE(testing::Message() << "w=" << w << " trial=" << trial);
      const Chunk a = Random(100 + static_cast<uint32_t>(w * 10 + trial));
      Chunk b = a;
      std::vector<int> bytes;
      while (static_cast<int>(bytes.size()) < w) {
        const int i = static_cast<int>(rng() % 520);
        bool seen = false;
        for (int j : bytes) seen = seen || j == i;
        if (!seen) bytes.push_back(i);
      }
      for (int i : bytes) b[i] = static_cast<uint8_t>(b[i] ^ (1 + rng() % 255));
      const auto ra = Unpacked(&Encoded(a)[520]);
      const auto rb = Unpacked(&Encoded(b)[520]);
      int changed = 0;
      for (int j = 0; j < 6; ++j) changed += ra[j] != rb[j];
      EXPECT_GE(changed, 7 - w);
    }
}

}  // namespace
