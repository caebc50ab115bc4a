// The 512-byte sector Hamming code and the odd/even 16-bit-word code
// against known vectors, against a bit-by-bit model of their definitions,
// and against the single-bit-error property that makes them correcting
// codes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "bbm/ecc/Hamming3Byte512.h"
#include "bbm/ecc/HammingOddEvenYaffs.h"

namespace {

using Sector = std::array<uint8_t, 512>;
using Code3 = std::array<uint8_t, 3>;

Sector Filled(uint8_t v) {
  Sector s;
  s.fill(v);
  return s;
}

Sector Random(uint32_t seed) {
  std::mt19937 rng(seed);
  Sector s;
  for (auto& b : s) b = static_cast<uint8_t>(rng());
  return s;
}

// The textbook 512-byte code, one parity at a time from its definition:
// line parities over the bytes on each side of every index bit, column
// parities over the bits on each side of every bit-number bit.
Code3 ReferenceCode(const Sector& d, bool invert) {
  int lp[18] = {};
  int cp[6] = {};
  for (int i = 0; i < 512; ++i)
    for (int j = 0; j < 8; ++j) {
      const int bit = (d[i] >> j) & 1;
      for (int k = 0; k < 9; ++k) lp[2 * k + ((i >> k) & 1)] ^= bit;
      for (int m = 0; m < 3; ++m) cp[2 * m + ((j >> m) & 1)] ^= bit;
    }
  Code3 c{};
  for (int k = 0; k < 8; ++k) c[0] |= static_cast<uint8_t>(lp[k] << k);
  for (int k = 0; k < 8; ++k) c[1] |= static_cast<uint8_t>(lp[8 + k] << k);
  c[2] = static_cast<uint8_t>(lp[16] | lp[17] << 1);
  for (int m = 0; m < 6; ++m) c[2] |= static_cast<uint8_t>(cp[m] << (2 + m));
  if (invert)
    for (auto& b : c) b = static_cast<uint8_t>(~b);
  return c;
}

Code3 Gen3(const Sector& d, bool invert) {
  EccGen3(d.data(), invert);
  return {ecc_gen[0], ecc_gen[1], ecc_gen[2]};
}

Code3 Make512(Sector d) {
  make_ecc_512(d.data());
  return {ecc_gen[0], ecc_gen[1], ecc_gen[2]};
}

struct Vector3 {
  const char* what;
  Sector data;
  Code3 plain;     // EccGen3 not inverted
  Code3 inverted;  // EccGen3 inverted
  Code3 make512;
};

Sector With(uint32_t index, uint8_t value) {
  Sector s = Filled(0);
  s[index] = value;
  return s;
}

TEST(SectorHamming, KnownVectors) {
  const Vector3 rows[] = {
      {"byte 0 = 0x01", With(0, 0x01), {0x55, 0x55, 0x55}, {0xAA, 0xAA, 0xAA}, {0x5A, 0x55, 0x55}},
      {"byte 511 = 0x80", With(511, 0x80), {0xAA, 0xAA, 0xAA}, {0x55, 0x55, 0x55}, {0xA5, 0xAA, 0xAA}},
      {"all 0xFF", Filled(0xFF), {0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00}},
      {"all 0x00", Filled(0x00), {0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00}},
  };
  for (const Vector3& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(Gen3(r.data, false), r.plain);
    EXPECT_EQ(Gen3(r.data, true), r.inverted);
    EXPECT_EQ(Make512(r.data), r.make512);
  }
}

// The four-byte form: the inverted code and a byte of the overall parity.
TEST(SectorHamming, WithParityByteKnownVectors) {
  Sector abc = Filled(0xFF);
  abc[0] = 'a', abc[1] = 'b', abc[2] = 'c';
  const struct {
    const char* what;
    Sector data;
    std::array<uint8_t, 4> code;
  } rows[] = {
      {"all 0xFF", Filled(0xFF), {0xFF, 0xFF, 0xFF, 0xF0}},
      {"all 0x00", Filled(0x00), {0xFF, 0xFF, 0xFF, 0xF0}},
      {"bit 0 of byte 0", With(0, 0x01), {0xAA, 0xAA, 0xAA, 0xA0}},
      {"abc then 0xFF", abc, {0xFC, 0xFF, 0xC3, 0xF0}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    std::array<uint8_t, 4> out{};
    EccGen3WithParity(r.data.data(), out.data());
    EXPECT_EQ(out, r.code);
  }
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    const Sector d = Random(seed);
    int parity = 0;
    for (uint8_t b : d) parity ^= __builtin_popcount(b) & 1;
    std::array<uint8_t, 4> out{};
    EccGen3WithParity(d.data(), out.data());
    const Code3 ref = ReferenceCode(d, true);
    EXPECT_EQ((std::array<uint8_t, 4>{ref[0], ref[1], ref[2], static_cast<uint8_t>(parity ? 0xA0 : 0xF0)}), out);
  }
}

TEST(SectorHamming, EqualsTheBitByBitDefinitionAndItsVariants) {
  std::vector<Sector> cases = {Filled(0), Filled(0xFF), Filled(0xA5), With(257, 0x10)};
  for (uint32_t seed = 1; seed <= 40; ++seed) cases.push_back(Random(seed));
  for (size_t n = 0; n < cases.size(); ++n) {
    SCOPED_TRACE(n);
    Sector d = cases[n];
    const Code3 ref = ReferenceCode(d, false);
    EXPECT_EQ(Gen3(d, false), ref);
    EXPECT_EQ(Gen3(d, true), ReferenceCode(d, true));

    // EccGen_S is the inverted form in the caller's buffer and leaves the
    // shared result alone.
    ecc_gen[0] = 0x12, ecc_gen[1] = 0x34, ecc_gen[2] = 0x56;
    uint8_t out[3] = {};
    EccGen_S(d.data(), out);
    EXPECT_EQ((Code3{out[0], out[1], out[2]}), ReferenceCode(d, true));
    EXPECT_EQ((Code3{ecc_gen[0], ecc_gen[1], ecc_gen[2]}), (Code3{0x12, 0x34, 0x56}));

    // make_ecc_512 swaps the members of the two lowest pairs of byte 0.
    const uint8_t b = ref[0];
    const uint8_t swapped =
        static_cast<uint8_t>((b & 0xF0) | ((b >> 1) & 0x05) | ((b << 1) & 0x0A));
    EXPECT_EQ(Make512(d), (Code3{swapped, ref[1], ref[2]}));
    EXPECT_EQ(d, cases[n]) << "the data must not change";
  }
}

// A single flipped bit changes the code by its address: of every parity
// pair, the member on the side of the bit's byte index (or bit number).
TEST(SectorHamming, ASingleFlippedBitChangesTheCodeByItsAddress) {
  const Sector base = Random(99);
  const Code3 c0 = Gen3(base, false);
  for (int i = 0; i < 512; ++i)
    for (int j = 0; j < 8; ++j) {
      Sector d = base;
      d[i] ^= static_cast<uint8_t>(1u << j);
      const Code3 c = Gen3(d, false);
      uint32_t expect = 0;  // bit n = parity n: LP00..LP17, then CP0..CP5
      for (int k = 0; k < 9; ++k) expect |= 1u << (2 * k + ((i >> k) & 1));
      for (int m = 0; m < 3; ++m) expect |= 1u << (18 + 2 * m + ((j >> m) & 1));
      const uint32_t diff0 = static_cast<uint32_t>(c[0] ^ c0[0]);
      const uint32_t diff1 = static_cast<uint32_t>(c[1] ^ c0[1]);
      const uint32_t diff2 = static_cast<uint32_t>(c[2] ^ c0[2]);
      const uint32_t got = diff0 | diff1 << 8 | (diff2 & 3) << 16 | (diff2 >> 2) << 18;
      ASSERT_EQ(got, expect) << "byte " << i << " bit " << j;
    }
}

// ---- The 6-byte code over 256 words ----

using Code16 = std::array<uint8_t, 16>;

Code16 Imi6B(Sector d) {
  Code16 out;
  out.fill(0x5C);
  EccGen_IMI6B(reinterpret_cast<uint16_t*>(d.data()), out.data());
  return out;
}

// One stream's parities from their definitions: LP[k][1] over the bytes
// whose index bit k is 1, LP[k][0] over the others; CP alike over bits.
struct StreamParities {
  int lp[8][2] = {};
  int cp[3][2] = {};
};
StreamParities Parities(const uint8_t* s) {
  StreamParities p;
  for (int i = 0; i < 256; ++i)
    for (int j = 0; j < 8; ++j) {
      const int bit = (s[i] >> j) & 1;
      for (int k = 0; k < 8; ++k) p.lp[k][(i >> k) & 1] ^= bit;
      for (int m = 0; m < 3; ++m) p.cp[m][(j >> m) & 1] ^= bit;
    }
  return p;
}

// The layout's rows, four parities each from bit 7 (odd stream) down.
std::array<std::array<int, 4>, 6> Rows(const StreamParities& p) {
  auto L = [&](int k) { return p.lp[k][1]; };
  auto Ln = [&](int k) { return p.lp[k][0]; };
  auto C = [&](int m) { return p.cp[m][1]; };
  auto Cn = [&](int m) { return p.cp[m][0]; };
  return {{{Ln(4), Ln(3), Ln(2), Ln(1)},
           {Ln(0), Cn(2), Cn(1), Cn(0)},
           {L(1), L(0), C(2), C(1)},
           {C(0), Ln(7), Ln(6), Ln(5)},
           {0, 0, L(7), L(6)},
           {L(5), L(4), L(3), L(2)}}};
}

Code16 ReferenceImi6B(const Sector& d) {
  uint8_t odd[256], even[256];
  for (int i = 0; i < 256; ++i) {
    const uint32_t w = d[2 * i] | static_cast<uint32_t>(d[2 * i + 1]) << 8;
    odd[i] = even[i] = 0;
    for (int b = 0; b < 8; ++b) {
      odd[i] |= static_cast<uint8_t>(((w >> (2 * b + 1)) & 1) << b);
      even[i] |= static_cast<uint8_t>(((w >> (2 * b)) & 1) << b);
    }
  }
  const auto ro = Rows(Parities(odd));
  const auto re = Rows(Parities(even));
  Code16 c;
  c.fill(0xFF);
  for (int r = 0; r < 6; ++r) {
    uint8_t v = 0;
    for (int n = 0; n < 4; ++n) v |= static_cast<uint8_t>(ro[r][n] << (7 - 2 * n) | re[r][n] << (6 - 2 * n));
    c[8 + r] = v;
  }
  return c;
}

TEST(EccGenIMI6B, KnownVectors) {
  struct Row {
    const char* what;
    Sector data;
    std::array<uint8_t, 6> code;
  };
  const Row rows[] = {
      {"byte 0 = 0x01", With(0, 0x01), {0x55, 0x55, 0x00, 0x15, 0x00, 0x00}},
      {"byte 0 = 0x02", With(0, 0x02), {0xAA, 0xAA, 0x00, 0x2A, 0x00, 0x00}},
      {"byte 1 = 0x01", With(1, 0x01), {0x55, 0x45, 0x04, 0x15, 0x00, 0x00}},
      {"all 0xFF", Filled(0xFF), {0, 0, 0, 0, 0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const Code16 c = Imi6B(r.data);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(c[i], 0xFF) << i;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(c[8 + i], r.code[i]) << 8 + i;
    EXPECT_EQ(c[14], 0xFF);
    EXPECT_EQ(c[15], 0xFF);
  }
}

TEST(EccGenIMI6B, EqualsTheDefinitionAndItsTwoParts) {
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seed);
    Sector d = Random(seed * 7);
    EXPECT_EQ(Imi6B(d), ReferenceImi6B(d));

    uint8_t odd[256], even[256];
    EXPECT_EQ(stream_split(reinterpret_cast<uint16_t*>(d.data()), odd, even), 0);
    for (int i = 0; i < 256; ++i) {
      const uint32_t w = d[2 * i] | static_cast<uint32_t>(d[2 * i + 1]) << 8;
      for (int b = 0; b < 8; ++b) {
        ASSERT_EQ((odd[i] >> b) & 1, (w >> (2 * b + 1)) & 1) << i;
        ASSERT_EQ((even[i] >> b) & 1, (w >> (2 * b)) & 1) << i;
      }
    }
    Code16 parts;
    yaffs_ECCCalculate(odd, even, parts.data());
    EXPECT_EQ(parts, Imi6B(d));
  }
}

TEST(EccGenIMI6B, ASingleFlippedBitChangesOnlyItsOwnStreamsCode) {
  const Sector base = Random(5);
  const Code16 c0 = Imi6B(base);
  for (int byte = 0; byte < 512; byte += 3)
    for (int bit = 0; bit < 8; ++bit) {
      Sector d = base;
      d[byte] ^= static_cast<uint8_t>(1u << bit);
      const Code16 c = Imi6B(d);
      const int wordBit = (byte & 1) * 8 + bit;
      const uint8_t streamMask = (wordBit & 1) ? 0xAA : 0x55;  // odd bits in 7,5,3,1
      int changed = 0;
      for (int i = 8; i < 14; ++i) {
        ASSERT_EQ((c[i] ^ c0[i]) & ~streamMask & 0xFF, 0) << "byte " << byte << " bit " << bit;
        changed += __builtin_popcount(static_cast<unsigned>(c[i] ^ c0[i]));
      }
      EXPECT_EQ(changed, 11) << "one of each of the eleven parity pairs";  // 8 line + 3 column
    }
}

}  // namespace
