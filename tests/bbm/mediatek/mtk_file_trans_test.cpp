// "MTK File Trans format": code-area skip, file-system regions with their
// pattern blocks, and the header, partition table and block table pages
// with their version-1 spare codes, per socket.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bbm/ecc/HammingMtkSpare.h"
#include "platform/byteorder.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

constexpr uint32_t kMtkId = 0x63;
constexpr uint32_t kDev = 1024;
constexpr uint32_t kBlockBytes = kPagesPerBlk * kPageBytes;
constexpr uint32_t kAllOnes = 0xFFFFFFFFu;

struct Partition {
  uint32_t start, size, codeflag, mflag;
};

// Code partitions at 0 (8 blocks), 8 (4, with block table) and 12 (2, with
// block table; 14 and 15 are a gap), the file system from 16 in two
// regions with 20 blocks; partition 5 is unused but flagged.
std::vector<Partition> Layout() {
  std::vector<Partition> p(16, Partition{kAllOnes, 0, 0, 0});
  p[0] = {0, 8, 1, 0};
  p[1] = {8, 4, 1, 1};
  p[2] = {12, 2, 1, 1};
  p[3] = {16, 512, 0, 20};
  p[4] = {kAllOnes, 0, 0, 1};
  return p;
}

// FS blocks 0..9 in region 0, 10..19 in region 1.
uint32_t TableValue(uint32_t l) { return l < 10 ? l : 244 + l; }

class MtkFileTrans : public SchemeJob {
 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    PartitionsSet(Layout());
  }
  void PartitionsSet(const std::vector<Partition>& parts) {
    for (uint32_t n = 0; n < parts.size(); ++n) {
      const std::string pre = "MTK Partition " + std::to_string(n + 1) + " ";
      Host().ParamSet(pre + "Start", parts[n].start);
      Host().ParamSet(pre + "Size", parts[n].size);
      Host().ParamSet(pre + "CodeFlag", parts[n].codeflag);
      Host().ParamSet(pre + "MFlag", parts[n].mflag);
    }
  }
  // The image up to the file-system block table and the table behind it.
  void TableImageSet(uint32_t tableBlock, uint32_t count, uint32_t (*value)(uint32_t),
                     uint32_t blockBytes = kBlockBytes) {
    const size_t at = static_cast<size_t>(tableBlock) * blockBytes;
    std::vector<uint8_t> img(at + 4 * count, 0x3C);
    for (uint32_t l = 0; l < count; ++l) StoreLE32(&img[at + 4 * l], value(l));
    Host().ImageSet(img);
  }
  BadBlockMgr* Scheme(uint32_t badMax = kBadMax) {
    TableImageSet(16 + 20 + 2, 20, TableValue);
    return Build(kMtkId, SchemeParams(&Host(), kDev, badMax, kDev));
  }
  // A patterned page of the image as the window holds it.
  static void PagePattern(ImageWindow& w, uint32_t block, uint32_t page) {
    uint8_t* p = w.Page(block, page);
    for (uint32_t i = 0; i < kPageBytes; ++i) p[i] = static_cast<uint8_t>(i * 13 + block + page);
  }
  // The built page of one socket, checked to be the scheme's own buffer.
  std::vector<uint8_t> Built(BadBlockMgr& s, uint32_t block, uint32_t page, int socket, ImageWindow& w) {
    PageAnswer a = PageGet(s, block, page, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME) << "block " << block << " page " << page;
    if (!a.ran || !a.data[socket]) return {};
    return std::vector<uint8_t>(a.data[socket], a.data[socket] + kPageBytes);
  }
  // Marker 0: four sector codes from spare byte 44 and the checksum.
  static void ExpectControlSpare(const std::vector<uint8_t>& page, const uint8_t* image) {
    std::vector<uint8_t> expect(image + 2048, image + kPageBytes);
    for (int i = 0; i < 4; ++i) GetECCVal(page.data() + 512 * i, expect.data() + 44 + 4 * i);
    uint32_t sum = 0;
    for (int j = 0; j < 31; ++j) sum += expect[2 * j] | expect[2 * j + 1] << 8;
    expect[62] = static_cast<uint8_t>(sum), expect[63] = static_cast<uint8_t>(sum >> 8);
    EXPECT_EQ(std::vector<uint8_t>(page.begin() + 2048, page.end()), expect);
  }

  const std::vector<std::vector<uint32_t>> m_bad = {{}, {2, 3}, {16, 17, 275}, {20, 300, 527, 528}};
};

TEST_F(MtkFileTrans, Registration) {
  BadBlockMgr* s = Constructed(kMtkId);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = MTK File Trans format"));
  EXPECT_EQ(Released(s), "BBMgr_MTK: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

TEST_F(MtkFileTrans, TranslationPerSocket) {
  BadBlockMgr* s = Scheme();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, m_bad), 0);
  struct Row {
    uint32_t logical;
    std::vector<uint32_t> phys;
  };
  const Row rows[] = {
      {0, {0, 0, 0, 0}},         {1, {1, 1, 1, 1}},         {2, {2, 4, 2, 2}},
      {13, {13, 15, 13, 13}},    {16, {17, 17, 19, 17}},    {19, {20, 20, 22, 21}},  // FS block 0, 3
      {25, {26, 26, 28, 27}},    {26, {273, 273, 273, 273}}, {35, {282, 282, 283, 282}},  // FS 9, 10, 19
      {36, {16, 16, 18, 16}},    {37, {272, 272, 272, 272}},                             // pattern blocks
      {38, {kDev - 1, kDev - 1, kDev - 1, kDev - 1}},  {kDev - kBadMax - 1, {kDev - 1, kDev - 1, kDev - 1, kDev - 1}},
  };
  for (const Row& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << "logical " << r.logical;
  // A block without a place is written on no socket (not onto the last block).
  ImageWindow w(38, 1);
  const PageAnswer a = PageGet(*s, 38, 0, w.Info());
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(a.data[k], nullptr);
  EXPECT_EQ(s->NumBlocksProgGet(), kDev - kBadMax);
  EXPECT_EQ(s->NumBlocksReadGet(), kDev - kBadMax);
}

TEST_F(MtkFileTrans, ProgramRange) {
  BadBlockMgr* s = Scheme();
  ASSERT_NE(s, nullptr) << LastText();
  for (uint32_t b : {0u, 8u, 12u, 36u, 37u}) EXPECT_TRUE(Host().Ranges().Committed(1, b)) << b;
  for (uint32_t b : {14u, 15u, 38u, 500u, kDev - 1}) EXPECT_FALSE(Host().Ranges().Committed(1, b)) << b;
}

TEST_F(MtkFileTrans, HeaderPage) {
  BadBlockMgr* s = Scheme();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, m_bad), 0);
  ImageWindow w(0, 1);
  PagePattern(w, 0, 0);
  const uint16_t expect[2][6] = {{1, 2, 3, 4, 5, 6}, {1, 4, 5, 6, 7, 8}};
  for (int k = 0; k < 2; ++k) {
    const std::vector<uint8_t> page = Built(*s, 0, 0, k, w);
    ASSERT_EQ(page.size(), kPageBytes);
    std::vector<uint8_t> main(w.Page(0, 0), w.Page(0, 0) + 2048);
    for (int n = 0; n < 8; ++n)
      for (int j = 0; j < 6; ++j) StoreLE16(&main[50 + 14 * n + 2 * j], expect[k][j]);
    EXPECT_EQ(std::vector<uint8_t>(page.begin(), page.begin() + 2048), main) << "socket index " << k;
    ExpectControlSpare(page, w.Page(0, 0));
  }
  EXPECT_EQ(PageGet(*s, 0, 1, w.Info()).mode, BadBlockMgr::DATA_MODE_IMAGE);
}

TEST_F(MtkFileTrans, HeaderStopsAtFirstPartitionSize) {
  std::vector<Partition> p = Layout();
  p[0].size = 4;
  PartitionsSet(p);
  BadBlockMgr* s = Scheme();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, m_bad), 0);
  ImageWindow w(0, 1);
  const std::vector<uint8_t> page = Built(*s, 0, 0, 1, w);
  ASSERT_EQ(page.size(), kPageBytes);
  for (int n = 0; n < 8; ++n) {
    const uint8_t* c = &page[50 + 14 * n];
    EXPECT_EQ(std::vector<uint16_t>({LoadLE16(c), LoadLE16(c + 2), LoadLE16(c + 4), LoadLE16(c + 6),
                                     LoadLE16(c + 8), LoadLE16(c + 10), LoadLE16(c + 12)}),
              std::vector<uint16_t>({1, 4, 5, 0, 0, 0, 0x5A5A}))
        << "copy " << n;
  }
}

TEST_F(MtkFileTrans, PartitionTablePage) {
  BadBlockMgr* s = Scheme();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, m_bad), 0);
  ImageWindow w(8, 1);
  PagePattern(w, 8, kPagesPerBlk - 1);
  const uint8_t* img = w.Page(8, kPagesPerBlk - 1);
  const uint32_t starts[4][2] = {{8, 12}, {10, 14}, {8, 12}, {8, 12}};
  for (int k = 0; k < 4; ++k) {
    const std::vector<uint8_t> page = Built(*s, 8, kPagesPerBlk - 1, k, w);
    ASSERT_EQ(page.size(), kPageBytes);
    std::vector<uint8_t> main(img, img + 2048);
    for (int j = 0; j < 10; ++j) StoreLE32(&main[8 + 16 * j], j < 2 ? starts[k][j] : 0);
    std::memcpy(&main[8 + 16 * 0 + 4], "ENFB", 4);  // partition 2
    std::memcpy(&main[8 + 16 * 1 + 4], "ENFB", 4);  // partition 3
    std::memcpy(&main[8 + 16 * 3 + 4], "ENFB", 4);  // partition 5, unused
    StoreLE16(&main[160], 2);
    EXPECT_EQ(std::vector<uint8_t>(page.begin(), page.begin() + 2048), main) << "socket index " << k;
    ExpectControlSpare(page, img);
  }
}

TEST_F(MtkFileTrans, BlockTablePages) {
  std::vector<Partition> p = Layout();
  p[2].size = 513;  // two table pages; its blocks run into the gap and beyond the code area
  PartitionsSet(p);
  BadBlockMgr* s = Scheme();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, m_bad), 0);
  ImageWindow w(8, 5);
  for (uint32_t pg : {0u, 1u, 2u}) PagePattern(w, 12, pg);
  PagePattern(w, 8, 0);
  // Partition 2 (block 8, 4 entries: logical 9..12), socket index 1.
  std::vector<uint8_t> page = Built(*s, 8, 0, 1, w);
  ASSERT_EQ(page.size(), kPageBytes);
  std::vector<uint8_t> main(w.Page(8, 0), w.Page(8, 0) + 2048);
  for (uint32_t t = 0; t < 4; ++t) StoreLE32(&main[4 * t], 11 + t);
  EXPECT_EQ(std::vector<uint8_t>(page.begin(), page.begin() + 2048), main);
  ExpectControlSpare(page, w.Page(8, 0));
  EXPECT_EQ(PageGet(*s, 8, 1, w.Info()).mode, BadBlockMgr::DATA_MODE_IMAGE);

  // Partition 3 (block 12, 513 entries): page 0 full, page 1 one entry.
  page = Built(*s, 12, 0, 0, w);
  ASSERT_EQ(page.size(), kPageBytes);
  EXPECT_EQ(LoadLE32(&page[0]), 13u);
  EXPECT_EQ(LoadLE32(&page[4 * 2]), 15u);
  EXPECT_EQ(LoadLE32(&page[4 * 3]), 17u);   // logical 16: FS block 0
  EXPECT_EQ(LoadLE32(&page[4 * 25]), kDev - 1);  // logical 38: not mapped
  EXPECT_EQ(LoadLE32(&page[4 * 511]), kDev - 1);
  page = Built(*s, 12, 1, 0, w);
  ASSERT_EQ(page.size(), kPageBytes);
  main.assign(w.Page(12, 1), w.Page(12, 1) + 2048);
  StoreLE32(&main[0], kDev - 1);
  EXPECT_EQ(std::vector<uint8_t>(page.begin(), page.begin() + 2048), main);
  ExpectControlSpare(page, w.Page(12, 1));
  EXPECT_EQ(PageGet(*s, 12, 2, w.Info()).mode, BadBlockMgr::DATA_MODE_IMAGE);
}

TEST_F(MtkFileTrans, PatternPages) {
  BadBlockMgr* s = Scheme();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, m_bad), 0);
  ImageWindow w(36, 2);
  PagePattern(w, 36, 0);
  PagePattern(w, 37, 0);
  const uint32_t values[2][4] = {{12, 12, 14, 13}, {12, 12, 13, 14}};
  for (uint32_t r = 0; r < 2; ++r)
    for (int k = 0; k < 4; ++k) {
      const std::vector<uint8_t> page = Built(*s, 36 + r, 0, k, w);
      ASSERT_EQ(page.size(), kPageBytes);
      std::vector<uint8_t> expect(w.Page(36 + r, 0), w.Page(36 + r, 0) + kPageBytes);
      StoreLE32(&expect[64], values[r][k]);
      StoreLE32(&expect[320], values[r][k]);
      GetECCVal(&expect[0], &expect[2048 + 8]);
      GetECCVal(&expect[512], &expect[2048 + 24]);
      StoreLE32(&expect[2048 + 4], values[r][k]);
      EXPECT_EQ(page, expect) << "region " << r << " socket index " << k;
    }
  EXPECT_EQ(PageGet(*s, 36, 1, w.Info()).mode, BadBlockMgr::DATA_MODE_IMAGE);
  ImageWindow fs(16, 1);
  EXPECT_EQ(PageGet(*s, 16, 0, fs.Info()).mode, BadBlockMgr::DATA_MODE_IMAGE);
}

TEST_F(MtkFileTrans, FileSystemBudget) {
  struct Case {
    const char* what;
    uint32_t inArea;  // bad blocks of socket index 2 in the regions
    bool behind;      // and one right behind the last region
    bool refused;
  };
  const Case cases[] = {
      {"as many as allowed", 468, true, false},
      {"one more", 469, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host().RecordsClear();
    BadBlockMgr* s = Scheme(600);
    ASSERT_NE(s, nullptr) << LastText();
    std::vector<uint32_t> bad = Blocks(17, 240);
    for (uint32_t b : Blocks(273, c.inArea - 240)) bad.push_back(b);
    if (c.behind) bad.push_back(528);
    Host().FailureAnswerSet(0);
    const int result = PowerUp(*s, {{}, {}, bad, {}});
    bool logged = false;
    for (const std::string& l : Host().EventLog())
      if (l.rfind("Found too many bad blocks in FS area", 0) == 0) logged = true;
    EXPECT_EQ(logged, c.refused);
    if (c.refused) {
      EXPECT_TRUE(EventLogHas("Found too many bad blocks in FS area: 469, on DUT2, max allowed is 468 \n"));
      EXPECT_EQ(result, 1);
    }
    Released(s);
    Host().FailureAnswerSet(1);
  }
}

TEST_F(MtkFileTrans, LayoutErrors) {
  struct Case {
    const char* what;
    uint32_t part, field, value;  // field 0 Start, 1 Size, 2 CodeFlag, 3 MFlag
    const char* text;
  };
  const Case cases[] = {
      {"missing", 6, 3, 0, "Missing parameter: MTK Partition 7 MFlag"},
      {"start beyond the device", 1, 0, kDev + 1, "Partition Address exceeds device size."},
      {"regions beyond the device", 3, 1, 1024, "Partition Address exceeds device size."},
      {"more FS blocks than the regions hold", 3, 3, 489, "FS blocks exceed the capacity of the FS regions."},
  };
  const char* const kinds[4] = {"Start", "Size", "CodeFlag", "MFlag"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PartitionsSet(Layout());
    const std::string name = "MTK Partition " + std::to_string(c.part + 1) + " " + kinds[c.field];
    if (std::string(c.what) == "missing")
      Host().ParamRemove(name);
    else
      Host().ParamSet(name, c.value);
    BadBlockMgr* s = Constructed(kMtkId, SchemeParams(&Host(), kDev, kBadMax, kDev));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
    EXPECT_EQ(LastText(), c.text);
    Released(s);
  }
}

// Without a file-system area the whole device is one code area; nothing
// of an earlier job's file system stays.
TEST_F(MtkFileTrans, NoFileSystemArea) {
  BadBlockMgr* s = Scheme();
  ASSERT_NE(s, nullptr) << LastText();
  struct Case {
    const char* what;
    Partition fs;  // partition 4
    uint16_t partitionsMinusOne;
  };
  const Case cases[] = {
      {"file-system partition not used", {kAllOnes, 512, 0, 20}, 2},
      {"no partition with CodeFlag 0", {16, 512, 1, 0}, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Partition> p = Layout();
    p[3] = c.fs;
    if (c.fs.codeflag)
      for (uint32_t n = 4; n < 16; ++n) p[n].codeflag = 1;
    PartitionsSet(p);
    ASSERT_TRUE(Host().Run([&] { s->Initialize(); })) << LastText();
    ASSERT_EQ(PowerUp(*s, m_bad), 0);
    EXPECT_EQ(Translate(*s, 16), std::vector<uint32_t>({16, 18, 18, 16}));
    EXPECT_EQ(Translate(*s, 36), std::vector<uint32_t>({36, 38, 38, 37}));
    EXPECT_EQ(Translate(*s, 500), std::vector<uint32_t>({500, 502, 503, 502}));
    ImageWindow w(36, 1);
    EXPECT_EQ(PageGet(*s, 36, 0, w.Info()).mode, BadBlockMgr::DATA_MODE_IMAGE);
    ImageWindow t(8, 1);
    const std::vector<uint8_t> page = Built(*s, 8, kPagesPerBlk - 1, 1, t);
    ASSERT_EQ(page.size(), kPageBytes);
    EXPECT_EQ(LoadLE16(&page[160]), c.partitionsMinusOne);
    EXPECT_EQ(LoadLE32(&page[8]), 10u);
    EXPECT_EQ(LoadLE32(&page[8 + 16 * 2]), c.fs.codeflag ? 18u : 0u);  // partition 4 as a code partition
  }
}

// A table value no region of the socket holds, or one going back to an
// earlier region, refuses the socket instead of placing two blocks on one.
TEST_F(MtkFileTrans, TableThatDoesNotFitRefuses) {
  struct Case {
    const char* what;
    uint32_t (*value)(uint32_t);
  };
  const Case cases[] = {
      {"beyond the last region", [](uint32_t l) { return l < 19 ? l : 488u; }},
      {"back to region 0", [](uint32_t l) { return l < 10 ? 244 + l : l; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host().RecordsClear();
    TableImageSet(16 + 20 + 2, 20, c.value);
    BadBlockMgr* s = Build(kMtkId, SchemeParams(&Host(), kDev, kBadMax, kDev));
    ASSERT_NE(s, nullptr) << LastText();
    Host().FailureAnswerSet(0);
    EXPECT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 1);
    for (int dut = 1; dut <= 4; ++dut)
      EXPECT_TRUE(EventLogHas("FS block table does not fit the FS regions on DUT" + std::to_string(dut) + "\n"))
          << dut;
    Released(s);
    Host().FailureAnswerSet(1);
  }
}

// Pages of 512 main bytes: one sector, its code at spare byte 8 and the
// checksum for control pages; code at 0 and the value at 12 for patterns.
TEST_F(MtkFileTrans, OneSectorPages) {
  constexpr uint32_t kSmallPage = 528;
  TableImageSet(16 + 20 + 2, 20, TableValue, kPagesPerBlk * kSmallPage);
  BadBlockMgr::BB_SCHEME_PARAMS params = SchemeParams(&Host(), kDev, kBadMax, kDev);
  params.page_size = 512;
  params.spare_sz = 16;
  BadBlockMgr* s = Build(kMtkId, params);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, m_bad), 0);
  EXPECT_EQ(Translate(*s, 26), std::vector<uint32_t>({273, 273, 273, 273}));

  ImageWindow w(0, 38, 0x5A, kPagesPerBlk, kSmallPage);
  for (uint32_t i = 0; i < kSmallPage; ++i) w.Page(0, 0)[i] = static_cast<uint8_t>(i * 5);
  PageAnswer a = PageGet(*s, 0, 0, w.Info());
  ASSERT_TRUE(a.ran) << LastText();
  ASSERT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
  std::vector<uint8_t> expect(w.Page(0, 0), w.Page(0, 0) + kSmallPage);
  for (int n = 0; n < 8; ++n)
    for (uint32_t j = 1; j <= 6; ++j) StoreLE16(&expect[50 + 14 * n + 2 * (j - 1)], static_cast<uint16_t>(j + (j >= 2) * 2));
  GetECCVal(expect.data(), &expect[512 + 8]);
  uint32_t sum = 0;
  for (int j = 0; j < 7; ++j) sum += expect[512 + 2 * j] | expect[512 + 2 * j + 1] << 8;
  StoreLE16(&expect[526], static_cast<uint16_t>(sum));
  EXPECT_EQ(std::vector<uint8_t>(a.data[1], a.data[1] + kSmallPage), expect);

  for (uint32_t i = 0; i < kSmallPage; ++i) w.Page(37, 0)[i] = static_cast<uint8_t>(i * 3 + 1);
  a = PageGet(*s, 37, 0, w.Info());
  ASSERT_TRUE(a.ran) << LastText();
  ASSERT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
  expect.assign(w.Page(37, 0), w.Page(37, 0) + kSmallPage);
  StoreLE32(&expect[64], 14);
  StoreLE32(&expect[320], 14);
  GetECCVal(expect.data(), &expect[512]);
  StoreLE32(&expect[512 + 12], 14);
  EXPECT_EQ(std::vector<uint8_t>(a.data[3], a.data[3] + kSmallPage), expect);
}

}  // namespace
