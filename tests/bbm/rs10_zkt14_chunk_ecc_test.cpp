// The Reed-Solomon chunk code over GF(2^10) of the interleaved page: the
// generator rebuilt from the field, the parity against a long division in a
// field built here and against the syndromes of the codeword, the packing
// of the parity, and the given check values.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bbm/ecc/Rs10Zkt14ChunkEcc.h"
#include "tests/bbm/GaloisFieldReference.h"

namespace {

using Bytes = std::vector<uint8_t>;

const gfref::Field& Field10() {
  static const gfref::Field f(10, 0x409);  // x^10 + x^3 + 1
  return f;
}

// (x - a^1) ... (x - a^8), coefficients from x^0 up.
std::vector<uint32_t> GeneratorFromField(const gfref::Field& f) {
  std::vector<uint32_t> g = {1};
  for (uint32_t i = 1; i <= 8; ++i) {
    std::vector<uint32_t> next(g.size() + 1, 0);
    for (size_t k = 0; k < g.size(); ++k) {
      next[k + 1] ^= g[k];
      next[k] ^= f.Mul(g[k], f.alog[i]);
    }
    g = next;
  }
  return g;
}

// The message symbols of a chunk: bytes in exchanged pairs.
std::vector<uint32_t> Symbols(const Bytes& data, const Bytes& spare6) {
  Bytes b = data;
  b.insert(b.end(), spare6.begin(), spare6.end());
  std::vector<uint32_t> s;
  for (size_t i = 0; i < b.size(); i += 2) {
    s.push_back(b[i + 1]);
    s.push_back(b[i]);
  }
  return s;
}

// Long division of m(x) x^8 by g: the remainder, highest power first.
std::vector<uint32_t> Remainder(const gfref::Field& f, const std::vector<uint32_t>& msg, const std::vector<uint32_t>& g) {
  std::vector<uint32_t> work = msg;
  work.resize(msg.size() + 8, 0);
  for (size_t i = 0; i < msg.size(); ++i) {
    const uint32_t c = work[i];
    if (!c) continue;
    for (size_t k = 0; k <= 8; ++k) work[i + k] ^= f.Mul(c, g[8 - k]);
  }
  return std::vector<uint32_t>(work.end() - 8, work.end());
}

// Ten bytes from p7..p0: 80 bits, most significant first, five words low byte first.
Bytes Pack(const std::vector<uint32_t>& p) {
  std::vector<int> bits;
  for (uint32_t s : p)
    for (int b = 9; b >= 0; --b) bits.push_back(s >> b & 1);
  Bytes out;
  for (int w = 0; w < 5; ++w) {
    uint32_t word = 0;
    for (int b = 0; b < 16; ++b) word = word << 1 | static_cast<uint32_t>(bits[16 * w + b]);
    out.push_back(static_cast<uint8_t>(word));
    out.push_back(static_cast<uint8_t>(word >> 8));
  }
  return out;
}

Bytes Parity(const Bytes& data, const Bytes& spare6) {
  Bytes spare = spare6;
  spare.resize(16, 0xAA);
  Rs10Zkt14ChunkParity(data.data(), spare.data());
  EXPECT_EQ(Bytes(spare.begin(), spare.begin() + 6), spare6) << "spare bytes 0..5 are never changed";
  return Bytes(spare.begin() + 6, spare.end());
}

TEST(Rs10Zkt14ChunkEcc, GeneratorTableIsTheProductOfTheRootFactors) {
  const std::vector<uint32_t> g = GeneratorFromField(Field10());
  ASSERT_EQ(g.size(), 9u);
  for (size_t k = 0; k < 9; ++k) EXPECT_EQ(gx[k], g[k]) << "x^" << k;
  EXPECT_EQ(gx[0], 0x344);
  EXPECT_EQ(gx[8], 0x001);
}

TEST(Rs10Zkt14ChunkEcc, CheckValuesAndTheDivision) {
  Bytes abc(512, 0x00);
  abc[0] = 'a';
  abc[1] = 'b';
  abc[2] = 'c';
  struct Row {
    const char* what;
    Bytes data;
    Bytes spare6;
    Bytes parity;
  } rows[] = {
      {"blank chunk", Bytes(512, 0x00), Bytes(6, 0xFF), {0x83, 0x5D, 0x1B, 0xFB, 0xF9, 0xE3, 0xC5, 0x0A, 0xD1, 0xCA}},
      {"all ones", Bytes(512, 0xFF), Bytes(6, 0xFF), {0x56, 0x05, 0xC9, 0x71, 0x3F, 0x71, 0x03, 0x6B, 0x1D, 0x14}},
      {"abc", abc, Bytes(6, 0xFF), {0x48, 0xD9, 0xBF, 0x50, 0xB7, 0x62, 0xED, 0xC7, 0x5C, 0xA6}},
      {"zeros", Bytes(512, 0x00), Bytes(6, 0x00), Bytes(10, 0x00)},
  };
  const gfref::Field& f = Field10();
  const std::vector<uint32_t> g = GeneratorFromField(f);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(Parity(r.data, r.spare6), r.parity);
    EXPECT_EQ(Parity(r.data, r.spare6), Pack(Remainder(f, Symbols(r.data, r.spare6), g)));
  }
  std::mt19937 rng(5);
  for (int n = 0; n < 6; ++n) {
    Bytes d(512), s(6);
    for (uint8_t& b : d) b = static_cast<uint8_t>(rng());
    for (uint8_t& b : s) b = static_cast<uint8_t>(rng());
    const std::vector<uint32_t> msg = Symbols(d, s);
    const std::vector<uint32_t> rem = Remainder(f, msg, g);
    EXPECT_EQ(Parity(d, s), Pack(rem));
    // The codeword has a^1 .. a^8 as roots.
    std::vector<uint32_t> cw = msg;
    cw.insert(cw.end(), rem.begin(), rem.end());
    for (uint32_t j = 1; j <= 8; ++j) {
      uint32_t acc = 0;
      for (uint32_t c : cw) acc = f.Mul(acc, f.alog[j]) ^ c;
      EXPECT_EQ(acc, 0u) << "a^" << j;
    }
  }
}

TEST(Rs10Zkt14ChunkEcc, EverySpareByteOfTheMessageCounts) {
  const Bytes data(512, 0x00);
  const Bytes base = Parity(data, Bytes(6, 0xFF));
  for (int k = 0; k < 6; ++k) {
    Bytes s(6, 0xFF);
    s[k] = 0xFE;
    EXPECT_NE(Parity(data, s), base) << "spare byte " << k;
  }
}

}  // namespace
