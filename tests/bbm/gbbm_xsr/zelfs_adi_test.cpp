// "ADI With Zelfs System": the skip-mapped boot area, the map blocks and
// the reserved map, the Zelfs map pages with their sequence numbers read
// back with a reader of their layout (the XSR page code of the spare area
// from a bit-serial reference), the numbering of the map blocks, and the
// refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bbm/gbbm_xsr/BBMgr_ADI_Zelfs.h"
#include "tests/bbm/gbbm_xsr/ZelfsPageReader.h"
#include "tests/bbm/shared/SchemeJob.h"
#include "tests/bbm/shared/XsrEccReference.h"

namespace {

constexpr uint32_t kAdiZelfs = 0xA3;
using Page = std::vector<uint8_t>;
constexpr uint32_t kFree = 0x00FFFFFF, kMap = 0x00FFFFFC, kBad = 0x00FFFFF9;

class ZelfsAdiTest : public SchemeJob {
 protected:
  BBMgr_ADI_Zelfs* Make(uint32_t version, uint32_t boot, uint32_t devBlocks = 1024, uint32_t badMax = 20,
                        uint32_t img = 0) {
    Host().ParamSet("Zelfs Version", version);
    Host().ParamSet("BootCode SizeBlock", boot);
    return static_cast<BBMgr_ADI_Zelfs*>(
        Build(kAdiZelfs, SchemeParams(&Host(), devBlocks, badMax, img ? img : devBlocks)));
  }
  // The map page's spare area: FF, the XSR code, FF FF, FF, 00, FF, then FF.
  static Page SpareExpected(const uint8_t* page) {
    Page spare(64, 0xFF);
    const auto code = xsrref::PageCode(page, false);
    std::memcpy(spare.data() + 8, code.data(), 3);
    spare[14] = 0x00;
    return spare;
  }
};

TEST_F(ZelfsAdiTest, TheDocumentedDevice) {
  Host().Ranges().Clear(RANGE_PROGRAM);
  Host().Ranges().SelectRange(RANGE_PROGRAM, 0, 1024, true);
  BBMgr_ADI_Zelfs* s = Make(0, 5);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->NumBlocksProgGet(), 1004u);
  EXPECT_EQ(s->NumBlocksReadGet(), 1004u);
  for (uint32_t b : {5u, 6u, 7u}) EXPECT_FALSE(Host().Ranges().Committed(RANGE_PROGRAM, b)) << b;
  for (uint32_t b : {4u, 1002u, 1003u}) EXPECT_TRUE(Host().Ranges().Committed(RANGE_PROGRAM, b)) << b;
  ASSERT_EQ(PowerUp(*s, {{3, 50, 1002, 1023}, {1002, 1003}, {}, {}}), 0) << LastText();
  // Socket 0.
  EXPECT_EQ(s->MapBlkGet(0, 0), 1003u);
  EXPECT_EQ(s->MapBlkGet(0, 1), 1004u);
  std::vector<uint32_t> want(22, kFree);
  want[0] = kBad;
  want[1] = want[2] = kMap;
  want[19] = 1002;
  want[20] = 50;
  want[21] = kBad;
  for (uint32_t i = 0; i < 22; ++i) EXPECT_EQ(s->RsvMapEntryGet(0, i), want[i]) << i;
  const uint32_t boot[8] = {0, 1, 2, 4, 5, 6, 7, 8};
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(Translate(*s, i)[0], boot[i]) << i;
  EXPECT_EQ(Translate(*s, 50)[0], 1022u);
  EXPECT_EQ(Translate(*s, 1002), (std::vector<uint32_t>{1003, 1004, 1002, 1002}));
  EXPECT_EQ(Translate(*s, 1003), (std::vector<uint32_t>{1004, 1005, 1003, 1003}));
  // Each map block: one map page (22 entries), sequence numbers 0 and 1.
  for (uint32_t k = 0; k < 2; ++k) {
    const Page p = SchemePageGetAt(*s, 1002 + k, 0, 0);
    const zelfsread::MapPage m = zelfsread::MapPageRead(p.data(), 22);
    EXPECT_TRUE(m.magic && m.noneAfter && m.zeros && m.checksumOk) << k;
    EXPECT_EQ(m.header[0], k) << "sequence";
    EXPECT_EQ(m.header[1], 0u) << "page index";
    EXPECT_EQ(m.entries, want);
    EXPECT_EQ(Page(p.begin() + 512, p.begin() + 2048), Page(1536, 0xFF));
    EXPECT_EQ(Page(p.begin() + 2048, p.end()), SpareExpected(p.data()));
    BadBlockMgr::DATA_MODE_E mode;
    EXPECT_EQ(SocketPageGet(*s, 1002 + k, 1, 0, &mode), Page(kPageBytes, 0xFF));
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_IMAGE);
  }
  // Socket 1: consecutive bad blocks at the reserved area's start.
  EXPECT_EQ(s->MapBlkGet(1, 0), 1004u);
  EXPECT_EQ(s->MapBlkGet(1, 1), 1005u);
  EXPECT_EQ(s->RsvMapEntryGet(1, 0), kBad);
  EXPECT_EQ(s->RsvMapEntryGet(1, 1), kBad);
  // Past the map blocks: the assertion.
  ImageWindow w(0, 1);
  BadBlockMgr::DATA_MODE_E mode;
  uint8_t* data[4];
  EXPECT_EQ(RunCode([&] { s->PageDataGet(1004, 0, mode, data, w.Info()); }), 32u);
  EXPECT_EQ(LastText(), "assert failed: bmp_copy < MAP_TABLE_NUM_BLOCKS && bmp_copy >= 0");
}

// Three map blocks of a 250-block reserved area: three map pages each,
// page p with the entries from 120 p on and the sequence p + 3 k.
TEST_F(ZelfsAdiTest, MapPagesRunInSequenceOverTheMapBlocks) {
  BBMgr_ADI_Zelfs* s = Make(3, 8, 4096, 247);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0) << LastText();
  const uint32_t L = 4096 - 250;
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(Translate(*s, L + k)[2], 3846 + k);
    for (uint32_t p = 0; p < 3; ++p) {
      const uint32_t count = p < 2 ? 120 : 10;
      const zelfsread::MapPage m = zelfsread::MapPageRead(SchemePageGetAt(*s, L + k, p, 2).data(), count);
      EXPECT_TRUE(m.magic && m.noneAfter && m.zeros && m.checksumOk);
      EXPECT_EQ(m.header[0], p + 3 * k);
      EXPECT_EQ(m.header[1], p);
      EXPECT_EQ(m.entries[0], p == 0 ? kMap : kFree);
    }
    EXPECT_EQ(SchemePageGetAt(*s, L + k, 3, 2), Page(kPageBytes, 0xFF));
  }
  // "BootCode SizeBlock" 8: the whole boot area, its last block mapped too.
  EXPECT_EQ(Translate(*s, 7)[0], 7u);
}

// An image shorter than the device: the map blocks are the logical blocks
// after it in the page data, the translation and the program range alike.
TEST_F(ZelfsAdiTest, TheMapBlocksFollowTheImageInEveryNumbering) {
  Host().Ranges().Clear(RANGE_PROGRAM);
  BBMgr_ADI_Zelfs* s = Make(2, 4, 1024, 20, 1000);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->NumBlocksProgGet(), 980u);
  EXPECT_TRUE(Host().Ranges().Committed(RANGE_PROGRAM, 978));
  EXPECT_TRUE(Host().Ranges().Committed(RANGE_PROGRAM, 979));
  EXPECT_FALSE(Host().Ranges().Committed(RANGE_PROGRAM, 1002));
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0) << LastText();
  EXPECT_EQ(Translate(*s, 978)[0], 1002u);
  EXPECT_EQ(Translate(*s, 979)[0], 1003u);
  EXPECT_TRUE(zelfsread::MapPageRead(SchemePageGetAt(*s, 979, 0, 0).data(), 22).magic);
}

TEST_F(ZelfsAdiTest, TooManyBadBlocksInTheBootArea) {
  BBMgr_ADI_Zelfs* s = Make(2, 6);
  ASSERT_NE(s, nullptr) << LastText();
  Host().FailureAnswerSet(0);
  // Two boot blocks are padding; block 0 is not counted.
  EXPECT_EQ(PowerUp(*s, {{}, {1, 2, 3}, {}, {}}), 1);
  EXPECT_TRUE(EventLogHas(
      "There are too many bad blocks in boot partition on the device need:2 blocks of padding on DUT3 \n"));
  Host().FailureAnswerSet(1);
  EXPECT_EQ(PowerUp(*s, {{}, {1, 2}, {}, {}}), 0);
  EXPECT_EQ(Translate(*s, 1)[1], 3u);
}

TEST_F(ZelfsAdiTest, Refusals) {
  struct Row {
    const char* what;
    uint32_t version, boot;
    const char* text;
  };
  const Row rows[] = {
      {"a boot code past the boot area", 2, 9, "BootCode SizeBlock exceeds the boot area"},
      {"a boot code of all ones", 2, 0xFFFFFFFFu, "BootCode SizeBlock exceeds the boot area"},
      {"more map blocks than the device", 0xFFFFFFFFu, 4, "Reserved area does not fit the device"},
      {"map blocks into the boot area", 1000, 4, "Reserved area does not fit the device"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(Make(r.version, r.boot), nullptr);
    EXPECT_EQ(LastText(), r.text);
    if (!m_built.empty()) Released(m_built.back());
  }
  for (const char* name : {"Zelfs Version", "BootCode SizeBlock"}) {
    Host().ParamSet("Zelfs Version", 2);
    Host().ParamSet("BootCode SizeBlock", 4);
    Host().ParamRemove(name);
    EXPECT_EQ(Build(kAdiZelfs, SchemeParams(&Host(), 1024, 20, 1024)), nullptr);
    EXPECT_EQ(LastText(), std::string("Missing parameter: ") + name);
    if (!m_built.empty()) Released(m_built.back());
  }
}

}  // namespace
