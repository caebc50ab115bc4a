// The codes of the FlashFX pre-format schemes: the header's CRC-32 against a
// bit-serial division, the software page code and the SmartMedia-kind word
// against line and column parities taken from the bit addresses, each with
// the listed check values.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bbm/ecc/Crc.h"
#include "bbm/ecc/Hamming24FfxSector512.h"
#include "bbm/ecc/Hamming256SmartMedia.h"
#include "bbm/ecc/Hamming32SmartMediaWord.h"
#include "tests/bbm/shared/HammingReference.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes With(Bytes b, size_t at, std::initializer_list<uint8_t> v) {
  for (uint8_t x : v) b[at++] = x;
  return b;
}

// CRC-32 one bit at a time: reflected 0xEDB88320 from all ones, complemented.
uint32_t SerialCrc32(const Bytes& d) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t byte : d) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

TEST(Crc32Ieee, CheckValueTableAndSerialDivision) {
  const char* check = "123456789";
  EXPECT_EQ(Crc32Ieee(reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
  EXPECT_EQ(Crc32Ieee(nullptr, 0), 0u);
  const uint32_t* table = Crc32IeeeTableGet();
  EXPECT_EQ(table[0], 0u);
  EXPECT_EQ(table[1], 0x77073096u);
  EXPECT_EQ(table[255], 0x2D02EF8Du);
  for (size_t n : {1u, 3u, 48u, 440u, 2048u}) {
    const Bytes d = hamref::RandomBlock(static_cast<uint32_t>(n), n);
    EXPECT_EQ(Crc32Ieee(d.data(), static_cast<uint32_t>(n)), SerialCrc32(d)) << n;
  }
}

// ---- NANDCalcSwEcc ----

// P (bits 0..11) over the set sides of the 12 address bits, P' above it.
uint32_t SwEccReference(const Bytes& d) {
  const hammingref::Parities p = hammingref::Plain(d.data(), d.size(), 12);
  return (p.H & 0xFFF) | (p.L & 0xFFF) << 12;
}

TEST(NANDCalcSwEcc, ListedValuesAndTheirStoredBytes) {
  Bytes abc(512, 0);
  abc[0] = 'a', abc[1] = 'b', abc[2] = 'c';
  const struct {
    const char* name;
    Bytes data;
    uint32_t code;
    Bytes stored;
  } rows[] = {
      {"erased", Bytes(512, 0xFF), 0, {0xFF, 0xFF, 0xFF}},
      {"zero", Bytes(512, 0), 0, {0xFF, 0xFF, 0xFF}},
      {"byte 0 = 1", With(Bytes(512, 0), 0, {0x01}), 0xFFF000, {0xFF, 0x0F, 0x00}},
      {"byte 511 = 0x80", With(Bytes(512, 0), 511, {0x80}), 0x000FFF, {0x00, 0xF0, 0xFF}},
      {"abc", abc, 0x00B00B, {0xF4, 0x4F, 0xFF}},
  };
  for (const auto& r : rows) {
    const uint32_t code = NANDCalcSwEcc(r.data.data(), 512);
    EXPECT_EQ(code, r.code) << r.name;
    Bytes stored(3);
    NANDCalcSwEccStore(code, stored.data());
    EXPECT_EQ(stored, r.stored) << r.name;
  }
}

TEST(NANDCalcSwEcc, EqualsTheAddressParitiesAndFoldsIndexesModulo512) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    const Bytes d = hamref::RandomBlock(seed);
    EXPECT_EQ(NANDCalcSwEcc(d.data(), 512), SwEccReference(d)) << seed;
  }
  // 1024 bytes: byte i and byte i + 512 share an index.
  Bytes twice = hamref::RandomBlock(3, 1024);
  Bytes folded(twice.begin(), twice.begin() + 512);
  for (size_t i = 0; i < 512; ++i) folded[i] ^= twice[512 + i];
  EXPECT_EQ(NANDCalcSwEcc(twice.data(), 1024), SwEccReference(folded));
  EXPECT_EQ(NANDCalcSwEcc(twice.data(), 1024) >> 24, 0u);
}

// ---- DclEccGenerate ----

// Bits 0..5 NOT CP0..CP5 (clear/set sides of the bit-in-byte address bits),
// bit 6 + 2k / 7 + 2k NOT the clear / set side of index bit k.
uint32_t DclReference(const Bytes& d) {
  const hammingref::Parities p = hammingref::Plain(d.data(), d.size(), 16);
  uint32_t v = 0;
  for (int m = 0; m < 3; ++m) v |= (p.L >> m & 1) << (2 * m) | (p.H >> m & 1) << (2 * m + 1);
  for (int k = 0; k < 13; ++k) v |= (p.L >> (3 + k) & 1) << (6 + 2 * k) | (p.H >> (3 + k) & 1) << (7 + 2 * k);
  return ~v;
}

TEST(DclEccGenerate, ListedValues) {
  const struct {
    const char* name;
    Bytes data;
    uint32_t code;
  } rows[] = {
      {"erased", Bytes(512, 0xFF), 0xFFFFFFFF},
      {"zero", Bytes(512, 0), 0xFFFFFFFF},
      {"byte 0 = 1", With(Bytes(512, 0), 0, {0x01}), 0xAAAAAAAA},
      {"byte 511 = 1", With(Bytes(512, 0), 511, {0x01}), 0xAA55556A},
      {"abc", Bytes{0x61, 0x62, 0x63}, 0xFFFFFF30},
      {"empty", Bytes(), 0xFFFFFFFF},
  };
  for (const auto& r : rows) EXPECT_EQ(DclEccGenerate(r.data.data(), static_cast<uint32_t>(r.data.size())), r.code) << r.name;
}

TEST(DclEccGenerate, EqualsTheAddressParitiesAndStoresTheSmartMediaBytes) {
  for (uint32_t seed = 1; seed <= 12; ++seed)
    for (size_t n : {256u, 512u, 100u}) {
      const Bytes d = hamref::RandomBlock(seed, n);
      EXPECT_EQ(DclEccGenerate(d.data(), static_cast<uint32_t>(n)), DclReference(d)) << seed << " " << n;
    }
  // For a 256-byte block the stored bytes are the card-format code.
  const Bytes d = hamref::RandomBlock(77, 256);
  Bytes stored(3), card(3);
  DclEccStore(DclEccGenerate(d.data(), 256), stored.data());
  SmartMediaEcc21(d.data(), &card[0], &card[1], &card[2]);
  EXPECT_EQ(stored, card);
  // Low two bits of the third byte are always set.
  DclEccStore(0, stored.data());
  EXPECT_EQ(stored, (Bytes{0x00, 0x00, 0x03}));
}

}  // namespace
