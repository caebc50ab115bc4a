// BCH parity from a generator text, in the controller's sector layout:
// known sectors, the generator texts against the code's definition, the
// parity against a whole-message long division, and the codeword property
// checked through its syndromes over GF(2^13).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bbm/ecc/BchGf13TextLe16.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Bits = std::vector<int>;

struct Variant {
  const char* name;
  uint32_t dataBytes;
  uint32_t outBytes;
  uint32_t t;
  Bits fill;  // V bits 0.. of the low fill
  void (*ecc)(const uint8_t*, uint8_t*);
  const char* generator;
};

Bits Fill8() { return Bits(12, 1); }
Bits Fill16() {
  Bits f(16, 0);
  f.insert(f.end(), 8, 1);
  return f;
}

const Variant& V4() {
  static const Variant v{"t4", 520, 8, 4, Fill8(), ECC_Skip_iMX51_8BYTE, kBchGeneratorT4};
  return v;
}
const Variant& V8() {
  static const Variant v{"t8", 524, 16, 8, Fill16(), ECC_Skip_MX51_14BYTE, kBchGeneratorT8};
  return v;
}

Bytes Ecc(const Variant& v, const Bytes& data) {
  Bytes out(v.outBytes + 4, 0xA5);  // guard bytes after the output
  Bytes copy = data;
  v.ecc(copy.data(), out.data());
  EXPECT_EQ(copy, data) << "the data are only read";
  EXPECT_EQ(Bytes(out.begin() + v.outBytes, out.end()), Bytes(4, 0xA5)) << "nothing written past the output";
  out.resize(v.outBytes);
  return out;
}

Bytes Random(uint32_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes d(n);
  for (auto& b : d) b = static_cast<uint8_t>(rng());
  return d;
}

// The 16-bit stream of a buffer: little-endian words, bit 15 first.
Bits Stream(const Bytes& b) {
  Bits s;
  for (size_t j = 0; j + 1 < b.size(); j += 2) {
    const uint32_t w = b[j] | b[j + 1] << 8;
    for (int k = 15; k >= 0; --k) s.push_back((w >> k) & 1);
  }
  return s;
}

// ---- GF(2^13) with p(x) = x^13 + x^4 + x^3 + x + 1 ----

struct Field {
  static constexpr int kOrder = 8191;
  int exp[2 * kOrder];
  int log[kOrder + 1];
  Field() {
    int x = 1;
    for (int i = 0; i < kOrder; ++i) {
      exp[i] = exp[i + kOrder] = x;
      log[x] = i;
      x <<= 1;
      if (x & 0x2000) x ^= 0x201B;
    }
  }
  int Mul(int a, int b) const { return a && b ? exp[log[a] + log[b]] : 0; }
};

const Field& GF() {
  static const Field f;
  return f;
}

// Coefficients x^0.. over GF(2) of the product of the minimal polynomials
// of a^1, a^3, .., a^(2t-1).
Bits GeneratorFromField(uint32_t t) {
  const Field& f = GF();
  Bits g = {1};
  for (uint32_t i = 1; i < 2 * t; i += 2) {
    std::set<int> conj;
    for (int j = static_cast<int>(i); !conj.count(j); j = 2 * j % Field::kOrder) conj.insert(j);
    std::vector<int> m = {1};  // over GF(2^13), x^0 first
    for (int c : conj) {
      std::vector<int> n(m.size() + 1, 0);
      for (size_t k = 0; k < m.size(); ++k) {
        n[k + 1] ^= m[k];
        n[k] ^= f.Mul(m[k], f.exp[c]);
      }
      m = n;
    }
    Bits prod(g.size() + m.size() - 1, 0);
    for (size_t a = 0; a < g.size(); ++a)
      for (size_t b = 0; b < m.size(); ++b) {
        EXPECT_TRUE(m[b] == 0 || m[b] == 1) << "a minimal polynomial is binary";
        prod[a + b] ^= g[a] & m[b];
      }
    g = prod;
  }
  return g;
}

// The parity by long division of the whole message D(x) x^r (first
// stream bit the highest power), laid out as the definition says.
Bytes ParityByDivision(const Variant& v, const Bytes& data) {
  Bits g;
  for (const char* c = v.generator; *c; ++c) g.push_back(*c - '0');
  const size_t r = g.size() - 1;
  Bits msg = Stream(data);
  for (int& b : msg) b ^= 1;
  msg.resize(msg.size() + r, 0);  // msg[0] the highest power
  for (size_t i = 0; i + r < msg.size(); ++i)
    if (msg[i])
      for (size_t k = 0; k <= r; ++k) msg[i + k] ^= g[r - k];
  Bits rem(r);  // rem[i] = coefficient of x^i
  for (size_t i = 0; i < r; ++i) rem[i] = msg[msg.size() - 1 - i];

  Bits vbits = v.fill;
  for (size_t i = 0; i < r; ++i) vbits.push_back(!rem[i]);
  EXPECT_EQ(vbits.size(), 8u * v.outBytes);
  Bytes out(v.outBytes, 0);
  const size_t words = v.outBytes / 2;
  for (size_t k = 0; k < words; ++k) {
    uint32_t w = 0;
    for (int q = 0; q < 16; ++q) w |= static_cast<uint32_t>(vbits[16 * (words - 1 - k) + q]) << q;
    out[2 * k] = static_cast<uint8_t>(w);
    out[2 * k + 1] = static_cast<uint8_t>(w >> 8);
  }
  return out;
}

TEST(GeneratorTextBch, KnownSectors) {
  auto with = [](uint32_t n, uint8_t fill, std::vector<std::pair<uint32_t, uint8_t>> set) {
    Bytes d(n, fill);
    for (auto& e : set) d[e.first] = e.second;
    return d;
  };
  struct Row {
    const char* what;
    const Variant& v;
    Bytes data;
    Bytes out;
  };
  const Row rows[] = {
      {"erased, t4", V4(), Bytes(520, 0xFF), Bytes(8, 0xFF)},
      {"zeros, t4", V4(), Bytes(520, 0x00), {0xFB, 0x9B, 0x27, 0xE6, 0x89, 0x1E, 0xFF, 0xCF}},
      {"one bit down in byte 0, t4", V4(), with(520, 0xFF, {{0, 0xFE}}),
       {0x37, 0x59, 0x87, 0x98, 0x60, 0x74, 0xFF, 0x4F}},
      {"erased, t8", V8(), Bytes(524, 0xFF),
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(Ecc(r.v, r.data), r.out);
    EXPECT_EQ(ParityByDivision(r.v, r.data), r.out) << "the reference agrees";
  }
}

TEST(GeneratorTextBch, TheTextsAreTheCodesGenerators) {
  for (const Variant* v : {&V4(), &V8()}) {
    SCOPED_TRACE(v->name);
    const Bits g = GeneratorFromField(v->t);
    std::string text;
    for (int c : g) text += static_cast<char>('0' + c);
    EXPECT_EQ(text, v->generator);
    EXPECT_EQ(text.size(), 13 * v->t + 1);
  }
}

TEST(GeneratorTextBch, AgreesWithLongDivisionAndKeepsTheFixedBytes) {
  for (const Variant* v : {&V4(), &V8()}) {
    for (uint32_t seed = 1; seed <= 24; ++seed) {
      SCOPED_TRACE(testing::Message() << v->name << " seed " << seed);
      Bytes data = Random(v->dataBytes, seed);
      if (seed % 4 == 0) {  // mostly erased, a few bits down: the usual table page
        data.assign(v->dataBytes, 0xFF);
        data[seed % v->dataBytes] = static_cast<uint8_t>(~(1u << (seed % 8)));
        data[v->dataBytes - 1 - seed] = 0x7F;
      }
      const Bytes out = Ecc(*v, data);
      EXPECT_EQ(out, ParityByDivision(*v, data));
      if (v->outBytes == 8) {
        EXPECT_EQ(out[6], 0xFF);
        EXPECT_EQ(out[7] & 0x0F, 0x0F);
      } else {
        EXPECT_EQ(out[12], 0xFF);
        EXPECT_EQ(out[14], 0x00);
        EXPECT_EQ(out[15], 0x00);
      }
    }
  }
}

// Read back in the controller's order, the inverted data stream followed
// by the inverted parity is a codeword: it vanishes at a^1 .. a^(2t).
TEST(GeneratorTextBch, DataAndParityFormACodeword) {
  const Field& f = GF();
  for (const Variant* v : {&V4(), &V8()}) {
    for (uint32_t seed = 100; seed < 104; ++seed) {
      SCOPED_TRACE(testing::Message() << v->name << " seed " << seed);
      const Bytes data = Random(v->dataBytes, seed);
      const Bytes out = Ecc(*v, data);
      Bits word = Stream(data);
      const Bits parity = Stream(out);
      const size_t r = 13 * v->t;
      word.insert(word.end(), parity.begin(), parity.begin() + r);
      for (int& b : word) b ^= 1;
      for (uint32_t j = 1; j <= 2 * v->t; ++j) {
        const int aj = f.exp[j];
        int acc = 0;
        for (int b : word) acc = f.Mul(acc, aj) ^ b;
        EXPECT_EQ(acc, 0) << "syndrome " << j;
      }
      // One flipped data bit is seen.
      word[7] ^= 1;
      int acc = 0;
      for (int b : word) acc = f.Mul(acc, f.exp[1]) ^ b;
      EXPECT_NE(acc, 0);
    }
  }
}

TEST(GeneratorTextBch, RefusesWhatItCannotEncode) {
  const Bytes data(520, 0x00);
  struct Row {
    const char* what;
    const char* generator;
    uint32_t dataBytes, fill, fillBits, outBytes;
  };
  const Row rows[] = {
      {"an odd data length", kBchGeneratorT4, 519, 0xFFF, 12, 8},
      {"fill and parity not filling the output", kBchGeneratorT4, 520, 0xFFF, 11, 8},
      {"an output of odd length", "1101", 520, 0x1F, 5, 1},
      {"a generator not ending in 1", "110", 520, 0x3FFF, 14, 2},
      {"a character other than 0 and 1", "1121", 520, 0x1FFF, 13, 2},
      {"no generator", "1", 520, 0xFFFF, 16, 2},
      {"a fill wider than a word", kBchGeneratorT4, 520, 0xFFF, 44, 12},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Bytes out(16, 0x5A);
    EXPECT_FALSE(BinaryBchTextEncode(r.generator, data.data(), r.dataBytes, r.fill, r.fillBits, out.data(),
                                     r.outBytes));
    EXPECT_EQ(out, Bytes(16, 0x5A)) << "nothing written";
  }
  EXPECT_FALSE(BinaryBchTextEncode(nullptr, data.data(), 520, 0xFFF, 12, Bytes(8).data(), 8));
  // A small code through the same routine: g = 1 + x + x^3, r = 3, fill 13.
  // Two zero bytes are sixteen one bits; x^3 .. x^18 mod g = x^2 + 1, so V
  // holds NOT 101 above the fill.
  Bytes out(2, 0);
  EXPECT_TRUE(BinaryBchTextEncode("1101", data.data(), 2, 0x1FFF, 13, out.data(), 2));
  EXPECT_EQ(out, (Bytes{0xFF, 0x5F}));
}

}  // namespace
