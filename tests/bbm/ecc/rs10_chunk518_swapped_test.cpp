// The Reed-Solomon chunk code over GF(2^10) of the interleaved page: the
// generator rebuilt from the field, the parity against a long division in a
// field built here and against the syndromes of the codeword, the packing
// of the parity, and the given check values.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bbm/ecc/Rs10Chunk518Swapped.h"
#include "tests/bbm/shared/Rs10ChunkReference.h"

namespace {

using Bytes = std::vector<uint8_t>;

using rs10ref::Field10;
using rs10ref::Pack;
using rs10ref::Remainder;

std::vector<uint32_t> Symbols(const Bytes& data, const Bytes& spare6) {
  return rs10ref::Symbols(data.data(), spare6.data());
}

// `spare6` is the part of the spare that belongs to the message. The parity fills bytes 6 to 15:
// eight symbols of 10 bits are 80 bits, exactly 10 bytes with no padding.
Bytes Parity(const Bytes& data, const Bytes& spare6) {
  Bytes spare = spare6;
  // Bytes 6 to 15 start as 0xAA, so a parity byte left unwritten would disagree with the expected
  // value.
  spare.resize(16, 0xAA);
  Rs10Zkt14ChunkParity(data.data(), spare.data());
  EXPECT_EQ(Bytes(spare.begin(), spare.begin() + 6), spare6) << "spare bytes 0..5 are never changed";
  return Bytes(spare.begin() + 6, spare.end());
}

TEST(Rs10Zkt14ChunkEcc, GeneratorTableIsTheProductOfTheRootFactors) {
  const std::vector<uint32_t> g = rs10ref::Generator();
  ASSERT_EQ(g.size(), 9u);
  // Nine coefficients, indexed by degree, describe a generator of degree 8. The leading one must
  // be 1, which lets the division use each top symbol directly as the quotient.
  for (size_t k = 0; k < 9; ++k) EXPECT_EQ(gx[k], g[k]) << "x^" << k;
  EXPECT_EQ(gx[0], 0x344);
  EXPECT_EQ(gx[8], 0x001);
}

TEST(Rs10Zkt14ChunkEcc, CheckValuesAndTheDivision) {
  Bytes abc(512, 0x00);
  abc[0] = 'a';
  abc[1] = 'b';
  abc[2] = 'c';
  // The blank and zeros rows differ only in the spare bytes. The code is linear, so an all-zero
  // message gives zero parity, while 0xFF in the spare makes it nonzero.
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
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(Parity(r.data, r.spare6), r.parity);
    EXPECT_EQ(Parity(r.data, r.spare6), Pack(Remainder(Symbols(r.data, r.spare6))));
  }
  // The fixed seed repeats the same six messages on every run.
  std::mt19937 rng(5);
  for (int n = 0; n < 6; ++n) {
    Bytes d(512), s(6);
    for (uint8_t& b : d) b = static_cast<uint8_t>(rng());
    for (uint8_t& b : s) b = static_cast<uint8_t>(rng());
    const std::vector<uint32_t> msg = Symbols(d, s);
    const std::vector<uint32_t> rem = Remainder(msg);
    EXPECT_EQ(Parity(d, s), Pack(rem));
    // The codeword has a^1 .. a^8 as roots.
    std::vector<uint32_t> cw = msg;
    // Appending the eight remainder symbols puts them at x^7 to x^0, below the message. Adding and
    // subtracting are both XOR here, so the result is divisible by the generator.
    cw.insert(cw.end(), rem.begin(), rem.end());
    // Evaluates the codeword by Horner's rule from the highest symbol down. This needs only the
    // field, so it checks the parity independently of the generator and the division.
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
    // Clears just bit 0 of one spare byte. If the encoder skipped that byte, the parity would stay
    // equal to `base`.
    s[k] = 0xFE;
    EXPECT_NE(Parity(data, s), base) << "spare byte " << k;
  }
}

}  // namespace
