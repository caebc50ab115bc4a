// The PXA3xx 6-byte sector code: the worked values, a reference computed
// parity by parity from the code's definition, and its placement.
#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>
#include <random>
#include <vector>

#include "bbm/ecc/HammingOddEvenMonahans.h"
#include "tests/bbm/shared/MonahansEccReference.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Reference(const Bytes& s, int wordSize) { return monref::Code6(s, wordSize); }

Bytes Code(const Bytes& s, int wordSize) {
  Bytes out(6, 0xEE);
  ECC_Monahans_6BYTE(s.data(), out.data(), static_cast<uint8_t>(wordSize));
  return out;
}

Bytes Single(size_t at, uint8_t value) {
  Bytes s(512, 0);
  s[at] = value;
  return s;
}

Bytes Abc() {
  Bytes s(512);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<uint8_t>('a' + i % 3);
  return s;
}

struct Worked {
  const char* what;
  Bytes sector;
  int wordSize;
  Bytes ecc;
};

TEST(MonahansEcc, WorkedValuesAndReferenceAgree) {
  Bytes twice(512);
  for (size_t i = 0; i < 512; ++i) twice[i] = static_cast<uint8_t>(i * 37 + 11);
  for (size_t i = 256; i < 512; ++i) twice[i] = twice[i - 256];
  const std::vector<Worked> cases = {
      {"zeros 8", Bytes(512, 0), 1, {0, 0, 0, 0, 0, 0}},
      {"ones 16", Bytes(512, 0xFF), 2, {0, 0, 0, 0, 0, 0}},
      {"byte 0 bit 0", Single(0, 0x01), 1, {0x55, 0x55, 0x15, 0x00, 0x00, 0x00}},
      {"byte 1 bit 0", Single(1, 0x01), 1, {0x45, 0x55, 0x15, 0x04, 0x00, 0x00}},
      {"byte 511 bit 7", Single(511, 0x80), 1, {0x00, 0x00, 0x80, 0xAA, 0xAA, 0x0A}},
      {"byte 0 bit 0 on 16-bit", Single(0, 0x01), 2, {0x45, 0x55, 0x15, 0x04, 0x00, 0x00}},
      {"abc 8", Abc(), 1, {0x9F, 0x99, 0x19, 0x98, 0x99, 0x09}},
      {"abc 16", Abc(), 2, {0xAF, 0x99, 0x19, 0x94, 0x99, 0x09}},
      {"half repeated 8", twice, 1, {0, 0, 0, 0, 0, 0}},
      {"half repeated 16", twice, 2, {0, 0, 0, 0, 0, 0}},
  };
  for (const Worked& c : cases) {
    EXPECT_EQ(Code(c.sector, c.wordSize), c.ecc) << c.what;
    EXPECT_EQ(Reference(c.sector, c.wordSize), c.ecc) << c.what << " (reference)";
  }
}

TEST(MonahansEcc, RandomSectorsMatchTheReferenceAndAreLinear) {
  std::mt19937 rng(7);
  for (int round = 0; round < 8; ++round) {
    Bytes a(512), b(512), x(512);
    for (size_t i = 0; i < 512; ++i) {
      a[i] = static_cast<uint8_t>(rng());
      b[i] = static_cast<uint8_t>(rng());
      x[i] = a[i] ^ b[i];
    }
    for (int ws : {1, 2}) {
      const Bytes ca = Code(a, ws), cb = Code(b, ws), cx = Code(x, ws);
      EXPECT_EQ(ca, Reference(a, ws));
      for (int k = 0; k < 6; ++k) EXPECT_EQ(cx[k], ca[k] ^ cb[k]);
      EXPECT_EQ(ca[5] & 0xF0, 0) << "bits 44-47";
    }
    // A 16-bit bus sees each pair the other way round.
    Bytes swapped(512);
    for (size_t i = 0; i < 512; ++i) swapped[i] = a[i ^ 1];
    EXPECT_EQ(Code(a, 2), Code(swapped, 1));
  }
}

TEST(MonahansEcc, OneFlippedBitChangesElevenCodeBits) {
  for (size_t byte : {0u, 1u, 200u, 511u})
    for (int bit = 0; bit < 8; ++bit)
      for (int ws : {1, 2}) {
        const Bytes c = Code(Single(byte, static_cast<uint8_t>(1 << bit)), ws);
        size_t ones = 0;
        for (uint8_t v : c) ones += std::bitset<8>(v).count();
        EXPECT_EQ(ones, 11u) << byte << "/" << bit << " word size " << ws;
      }
}

TEST(MonahansEcc, PlacementPerSectorAndBusWidth) {
  Bytes page(2112, 0x33);
  for (size_t i = 0; i < 2048; ++i) page[i] = static_cast<uint8_t>(i * 13 + i / 512);
  for (int ws : {1, 2}) {
    Bytes p = page;
    MonahansEccPlace(p.data(), 2048, 40, static_cast<uint8_t>(ws));
    for (size_t i = 0; i < 2048 + 40; ++i) ASSERT_EQ(p[i], page[i]) << "byte " << i << " changed";
    for (int k = 0; k < 4; ++k) {
      const Bytes c = Reference(Bytes(page.begin() + 512 * k, page.begin() + 512 * (k + 1)), ws);
      const Bytes expect = ws == 1 ? c : Bytes{c[1], c[0], c[3], c[2], c[5], c[4]};
      EXPECT_EQ(Bytes(p.begin() + 2048 + 40 + 6 * k, p.begin() + 2048 + 46 + 6 * k), expect)
          << "sector " << k << " word size " << ws;
    }
  }
}

}  // namespace
