// The UBI partition schemes: the image's partition header, the logical
// layout and program range, the per-socket maps of data and filler blocks,
// the erase-counter header pages (taken from the image, or built and
// checked against UBI's own header layout), the blank-data check, the
// QX3315E boot descriptor, and the images they refuse.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bbm/ecc/Bch4Gf14Spare521.h"
#include "bbm/ecc/Bch8Imx28Unit.h"
#include "platform/byteorder.h"
#include "tests/bbm/ftl/UbiTestImage.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using ubitest::Entry;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kUbifsMpf = 0x11A;
constexpr uint32_t kT7xx = 0x104;
constexpr uint32_t kTrelvon = 0xFA;
constexpr uint32_t kQx = 0xFD;
constexpr uint32_t kDev = 1024;

// The mapping case: a plain partition, then two UBI partitions.
const std::vector<Entry> kThree = {{0, 4, 1, 6, false}, {4, 10, 7, 20, true}, {14, 5, 27, 8, true}};
const std::vector<std::vector<uint32_t>> kThreeBad = {{3, 5, 30}, {}, {}, {}};

class UbiImage : public SchemeJob {
 protected:
  BadBlockMgr* Scheme(uint32_t id, const Bytes& image, uint32_t imgBlocks = kDev) {
    Host().ImageSet(image);
    return Build(id, SchemeParams(&Host(), kDev, kBadMax, imgBlocks));
  }
  Bytes Page(const PageAnswer& a, int socket) {
    if (!a.data[socket]) return {};
    return Bytes(a.data[socket], a.data[socket] + kPageBytes);
  }
};

TEST_F(UbiImage, RegistersTheFourSchemes) {
  const SchemeEntry rows[] = {{kUbifsMpf, "UBIFS Multiple Partition Style", "BBMgr_UBIFSMPF"},
                              {kT7xx, "T7XX UBIFS Style", "BBMgr_T7XX_UBIFS"},
                              {kTrelvon, "Trelvon UBI Style", "BBMgr_TrelvonUBI"},
                              // its destructor's line names the class it came from
                              {kQx, "Trelvon QX3315E Ubi Style", "BBMgr_TrelvonUBI"}};
  for (const SchemeEntry& r : rows) {
    Host().RecordsClear();
    BadBlockMgr* s = Constructed(r.id);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(EventLogHas(std::string("Bad blocking scheme = ") + r.name));
    EXPECT_EQ(Released(s), std::string(r.cls) + ": dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  }
}

TEST_F(UbiImage, LayoutAndProgramRange) {
  // A UBI partition of 10 blocks in 20 and a plain one: filler [16, 26).
  BadBlockMgr* s = Scheme(kUbifsMpf, ubitest::HeaderImage({{0, 10, 0, 20, true}, {10, 5, 20, 8, false}}, 16));
  ASSERT_NE(s, nullptr) << LastText();
  for (uint32_t b : {0u, 26u, 27u, 500u, kDev - 1}) EXPECT_FALSE(Host().Ranges().Committed(1, b)) << b;
  for (uint32_t b = 1; b <= 10; ++b) EXPECT_TRUE(Host().Ranges().Committed(1, b)) << b;
  for (uint32_t b = 16; b < 26; ++b) EXPECT_TRUE(Host().Ranges().Committed(1, b)) << b;
  EXPECT_EQ(s->NumBlocksProgGet(), kDev);
  EXPECT_EQ(s->NumBlocksReadGet(), kDev);
}

TEST_F(UbiImage, MapsDataAndFillerToEachSocketsGoodBlocks) {
  for (uint32_t id : {kUbifsMpf, kT7xx, kTrelvon, kQx}) {
    SCOPED_TRACE(id);
    BadBlockMgr* s = Scheme(id, ubitest::HeaderImage(kThree, 20));
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, kThreeBad), 0);
    const uint32_t last = kDev - 1;
    const struct {
      uint32_t logical, bad, good;  // socket index 0 with bad blocks 3, 5, 30; the others without
    } rows[] = {{1, 1, 1},   {2, 2, 2},   {3, 4, 3},   {4, 6, 4},      {5, 7, 7},      {14, 16, 16},
                {15, 27, 27}, {17, 29, 29}, {18, 31, 30}, {19, 32, 31}, {20, 17, 17},   {29, 26, 26},
                {30, 33, 32}, {31, 34, 33}, {32, last, 34}, {33, last, last}};
    for (const auto& r : rows)
      EXPECT_EQ(Translate(*s, r.logical), std::vector<uint32_t>({r.bad, r.good, r.good, r.good}))
          << "logical " << r.logical;
    EXPECT_EQ(Translate(*s, 0)[2], id == kQx ? 0u : last);  // the descriptor block
    Released(s);
  }
}

TEST_F(UbiImage, TheListEndsAtTheFirstEmptyEntryForEveryStep) {
  // Entry 1 is empty: entry 2 is no partition, its flag and filler neither.
  const std::vector<Entry> entries = {{0, 4, 1, 6, true}, {4, 0, 7, 20, true}, {4, 10, 30, 20, true}};
  BadBlockMgr* s = Scheme(kT7xx, ubitest::HeaderImage(entries, 12));
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {}), 0);
  for (uint32_t b : {1u, 4u, 5u, 6u}) EXPECT_TRUE(Host().Ranges().Committed(1, b)) << b;
  for (uint32_t b : {7u, 8u, 14u, 24u}) EXPECT_FALSE(Host().Ranges().Committed(1, b)) << b;
  EXPECT_EQ(Translate(*s, 5), std::vector<uint32_t>(4, 5));  // filler [5, 7) in partition 0
  EXPECT_EQ(Translate(*s, 6), std::vector<uint32_t>(4, 6));
  EXPECT_EQ(Translate(*s, 7), std::vector<uint32_t>(4, kDev - 1));
  EXPECT_EQ(Translate(*s, 8), std::vector<uint32_t>(4, kDev - 1));
}

TEST_F(UbiImage, RefusesHeadersItCannotLayOut) {
  const struct {
    const char* name;
    std::vector<Entry> entries;
    uint32_t count;
    uint32_t imgBlocks;
    uint32_t code;
    const char* text;
  } rows[] = {
      {"no partitions", {{0, 4, 1, 6, true}}, 0, kDev, 553, "Image Error: Number of Partitions set to 0."},
      {"first entry empty", {{0, 0, 1, 6, true}}, 1, kDev, 553, "Image Error: Number of Partitions set to 0."},
      {"more than the header holds", {{0, 4, 1, 6, true}}, 16, kDev, 553,
       "Image Error: Number of Partitions exceeds 15."},
      {"count far beyond", {{0, 4, 1, 6, true}}, 0xFFFFFFFFu, kDev, 553,
       "Image Error: Number of Partitions exceeds 15."},
      {"data larger than the partition", {{0, 7, 1, 6, true}}, 1, kDev, 553,
       "Image Error: Partition 0 does not fit the device."},
      {"past the device", {{0, 4, kDev - 3, 6, false}}, 1, kDev, 553,
       "Image Error: Partition 0 does not fit the device."},
      {"size wraps", {{0, 4, 8, 0xFFFFFFF8u, false}}, 1, kDev, 553,
       "Image Error: Partition 0 does not fit the device."},
      {"data behind the partitions' blocks", {{0, 4, 1, 6, true}, {9, 2, 10, 4, true}}, 2, kDev, 553,
       "Image Error: Partition 1 does not fit the device."},
      {"data start wraps", {{0xFFFFFFFFu, 4, 1, 6, true}}, 1, kDev, 553,
       "Image Error: Partition 0 does not fit the device."},
      {"data overlap", {{0, 4, 1, 6, true}, {2, 2, 10, 4, true}}, 2, kDev, 553,
       "Image Error: Partitions 0 and 1 overlap."},
      {"physical overlap", {{0, 4, 1, 6, true}, {4, 2, 6, 4, true}}, 2, kDev, 553,
       "Image Error: Partitions 0 and 1 overlap."},
      {"more data than the image", {{0, 30, 1, 40, false}}, 1, 20, 553,
       "Image Error: Partitions exceed the image size."},
      {"filler reaching the image's end", {{0, 4, 1, 20, true}}, 1, 21, 32, "assert failed: dwEnd < m_img_blocks"},
  };
  for (uint32_t id : {kT7xx, kTrelvon, kQx}) {
    for (const auto& r : rows) {
      Bytes img = ubitest::HeaderImage(r.entries, 4);
      StoreLE32(&img[4], r.count);
      Host().ImageSet(img);
      BadBlockMgr* s = Constructed(id, SchemeParams(&Host(), kDev, kBadMax, r.imgBlocks));
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(RunCode([&] { s->Initialize(); }), r.code) << id << " " << r.name;
      EXPECT_EQ(LastText(), r.text) << id << " " << r.name;
      Released(s);
    }
  }
  // The descriptor keeps block 0 for itself.
  Host().ImageSet(ubitest::HeaderImage({{0, 4, 0, 6, true}}, 4));
  BadBlockMgr* s = Constructed(kQx, SchemeParams(&Host(), kDev));
  EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
  EXPECT_EQ(LastText(), "Image Error: Partition 0 overlaps the boot descriptor block.");
  Released(s);
  // No host memory for the pages.
  Host().ImageSet(ubitest::HeaderImage(kThree, 20));
  s = Constructed(kTrelvon, SchemeParams(&Host(), kDev));
  Host().MemFailSet(5);  // the maps, the first header page, then none
  EXPECT_EQ(RunCode([&] { s->Initialize(); }), 545u);
  Released(s);
  EXPECT_EQ(Host().MemLiveCount(), 0u);
}

TEST_F(UbiImage, APartitionShortOfGoodBlocksFailsTheSocketAndKeepsItsData) {
  for (uint8_t answer : {uint8_t{1}, uint8_t{0}}) {
    SCOPED_TRACE(static_cast<int>(answer));
    BadBlockMgr* s = Scheme(kT7xx, ubitest::HeaderImage(kThree, 20));
    ASSERT_NE(s, nullptr) << LastText();
    Host().FailureAnswerSet(answer);
    const size_t before = Host().FailuresGet().size();
    // Socket index 1: three bad blocks in partition 0, which spares two.
    EXPECT_EQ(PowerUp(*s, {{}, {2, 3, 4}, {}, {}}), answer ? 0 : 1);
    EXPECT_TRUE(EventLogHas("Not enough blocks in partition 0 on SKT 3 \n"));
    ASSERT_EQ(Host().FailuresGet().size(), before + 1);
    EXPECT_EQ(Host().FailuresGet().back().ucMask, 0x2);
    EXPECT_EQ(Host().FailuresGet().back().eOp, AlgorithmTypes::READ);
    if (answer) {
      // Its last data block finds no good block inside the partition: no
      // place, and no data for it on that socket.
      EXPECT_EQ(Translate(*s, 3)[1], 6u);
      EXPECT_EQ(Translate(*s, 4)[1], kDev - 1);
      ImageWindow w(4, 1);
      PageAnswer a = PageGet(*s, 4, 0, w.Info());
      ASSERT_TRUE(a.ran) << LastText();
      EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
      EXPECT_EQ(a.data[1], nullptr);
      EXPECT_NE(a.data[0], nullptr);
    }
    Released(s);
  }
}

TEST_F(UbiImage, UbifsMpfFillerBlocksCarryTheHeaderPageOfTheHeaderBlock) {
  Bytes img = ubitest::HeaderImage({{0, 10, 1, 20, true}, {10, 5, 21, 8, false}}, 16);
  for (uint32_t i = 0; i < kPageBytes; ++i) ubitest::PageAt(img, 0, 1)[i] = static_cast<uint8_t>(i * 3);
  BadBlockMgr* s = Scheme(kUbifsMpf, img);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {5}}), 0);
  ImageWindow w(16, 10, 0x77);
  const Bytes header(ubitest::PageAt(img, 0, 1), ubitest::PageAt(img, 0, 1) + kPageBytes);
  for (uint32_t b = 16; b < 26; ++b) {
    PageAnswer a = PageGet(*s, b, 0, w.Info());
    ASSERT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Page(a, k), header) << "block " << b << " socket index " << k;
    // Socket index 3: a bad block leaves its last filler block no place.
    if (b < 25) {
      EXPECT_EQ(Page(a, 3), header) << b;
    } else {
      EXPECT_EQ(a.data[3], nullptr);
    }
    a = PageGet(*s, b, 1, w.Info());
    for (int k = 0; k < 4; ++k) EXPECT_EQ(a.data[k], nullptr) << "block " << b;
  }
  // Data blocks, also UBI ones that are erased in the image, as they are.
  ImageWindow e(1, 1, 0xFF);
  PageAnswer a = PageGet(*s, 1, 0, e.Info());
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(a.data[0], e.Page(1, 0));
}

TEST_F(UbiImage, UbifsMpfCutsAFillerRangeAtTheImagesEnd) {
  // Partition 0 in blocks 1..20; its filler [11, 21) cut at 16 image
  // blocks; five filler blocks are cut off, of which the partition's last
  // good block goes out through logical block 0.
  Bytes img = ubitest::HeaderImage({{0, 10, 1, 20, true}}, 3);
  for (uint32_t i = 0; i < kPageBytes; ++i) ubitest::PageAt(img, 0, 1)[i] = static_cast<uint8_t>(i);
  BadBlockMgr* s = Scheme(kUbifsMpf, img, 16);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(Host().Ranges().Committed(1, 0));
  EXPECT_TRUE(Host().Ranges().Committed(1, 15));
  // Socket index 1: one bad block shifts the filler; index 2: the last good
  // block is 19; index 3: no cut-off block has a good block left.
  ASSERT_EQ(PowerUp(*s, {{}, {5}, {20}, {2, 3, 4, 5, 6, 20}}), 0);
  EXPECT_EQ(Translate(*s, 15), std::vector<uint32_t>({15, 16, 15, kDev - 1}));
  EXPECT_EQ(Translate(*s, 0), std::vector<uint32_t>({20, 20, 19, kDev - 1}));
  ImageWindow w(0, 1, 0x33);
  PageAnswer a = PageGet(*s, 0, 0, w.Info());
  ASSERT_TRUE(a.ran) << LastText();
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
  const Bytes header(ubitest::PageAt(img, 0, 1), ubitest::PageAt(img, 0, 1) + kPageBytes);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Page(a, k), header) << k;
  EXPECT_EQ(a.data[3], nullptr);
  a = PageGet(*s, 0, 1, w.Info());
  for (int k = 0; k < 4; ++k) EXPECT_EQ(a.data[k], nullptr);
}

TEST_F(UbiImage, T7xxBlankDataCheck) {
  // UBI partition 0 (data 1..4), plain partition 1 (data 5..6), then the
  // UBI partition's filler [7, 9).
  const std::vector<Entry> entries = {{0, 4, 1, 6, true}, {4, 2, 10, 2, false}};
  Bytes img = ubitest::HeaderImage(entries, 12);
  for (uint32_t i = 0; i < kPageBytes; ++i) ubitest::PageAt(img, 0, 1)[i] = static_cast<uint8_t>(i * 5 + 1);
  BadBlockMgr* s = Scheme(kT7xx, img);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {}), 0);
  const Bytes header(ubitest::PageAt(img, 0, 1), ubitest::PageAt(img, 0, 1) + kPageBytes);

  ImageWindow w(1, 8, 0x42);
  std::memset(w.Page(1, 0), 0xFF, kPageBytes);  // UBI block 1: page 0 erased, the others data
  std::memset(w.Page(2, 5), 0xFF, kPageBytes);  // UBI block 2: page 0 data, page 5 erased
  for (uint32_t p = 0; p < kPagesPerBlk; ++p) std::memset(w.Page(5, p), 0xFF, kPageBytes);  // plain, erased
  std::memset(w.Page(7, 0), 0xFF, kPageBytes);  // filler 7 erased; filler 8 not

  PageAnswer a = PageGet(*s, 1, 0, w.Info());
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Page(a, k), header) << k;
  for (uint32_t p : {1u, 3u, 63u}) {
    a = PageGet(*s, 1, p, w.Info());
    for (int k = 0; k < 4; ++k) EXPECT_EQ(a.data[k], nullptr) << "page " << p;
  }
  for (uint32_t p : {0u, 5u, 6u}) {
    a = PageGet(*s, 2, p, w.Info());
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE) << p;
    EXPECT_EQ(a.data[0], w.Page(2, p)) << p;
  }
  for (uint32_t p : {0u, 1u}) {
    a = PageGet(*s, 5, p, w.Info());
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE) << p;
    EXPECT_EQ(a.data[0], w.Page(5, p)) << p;
  }
  a = PageGet(*s, 7, 0, w.Info());
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Page(a, k), header) << k;
  a = PageGet(*s, 7, 1, w.Info());
  for (int k = 0; k < 4; ++k) EXPECT_EQ(a.data[k], nullptr);
  a = PageGet(*s, 8, 0, w.Info());
  for (int k = 0; k < 4; ++k) EXPECT_EQ(a.data[k], nullptr);
}

TEST_F(UbiImage, TrelvonBuildsItsHeaderPageInTheControllersWordOrder) {
  Bytes img = ubitest::HeaderImage({{0, 4, 1, 6, true}, {4, 10, 7, 20, false}}, 20);
  const uint8_t stored[4] = {0x11, 0x22, 0x33, 0x44};
  std::memcpy(ubitest::PageAt(img, 1, 0) + 24, stored, 4);
  BadBlockMgr* s = Scheme(kTrelvon, img);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {}), 0);
  ImageWindow w(15, 1, 0x00);  // partition 0's first filler block
  std::memset(w.Page(15, 0), 0xFF, kPageBytes);
  PageAnswer a = PageGet(*s, 15, 0, w.Info());
  ASSERT_TRUE(a.ran) << LastText();
  const Bytes page = Page(a, 2);
  ASSERT_EQ(page.size(), kPageBytes);
  Bytes main64 = {0x23, 0x49, 0x42, 0x55, 0x00, 0x00, 0x00, 0x01};
  main64.resize(16, 0);
  for (uint8_t b : {0x00, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44}) main64.push_back(b);
  main64.resize(60, 0);
  for (uint8_t b : {0x9F, 0x56, 0xF5, 0x61}) main64.push_back(b);
  EXPECT_EQ(Bytes(page.begin(), page.begin() + 64), main64);
  // Reversed back, UBI's own header with the CRC of its 60 bytes.
  EXPECT_EQ(ubitest::WordsReversed(main64), ubitest::EcHeader(0, 2048, 4096, 0x44332211));
  EXPECT_EQ(Bytes(page.begin() + 64, page.begin() + 2048), Bytes(1984, 0xFF));
  const Bytes sector0 = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF4, 0x20, 0x3B, 0xE2, 0xF2, 0x12, 0x7E};
  const Bytes sectorN = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x5A, 0x5C, 0xA9, 0x0D, 0x3F, 0x49, 0xC0};
  EXPECT_EQ(Bytes(page.begin() + 2048, page.begin() + 2064), sector0);
  for (int i = 1; i < 4; ++i)
    EXPECT_EQ(Bytes(page.begin() + 2048 + 16 * i, page.begin() + 2064 + 16 * i), sectorN) << "sector " << i;

  // A second initialisation reads the sequence number of the new image.
  const uint8_t other[4] = {0xA0, 0xB1, 0xC2, 0xD3};
  std::memcpy(ubitest::PageAt(img, 1, 0) + 24, other, 4);
  Host().ImageSet(img);
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); })) << LastText();
  ASSERT_EQ(PowerUp(*s, {}), 0);
  a = PageGet(*s, 15, 0, w.Info());
  EXPECT_EQ(Bytes(a.data[0], a.data[0] + 64), ubitest::WordsReversed(ubitest::EcHeader(0, 2048, 4096, 0xD3C2B1A0)));
}

TEST_F(UbiImage, QxBuildsUbisHeaderAndEachSocketsBootDescriptor) {
  Bytes img = ubitest::HeaderImage(kThree, 20);
  const uint8_t seq[4] = {0x11, 0x22, 0x33, 0x44};
  std::memcpy(ubitest::PageAt(img, 5, 0) + 24, seq, 4);  // partition 1's first image block
  BadBlockMgr* s = Scheme(kQx, img);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(Host().Ranges().Committed(1, 0));
  EXPECT_FALSE(Host().Ranges().Committed(1, 1));  // partition 0 is plain
  ASSERT_EQ(PowerUp(*s, kThreeBad), 0);

  ImageWindow w(20, 1, 0xFF);
  PageAnswer a = PageGet(*s, 20, 0, w.Info());  // partition 1's first filler block
  ASSERT_TRUE(a.ran) << LastText();
  const Bytes page = Page(a, 1);
  ASSERT_EQ(page.size(), kPageBytes);
  const Bytes expect = ubitest::EcHeader(0, 2048, 4096, 0x11223344);
  EXPECT_EQ(Bytes(page.begin(), page.begin() + 64), expect);
  EXPECT_EQ(Bytes(expect.begin() + 60, expect.end()), Bytes({0x7A, 0x1E, 0xF4, 0xE2}));
  EXPECT_EQ(Bytes(page.begin() + 2048, page.begin() + 2060), Bytes(12, 0xFF));
  Bytes parity(13);
  Bch8Imx28UnitParity(page.data(), 512, parity.data());
  EXPECT_EQ(Bytes(page.begin() + 2060, page.begin() + 2073), parity);
  EXPECT_EQ(Bytes(page.begin() + 2073, page.begin() + 2086),
            Bytes({0x08, 0x75, 0x8B, 0x6F, 0x48, 0x36, 0xA6, 0xBC, 0x16, 0x61, 0x58, 0xDB, 0x52}));

  // The descriptor: partitions 1 and 2 start at pages (7 + 2) x 64 and
  // (27 + 2) x 64 on socket index 0, 7 x 64 and 27 x 64 elsewhere.
  ImageWindow b0(0, 1, 0x00);
  a = PageGet(*s, 0, 0, b0.Info());
  ASSERT_TRUE(a.ran) << LastText();
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
  const Bytes head = {0x53, 0x34, 0x35, 0x33, 0x1F, 0x0B, 0x0E, 0x0E, 0x0F, 0x0E, 0x00, 0x00,
                      0x33, 0x00, 0x00, 0x00, 0x05, 0x03, 0x03, 0x01, 0x40, 0x40, 0x01, 0x01};
  const Bytes starts[2] = {{0x40, 0x02, 0x00, 0x00, 0x40, 0x07, 0x00, 0x00},
                           {0xC0, 0x01, 0x00, 0x00, 0xC0, 0x06, 0x00, 0x00}};
  for (int k = 0; k < 4; ++k) {
    const Bytes d = Page(a, k);
    ASSERT_EQ(d.size(), kPageBytes);
    Bytes rec = head;
    for (uint8_t v : starts[k == 0 ? 0 : 1]) rec.push_back(v);
    rec.resize(48, 0xFF);
    for (uint8_t v : {0x00, 0x04, 0x00, 0x00}) rec.push_back(v);
    rec.resize(2048, 0xFF);
    EXPECT_EQ(Bytes(d.begin(), d.begin() + 2048), rec) << k;
    Bytes spare(64, 0xFF);
    for (int i = 0; i < 4; ++i) Bch8Imx28UnitParity(d.data() + 512 * i, 512, &spare[12 + 13 * i]);
    EXPECT_EQ(Bytes(d.begin() + 2048, d.end()), spare) << k;
  }
  for (uint32_t p : {1u, 63u}) {
    a = PageGet(*s, 0, p, b0.Info());
    for (int k = 0; k < 4; ++k) EXPECT_EQ(a.data[k], nullptr) << p;
  }
}

TEST_F(UbiImage, HeaderPagesFollowTheDevicesPageSize) {
  // A device of 4096-byte pages: the header pages taken from the image are
  // its pages, and the built erase-counter headers place the
  // volume-identifier header and the data in the next two pages (as
  // ubinize does for that geometry), with the spare codes over all eight
  // sectors. Partition 0: data 1..2, filler [3, 5).
  constexpr uint32_t kMain = 4096, kSpare = 128, kPage = kMain + kSpare;
  constexpr size_t kBlock = size_t{kPagesPerBlk} * kPage;
  Bytes img(6 * kBlock, 0x5A);
  std::memset(img.data(), 0, kPage);
  StoreLE32(&img[4], 1);
  const uint32_t entry[4] = {0, 2, 1, 4};
  for (int k = 0; k < 4; ++k) StoreLE32(&img[512 + 4 * k], entry[k]);
  img[752] = 1;
  for (uint32_t i = 0; i < kPage; ++i) img[kPage + i] = static_cast<uint8_t>(i * 3 + 1);  // page 1
  const uint8_t seq[4] = {0x11, 0x22, 0x33, 0x44};
  std::memcpy(&img[kBlock + 24], seq, 4);  // the volume's first image block
  const Bytes erasedSectorBch4 = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                  0xFF, 0x5A, 0x5C, 0xA9, 0x0D, 0x3F, 0x49, 0xC0};
  const Bytes erasedSectorBch8 = {0x08, 0x75, 0x8B, 0x6F, 0x48, 0x36, 0xA6, 0xBC, 0x16, 0x61, 0x58, 0xDB, 0x52};

  for (uint32_t id : {kUbifsMpf, kT7xx, kTrelvon, kQx}) {
    SCOPED_TRACE(id);
    Host().ImageSet(img);
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host(), kDev, kBadMax, 6);
    p.page_size = kMain;
    p.spare_sz = kSpare;
    BadBlockMgr* s = Build(id, p);
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, {}), 0);
    ImageWindow w(3, 1, 0xFF, kPagesPerBlk, kPage);  // the first filler block, erased
    const PageAnswer a = PageGet(*s, 3, 0, w.Info());
    ASSERT_TRUE(a.ran) << LastText();
    ASSERT_NE(a.data[0], nullptr);
    const Bytes page(a.data[0], a.data[0] + kPage);
    if (id == kUbifsMpf || id == kT7xx) {
      EXPECT_EQ(page, Bytes(img.begin() + kPage, img.begin() + 2 * kPage));
    } else if (id == kTrelvon) {
      EXPECT_EQ(Bytes(page.begin(), page.begin() + 64),
                ubitest::WordsReversed(ubitest::EcHeader(0, kMain, 2 * kMain, 0x44332211)));
      EXPECT_EQ(Bytes(page.begin() + 64, page.begin() + kMain), Bytes(kMain - 64, 0xFF));
      for (uint32_t i = 1; i < 8; ++i)
        EXPECT_EQ(Bytes(page.begin() + kMain + 16 * i, page.begin() + kMain + 16 * (i + 1)), erasedSectorBch4) << i;
    } else {
      EXPECT_EQ(Bytes(page.begin(), page.begin() + 64), ubitest::EcHeader(0, kMain, 2 * kMain, 0x11223344));
      EXPECT_EQ(Bytes(page.begin() + 64, page.begin() + kMain), Bytes(kMain - 64, 0xFF));
      EXPECT_EQ(Bytes(page.begin() + kMain, page.begin() + kMain + 12), Bytes(12, 0xFF));
      for (uint32_t i = 1; i < 8; ++i)
        EXPECT_EQ(Bytes(page.begin() + kMain + 12 + 13 * i, page.begin() + kMain + 25 + 13 * i), erasedSectorBch8)
            << i;
    }
    Released(s);
  }
}

}  // namespace
