// The MediaTek spare-area codes against a bit-by-bit evaluation of their
// line parities, the known values of the target's driver, and the checksum.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bbm/ecc/HammingMtkSpare.h"
#include "bbm/ecc/Sum16Checksum.h"

namespace {

// P and P' straight from the definition, one data bit at a time.
void ReferenceParities(const std::vector<uint8_t>& d, uint32_t bits, uint32_t& p, uint32_t& pp) {
  p = pp = 0;
  for (uint32_t pos = 0; pos < d.size() * 8; ++pos) {
    if (!(d[pos / 8] >> (pos % 8) & 1)) continue;
    for (uint32_t k = 0; k < bits; ++k) {
      if (pos >> k & 1)
        p ^= 1u << k;
      else
        pp ^= 1u << k;
    }
  }
}

std::vector<uint8_t> Ref512(const std::vector<uint8_t>& d) {
  uint32_t p, pp;
  ReferenceParities(d, 12, p, pp);
  return {uint8_t(pp & 0xFF), uint8_t(pp >> 8), uint8_t(p & 0xFF), uint8_t(p >> 8)};
}
std::vector<uint8_t> Ref256(const std::vector<uint8_t>& d) {
  uint32_t p, pp;
  ReferenceParities(d, 11, p, pp);
  const uint32_t qp = ~pp & 0x7FF, q = ~p & 0x7FF;
  return {uint8_t(qp >> 4), uint8_t((qp & 0xF) << 4 | q >> 8), uint8_t(q & 0xFF)};
}
std::vector<uint8_t> Ref8(const std::vector<uint8_t>& d) {
  uint32_t p, pp;
  ReferenceParities(d, 7, p, pp);
  return {uint8_t(~pp & 0x7F), uint8_t(~p & 0x7F)};
}

std::vector<uint8_t> Run512(const std::vector<uint8_t>& d) {
  std::vector<uint8_t> e(4, 0xFF);
  GetECCVal(d.data(), e.data());
  return e;
}
std::vector<uint8_t> Run256(const std::vector<uint8_t>& d) {
  std::vector<uint8_t> e(3, 0xFF);
  make_ecc_256_ECC2(e.data(), d.data());
  return e;
}
std::vector<uint8_t> Run8(const std::vector<uint8_t>& d) {
  std::vector<uint8_t> e(2, 0xFF);
  make_ecc_8_ECC2(e.data(), d.data());
  return e;
}

std::vector<uint8_t> Filled(size_t n, uint8_t fill, std::initializer_list<std::pair<size_t, uint8_t>> set = {}) {
  std::vector<uint8_t> d(n, fill);
  for (auto& s : set) d[s.first] = s.second;
  return d;
}

struct KnownValue {
  const char* what;
  std::vector<uint8_t> data;
  std::vector<uint8_t> ecc;
};

TEST(MtkSpareEcc, KnownValues) {
  const KnownValue cases[] = {
      {"512 erased", Filled(512, 0xFF), {0x00, 0x00, 0x00, 0x00}},
      {"512 zero", Filled(512, 0x00), {0x00, 0x00, 0x00, 0x00}},
      {"512 pos 0 clear", Filled(512, 0xFF, {{0, 0xFE}}), {0xFF, 0x0F, 0x00, 0x00}},
      {"512 pos 4095 clear", Filled(512, 0xFF, {{511, 0x7F}}), {0x00, 0x00, 0xFF, 0x0F}},
      {"512 pos 8 set", Filled(512, 0x00, {{1, 0x01}}), {0xF7, 0x0F, 0x08, 0x00}},
      {"256 erased", Filled(256, 0xFF), {0x7F, 0xF7, 0xFF}},
      {"256 zero", Filled(256, 0x00), {0x7F, 0xF7, 0xFF}},
      {"256 pos 0 clear", Filled(256, 0xFF, {{0, 0xFE}}), {0x00, 0x07, 0xFF}},
      {"256 pos 2047 set", Filled(256, 0x00, {{255, 0x80}}), {0x7F, 0xF0, 0x00}},
      {"8 erased", Filled(8, 0xFF), {0x7F, 0x7F}},
      {"8 zero", Filled(8, 0x00), {0x7F, 0x7F}},
      {"8 pos 0 clear", Filled(8, 0xFF, {{0, 0xFE}}), {0x00, 0x7F}},
      {"8 pos 63 set", Filled(8, 0x00, {{7, 0x80}}), {0x3F, 0x40}},
  };
  for (const KnownValue& c : cases) {
    const size_t n = c.data.size();
    const std::vector<uint8_t> got = n == 512 ? Run512(c.data) : n == 256 ? Run256(c.data) : Run8(c.data);
    EXPECT_EQ(got, c.ecc) << c.what;
    const std::vector<uint8_t> ref = n == 512 ? Ref512(c.data) : n == 256 ? Ref256(c.data) : Ref8(c.data);
    EXPECT_EQ(ref, c.ecc) << "reference, " << c.what;
  }
}

// Random data and single flipped bits agree with the bit-serial reference;
// the unused bits stay 0.
TEST(MtkSpareEcc, MatchesBitSerialReference) {
  std::mt19937 rng(11);
  for (int round = 0; round < 40; ++round) {
    std::vector<uint8_t> d512(512), d256(256), d8(8);
    for (auto* v : {&d512, &d256, &d8})
      for (auto& b : *v) b = static_cast<uint8_t>(rng());
    const auto e512 = Run512(d512);
    EXPECT_EQ(e512, Ref512(d512));
    EXPECT_EQ(e512[1] & 0xF0, 0);
    EXPECT_EQ(e512[3] & 0xF0, 0);
    const auto e256 = Run256(d256);
    EXPECT_EQ(e256, Ref256(d256));
    EXPECT_EQ(e256[0] & 0x80, 0);
    EXPECT_EQ(e256[1] & 0x08, 0);
    const auto e8 = Run8(d8);
    EXPECT_EQ(e8, Ref8(d8));
    EXPECT_EQ(e8[0] & 0x80, 0);
    EXPECT_EQ(e8[1] & 0xC0, 0x40);
  }
}

// One set bit at pos in zero data: P = pos, P' = its 12-bit complement.
TEST(MtkSpareEcc, SingleBitGivesItsPosition) {
  for (uint32_t pos : {0u, 1u, 7u, 8u, 1000u, 2049u, 4094u, 4095u}) {
    std::vector<uint8_t> d(512, 0);
    d[pos / 8] = static_cast<uint8_t>(1u << (pos % 8));
    const auto e = Run512(d);
    EXPECT_EQ(e[2] | e[3] << 8, static_cast<int>(pos)) << pos;
    EXPECT_EQ(e[0] | e[1] << 8, static_cast<int>(~pos & 0xFFF)) << pos;
  }
}

TEST(MtkSpareEcc, XorTableIsByteParity) {
  for (uint32_t v = 0; v < 256; ++v) EXPECT_EQ(XORTable[v], __builtin_popcount(v) & 1) << v;
}

TEST(MtkSpareEcc, SpareChecksum) {
  struct Case {
    const char* what;
    std::vector<uint8_t> spare;
    uint8_t lo, hi;
  };
  std::vector<uint8_t> wrap(64, 0xFF);
  std::vector<uint8_t> words(16, 0);
  words[0] = 0x34, words[1] = 0x12, words[2] = 0x01, words[13] = 0x80;  // 0x1234 + 0x0001 + 0x8000
  words[14] = 0x55, words[15] = 0xAA;  // the checksum field itself is not summed
  const Case cases[] = {
      {"erased 64", wrap, 0xE1, 0xFF},
      {"little-endian words", words, 0x35, 0x92},
      {"smallest", {0x12, 0x34}, 0x00, 0x00},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> s = c.spare;
    MtkSpareChecksumSet(s.data(), static_cast<uint32_t>(s.size()));
    EXPECT_EQ(s[s.size() - 2], c.lo) << c.what;
    EXPECT_EQ(s[s.size() - 1], c.hi) << c.what;
    EXPECT_TRUE(std::equal(s.begin(), s.end() - 2, c.spare.begin())) << c.what;
  }
}

}  // namespace
