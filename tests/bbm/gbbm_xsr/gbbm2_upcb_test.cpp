// "Samsung GBBM2_UPCB": the two unlocked PCB blocks naming each other, the
// PCB pages of this device's 2048-byte pages laid over the image pages
// they take (from logical block L + k, or block D - 1 of the image file),
// the location parameter, read-back positions and the job range.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bbm/gbbm_xsr/BBMgr_GBBM2_UPCB.h"
#include "tests/bbm/gbbm_xsr/GbbmPageReader.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

constexpr uint32_t kUpcb = 0x1C;
using Page = std::vector<uint8_t>;

class Gbbm2UpcbTest : public SchemeJob {
 protected:
  BBMgr_GBBM2_UPCB* Make(uint32_t location) {
    Host().ParamSet("Unlocked area: Start block", 2000);
    Host().ParamSet("RBA area: Start block", 4000);
    Host().ParamSet("RBA area: Number of blocks", 96);
    Host().ParamSet("UBA area: Start block", 0);
    Host().ParamSet("OS: Start block", 0);
    Host().ParamSet("OS: Number of blocks", 0);
    Host().ParamSet("LPCB location in image file", location);
    return static_cast<BBMgr_GBBM2_UPCB*>(Build(kUpcb));
  }
  // A window of blocks first .. first + count - 1, page p of block b holding
  // bytes b * 7 + p + i.
  std::unique_ptr<ImageWindow> Window(uint32_t first, uint32_t count) {
    std::unique_ptr<ImageWindow> w(new ImageWindow(first, count));
    for (uint32_t b = first; b < first + count; ++b)
      for (uint32_t p = 0; p < 2; ++p)
        for (uint32_t i = 0; i < kPageBytes; ++i) w->Page(b, p)[i] = static_cast<uint8_t>(b * 7 + p + i);
    return w;
  }
  Page Get(BadBlockMgr& s, uint32_t block, uint32_t page, int socket, ImageWindow& w) {
    PageAnswer a = PageGet(s, block, page, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    return a.ran && a.data[socket] ? Page(a.data[socket], a.data[socket] + kPageBytes) : Page();
  }
  // The PCB over an image page: sectors 0, 1 and spare slots 0, 1 the
  // PCB's, the rest the image's.
  static void ExpectOver(const Page& got, const uint8_t* image, const char* sig, uint32_t named) {
    for (uint32_t k = 0; k < 2; ++k) {
      const gbbmread::Pcb p = gbbmread::PcbRead(got.data() + 512 * k);
      EXPECT_EQ(p.signature, sig);
      EXPECT_EQ(p.block, named) << k;
      EXPECT_TRUE(p.zeros && p.erasedAfter);
      Page slot(16, 0xFF);
      slot[5] = 0xFE;
      EXPECT_EQ(Page(got.begin() + 2048 + 16 * k, got.begin() + 2064 + 16 * k), slot);
    }
    EXPECT_EQ(Page(got.begin() + 1024, got.begin() + 2048), Page(image + 1024, image + 2048));
    EXPECT_EQ(Page(got.begin() + 2048 + 32, got.end()), Page(image + 2048 + 32, image + 2112));
  }
};

TEST_F(Gbbm2UpcbTest, TheUnlockedPcbBlocksNameEachOtherOverTheirImagePages) {
  Host().Ranges().Clear(RANGE_PROGRAM);
  BBMgr_GBBM2_UPCB* s = Make(0);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("m_LPCB_Location=0, Next block after UPCB#2"));
  EXPECT_EQ(s->NumBlocksProgGet(), 4003u);
  EXPECT_EQ(s->NumBlocksReadGet(), 4003u);
  // The read count is the program count: no block is added to the range.
  EXPECT_FALSE(Host().Ranges().Committed(RANGE_PROGRAM, 4000));
  ASSERT_EQ(PowerUp(*s, {{}, {4001}, {}, {}}), 0) << LastText();
  auto w = Window(4000, 3);
  const Page u1 = Get(*s, 4000, 0, 0, *w), u2 = Get(*s, 4001, 0, 0, *w);
  ExpectOver(u1, w->Page(4000, 0), "ULOCKPCH", 4001);
  ExpectOver(u2, w->Page(4001, 0), "ULOCKPCH", 4000);
  EXPECT_EQ(Page(u1.begin() + 10, u1.begin() + 12), (Page{0xA1, 0x0F}));
  EXPECT_EQ(Page(u1.begin() + 522, u1.begin() + 524), (Page{0xA1, 0x0F}));
  EXPECT_EQ(Page(u2.begin() + 522, u2.begin() + 524), (Page{0xA0, 0x0F}));
  ExpectOver(Get(*s, 4002, 0, 0, *w), w->Page(4002, 0), "LOCKPCHD", 4095);
  // Socket 1: 4001 bad, so its unlocked PCB blocks are 4000 and 4002.
  EXPECT_EQ(Translate(*s, 4001)[1], 4002u);
  ExpectOver(Get(*s, 4001, 0, 1, *w), w->Page(4001, 0), "ULOCKPCH", 4000);
  ExpectOver(Get(*s, 4000, 0, 1, *w), w->Page(4000, 0), "ULOCKPCH", 4002);
  // Page 1: the map pages; pages 2 on: blank, one buffer.
  const Page m = Get(*s, 4000, 1, 0, *w);
  EXPECT_EQ(gbbmread::MapRead(m.data()).header, 0x0001FCFEu);
  EXPECT_TRUE(gbbmread::MapRead(m.data() + 1024).pairs.empty());
  PageAnswer blank = PageGet(*s, 4002, 2, w->Info());
  ASSERT_TRUE(blank.ran);
  EXPECT_EQ(blank.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(Page(blank.data[0], blank.data[0] + kPageBytes), Page(kPageBytes, 0xFF));
  // Read back in place.
  EXPECT_EQ(PageRead(*s, 4002, 0, w->Info()), w->Page(4002, 0));
}

TEST_F(Gbbm2UpcbTest, TheLastBlockLocationsTakeImageBlockDMinusOne) {
  for (uint32_t location : {1u, 2u}) {
    SCOPED_TRACE(location);
    const std::vector<uint8_t> image(64 * 2112, 0x00);  // one block
    // Block 4095 of the host's image, far outside the window.
    std::vector<uint8_t> last(64 * 2112, 0x00);
    for (uint32_t i = 0; i < 2112; ++i) last[i] = static_cast<uint8_t>(i ^ 0x5C);
    Host().ImageSet(image);
    ASSERT_TRUE(Host().ImagePartAdd(4095, last));
    BBMgr_GBBM2_UPCB* s = Make(location);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_TRUE(EventLogHas(location == 1 ? "m_LPCB_Location=1, Last block of device image"
                                          : "m_LPCB_Location=2, Last block of device image (DLL handle)"));
    ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0) << LastText();
    auto w = Window(4000, 3);
    ExpectOver(Get(*s, 4002, 0, 2, *w), last.data(), "LOCKPCHD", 4095);
    // Read back: location 1 reads into the place of image block 4095.
    uint8_t* at = PageRead(*s, 4002, 0, w->Info());
    if (location == 1) {
      ASSERT_NE(at, nullptr);
      EXPECT_EQ(Page(at, at + kPageBytes), Page(last.begin(), last.begin() + kPageBytes));
    } else {
      EXPECT_EQ(at, w->Page(4002, 0));
    }
    EXPECT_NE(s->SuperBoostRefusalGet(), nullptr);
    Released(s);
  }
}

TEST_F(Gbbm2UpcbTest, ALocationPastTwoIsPostedAndTakenAsZero) {
  BBMgr_GBBM2_UPCB* s = Make(5);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Error: m_LPCB_Location = 5 is larger than 2"));
  EXPECT_EQ(s->LpcbLocationGet(), 0u);
  Released(s);
  EXPECT_NE(Make(0xFFFFFFFFu), nullptr);
  EXPECT_TRUE(EventLogHas("Error: m_LPCB_Location = 4294967295 is larger than 2"));
  Released(m_built.back());
  Host().ParamRemove("LPCB location in image file");
  EXPECT_EQ(Build(kUpcb), nullptr);
  EXPECT_EQ(LastText(), "Missing parameter: LPCB location in image file");
}

TEST_F(Gbbm2UpcbTest, PagesOutsideTheImageAreRefused) {
  BBMgr_GBBM2_UPCB* s = Make(1);
  ASSERT_NE(s, nullptr) << LastText();
  ImageWindow w(0, 1);
  BadBlockMgr::DATA_MODE_E mode;
  uint8_t* data[4];
  EXPECT_EQ(RunCode([&] { s->PageDataGetExtra(4096, 0, mode, data, w.Info()); }), 40u);
  EXPECT_EQ(RunCode([&] { s->PageDataGetExtra(0, 64, mode, data, w.Info()); }), 40u);
  EXPECT_EQ(RunCode([&] { s->PageDataGetExtra(0xFFFFFFFFu, 0, mode, data, w.Info()); }), 40u);
}

}  // namespace
