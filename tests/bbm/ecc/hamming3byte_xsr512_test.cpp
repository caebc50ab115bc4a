// The XSR 3-byte page code for both bus widths and the GBBM2 XSR form of
// it, against their documented values and a bit-by-bit reference of the
// definition.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "bbm/ecc/Hamming3ByteXsr512.h"
#include "tests/bbm/shared/XsrEccReference.h"

namespace {

using Code = std::array<uint8_t, 3>;

Code PageCode(const std::vector<uint8_t>& d, bool bus16) {
  Code c{};
  Hamming3ByteXsr512(d.data(), bus16, c.data());
  return c;
}

struct Row {
  const char* what;
  uint8_t fill;
  std::vector<std::pair<uint32_t, uint8_t>> set;
  bool counting;  // bytes k mod 256
  Code bus8, bus16;
};

TEST(XsrPageCode, DocumentedValuesOnBothBusWidths) {
  const Row rows[] = {
      {"all 0xFF", 0xFF, {}, false, {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}},
      {"all 0x00", 0x00, {}, false, {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}},
      {"k mod 256", 0x00, {}, true, {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}},
      {"byte 0 = 0x01", 0x00, {{0, 0x01}}, false, {0xAA, 0xAA, 0xAA}, {0xAA, 0xAA, 0xAA}},
      {"byte 0 = 0x80", 0x00, {{0, 0x80}}, false, {0xAA, 0x6A, 0xA5}, {0xAA, 0x5A, 0xA9}},
      {"byte 511 = 0x80", 0x00, {{511, 0x80}}, false, {0x55, 0x55, 0x55}, {0x55, 0x55, 0x55}},
      {"abc", 0x00, {{0, 'a'}, {1, 'b'}, {2, 'c'}}, false, {0xFF, 0x3F, 0xCC}, {0xFF, 0x0F, 0xF3}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<uint8_t> d(512, r.fill);
    if (r.counting)
      for (uint32_t k = 0; k < 512; ++k) d[k] = static_cast<uint8_t>(k);
    for (auto& e : r.set) d[e.first] = e.second;
    EXPECT_EQ(xsrref::PageCode(d.data(), false), r.bus8) << "reference";
    EXPECT_EQ(xsrref::PageCode(d.data(), true), r.bus16) << "reference";
    EXPECT_EQ(PageCode(d, false), r.bus8);
    EXPECT_EQ(PageCode(d, true), r.bus16);
  }
}

TEST(XsrPageCode, AgreesWithTheDefinitionAndSeesEverySingleBit) {
  std::vector<uint8_t> d(512);
  for (uint32_t round = 0; round < 12; ++round) {
    for (uint32_t i = 0; i < 512; ++i) d[i] = static_cast<uint8_t>(i * 29 + round * 83 + (i >> 5) * round);
    for (bool bus16 : {false, true}) EXPECT_EQ(PageCode(d, bus16), xsrref::PageCode(d.data(), bus16)) << round;
  }
  // One flipped data bit changes one of the two bits of every field.
  const Code base8 = PageCode(d, false), base16 = PageCode(d, true);
  for (uint32_t bit = 0; bit < 4096; bit += 37) {
    std::vector<uint8_t> f = d;
    f[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    for (bool bus16 : {false, true}) {
      const Code c = PageCode(f, bus16), b = bus16 ? base16 : base8;
      int changed = 0;
      for (int k = 0; k < 3; ++k) changed += __builtin_popcount(static_cast<unsigned>(c[k] ^ b[k]));
      EXPECT_EQ(changed, 12) << "bit " << bit;
    }
  }
}

TEST(XsrGenM, IsRLeastSignificantByteFirstOverBigEndianWords) {
  std::vector<uint8_t> d(512);
  for (uint32_t round = 0; round < 8; ++round) {
    for (uint32_t i = 0; i < 512; ++i) d[i] = static_cast<uint8_t>(i * 53 + round * 17 + (i >> 3));
    for (uint8_t bits : {uint8_t{8}, uint8_t{16}, uint8_t{32}}) {
      Code c{};
      ECC_GenM(c.data(), d.data(), bits);
      EXPECT_EQ(c, xsrref::LsbFirst(xsrref::R(d.data(), bits != 8, xsrref::BigEndianWords))) << round;
    }
  }
  // An erased sector gives FF FF FF; bit 0 of byte 3 has address 0 in
  // big-endian words, so only L bits are set before the inversion.
  Code c{};
  ECC_GenM(c.data(), std::vector<uint8_t>(512, 0xFF).data(), 16);
  EXPECT_EQ(c, (Code{0xFF, 0xFF, 0xFF}));
  std::vector<uint8_t> one(512, 0);
  one[3] = 0x01;  // address 0 in big-endian words
  ECC_GenM(c.data(), one.data(), 16);
  EXPECT_EQ(c, (Code{0xAA, 0xAA, 0xAA}));
}

}  // namespace
