// The translation layer's block-map page: parity insertion, the block-size
// code, and the page byte for byte on 8-bit and 16-bit buses.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bbm/ftl/FfxBlockMapPage.h"
#include "tests/bbm/shared/BbmFixture.h"

namespace {

struct Parity16Case {
  uint16_t in;
  int mode;
  int position;
  uint16_t out;
};

TEST(FfxParity, SixteenBitForm) {
  const Parity16Case cases[] = {
      {0x4000, 1, 15, 0x4000},  // one bit set already: odd
      {0x0000, 1, 15, 0x8000},
      {0xFFFF, 1, 15, 0x7FFF},  // fifteen others set: the bit is cleared
      {0x0060, 1, 15, 0x8060},  // reserve of 96 blocks
      {0x005C, 1, 15, 0x805C},
      {0x0003, 1, 0, 0x0002},   // bit 0 itself: one other bit set
      {0x0000, 1, 0, 0x0001},
      {0x0000, 0, 15, 0x0000},  // even parity
      {0x0001, 0, 15, 0x8001},
      {0x8001, 2, 15, 0x8001},  // any mode but 1 is even
  };
  for (const auto& c : cases) {
    uint16_t v = c.in;
    FfxBlockMapPage::InsertParityBit(nullptr, v, c.mode, c.position);
    EXPECT_EQ(v, c.out) << std::hex << c.in << " mode " << c.mode << " at " << std::dec << c.position;
  }
}

struct Parity32Case {
  uint32_t in;
  int position;
  uint32_t out;
};

TEST(FfxParity, ThirtyTwoBitForm) {
  const Parity32Case cases[] = {
      {4000, 31, 0x80000FA0}, {3839, 31, 0x00000EFF}, {0xFFFFFFFF, 31, 0x7FFFFFFF}, {0, 31, 0x80000000},
      {17, 15, 0x8011},       // the block-size code counts all 31 other bits
      {0x10000, 15, 0x10000}, // a bit above 15 counts too
      {16384, 15, 0x4000},    // a small block keeps its byte count: odd already
  };
  for (const auto& c : cases) {
    uint32_t v = c.in;
    FfxBlockMapPage::InsertParityBit(nullptr, v, FfxBlockMapPage::kOddParity, c.position);
    EXPECT_EQ(v, c.out) << std::hex << c.in << " at " << std::dec << c.position;
  }
}

TEST(FfxBlockSizeCode, PowersOfTwoFrom32KiBTo2MiBElseTheByteCount) {
  const std::pair<uint32_t, uint32_t> cases[] = {
      {32768, 15},   {65536, 16},   {131072, 17}, {262144, 18}, {524288, 19},      {1048576, 20},
      {2097152, 21}, {16384, 16384}, {4194304, 4194304},         {196608, 196608}, {0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(FfxBlockMapPage::BlockSizeCodeGet(c.first), c.second) << c.first;
}

class FfxParityErrors : public BbmFixture {};

TEST_F(FfxParityErrors, APositionOutsideTheValueRaises553AndKeepsTheValue) {
  const int bad16[] = {16, -1, 40};
  for (int pos : bad16) {
    uint16_t v = 0x1234;
    EXPECT_EQ(RunCode([&] { FfxBlockMapPage::InsertParityBit(&Host(), v, 1, pos); }), 553u) << pos;
    EXPECT_EQ(LastText(), "parity bit location invalid");
    EXPECT_EQ(v, 0x1234);
  }
  const int bad32[] = {32, -1};
  for (int pos : bad32) {
    uint32_t v = 0x12345678;
    EXPECT_EQ(RunCode([&] { FfxBlockMapPage::InsertParityBit(&Host(), v, 1, pos); }), 553u) << pos;
    EXPECT_EQ(LastText(), "parity bit location invalid");
    EXPECT_EQ(v, 0x12345678u);
  }
}

// The worked header of this build's device: 4096 blocks, 96 in reserve,
// 128 KiB blocks, 2048-byte pages; the stream as the target reads it.
const uint8_t kHeaderCopy0[32] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C, 0xA0, 0x0F, 0x00,
                                  0x80, 0x11, 0x80, 0x00, 0x00, 0xA0, 0x0F, 0x00, 0x80, 0x11, 0x80,
                                  0x00, 0x08, 0xFF, 0xFF, 0x60, 0x80, 0x60, 0x80, 0xFF, 0xFF};

FfxBlockMapPage::Header WorkedHeader() { return {0x80000FA0, 0x8011, 0x8060}; }

std::vector<uint32_t> SampleMap(uint32_t entries) {
  std::vector<uint32_t> map(entries, FfxBlockMapPage::FFX_MAP_FREE);
  map[0] = FfxBlockMapPage::FFX_MAP_BAD_RESERVED;
  map[1] = FfxBlockMapPage::FFX_MAP_BLOCK_MAP;
  map[2] = FfxBlockMapPage::FFX_MAP_BLOCK_MAP;
  map[3] = 0x80000123;
  map[entries - 1] = 0x01020304;
  return map;
}

std::vector<uint8_t> PageOf(uint32_t main, uint32_t spare, uint32_t wordSize, uint32_t copy,
                            const std::vector<uint32_t>& map, const FfxBlockMapPage::Header& h = WorkedHeader()) {
  std::vector<uint8_t> page(main + spare, 0x33);
  FfxBlockMapPage::Build(page.data(), main, spare, wordSize, h, copy, map.data());
  return page;
}

TEST(FfxBlockMapPageBuild, EightBitPageByteForByte) {
  const auto map = SampleMap(504);
  const auto page = PageOf(2048, 64, 1, 0, map);
  EXPECT_EQ(std::vector<uint8_t>(page.begin(), page.begin() + 32), std::vector<uint8_t>(kHeaderCopy0, kHeaderCopy0 + 32));
  const uint8_t entries[] = {0xFE, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF,
                             0xFF, 0x7F, 0x23, 0x01, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::vector<uint8_t>(page.begin() + 32, page.begin() + 52), std::vector<uint8_t>(entries, entries + 20));
  for (size_t i = 52; i < 2044; ++i) ASSERT_EQ(page[i], 0xFF) << i;
  const uint8_t lastEntry[] = {0x04, 0x03, 0x02, 0x01};
  EXPECT_EQ(std::vector<uint8_t>(page.begin() + 2044, page.begin() + 2048), std::vector<uint8_t>(lastEntry, lastEntry + 4));
  for (size_t i = 2048; i < page.size(); ++i) ASSERT_EQ(page[i], 0xFF) << "spare " << i;
}

TEST(FfxBlockMapPageBuild, CopiesDifferOnlyInTheCopyMarker) {
  const auto map = SampleMap(504);
  for (uint32_t wordSize : {1u, 2u}) {
    const auto c0 = PageOf(2048, 64, wordSize, 0, map);
    const auto c1 = PageOf(2048, 64, wordSize, 1, map);
    for (size_t i = 0; i < c0.size(); ++i) {
      if (i == 14 || i == 15) {
        EXPECT_EQ(c0[i], 0x00);
        EXPECT_EQ(c1[i], 0xFF);
      } else {
        ASSERT_EQ(c0[i], c1[i]) << "byte " << i << " word size " << wordSize;
      }
    }
  }
}

TEST(FfxBlockMapPageBuild, SixteenBitBusExchangesEveryUnitOfTheMainArea) {
  const auto map = SampleMap(504);
  const auto narrow = PageOf(2048, 64, 1, 1, map);
  const auto wide = PageOf(2048, 64, 2, 1, map);
  const uint8_t signature[] = {0xC0, 0xDB, 0x77, 0x95, 0x5C, 0x7A, 0x2C, 0xF7};
  EXPECT_EQ(std::vector<uint8_t>(wide.begin(), wide.begin() + 8), std::vector<uint8_t>(signature, signature + 8));
  for (size_t i = 0; i < 2048; ++i) ASSERT_EQ(wide[i], narrow[i ^ 1]) << i;
  for (size_t i = 2048; i < wide.size(); ++i) ASSERT_EQ(wide[i], 0xFF) << "spare " << i;
}

struct SizeCase {
  uint32_t main;
  uint32_t spare;
  uint32_t entries;
  uint8_t codeLow;
  uint8_t codeHigh;
};

TEST(FfxBlockMapPageBuild, PageSizeCodeAndEntryCountFollowTheMainArea) {
  const SizeCase cases[] = {{512, 16, 120, 0x00, 0x02}, {2048, 64, 504, 0x00, 0x08}, {4096, 128, 1016, 0x00, 0x08}};
  for (const auto& c : cases) {
    EXPECT_EQ(FfxBlockMapPage::EntriesGet(c.main), c.entries);
    const auto map = SampleMap(c.entries);
    const auto page = PageOf(c.main, c.spare, 1, 0, map);
    EXPECT_EQ(page[22], c.codeLow) << c.main;
    EXPECT_EQ(page[23], c.codeHigh) << c.main;
    // The last entry ends exactly at the main area.
    const uint8_t lastEntry[] = {0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(std::vector<uint8_t>(page.begin() + c.main - 4, page.begin() + c.main),
              std::vector<uint8_t>(lastEntry, lastEntry + 4))
        << c.main;
    EXPECT_EQ(page[c.main], 0xFF);
  }
}

}  // namespace
