// "Skip_MX51": 4096 + 224-byte pages only; the boot structure read from the
// image, one patched copy per socket programmed into pages 0 to 3 of the
// four highest good blocks, the "BADT" page filled with each socket's list,
// the mark-code table, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bbm/ecc/BchGf13TextLe16.h"
#include "bbm/skip_ecc/BBMgr_Skip_MX51.h"
#include "platform/byteorder.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/skip_ecc/BootStructFixture.h"

namespace {

using namespace boottest;

constexpr uint32_t kMx51Id = 0xB1;
constexpr uint32_t kMain = 4096, kSpare = 224, kPage = kMain + kSpare;
// Structure offsets past the first sector's data skip the 26 bytes of the
// 538-byte sector frame.
const Layout kLayout{kPage, 4, 26};
const uint32_t kStructBytes = kLayout.StructBytes();  // 17280
constexpr uint32_t kBadt = 10;                        // the block record 6 names

uint32_t At(uint32_t offset) { return kLayout.At(offset); }

// Record 7 has block 0 after record 6's block 10: the "BADT" block is 10.
// Records 8..15 are unused with block 0.
std::vector<Record> RecordsMake(bool withBadt) {
  std::vector<Record> r = {{0, 3}, {1, 5}, {255, 7}, {0, 27}, {0, 100}, {0, 28}, {0, kBadt}, {0, 0}};
  for (uint32_t j = 8; j < 16; ++j) r.push_back({255, 0});
  if (!withBadt)
    for (uint32_t j = 0; j < 16; ++j) r[j].block = 1 + j;  // never a zero after a nonzero
  return r;
}
const std::vector<Record> kRecords = RecordsMake(true);

Bytes ImageMake(bool withBadt = true) {
  std::vector<std::pair<uint32_t, uint32_t>> words;
  for (uint32_t off : {40u, 52u, 56u, 60u, 68u}) words.push_back({off, 0x11110000u + off});
  return boottest::ImageMake(kLayout, words, RecordsMake(withBadt));
}

// The code bytes of a 538-byte sector over its first 524 bytes.
void Code(uint8_t* sector) {
  uint8_t out[16];
  ECC_Skip_MX51_14BYTE(sector, out);
  EXPECT_EQ(out[12], 0xFF);  // the code's fixed bytes
  EXPECT_EQ(out[14], 0x00);
  std::copy(out, out + 14, sector + 524);
}

BadBlockMgr::BB_SCHEME_PARAMS Mx51Params(FlashProgAPI* api, uint32_t mainWords = kMain, uint32_t spareWords = kSpare,
                                         uint8_t bits = 8) {
  BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(api, kDev, kMax, kDev);
  p.page_size = mainWords;
  p.spare_sz = spareWords;
  p.dev_word_bits = bits;
  return p;
}

class Mx51 : public BootStructFixture {
 protected:
  void SetUp() override {
    BootStructFixture::SetUp();
    Install(kLayout, ImageMake());
  }
  BadBlockMgr* Make(BadBlockMgr::BB_SCHEME_PARAMS p) { return Build(kMx51Id, p); }
  BadBlockMgr* Make() { return Make(Mx51Params(&Host())); }
  Bytes CopyExpected(const std::vector<uint32_t>& bad) {
    Bytes c = CopyPatched(kLayout, StructPages(), kRecords, bad);
    StoreLE32(c.data() + 40, 0xCB000002u);
    StoreLE32(c.data() + 56, 1);
    StoreLE32(c.data() + 60, 1);
    Code(c.data());
    Code(c.data() + 538);
    return c;
  }
  ImageWindow Window() { return ImageWindow(0, kDev, 0x5A, kPagesPerBlk, kPage); }
};

TEST_F(Mx51, RegistersPrintsItsPagePatternAndReleasesEverything) {
  ose::DebugClear();
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_NE(ose::DebugText().find("page pattern: 4096 + 224\n"), std::string::npos);
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = Skip_MX51"));
  EXPECT_TRUE(s->HasSpecialBBmark());
  EXPECT_EQ(s->NumBlocksProgGet(), kDev);
  EXPECT_EQ(s->NumBlocksReadGet(), kDev);
  EXPECT_EQ(Released(s), "BBMgr_Skip_MX51: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), 0u) << "maps, page buffers and mark table go with the scheme";
}

TEST_F(Mx51, RefusesEveryOtherPageGeometry) {
  const struct {
    uint32_t mainWords, spareWords;
    uint8_t bits;
  } rows[] = {{2048, 64, 8}, {4096, 128, 8}, {4096, 218, 8}, {8192, 448, 8}, {2048, 64, 16}, {1024, 56, 16}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mainWords);
    ose::DebugClear();
    EXPECT_EQ(Make(Mx51Params(&Host(), r.mainWords, r.spareWords, r.bits)), nullptr);
    EXPECT_EQ(Host().LastError()->Code(), 40u);
    EXPECT_FALSE(Host().LastError()->HasText());
    EXPECT_NE(ose::DebugText().find("BBM Skip_MX51 only support device with 4096 + 224 bytes page size.\n"),
              std::string::npos);
  }
}

TEST_F(Mx51, KeepsTheHostsSelectionBelowTheReserveAndDropsTheReserve) {
  Host().Ranges().Select(1, 3, false);  // the host's own choice below the reserve
  Host().Ranges().Commit();
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  for (uint32_t i = 0; i < kDev; ++i) {
    const bool expect = i < kDev - kMax - 4 ? i != 3 : i >= kBoot;
    EXPECT_EQ(Host().Ranges().Committed(1, i), expect) << "block " << i;
  }
}

TEST_F(Mx51, PlacesAndPatchesEachSocketsBootCopyAfterEveryDetection) {
  const std::vector<std::vector<uint32_t>> rounds[] = {
      {{}, {31}, {1, 2, 29}, {5, 20, 30, 31}},
      {{3}, {}, {10, 26, 27, 28, 29, 30}, {}},  // a second set of devices
  };
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  ImageWindow w = Window();
  for (const auto& bad : rounds) PlacementCheck(*s, kLayout, bad, [&](const auto& b) { return CopyExpected(b); }, w);
  // Sectors 2 to 7 of page 0 and pages 1 to 3 keep the image's code bytes.
  PageAnswer a = PageGet(*s, kBoot, 0, w.Info());
  for (uint32_t k = 2; k < 8; ++k)
    EXPECT_TRUE(std::equal(a.data[0] + 538 * k + 524, a.data[0] + 538 * k + 538, StructPages() + 538 * k + 524));
  a = PageGet(*s, kDev - 1, 3, w.Info());
  EXPECT_TRUE(std::equal(a.data[2], a.data[2] + kPage, StructPages() + 3 * kPage));
  // An unused record keeps its block; a reserve block is not mapped.
  a = PageGet(*s, kBoot, 0, w.Info());
  EXPECT_EQ(LoadLE32(a.data[0] + 104 + 48 * 2), 7u);
  EXPECT_EQ(LoadLE32(a.data[0] + 104 + 48 * 3), kAllOnes);
  EXPECT_EQ(LoadLE32(a.data[0] + At(104 + 48 * 4)), kAllOnes) << "a block past the device";
}

TEST_F(Mx51, OtherPagesAreTheImagesOwn) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  ImageWindow w = Window();
  ImagePagesCheck(*s, w, {{0, 0}, {kBadt, 1}, {kBadt + 1, 0}, {kBoot - 1, 0}, {kBoot, 4}, {kDev - 1, 63}});
}

// The "BADT" page per socket: count and list little-endian, then the code.
TEST_F(Mx51, FillsTheBadtPageWithEachSocketsList) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(static_cast<BBMgr_Skip_MX51*>(s)->BadtBlockGet(), kBadt);
  const std::vector<std::vector<uint32_t>> bad = {{}, {0x13, 0x14, 0x1F}, {5}, {}};
  ASSERT_EQ(PowerUp(*s, bad), 0);
  ImageWindow w = Window();
  uint8_t* img = w.Page(kBadt, 0);
  for (size_t i = 0; i < kPage; ++i) img[i] = static_cast<uint8_t>(i * 7);
  const uint8_t sig[4] = {0x42, 0x41, 0x44, 0x54};
  std::copy(sig, sig + 4, img);
  const Bytes image(img, img + kPage);
  PageAnswer a = PageGet(*s, kBadt, 0, w.Info());
  ASSERT_TRUE(a.ran) << LastText();
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    Bytes expect = image;
    if (!bad[k].empty()) {
      StoreLE32(expect.data() + 4, static_cast<uint32_t>(bad[k].size()));
      for (size_t i = 0; i < bad[k].size(); ++i) StoreLE32(expect.data() + 8 + 4 * i, bad[k][i]);
      Code(expect.data());
    }
    EXPECT_EQ(Bytes(a.data[k], a.data[k] + kPage), expect);
  }
  EXPECT_EQ(Bytes(a.data[1] + 4, a.data[1] + 20),
            (Bytes{0x03, 0, 0, 0, 0x13, 0, 0, 0, 0x14, 0, 0, 0, 0x1F, 0, 0, 0}));
  EXPECT_TRUE(Host().FailuresGet().empty());
  EXPECT_EQ(Bytes(image.begin(), image.begin() + 4), Bytes(sig, sig + 4)) << "the window is only read";
}

TEST_F(Mx51, AWrongBadtSignatureIsReportedPerDifferingByte) {
  using FR = sim::SimHost::FailureRecord;
  const struct {
    const char* name;
    uint8_t sig[4];
    std::vector<uint8_t> answers;
    size_t lines;      // event-log lines posted
    size_t reports;    // failure reports made
  } rows[] = {
      {"one byte", {'B', 'A', 'x', 'T'}, {}, 2, 2},       // sockets index 1 and 2
      {"all four", {0, 0, 0, 0}, {}, 8, 8},
      {"stop at the first", {'b', 'a', 'D', 'T'}, {0}, 1, 1},
      {"stop at the third", {'b', 'a', 'D', 'T'}, {1, 1, 0}, 3, 3},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    Host().RecordsClear();
    BadBlockMgr* s = Make();
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, {{}, {20}, {21, 22}, {}}), 0);
    Host().RecordsClear();
    Host().FailureAnswersSet(r.answers);
    ImageWindow w = Window();
    std::copy(r.sig, r.sig + 4, w.Page(kBadt, 0));
    const size_t before = Host().FailuresGet().size();
    PageAnswer a = PageGet(*s, kBadt, 0, w.Info());
    ASSERT_TRUE(a.ran) << LastText();
    const std::vector<FR> all = Host().FailuresGet();
    const std::vector<FR> f(all.begin() + before, all.end());
    ASSERT_EQ(f.size(), r.reports);
    const std::vector<std::string> log = Host().EventLog();
    ASSERT_EQ(log.size(), r.lines);
    for (size_t i = 0; i < f.size(); ++i) {
      const bool first = i < (r.reports == 8 ? 4u : r.reports == 2 ? 1u : 2u);
      EXPECT_EQ(f[i].eOp, AlgorithmTypes::READ);
      EXPECT_EQ(f[i].ucMask, first ? 0x2 : 0x4) << i;
      EXPECT_EQ(f[i].dwAddress, 0u);
      EXPECT_EQ(f[i].wData, 1u);
      EXPECT_EQ(log[i], first ? "BBT Signature is not correct in SKT3" : "BBT Signature is not correct in SKT2");
    }
    if (r.answers.empty()) {
      // The page is still filled.
      EXPECT_EQ(LoadLE32(a.data[2] + 4), 2u);
      EXPECT_EQ(LoadLE32(a.data[2] + 12), 22u);
    }
    Host().FailureAnswersSet({});
    Released(s);
  }
}

TEST_F(Mx51, NoBadtPageWhenNoRecordEndsTheList) {
  m_image = ImageMake(false);
  Host().ImageSet(m_image);
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(static_cast<BBMgr_Skip_MX51*>(s)->BadtBlockGet(), BBMgr_Skip_MX51::NO_BADT_BLOCK);
  ASSERT_EQ(PowerUp(*s, {{4}, {4}, {4}, {4}}), 0);
  ImageWindow w = Window();
  for (uint32_t b = 0; b < kBoot; ++b) {
    PageAnswer a = PageGet(*s, b, 0, w.Info());
    ASSERT_TRUE(a.ran);
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE) << b;
  }
}

// Too long a list for sector 0: only what fits is listed, and the socket is
// reported.
TEST_F(Mx51, AListTooLongForTheBadtPageIsCutAndReported) {
  constexpr uint32_t kBigDev = 1024, kBigMax = 200;
  Bytes image = ImageMake();
  image.resize(static_cast<size_t>(kBigDev) * kPagesPerBlk * kPage / 8);  // the first 128 blocks
  // The structure at the big device's block kBigDev - 4 lies beyond the
  // image: give it one by a separate, short image of the boot block.
  Bytes full(static_cast<size_t>(kBigDev - 3) * kPagesPerBlk * kPage, 0xFF);
  std::copy(image.begin(), image.begin() + static_cast<size_t>(kDev) * kPagesPerBlk * kPage, full.begin());
  std::copy(StructPages(), StructPages() + kStructBytes,
            full.begin() + static_cast<size_t>(kBigDev - 4) * kPagesPerBlk * kPage);
  Host().ImageSet(full);
  BadBlockMgr::BB_SCHEME_PARAMS p = Mx51Params(&Host());
  p.dev_blocks = kBigDev;
  p.img_blocks = kBigDev;
  p.blk_bad_max = kBigMax;
  BadBlockMgr* s = Make(p);
  ASSERT_NE(s, nullptr) << LastText();
  const std::vector<uint32_t> many = Blocks(100, 150);
  ASSERT_EQ(PowerUp(*s, {{}, {}, many, {}}), 0);
  Host().RecordsClear();
  ImageWindow w(0, kBadt + 1, 0x5A, kPagesPerBlk, kPage);
  const uint8_t sig[4] = {0x42, 0x41, 0x44, 0x54};
  std::copy(sig, sig + 4, w.Page(kBadt, 0));
  PageAnswer a = PageGet(*s, kBadt, 0, w.Info());
  ASSERT_TRUE(a.ran) << LastText();
  constexpr uint32_t kRoom = (524 - 8) / 4;  // 129
  EXPECT_EQ(LoadLE32(a.data[2] + 4), kRoom);
  EXPECT_EQ(LoadLE32(a.data[2] + 8 + 4 * (kRoom - 1)), 100 + kRoom - 1);
  Bytes expect(w.Page(kBadt, 0), w.Page(kBadt, 0) + kPage);
  StoreLE32(expect.data() + 4, kRoom);
  for (uint32_t i = 0; i < kRoom; ++i) StoreLE32(expect.data() + 8 + 4 * i, 100 + i);
  Code(expect.data());
  EXPECT_EQ(Bytes(a.data[2], a.data[2] + kPage), expect) << "sector 1 untouched";
  ASSERT_EQ(Host().FailuresGet().size(), 1u);
  EXPECT_EQ(Host().FailuresGet()[0].ucMask, 0x4);
  EXPECT_EQ(Host().EventLog(), std::vector<std::string>{"Too many bad blocks for BBT in SKT2"});
}

TEST_F(Mx51, BuildsTheMarkCodeTable) {
  constexpr uint32_t kRefused = kAllOnes;
  const struct {
    bool setOffset;
    uint32_t offset, valid;
    uint8_t bits;
    uint32_t markOffset;           // the scheme's bad-block mark offset, or refused
    std::vector<uint32_t> marked;  // codes carrying the mark
  } rows[] = {
      {false, 0, 0, 8, 0, {0}},
      {false, 0, 1, 8, 0, {0}},  // the extra position defaults to 0
      {true, 1, 0, 8, 0, {0}},
      {true, 1, 1, 8, 0, {0, 1}},
      {true, 2, 1, 8, 96, {0, 2}},
      {true, 3, 0, 8, 183, {0}},
      {true, 198, 7, 8, 0, {0, 198}},
      // A 16-bit bus: 2048 + 112 words for the same page bytes.
      {false, 0, 1, 16, 0, {0}},
      {true, 1, 1, 16, 0, {0, 1}},
      {true, 0, 0, 16, kRefused, {}},  // the offset choices need a 4096-word main area
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.offset) + "/" + std::to_string(r.valid) + "/" + std::to_string(r.bits));
    Host().ParamRemove("Bad Block Marker Offset");
    if (r.setOffset) Host().ParamSet("Bad Block Marker Offset", r.offset);
    Host().ParamSet("Special BB Mark Valid", r.valid);
    BadBlockMgr* s = r.bits == 8 ? Make() : Make(Mx51Params(&Host(), kMain / 2, kSpare / 2, 16));
    if (r.markOffset == kRefused) {
      EXPECT_EQ(s, nullptr);
      EXPECT_EQ(LastText(), "Invalid setting for \"BB Marker Offset\"");
      continue;
    }
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(s->GetBadBlockMarkOffset(), r.markOffset);
    const uint16_t* t = s->GetSpecialBBmark();
    ASSERT_NE(t, nullptr);
    const uint16_t mark = r.bits == 8 ? 3 : 1;
    for (uint32_t i = 0; i < 200; ++i) {
      const bool marked = std::find(r.marked.begin(), r.marked.end(), i) != r.marked.end();
      EXPECT_EQ(t[i], i == 199 ? 15 : marked ? mark : 0) << "code " << i;
    }
    Released(s);
  }
}

TEST_F(Mx51, RefusesBadSettingsImagesWorkSpaceAndMemory) {
  // A marker offset choice on another main area, and an extra code past the table.
  Host().ParamSet("Bad Block Marker Offset", 2);
  m_params = Mx51Params(&Host(), 2048, 64);
  Host().ParamSet("Bad block handling type", kMx51Id);
  EXPECT_EQ(RunCode([&] { Keep(BadBlockMgr::Construct(&m_params, nullptr)); }), 553u);
  EXPECT_EQ(LastText(), "Invalid setting for \"BB Marker Offset\"");
  for (uint32_t pos : {199u, 250u}) {
    Host().ParamSet("Bad Block Marker Offset", pos);
    Host().ParamSet("Special BB Mark Valid", 1);
    EXPECT_EQ(Make(), nullptr) << pos;
    EXPECT_EQ(Host().LastError()->Code(), 553u);
  }
  Host().ParamSet("Special BB Mark Valid", 0);
  Host().ParamRemove("Bad Block Marker Offset");

  EXPECT_EQ(Make(Mx51Params(&Host(), kMain / 4, kSpare / 4, 32)), nullptr);
  EXPECT_EQ(LastText(), "device data width specified neither 16 nor 8!?");

  Bytes wrong = m_image;
  wrong[static_cast<size_t>(kBoot) * kPagesPerBlk * kPage + 3] = 0x41;
  Host().ImageSet(wrong);
  Host().RecordsClear();
  ose::DebugClear();
  EXPECT_EQ(Make(), nullptr);
  EXPECT_EQ(Host().LastError()->Code(), 40u);
  EXPECT_FALSE(Host().LastError()->HasText());
  EXPECT_TRUE(EventLogHas("Wrong KVT Signature in data file"));
  EXPECT_NE(ose::DebugText().find("Wrong KVT Signature.\n"), std::string::npos);

  Host().ImageSet(m_image);
  WorkSpaceAndMemoryRefusalsCheck([&] { return Make(); }, kLayout, {0u, 3u, 4u, 5u, 8u});
}

// ---- A whole job ----

TEST(WholeJobMx51, ThisSystemsDeviceIsRefusedAtInitialize) {
  testjob::StdNandJob job(sim::SimWorldConfig().Param("Bad block handling type", kMx51Id));
  job.Host().WorkSpaceSet(5 * kStructBytes);
  ose::DebugClear();
  EXPECT_FALSE(job.Start());
  ASSERT_TRUE(job.Host().LastError().has_value());
  EXPECT_EQ(job.Host().LastError()->Code(), 40u);
  EXPECT_NE(ose::DebugText().find("BBM Skip_MX51 only support device with 4096 + 224 bytes page size.\n"),
            std::string::npos);
}

}  // namespace
