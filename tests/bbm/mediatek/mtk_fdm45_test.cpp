// "MTK NAND FDM 4.5": the reserved placement of the partitions from
// partition 3 on and its refusals, the FOTA super-block pages read back
// field by field, the partition table page's tags and count, and the
// version-2 spare layout of control and pattern pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/byteorder.h"
#include "tests/bbm/mediatek/MtkSpareReference.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kFdm45 = 0x9D;
constexpr uint32_t kDev = 1024;
constexpr uint32_t kAllOnes = 0xFFFFFFFFu;
constexpr uint32_t kBlockBytes = kPagesPerBlk * kPageBytes;

struct Partition {
  uint32_t start, size, codeflag, mrflag, maxb;
};

// Code partitions 1-5 (index 0-4): 0 (4 blocks), the FOTA block 4 (2),
// 6 (2), 8 (3, 60 reserved), 11 (2); the file system from 256, one
// region, 4 blocks.
std::vector<Partition> Layout() {
  std::vector<Partition> p(16, Partition{kAllOnes, 0, 0, 0, 0});
  p[0] = {0, 4, 1, 0, 0};
  p[1] = {4, 2, 1, 0, 0};
  p[2] = {6, 2, 1, 1, 0};
  p[3] = {8, 3, 1, 2, 60};
  p[4] = {11, 2, 1, 1, 0};
  p[5] = {256, 256, 0, 0, 4};
  return p;
}

uint32_t TableValue(uint32_t l) { return l; }

class MtkFdm45 : public SchemeJob {
 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    PartitionsSet(Layout());
    Host().ParamSet("Version", 1);
    Host().ParamSet("Feature set", 0);
  }
  void PartitionsSet(const std::vector<Partition>& parts) {
    for (uint32_t n = 0; n < parts.size(); ++n) {
      const std::string pre = "MTK Partition " + std::to_string(n + 1) + " ";
      Host().ParamSet(pre + "Start", parts[n].start);
      Host().ParamSet(pre + "Size", parts[n].size);
      Host().ParamSet(pre + "CodeFlag", parts[n].codeflag);
      Host().ParamSet(pre + "MRFlag", parts[n].mrflag);
      Host().ParamSet(pre + "Max blocks", parts[n].maxb);
    }
  }
  BadBlockMgr* Scheme() {
    const size_t at = static_cast<size_t>(256 + 4 + 1) * kBlockBytes;
    Bytes img(at + 16, 0x3C);
    for (uint32_t l = 0; l < 4; ++l) StoreLE32(&img[at + 4 * l], TableValue(l));
    Host().ImageSet(img);
    return Build(kFdm45, SchemeParams(&Host(), kDev, kBadMax, kDev));
  }
  Bytes Built(BadBlockMgr& s, uint32_t block, uint32_t page, int socket, ImageWindow& w) {
    PageAnswer a = PageGet(s, block, page, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME) << "block " << block << " page " << page;
    if (!a.ran || !a.data[socket]) return {};
    return Bytes(a.data[socket], a.data[socket] + kPageBytes);
  }
  static void Patterned(ImageWindow& w, uint32_t block, uint32_t page) {
    uint8_t* p = w.Page(block, page);
    for (uint32_t i = 0; i < kPageBytes; ++i) p[i] = static_cast<uint8_t>(i * 11 + page);
  }
  // Version-1 control spare: four codes from byte 44, the checksum.
  static Bytes SpareV1(const Bytes& page, const uint8_t* image) {
    return mtkref::SpareControl(page, Bytes(image + 2048, image + kPageBytes), 1);
  }
  // Version 2: the two codes of each sector at 16i + 8, with the marker the
  // code of the sector's 8 spare bytes behind them (sectors 0 and 1 only).
  static Bytes SpareV2(const Bytes& page, const uint8_t* image, bool marker) {
    const Bytes spare(image + 2048, image + kPageBytes);
    return marker ? mtkref::SpareMarked(page, spare, 2, 2) : mtkref::SpareControl(page, spare, 2);
  }
  const std::vector<std::vector<uint32_t>> m_bad = {{}, {2, 9}, {69}, {12, 13}};
};

TEST_F(MtkFdm45, Registration) {
  BadBlockMgr* s = Constructed(kFdm45);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = MTK NAND FDM 4.5"));
  EXPECT_EQ(Released(s), "BBMgr_MTK_FDM45: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

TEST_F(MtkFdm45, EveryParameterIsRequired) {
  for (const char* name : {"MTK Partition 7 Max blocks", "MTK Partition 16 MRFlag", "Version", "Feature set"}) {
    Host().ParamRemove(name);
    BadBlockMgr* s = Constructed(kFdm45);
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u) << name;
    EXPECT_EQ(LastText(), std::string("Missing parameter: ") + name);
    Released(s);
    Host().ParamSet(name, 0);
  }
}

TEST_F(MtkFdm45, ReservedPlacementBehindEachReservation) {
  BadBlockMgr* s = Scheme();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, m_bad), 0);
  const struct {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {
      {1, {1, 1, 1, 1}},      {2, {2, 3, 2, 2}},     {7, {7, 8, 7, 7}},  // the skip run up to partition 4
      {8, {8, 10, 8, 8}},     {10, {10, 12, 10, 10}},                   // partition 4 behind partition 3
      {11, {68, 70, 68, 68}}, {12, {69, 71, 70, 69}},                   // partition 5: partition 4's start + 60
  };
  for (const auto& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << "logical " << r.logical;
  EXPECT_EQ(Translate(*s, 256)[0], 257u);  // FS block 0 behind the pattern block
}

TEST_F(MtkFdm45, WithoutAReservationTheCodeAreaIsOneSkipRun) {
  std::vector<Partition> p = Layout();
  p[3].maxb = 0;
  PartitionsSet(p);
  BadBlockMgr* s = Scheme();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, m_bad), 0);
  EXPECT_EQ(Translate(*s, 12), std::vector<uint32_t>({12, 14, 12, 14}));
}

TEST_F(MtkFdm45, RefusesPartitionsThatWouldShareBlocks) {
  const struct {
    const char* name;
    uint32_t index, start, size, maxb;
    const char* text;
  } rows[] = {
      {"reservation smaller than the partition", 3, 8, 3, 2, "Partition 5 overlaps partition 4."},
      {"start inside the one before", 4, 10, 2, 0, "Partition 5 overlaps partition 4."},
      {"start before the one before", 3, 5, 1, 60, "Partition 4 overlaps partition 3."},
      {"past the device", 4, kDevBlocks - 4, 8, 0, "Partition Address exceeds device size."},
  };
  for (const auto& r : rows) {
    std::vector<Partition> p = Layout();
    p[r.index].start = r.start, p[r.index].size = r.size, p[r.index].maxb = r.maxb;
    PartitionsSet(p);
    BadBlockMgr* s = Constructed(kFdm45);
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u) << r.name;
    EXPECT_EQ(LastText(), r.text) << r.name;
    Released(s);
  }
  // Two empty partitions at the device's end pass the order checks, but
  // the first has no block to place the second behind.
  {
    std::vector<Partition> p = Layout();
    p[3] = {kDev, 0, 1, 2, 60};
    p[4] = {kDev, 0, 1, 1, 0};
    PartitionsSet(p);
    BadBlockMgr* s = Constructed(kFdm45, SchemeParams(&Host(), kDev, kBadMax, kDev));
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
    EXPECT_EQ(LastText(), "Partition Address exceeds device size.");
    Released(s);
  }
  // Placed on a socket, a reservation's partitions must stay in the code
  // area: 60 blocks behind partition 4 do not fit below a file system at 70.
  std::vector<Partition> p = Layout();
  p[5].start = 70;
  PartitionsSet(p);
  Bytes img(static_cast<size_t>(75) * kBlockBytes + 16, 0xFF);
  for (uint32_t l = 0; l < 4; ++l) StoreLE32(&img[static_cast<size_t>(75) * kBlockBytes + 4 * l], l);
  Host().ImageSet(img);
  BadBlockMgr* s = Build(kFdm45, SchemeParams(&Host(), kDev, kBadMax, kDev));
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(PowerUp(*s, {}), 0);
  Host().FailureAnswerSet(0);
  EXPECT_EQ(PowerUp(*s, {{}, {}, {}, {69}}), 1);
  EXPECT_TRUE(EventLogHas("Partition 5 does not fit behind partition 4 on DUT1\n"));
}

TEST_F(MtkFdm45, FotaSuperBlockPages) {
  BadBlockMgr* s = Scheme();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, m_bad), 0);
  ImageWindow w(4, 1);
  for (uint32_t pg = 0; pg < 4; ++pg) Patterned(w, 4, pg);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    // Page 0: the header text, nothing else changed.
    Bytes page = Built(*s, 4, 0, k, w);
    Bytes expect(w.Page(4, 0), w.Page(4, 0) + kPageBytes);
    std::memcpy(expect.data(), "MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31);
    EXPECT_EQ(page, expect);

    // Page 1: cp - 2, the entries of partitions index 2.., 16 bytes 0xFF
    // before entry 12, zeros, the word sum.
    page = Built(*s, 4, 1, k, w);
    ASSERT_EQ(page.size(), kPageBytes);
    const uint8_t* img = w.Page(4, 1);
    EXPECT_EQ(LoadLE32(&page[0]), LoadLE32(img));
    EXPECT_EQ(LoadLE32(&page[4]), 3u);  // five code partitions
    auto phys = [&](uint32_t l) { return Translate(*s, l)[k]; };
    const uint32_t entries[3][3] = {{phys(6), phys(7), phys(7)}, {phys(8), phys(10), phys(8) + 59},
                                    {phys(11), phys(12), phys(12)}};
    for (int j = 0; j < 14; ++j) {
      const uint8_t* e = &page[j < 10 ? 8 + 12 * j : 144 + 12 * (j - 10)];
      for (int f = 0; f < 3; ++f) EXPECT_EQ(LoadLE32(e + 4 * f), j < 3 ? entries[j][f] : 0u) << j << " " << f;
    }
    EXPECT_EQ(Bytes(page.begin() + 128, page.begin() + 144), Bytes(16, 0xFF));
    EXPECT_EQ(Bytes(page.begin() + 192, page.begin() + 268), Bytes(76, 0));
    uint32_t sum = 0;
    for (int i = 0; i < 67; ++i) sum += LoadLE32(&page[4 * i]);
    EXPECT_EQ(LoadLE32(&page[268]), sum);
    EXPECT_EQ(Bytes(page.begin() + 272, page.begin() + 2048), Bytes(img + 272, img + 2048));
    EXPECT_EQ(Bytes(page.begin() + 2048, page.end()), SpareV1(page, img));

    // Page 2: the list from partition index 2 with its tags, cp - 2.
    page = Built(*s, 4, 2, k, w);
    img = w.Page(4, 2);
    Bytes main(img, img + 2048);
    const char* tags[3] = {"ENFB", "RESB", "ENFB"};
    for (int j = 0; j < 10; ++j) {
      StoreLE32(&main[8 + 16 * j], j < 3 ? entries[j][0] : 0);
      if (j < 3) std::memcpy(&main[12 + 16 * j], tags[j], 4);
    }
    StoreLE32(&main[160], 3);
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 2048), main);
    EXPECT_EQ(Bytes(page.begin() + 2048, page.end()), SpareV1(page, img));
  }
  // The last page of the block is no partition table in this layout.
  EXPECT_EQ(PageGet(*s, 4, kPagesPerBlk - 1, w.Info()).mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(PageGet(*s, 4, 3, w.Info()).mode, BadBlockMgr::DATA_MODE_IMAGE);
}

TEST_F(MtkFdm45, PartitionTablePageWithFeatureBitZeroAndVersionTwo) {
  Host().ParamSet("Feature set", 1);
  Host().ParamSet("Version", 2);
  BadBlockMgr* s = Scheme();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, m_bad), 0);
  EXPECT_EQ(Translate(*s, 12), std::vector<uint32_t>({12, 14, 12, 14}));  // one skip run
  ImageWindow w(4, 1);
  Patterned(w, 4, kPagesPerBlk - 1);
  const uint8_t* img = w.Page(4, kPagesPerBlk - 1);
  const Bytes page = Built(*s, 4, kPagesPerBlk - 1, 3, w);
  ASSERT_EQ(page.size(), kPageBytes);
  Bytes main(img, img + 2048);
  const uint32_t starts[3] = {6, 8, 11};
  const char* tags[4] = {nullptr, "ENFB", "RESB", "ENFB"};
  for (int j = 1; j <= 10; ++j) {
    StoreLE32(&main[8 + 16 * (j - 1)], j < 5 ? Translate(*s, j == 1 ? 4 : starts[j - 2])[3] : 0);
    if (j >= 2 && j <= 4) std::memcpy(&main[12 + 16 * (j - 1)], tags[j - 1], 4);
  }
  StoreLE32(&main[160], 4);
  EXPECT_EQ(Bytes(page.begin(), page.begin() + 2048), main);
  EXPECT_EQ(Bytes(page.begin() + 2048, page.end()), SpareV2(page, img, false));  // no checksum
}

// The pattern page codes sectors 0 and 1 only, in either spare layout;
// version 1 also carries the value at spare byte 4.
TEST_F(MtkFdm45, PatternPageCodesTwoSectors) {
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    Host().ParamSet("Version", version);
    BadBlockMgr* s = Scheme();
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, {{}, {}, {256, 257, 258, 259, 260}, {}}), 0);
    ImageWindow w(260, 1);
    Patterned(w, 260, 0);
    const Bytes page = Built(*s, 260, 0, 2, w);
    ASSERT_EQ(page.size(), kPageBytes);
    Bytes expect(w.Page(260, 0), w.Page(260, 0) + kPageBytes);
    const uint32_t e = 17;
    StoreLE32(&expect[64], e);
    StoreLE32(&expect[320], e);
    const Bytes sp = mtkref::SpareMarked(expect, Bytes(expect.begin() + 2048, expect.end()), version, 2, &e);
    std::copy(sp.begin(), sp.end(), expect.begin() + 2048);
    EXPECT_EQ(page, expect);
    EXPECT_EQ(Translate(*s, 260)[2], 261u);  // the first good block of the region
    Released(s);
  }
}

}  // namespace
