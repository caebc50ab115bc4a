// The controller's software Hamming codes over a 512-byte sector and over
// three spare bytes, against a bit-by-bit reference of their definition.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "bbm/ecc/HammingNfc512.h"
#include "tests/bbm/shared/NfcHammingReference.h"

namespace {

uint32_t Reference(const std::vector<uint8_t>& d, uint32_t lineBits) {
  return nfcref::Code(d.data(), static_cast<uint32_t>(d.size()), lineBits);
}

struct Row {
  const char* what;
  uint8_t fill;
  std::vector<std::pair<uint32_t, uint8_t>> set;
  uint32_t expect;  // 0 = only the reference
};

TEST(NfcHamming, SectorCodeMatchesItsDefinition) {
  const Row rows[] = {
      {"zeros", 0x00, {}, 0xFFFFFF},
      {"ones", 0xFF, {}, 0xFFFFFF},
      {"byte 0 bit 0", 0x00, {{0, 0x01}}, 0xAAAAAA},
      {"byte 511 bit 7", 0x00, {{511, 0x80}}, 0x555555},
      {"byte 1 bit 0: index bit 0 only", 0x00, {{1, 0x01}}, 0},
      {"byte 256 bit 3", 0x00, {{256, 0x08}}, 0},
      {"a cleared bit in ones", 0xFF, {{77, 0xFB}}, 0},
      {"several bytes", 0x00, {{3, 0x5A}, {200, 0x81}, {510, 0x33}}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<uint8_t> d(512, r.fill);
    for (auto& e : r.set) d[e.first] = e.second;
    if (r.expect) {
      EXPECT_EQ(Reference(d, 8), r.expect) << "reference";
    }
    EXPECT_EQ(make_ecc_512byte(d.data()), Reference(d, 8));
  }
  std::vector<uint8_t> d(512);
  for (uint32_t round = 0; round < 16; ++round) {
    for (uint32_t i = 0; i < 512; ++i) d[i] = static_cast<uint8_t>(i * 37 + round * 101 + (i >> 4) * round);
    EXPECT_EQ(make_ecc_512byte(d.data()), Reference(d, 8)) << round;
  }
}

TEST(NfcHamming, SpareCodeMatchesItsDefinition) {
  const Row rows[] = {
      {"zeros", 0x00, {}, 0x3FF},
      {"ones", 0xFF, {}, 0x3FF},
      {"spare byte 1 bit 0", 0x00, {{1, 0x01}}, 0x1AA},
      {"spare byte 0 bit 0", 0x00, {{0, 0x01}}, 0},
      {"spare byte 2 bit 7", 0x00, {{2, 0x80}}, 0},
      {"three bytes", 0x00, {{0, 0x12}, {1, 0x34}, {2, 0x56}}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<uint8_t> d(3, r.fill);
    for (auto& e : r.set) d[e.first] = e.second;
    if (r.expect) {
      EXPECT_EQ(Reference(d, 1), r.expect) << "reference";
    }
    EXPECT_EQ(make_ecc_3byte(d.data()), Reference(d, 1));
    EXPECT_EQ(make_ecc_3byte(d.data()) >> 10, 0u);
  }
  // Every value of each byte alone.
  for (uint32_t at = 0; at < 3; ++at)
    for (uint32_t v = 0; v < 256; ++v) {
      std::vector<uint8_t> d(3, 0);
      d[at] = static_cast<uint8_t>(v);
      ASSERT_EQ(make_ecc_3byte(d.data()), Reference(d, 1)) << at << " " << v;
    }
}

TEST(NfcHamming, ParityCodeSpreadsTheBitsAndTheirParity) {
  const struct {
    uint8_t byte;
    uint32_t bits[9];
  } rows[] = {
      {0x00, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {0x01, {1, 0, 0, 0, 0, 0, 0, 0, 1}},
      {0x80, {0, 0, 0, 0, 0, 0, 0, 1, 1}},
      {0xA5, {1, 0, 1, 0, 0, 1, 0, 1, 0}},
      {0xFE, {0, 1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const auto& r : rows) {
    uint32_t bits[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
    parity_code(r.byte, bits);
    for (int j = 0; j < 9; ++j) EXPECT_EQ(bits[j], r.bits[j]) << std::hex << int{r.byte} << " bit " << j;
  }
}

}  // namespace
