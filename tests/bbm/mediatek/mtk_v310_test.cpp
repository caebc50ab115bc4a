// "MTK QPD/RW7/TJ3 Style V310": the IM file's header, tables and regions
// and the files it refuses; the placement per socket (re-mark block, boot
// images, the CBR with its replacements, code images along the control
// list, FDM regions with reserve groups); the rebuilt pages read back from
// the controller's interleaved sectors with their parity; the re-mark page
// and the page-check detection of devices programmed before.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bbm/ecc/Bch4Gf13Sector528Lsb.h"
#include "bbm/mediatek/BBMgr_MTK_QPD_V310.h"
#include "platform/byteorder.h"
#include "tests/bbm/mediatek/MtkImTestImage.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using imtest::Bytes;
using imtest::Im;

constexpr uint32_t kV310 = 0xE8;
constexpr uint32_t kDev = 1024;
constexpr uint32_t kNone = 0xFFFFFFFFu;

class MtkV310 : public SchemeJob {
 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    BBMgr_MTK_QPD_V310::ClassStateReset();
  }
  void TearDown() override {
    BBMgr_MTK_QPD_V310::ClassStateReset();
    SchemeJob::TearDown();
  }
  BadBlockMgr* Scheme(const Im& im = Im()) {
    m_image = imtest::ImageOf(im);
    Host().ImageSet(m_image);
    return Build(kV310, SchemeParams(&Host(), kDev, kBadMax, kDev));
  }
  Bytes ImagePage(uint32_t block, uint32_t page) const {
    const size_t at = (static_cast<size_t>(block) * kPagesPerBlk + page) * kPageBytes;
    return Bytes(m_image.begin() + at, m_image.begin() + at + kPageBytes);
  }
  PageAnswer Page(BadBlockMgr& s, uint32_t block, uint32_t page) {
    m_window = std::make_unique<ImageWindow>(block, 1);
    std::memcpy(m_window->Page(block, page), ImagePage(block, page).data(), kPageBytes);
    return PageGet(s, block, page, m_window->Info());
  }
  // Socket k's page as the device gets it, back in the image's layout, its
  // sectors' parity checked.
  Bytes Rebuilt(BadBlockMgr& s, uint32_t block, uint32_t page, int k) {
    PageAnswer a = Page(s, block, page);
    EXPECT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    if (!a.data[k]) return {};
    const Bytes dev(a.data[k], a.data[k] + kPageBytes);
    for (int q = 0; q < 4; ++q) {
      Bytes sector(dev.begin() + 528 * q, dev.begin() + 528 * (q + 1));
      Bytes coded = sector;
      make_ecc_512_4bit_v31(coded.data());
      EXPECT_EQ(sector, coded) << "block " << block << " page " << page << " sector " << q;
    }
    return imtest::Deinterleaved(dev);
  }
  // The image page with `fields` written, to compare a rebuilt page's main
  // and first 8 spare bytes of each sector with.
  static void ExpectFields(const Bytes& got, Bytes expect) {
    ASSERT_EQ(got.size(), kPageBytes);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 2048), Bytes(expect.begin(), expect.begin() + 2048));
    for (int q = 0; q < 4; ++q)
      EXPECT_EQ(Bytes(got.begin() + 2048 + 16 * q, got.begin() + 2056 + 16 * q),
                Bytes(expect.begin() + 2048 + 16 * q, expect.begin() + 2056 + 16 * q));
  }

  Bytes m_image;
  std::unique_ptr<ImageWindow> m_window;
};

TEST_F(MtkV310, Registration) {
  BadBlockMgr* s = Constructed(kV310);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = MTK QPD/RW7/TJ3 Style V310"));
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_PAGECHECK);
  EXPECT_EQ(s->BB_MarkGetNumPages(17), 2);
  EXPECT_EQ(Released(s), "BBMgr_MTK_QPD_V310: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

TEST_F(MtkV310, RefusesImFilesItCannotPlace) {
  struct Row {
    const char* name;
    Im im;
    const char* text;
  };
  std::vector<Row> rows;
  auto add = [&](const char* name, const char* text, auto change) {
    Im im;
    change(im);
    rows.push_back({name, im, text});
  };
  add("extension version", "IM File is not supported", [](Im& i) { i.ext = 1; });
  add("FDM version", "IM File is not supported", [](Im& i) { i.fdm = 0x400; });
  add("feature set", "IM File is not supported", [](Im& i) { i.feature = 2; });
  add("ECC version", "IM File is not supported", [](Im& i) { i.ecc = 2; });
  add("page size", "IM File is unmatch with device", [](Im& i) { i.pageSize = 4096; });
  add("block size", "IM File is unmatch with device", [](Im& i) { i.blockKiB = 256; });
  add("bus width", "IM File is unmatch with device", [](Im& i) { i.io = 16; });
  add("no boot images", "Invalid parameter for GetImageData.\n", [](Im& i) { i.boot.clear(); });
  add("no images", "Invalid parameter for GetImageData.\n", [](Im& i) { i.images.clear(); });
  add("empty control list", "Invalid parameter for GetImageData.\n", [](Im& i) { i.ctrl.clear(); });
  add("one boot image", "IM File Error.\n", [](Im& i) { i.boot.resize(1); });
  add("an image past the device", "IM File Error.\n", [](Im& i) { i.images[1] = {kDev - 1, 2, 0, 0}; });
  add("a region one block past its image", "IM File Error.\n", [](Im& i) { i.regions[0].data = 3; });
  add("a region of no blocks", "IM File Error.\n", [](Im& i) { i.regions[0] = {8, 0, 1, 0, 0, 0, {}}; });
  add("a region without groups", "IM File Error.\n", [](Im& i) { i.regions[0].groups = 0; });
  add("the reserve past the table", "IM File Error.\n", [](Im& i) { i.regions[0].reserve = 7; });
  add("the boot image in block 0", "DummyBlk shouldn't be programmed!", [](Im& i) { i.boot[0] = {0, 2, 0, 0}; });
  add("B-Image not last", "B-Image is not the last code image", [](Im& i) { i.images[0].flags = 0x80; });
  add("U-Image without B-Image", "U-Image is not the last code image", [](Im& i) { i.images[0].flags = 0x10; });
  add("more normal CBR blocks than the device", "IM File Error.\n", [](Im& i) { i.normalCbr = kDev; });
  for (const Row& r : rows) {
    Host().ImageSet(imtest::ImageOf(r.im));
    BadBlockMgr* s = Constructed(kV310, SchemeParams(&Host(), kDev, kBadMax, kDev));
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u) << r.name;
    EXPECT_EQ(LastText(), r.text) << r.name;
    Released(s);
  }
  // A control list longer than the device has blocks.
  Bytes img = imtest::ImageOf(Im());
  StoreLE32(imtest::Main(img, 0, 3), kDev + 1);
  Host().ImageSet(img);
  BadBlockMgr* s = Constructed(kV310, SchemeParams(&Host(), kDev, kBadMax, kDev));
  EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
  EXPECT_EQ(LastText(), "IM File Error.\n");
  Released(s);
  EXPECT_EQ(Host().MemLiveCount(), 0u);
  // A region ending exactly at its image's end is accepted (the default).
  EXPECT_NE(Scheme(), nullptr) << LastText();
}

TEST_F(MtkV310, ProgramRange) {
  BadBlockMgr* s = Scheme();
  ASSERT_NE(s, nullptr) << LastText();
  for (uint32_t b : {0u, 1u, 2u, 4u, 5u, 6u, 7u, 9u, 10u, 11u}) EXPECT_TRUE(Host().Ranges().Committed(1, b)) << b;
  for (uint32_t b : {3u, 8u, 12u, 500u}) EXPECT_FALSE(Host().Ranges().Committed(1, b)) << b;
}

TEST_F(MtkV310, PlacesEachSocketsBlocks) {
  BadBlockMgr* s = Scheme();
  ASSERT_NE(s, nullptr) << LastText();
  // Socket index 1: the CBR's first normal block 3; index 2: list block 1
  // (boot image 1); index 3: the region's data block 50 and block 1023.
  ASSERT_EQ(PowerUp(*s, {{}, {3}, {1}, {50, kDev - 1}}), 0);
  const struct {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {
      {0, {kDev - 1, kDev - 1, kDev - 1, kDev - 2}},  // the re-mark block
      {1, {0, 0, 0, 0}},   {2, {1, 1, 2, 1}},            // boot images
      {4, {3, 5, 4, 3}},   {5, {4, 4, 5, 4}},            // the CBR, replaced behind its normal positions
      {6, {7, 7, 8, 7}},   {7, {8, 8, 9, 8}},            // code image 1 behind the CBR's maximum
      {9, {61, 61, 61, 61}}, {10, {50, 50, 50, 52}}, {11, {51, 51, 51, 51}},  // the region
      {3, {kDev - 1, kDev - 1, kDev - 1, kDev - 1}},
  };
  for (const auto& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << "logical " << r.logical;
}

TEST_F(MtkV310, RebuildsThePagesThatNameWhereBlocksLanded) {
  BadBlockMgr* s = Scheme();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {}, {1}, {50}}), 0);
  // Boot-ROM layout: on socket index 2 boot image 1 starts a block later,
  // which moves everything after it.
  const uint32_t brlyt[2][4] = {{64, 192, 64, 192}, {128, 256, 128, 256}};
  for (int k : {0, 2}) {
    Bytes expect = ImagePage(1, 1);
    const uint32_t* v = brlyt[k == 2];
    StoreLE32(&expect[12], v[0]);
    StoreLE32(&expect[16], v[1]);
    StoreLE32(&expect[28], v[2]);
    StoreLE32(&expect[32], v[3]);
    ExpectFields(Rebuilt(*s, 1, 1, k), expect);
  }
  // CBR, list and space pages in the CBR's first block (socket index 0).
  Bytes expect = ImagePage(4, 0);
  StoreLE32(&expect[64], 3);
  ExpectFields(Rebuilt(*s, 4, 0, 0), expect);
  expect = ImagePage(4, 2);
  for (uint32_t k = 0; k < 3; ++k) StoreLE32(&expect[20 + 4 * k], std::vector<uint32_t>({2, 3, 6})[k]);
  StoreLE32(&expect[16 + 36], 448);
  StoreLE32(&expect[16 + 40], 575);
  ExpectFields(Rebuilt(*s, 4, 2, 0), expect);
  expect = ImagePage(4, 3);
  StoreLE32(&expect[8], 7);
  StoreLE32(&expect[12], 8);
  StoreLE32(&expect[16], 8);
  for (int w : {32, 33, 34, 35}) StoreLE32(&expect[4 * w], kNone);
  uint32_t sum = 0;
  for (int w = 0; w < 67; ++w) sum += LoadLE32(&expect[4 * w]);
  StoreLE32(&expect[4 * 67], sum);
  ExpectFields(Rebuilt(*s, 4, 3, 0), expect);
  // Code image 1's block table: the positions of its following blocks.
  expect = ImagePage(6, 0);
  StoreLE32(&expect[0], 8);
  StoreLE32(&expect[4], kNone);
  ExpectFields(Rebuilt(*s, 6, 0, 0), expect);
  // The region's mapping table on socket index 3, whose data block 0 took
  // reserve entry 2: row 2 at byte 0, the group's next row 16 bytes before
  // the table's end; the other sockets keep the image's mapping page.
  PageAnswer a = Page(*s, 9, 0);
  ASSERT_TRUE(a.ran) << LastText();
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
  const Bytes mapped = imtest::Deinterleaved(Bytes(a.data[3], a.data[3] + kPageBytes));
  expect = ImagePage(9, 0);
  StoreLE16(&expect[0], 2);
  StoreLE16(&expect[48], 3);
  ExpectFields(mapped, expect);
  EXPECT_EQ(Bytes(a.data[0], a.data[0] + kPageBytes), imtest::Interleaved(ImagePage(9, 0)));
  // A page no rule builds: the image's page interleaved, the same for all.
  a = Page(*s, 7, 5);
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(Bytes(a.data[0], a.data[0] + kPageBytes), imtest::Interleaved(ImagePage(7, 5)));
  EXPECT_EQ(a.data[0], a.data[3]);
}

TEST_F(MtkV310, ImagesBeyondTheirMaximumOfBadBlocksFailTheSocket) {
  Im im;
  im.images[1].maximum = 1;
  BadBlockMgr* s = Scheme(im);
  ASSERT_NE(s, nullptr) << LastText();
  Host().FailureAnswerSet(0);
  EXPECT_EQ(PowerUp(*s, {{}, {6, 7}, {}, {}}), 1);
  EXPECT_TRUE(EventLogHas("Not enough blocks on SKT 3 \n"));
}

// A region's mapping table takes any size from its 16 bytes of group rows
// up to what its mapping blocks hold inside the image; of a table of two
// blocks the pages below its size are built, the rows and the group rows
// where they fall, the pages between them the image's.
TEST_F(MtkV310, MappingTablesOfEverySizeTheirBlocksHold) {
  const uint32_t BM = kPagesPerBlk * 2048;
  for (uint32_t mts : {16u, 2048u, 2049u, 2100u, BM}) {
    Im im;
    im.regions[0].mts = mts;
    EXPECT_NE(Scheme(im), nullptr) << mts << ": " << LastText();
  }
  // No room for the group rows; a second mapping block past the image.
  for (uint32_t mts : {15u, BM + 1}) {
    Im im;
    im.regions[0].mts = mts;
    Host().ImageSet(imtest::ImageOf(im));
    BadBlockMgr* s = Constructed(kV310, SchemeParams(&Host(), kDev, kBadMax, kDev));
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u) << mts;
    EXPECT_EQ(LastText(), "IM File Error.\n") << mts;
    Released(s);
  }

  Im im;
  im.images[2].size = 5;  // header block 8, mapping blocks 9 and 10, data 11 and 12
  im.regions[0].mts = BM + 100;
  BadBlockMgr* s = Scheme(im);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {50}}), 0);
  EXPECT_EQ(Translate(*s, 9), std::vector<uint32_t>(4, 61));
  EXPECT_EQ(Translate(*s, 10), std::vector<uint32_t>(4, 60));
  EXPECT_EQ(Translate(*s, 11), std::vector<uint32_t>({50, 50, 50, 52}));
  // Socket index 3: data block 0 took reserve entry 2, row 2 at byte 0 and
  // the group's next row at the table's size less 16 (block 10, byte 84).
  Bytes expect = ImagePage(9, 0);
  StoreLE16(&expect[0], 2);
  ExpectFields(Rebuilt(*s, 9, 0, 3), expect);
  ExpectFields(Rebuilt(*s, 9, 40, 3), ImagePage(9, 40));
  expect = ImagePage(10, 0);
  StoreLE16(&expect[84], 3);
  ExpectFields(Rebuilt(*s, 10, 0, 3), expect);
  PageAnswer a = Page(*s, 10, 1);  // past the table
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  a = Page(*s, 9, 0);  // the sockets without replacements keep the image's table
  EXPECT_EQ(Bytes(a.data[0], a.data[0] + kPageBytes), imtest::Interleaved(ImagePage(9, 0)));
}

TEST_F(MtkV310, RemarkPageAndItsIndicator) {
  Host().ParamTextSet("MTK: Rmark pattern", "PROGRAMMED ONCE");
  Host().ParamSet("MTK: Rmark pattern BI", 0x5678);
  BadBlockMgr* s = Scheme();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {}), 0);
  PageAnswer a = Page(*s, 0, 0);
  Bytes expect(kPageBytes, 0xFF);
  std::memcpy(expect.data(), "PROGRAMMED ONCE", 15);
  expect[512] = 0x78, expect[513] = 0x56;
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Bytes(a.data[k], a.data[k] + kPageBytes), expect);
  a = Page(*s, 0, 1);
  EXPECT_EQ(Bytes(a.data[0], a.data[0] + kPageBytes), Bytes(kPageBytes, 0xFF));
  // The indicator is the class's: a later scheme without the parameter keeps it.
  Released(s);
  Host().ParamRemove("MTK: Rmark pattern BI");
  Host().ParamRemove("MTK: Rmark pattern");
  s = Scheme();
  ASSERT_NE(s, nullptr) << LastText();
  uint16_t cmp[1100] = {}, mask[1100] = {};
  int page = -1;
  s->BB_MarkQueryPage(1, 5, page, cmp, mask);
  EXPECT_EQ(page, 0);
  EXPECT_EQ(cmp[512], 0x78);
  EXPECT_EQ(cmp[513], 0x56);
  EXPECT_EQ(mask[512], 0xFF00);
  s->BB_MarkQueryPage(0, 5, page, cmp, mask);
  EXPECT_EQ(cmp[512], 0xFF);
  EXPECT_EQ(cmp[513], 0xFF);
  ASSERT_EQ(PowerUp(*s, {}), 0);
  a = Page(*s, 0, 0);
  EXPECT_EQ(Bytes(a.data[0], a.data[0] + 14), Bytes(BBMgr_MTK_QPD_V310::REMARK_PATTERN,
                                                    BBMgr_MTK_QPD_V310::REMARK_PATTERN + 14));
  Released(s);
  // A text reaching the indicator is refused.
  Host().ParamTextSet("MTK: Rmark pattern", std::string(513, 'R'));
  Host().ImageSet(m_image);
  s = Constructed(kV310, SchemeParams(&Host(), kDev, kBadMax, kDev));
  EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
  EXPECT_EQ(LastText(), "MTK: Rmark pattern is longer than 512 bytes.");
  Released(s);
  // One of 512 bytes ends where the indicator starts.
  Host().ParamTextSet("MTK: Rmark pattern", std::string(512, 'R'));
  Host().ParamSet("MTK: Rmark pattern BI", 0x1234);
  s = Scheme();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {}), 0);
  a = Page(*s, 0, 0);
  Bytes full(kPageBytes, 0xFF);
  std::memset(full.data(), 'R', 512);
  full[512] = 0x34, full[513] = 0x12;
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Bytes(a.data[k], a.data[k] + kPageBytes), full) << k;
}

TEST_F(MtkV310, PageCheckRecognisesDevicesProgrammedBefore) {
  BadBlockMgr* s = Scheme();
  ASSERT_NE(s, nullptr) << LastText();
  // Results per block as the core hands them: word 512 and 513 differ for
  // the sockets of the mask. Socket index 0: re-mark block 1023; index 1:
  // 1023 bad, its re-mark block 1022; index 2 fresh; index 3 neither.
  auto analyze = [&](int q, uint32_t b, uint16_t diff512, uint16_t diff513) {
    uint16_t r[1100] = {};
    r[512] = diff512, r[513] = diff513;
    return s->BB_MarkAnalyzePageResult(q, static_cast<int>(b), r);
  };
  // The detection of every block, both queries.
  auto detect = [&] {
    for (uint32_t b = 0; b < kDev; ++b) {
      uint16_t erased = 0, indicator = 0xF;  // bit s: the word is not 0xFFFF / not the indicator
      if (b == kDev - 1) erased = 0xB, indicator = 0xE;
      if (b == kDev - 2) erased = 0xA, indicator = 0xD;
      if (b < kDev - 2) erased = 0x8 | (b == 7 ? 0x3 : 0), indicator = 0xF;
      EXPECT_EQ(analyze(0, b, erased, erased), erased);
      analyze(1, b, indicator, indicator);
    }
  };
  detect();
  // Only both bytes differing count on an 8-bit device.
  EXPECT_EQ(analyze(0, 7, 0x3, 0x1), 0x1);
  analyze(0, 7, 0xB, 0xB);
  EXPECT_EQ(RunCode([&] { analyze(0, kDev, 0, 0); }), 553u);
  EXPECT_EQ(LastText(), "Parament Error");

  // Index 2 fresh, index 3 unrecognised: nothing handed over.
  std::vector<uint8_t> info(kDev, 0);
  bool got = true;
  ASSERT_TRUE(Host().Run([&] { got = s->BB_GetBadBlockInfo(info.data()); }));
  EXPECT_FALSE(got);
  EXPECT_TRUE(EventLogHas("BBMgr_MTK_QPD_V310::BB_GetBadBlockInfo BI != 0xFFFF && BI != 0x1234 on socket 1\n"));
  EXPECT_TRUE(EventLogHas("BYTE 3 will to disable re-program ones\n"));
  ASSERT_FALSE(Host().FailuresGet().empty());
  EXPECT_EQ(Host().FailuresGet().back().eOp, AlgorithmTypes::PROGRAM);
  EXPECT_EQ(Host().FailuresGet().back().ucMask, 0x3);

  // Sockets 3 and 4 only (indices 2 and 3 off): both programmed before.
  Host().JobBegin();  // the report switched them off
  ActiveMaskSet(0x3);
  detect();
  ASSERT_TRUE(Host().Run([&] { got = s->BB_GetBadBlockInfo(info.data()); }));
  EXPECT_TRUE(got);
  EXPECT_EQ(info[kDev - 1] & 0x3, 0x2);  // bad on index 1, the re-mark block of index 0
  EXPECT_EQ(info[kDev - 2] & 0x3, 0x0);
  EXPECT_EQ(info[7] & 0x3, 0x3);
  EXPECT_EQ(info[100] & 0x3, 0x0);
  // No active socket: the marks as read.
  ActiveMaskSet(0);
  ASSERT_TRUE(Host().Run([&] { got = s->BB_GetBadBlockInfo(info.data()); }));
  EXPECT_TRUE(got);
}

TEST_F(MtkV310, AStopAnswerAtTheDetectionRefusesTheDeviceSet) {
  BadBlockMgr* s = Scheme();
  ASSERT_NE(s, nullptr) << LastText();
  for (uint32_t b = 0; b < kDev; ++b) {
    uint16_t r[1100] = {};
    r[512] = r[513] = b == kDev - 1 ? 0x1 : 0;  // index 0 programmed before, the others fresh
    s->BB_MarkAnalyzePageResult(0, static_cast<int>(b), r);
    r[512] = r[513] = b == kDev - 1 ? 0xE : 0xF;
    s->BB_MarkAnalyzePageResult(1, static_cast<int>(b), r);
  }
  Host().FailureAnswerSet(0);
  std::vector<uint8_t> info(kDev, 0);
  ASSERT_TRUE(Host().Run([&] { s->BB_GetBadBlockInfo(info.data()); }));
  Host().FailureAnswerSet(1);
  EXPECT_EQ(PowerUp(*s, {}), 1);
  EXPECT_EQ(PowerUp(*s, {}), 0);  // once
}

}  // namespace
