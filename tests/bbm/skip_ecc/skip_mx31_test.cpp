// "Skip_MX31": the boot structure read from the image, one patched copy per
// socket programmed into pages 0 to 7 of the four highest good blocks, the
// rest skipped upward, and the reserve kept out of the program range.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bbm/skip_ecc/BBMgr_Skip_MX31.h"
#include "platform/byteorder.h"
#include "tests/bbm/shared/NfcHammingReference.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/skip_ecc/BootStructFixture.h"

namespace {

using namespace boottest;

constexpr uint32_t kMx31Id = 0x86;
const Layout kLayout{kPageBytes, 8, 16};
const uint32_t kStructBytes = kLayout.StructBytes();  // 16896

// Records 7..15 are unused.
std::vector<Record> RecordsMake() {
  std::vector<Record> r = {{0, 0}, {1, 5}, {255, 7}, {0, 27}, {0, 100}, {0, 28}, {0, 31}};
  for (uint32_t j = 7; j < 16; ++j) r.push_back({255, 0xAAAA0000u + j});
  return r;
}
const std::vector<Record> kRecords = RecordsMake();

Bytes ImageMake() { return boottest::ImageMake(kLayout, {{52, 0x1234}, {68, 0x5678}}, kRecords); }

class Mx31 : public BootStructFixture {
 protected:
  void SetUp() override {
    BootStructFixture::SetUp();
    Install(kLayout, ImageMake());
  }
  BadBlockMgr::BB_SCHEME_PARAMS Params() { return SchemeParams(&Host(), kDev, kMax, kDev); }
  BadBlockMgr* Make() { return Build(kMx31Id, Params()); }
  // The eight pages a socket's boot blocks must carry.
  Bytes CopyExpected(const std::vector<uint32_t>& bad) {
    Bytes c = CopyPatched(kLayout, StructPages(), kRecords, bad);
    for (uint32_t k = 0; k < 12; ++k) {
      uint8_t* sec = c.data() + 528 * k;
      const uint32_t e = nfcref::Sector(sec), f = nfcref::Spare(sec + 512);
      for (uint32_t b = 0; b < 3; ++b) sec[518 + b] = static_cast<uint8_t>(e >> (8 * b));
      sec[521] = static_cast<uint8_t>(f);
      sec[522] = static_cast<uint8_t>(f >> 8);
    }
    return c;
  }
};

TEST_F(Mx31, RegistersAndReleasesThroughTheSkipScheme) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = Skip_MX31"));
  EXPECT_EQ(Released(s), "BBMgr_Skip_MX31: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), 0u) << "the maps go with the scheme";
}

TEST_F(Mx31, KeepsTheReserveOutOfTheProgramRange) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->NumBlocksProgGet(), kDev);
  EXPECT_EQ(s->NumBlocksReadGet(), kDev);
  for (uint32_t i = 0; i < kDev; ++i)
    EXPECT_EQ(Host().Ranges().Committed(1, i), i < kDev - kMax - 4 || i >= kBoot) << "block " << i;
}

TEST_F(Mx31, PlacesAndPatchesEachSocketsBootCopyAfterEveryDetection) {
  const std::vector<std::vector<uint32_t>> rounds[] = {
      {{}, {31}, {1, 2, 29}, {5, 20, 30, 31}},
      {{3}, {}, {26, 27, 28, 29, 30, 31}, {}},  // a second set of devices
  };
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  ImageWindow w(0, kDev);
  for (const auto& bad : rounds) PlacementCheck(*s, kLayout, bad, [&](const auto& b) { return CopyExpected(b); }, w);
  // Round one, socket index 1 with only its last block bad: 30, 29, 28, 27.
  ASSERT_EQ(PowerUp(*s, rounds[0]), 0);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Translate(*s, kDev - 1 - i)[1], kDev - 2 - i);
  EXPECT_EQ(Translate(*s, kDev - 1)[0], kDev - 1);
  // Pages 3 to 7 keep the image's codes; the unused record keeps its block.
  PageAnswer a = PageGet(*s, kBoot, 3, w.Info());
  EXPECT_EQ(std::vector<uint8_t>(a.data[2], a.data[2] + kPageBytes),
            std::vector<uint8_t>(StructPages() + 3 * kPageBytes, StructPages() + 4 * kPageBytes));
  a = PageGet(*s, kBoot, 0, w.Info());
  EXPECT_EQ(LoadLE32(a.data[0] + 104 + 48 * 2), 7u);
  EXPECT_EQ(LoadLE32(a.data[0] + 104 + 48 * 3), kAllOnes) << "a reserve block is not mapped";
}

TEST_F(Mx31, OtherPagesAreTheImagesOwn) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  ImageWindow w(0, kDev);
  ImagePagesCheck(*s, w, {{0, 0}, {kBoot - 1, 0}, {kBoot, 8}, {kDev - 1, 63}});
}

TEST_F(Mx31, RefusesABadImageTooLittleWorkSpaceAndNoMemory) {
  std::vector<uint8_t> wrong = m_image;
  wrong[static_cast<size_t>(kBoot) * kPagesPerBlk * kPageBytes + 2] = 0x0C;
  Host().ImageSet(wrong);
  EXPECT_EQ(Make(), nullptr);
  EXPECT_EQ(Host().LastError()->Code(), 40u);
  EXPECT_FALSE(Host().LastError()->HasText());

  Host().ImageSet(std::vector<uint8_t>(m_image.begin(), m_image.begin() + 3 * kPagesPerBlk * kPageBytes));
  EXPECT_EQ(Make(), nullptr) << "an image without the boot blocks";
  EXPECT_EQ(Host().LastError()->Code(), 40u);

  Host().ImageSet(m_image);
  WorkSpaceAndMemoryRefusalsCheck([&] { return Make(); }, kLayout, {0u, 3u});
}

TEST_F(Mx31, MarkerOffsetSetting) {
  const struct {
    bool set;
    uint32_t value, mainWords;
    uint32_t offset;  // kAllOnes = refused
  } rows[] = {{false, 0, 2048, 0}, {true, 1, 2048, 48}, {true, 2, 2048, 0}, {true, 0, 2048, 0},
              {true, 1, 1024, kAllOnes}, {true, 2, 1024, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.value);
    if (r.set) Host().ParamSet("Bad Block Marker Offset", r.value);
    BadBlockMgr::BB_SCHEME_PARAMS p = Params();
    p.page_size = r.mainWords;
    if (r.offset == kAllOnes) {
      m_params = p;
      Host().ParamSet("Bad block handling type", kMx31Id);
      EXPECT_EQ(RunCode([&] { Keep(BadBlockMgr::Construct(&m_params, nullptr)); }), 553u);
      EXPECT_EQ(LastText(), "Invalid setting for \"BB Marker Offset\"");
      continue;
    }
    BadBlockMgr* s = Constructed(kMx31Id, p);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetBadBlockMarkOffset(), r.offset);
    Released(s);
  }
}

// ---- A whole job ----

TEST(WholeJobMx31, ProgramsTheSocketsCopyIntoItsFourHighestGoodBlocks) {
  // The device tables shrunk to the small device, so that the image reaches
  // the boot blocks.
  struct SmallDevice {
    StdNandParamsPins saved = devdef::alg_params;
    SmallDevice() {
      devdef::alg_params.dev_blocks = kDev;
      devdef::alg_params.img_blocks = kDev;
      devdef::alg_params.blk_bad_max = kMax;
    }
    ~SmallDevice() { devdef::alg_params = saved; }
  } small;
  std::vector<uint8_t> image = ImageMake();
  // Spare areas erased, so that no page of the image looks marked.
  for (size_t p = 0; p < image.size() / kPageBytes; ++p)
    std::fill(image.begin() + p * kPageBytes + 2048, image.begin() + (p + 1) * kPageBytes, 0xFF);
  testjob::StdNandJob job(
      sim::SimWorldConfig().Param("Bad block handling type", kMx31Id).FactoryBad(1, {31}).FactoryBad(2, {2}).Image(image));
  job.Host().WorkSpaceSet(5 * kStructBytes);
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kProgram), 0)
      << job.Host().LastError()->what();
  const uint8_t* structure = image.data() + static_cast<size_t>(kBoot) * kPagesPerBlk * kPageBytes;
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const uint32_t top = s == 1 ? kDev - 2 : kDev - 1;
    const uint32_t count = s == 1 || s == 2 ? 1 : 0;
    for (uint32_t i = 0; i < 4; ++i) {
      const std::vector<uint8_t> page0 = job.Dev(s).PageGet(top - i, 0);
      EXPECT_EQ(LoadLE32(page0.data() + 68), count) << "boot block " << i;
      EXPECT_EQ(LoadLE32(page0.data() + 52), s == 2 ? 23u : 22u);
      // Page 7 is the image's structure page, as read; page 8 the image's page.
      const std::vector<uint8_t> page7 = job.Dev(s).PageGet(top - i, 7);
      EXPECT_TRUE(std::equal(page7.begin(), page7.end(), structure + 7 * kPageBytes));
      const std::vector<uint8_t> page8 = job.Dev(s).PageGet(top - i, 8);
      const uint8_t* img8 = image.data() + (static_cast<size_t>(kDev - 1 - i) * kPagesPerBlk + 8) * kPageBytes;
      EXPECT_TRUE(std::equal(page8.begin(), page8.end(), img8));
    }
    // Logical 3 lies one block up on the socket with block 2 bad.
    const std::vector<uint8_t> l3 = job.Dev(s).PageGet(s == 2 ? 4 : 3, 5);
    EXPECT_TRUE(std::equal(l3.begin(), l3.end(), image.data() + (3 * kPagesPerBlk + 5) * kPageBytes));
  }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kVerify), 0);
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
